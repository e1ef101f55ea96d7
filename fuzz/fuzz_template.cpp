// Toolpath template files, read the way the load command reads them: into a job document with a
// layer the templates may name, the missing-layers choice taken from the input's last byte.
// Whatever loads is then asked for its selection layers and stored and read again; a refused file
// must leave the job's toolpath list empty.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "document/KorvaneCadDoc.h"
#include "fuzz/FuzzSupport.h"
#include "geometry/kdContour.h"
#include "output/OutputClasses.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcTemplateMissingLayers.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathTemplate.h"

namespace {

// The loaded templates through their queries and one more store and load.
void UseLoaded(mcToolpathManager& manager, KorvaneCadDoc& job)
{
    for (int i = 0; i < manager.GetCount(); ++i) {
        auto* t = dynamic_cast<mcToolpathTemplate*>(manager.GetToolpath(i));
        if (!t)
            __builtin_trap();
        std::vector<std::string> found, missing;
        t->GetSelectionLayers(found, missing);
        mcToolpathManager::TemplateLayersMissing(&job, t);
        MemoryArchiveStream stream;
        {
            Archive ar(stream, Archive::Store);
            ar.WriteObject(t);
        }
        stream.Rewind();
        Archive ar(stream, Archive::Load);
        std::unique_ptr<SerialObject> back(ar.ReadObject(mcToolpathTemplate::ThisClass()));
        if (!back)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RecordingMessageHandler quiet;
    static const bool ready = [] {
        // The dialog remembers its choice in the profile: a private one.
        setenv("CALVORA_PROFILE", fuzz::ScratchFile("profile.ini", nullptr, 0).c_str(), 1);
        RegisterOutputClasses();
        InstallMessageHandler(&quiet);
        return true;
    }();
    (void)ready;
    quiet.Clear();
    const int choice = size ? data[size - 1] % 3 : 2;
    mcMissingLayersQuestion previous =
        InstallMissingLayersQuestion([choice](const std::vector<std::string>&) { return choice; });
    {
        mcToolpathManager manager;
        KorvaneCadDoc job(&manager);
        job.GetLayers().CreateDefaultLayer();
        auto letters = std::make_unique<kcCadLayer>("Letters");
        auto contour = std::make_unique<kdContour>(0, 0.001);
        contour->MoveTo2D({0, 0});
        contour->LineTo2D({10, 0});
        letters->AddObject(std::make_unique<kcCadContour>(std::move(contour)), true);
        job.GetLayers().AddLayer(std::move(letters), -1);

        const auto file = fuzz::ScratchFile("input.ToolpathTemplate", data, size);
        const bool loaded = manager.LoadToolpathTemplate(file.string());
        if (loaded != (manager.GetCount() > 0))
            __builtin_trap();
        UseLoaded(manager, job);
        manager.RemoveAll();
    }
    InstallMissingLayersQuestion(std::move(previous));
    return 0;
}
