#pragma once
// What the toolpath form benchmarks share: silent message boxes, a folder of the run for the
// settings and default tool files, and a job of closed squares, all selected, over a material
// block the job hooks answer.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/System.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace benchforms {

class Quiet : public MessageHandler {
public:
    int Show(WindowHandle, const std::string&, const std::string&, unsigned) override { return IDOK; }
};

inline std::unique_ptr<kdContour> Square(double x, double y, double size)
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->MoveTo({x, y, 0});
    contour->LineTo({x + size, y, 0});
    contour->LineTo({x + size, y + size, 0});
    contour->LineTo({x, y + size, 0});
    contour->LineTo({x, y, 0});
    return contour;
}

inline double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The settings and the default tool files go to a folder of the run, never the user's.
struct Sandbox {
    Sandbox() : saved(ProfileStore::Program().GetPath())
    {
        setenv("CALVORA_DATA_DIR", (folder.path / "data").c_str(), 1);
        setenv("CALVORA_USER_FILES", (folder.path / "user").c_str(), 1);
        ProfileStore::Program().SetPath(folder.path / "profile.ini");
    }
    ~Sandbox() { ProfileStore::Program().SetPath(saved); }
    System::TemporaryFolderScope folder{"calvora-bench-forms-"};
    std::filesystem::path saved;
};

// The one sandbox of the run, made before the first look at the data folders (which caches them).
inline Sandbox& RunSandbox()
{
    static Sandbox sandbox;
    return sandbox;
}

// A 600 x 600 x 18 mm job holding count squares of the given size on a 15 mm grid, all selected.
class SquaresJob {
public:
    SquaresJob(int count, double size) : m_quietSaved(InstallMessageHandler(&m_quiet))
    {
        m_block.SetBlock(true, 600, 600, 18, 0, {0, 0}, 0);
        m_hooksSaved = InstallJobHooks({{}, [this] { return &m_block; }, [this] { return &m_block; }});
        m_document = std::make_unique<KorvaneCadDoc>(&m_manager);
        kcCadLayer* layer = m_document->GetLayerManager()->GetActiveLayer();
        for (int i = 0; i < count; ++i) {
            auto object = std::make_unique<kcCadContour>(Square(10 + 15 * (i % 35), 10 + 15 * (i / 35), size));
            kcCadContour* drawn = object.get();
            layer->AddObject(std::move(object), false);
            m_document->AddToSelection(drawn);
        }
    }
    ~SquaresJob()
    {
        m_manager.RemoveAll();
        m_document.reset();
        InstallJobHooks(m_hooksSaved);
        InstallMessageHandler(m_quietSaved);
    }
    SquaresJob(const SquaresJob&) = delete;
    SquaresJob& operator=(const SquaresJob&) = delete;

    mcToolpathManager& Manager() { return m_manager; }

private:
    Quiet m_quiet;
    MessageHandler* m_quietSaved;
    mcMaterialBlock m_block;
    utJobHooks m_hooksSaved;
    mcToolpathManager m_manager;
    std::unique_ptr<KorvaneCadDoc> m_document;
};

} // namespace benchforms
