// The toolpath forms against their floors, in the same run: Calculate through the profile form on
// 1,000 closed contours (the busy scope, the creation, the settings and the default tool file)
// against the creation called directly with the same records and previews. The form should take
// at most 1.1 times the floor (the counter ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/AppDefaults.h"
#include "geometry/kdContour.h"
#include "platform/MessageBox.h"
#include "platform/ProfileStore.h"
#include "platform/System.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

class Quiet : public MessageHandler {
public:
    int Show(WindowHandle, const std::string&, const std::string&, unsigned) override { return IDOK; }
};

std::unique_ptr<kdContour> Square(double x, double y, double size)
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->MoveTo({x, y, 0});
    contour->LineTo({x + size, y, 0});
    contour->LineTo({x + size, y + size, 0});
    contour->LineTo({x, y + size, 0});
    contour->LineTo({x, y, 0});
    return contour;
}

double Seconds(const std::chrono::steady_clock::time_point& since)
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

void BM_ProfileCalculateThroughTheForm(benchmark::State& state)
{
    static Sandbox sandbox; // before the first look at the data folders, which caches them
    RegisterToolpathForms();
    Quiet quiet;
    MessageHandler* savedHandler = InstallMessageHandler(&quiet);
    mcMaterialBlock block;
    block.SetBlock(true, 600, 600, 18, 0, {0, 0}, 0);
    const utJobHooks savedHooks = InstallJobHooks({{}, [&block] { return &block; }, [&block] { return &block; }});
    {
        mcToolpathManager manager;
        KorvaneCadDoc document(&manager);
        kcCadLayer* layer = document.GetLayerManager()->GetActiveLayer();
        for (int i = 0; i < 1000; ++i) {
            auto object = std::make_unique<kcCadContour>(Square(10 + 15 * (i % 35), 10 + 15 * (i / 35), 10));
            kcCadContour* drawn = object.get();
            layer->AddObject(std::move(object), false);
            document.AddToSelection(drawn);
        }
        uiProfileMachineForm form(nullptr, 0, true);
        form.m_tool = GetStandInToolPicker().PickTool({mcToolType::EndMill}, nullptr, false);
        form.m_settings.params.m_cutDepth = 3;
        form.m_settings.depths.BuildPasses(3, form.m_tool->GetStepdown(true));
        double direct = 0, throughForm = 0;
        for (auto _ : state) {
            mcProfileToolpathSettings settings = form.m_settings;
            settings.params.m_objectId = GUID::Null();
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(
                mcCreateProfileToolpath(settings, form.m_posData, form.m_tool.get(),
                                        {.interactive = true, .makePreview = GetCreate2dToolpathPreviews()}));
            direct += Seconds(start);
            manager.RemoveAll();
            form.m_settings.params.m_objectId = GUID::Null();
            start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(form.OnCalculate());
            throughForm += Seconds(start);
            manager.RemoveAll();
        }
        state.counters["direct_ms"] = 1000 * direct / state.iterations();
        state.counters["form_ms"] = 1000 * throughForm / state.iterations();
        state.counters["ratio"] = direct > 0 ? throughForm / direct : 0;
    }
    InstallJobHooks(savedHooks);
    InstallMessageHandler(savedHandler);
}
BENCHMARK(BM_ProfileCalculateThroughTheForm)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
