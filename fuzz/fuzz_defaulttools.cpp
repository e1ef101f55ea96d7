// The default tool files of the pocket, inlay pocket, V-bit carving and bevel carving forms
// ("PocketMachine.default", "PocketMachineInlay.default", "Chamfrel.default",
// "BevelCarving.default"): the input stands as each file in turn and is read as a new form reads
// it. Whatever a form took is written back through the same writer and read again, and must come
// back: a file the program wrote is one it reads.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "calc/creation/ChamfrelToolpathCreation.h"
#include "forms/toolpath/uiBevelCarveForm.h"
#include "forms/toolpath/uiChamfrelForm.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "foundation/services/AppJobUnits.h"
#include "fuzz/FuzzSupport.h"
#include "output/OutputClasses.h"
#include "platform/ProfileStore.h"
#include "toolpaths/mcDefaultToolFile.h"
#include "tools/mcTool.h"

namespace {

// The settings and the defaults folder live in a folder of the run, set before anything looks
// at the data folders (which caches them).
void Sandbox()
{
    // The folder goes when the target ends.
    static const System::TemporaryFolderScope scope("calvora-fuzz-defaults-");
    static const bool done = [] {
        const std::filesystem::path& folder = scope.path;
        setenv("CALVORA_DATA_DIR", (folder / "data").c_str(), 1);
        setenv("CALVORA_USER_FILES", (folder / "user").c_str(), 1);
        ProfileStore::Program().SetPath(folder / "profile.ini");
        RegisterOutputClasses();
        SetMetric(true);
        static fuzz::SilentMessages silent;
        InstallMessageHandler(&silent);
        return true;
    }();
    (void)done;
}

void Put(const char* name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = DefaultToolFilePath(name);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// What a form asks of a tool it took first.
void Touch(const mcTool* tool)
{
    if (!tool)
        return;
    (void)tool->GetName();
    (void)tool->GetAngle();
    (void)tool->GetStepdown(true);
    (void)tool->Clone(!tool->IsMetric());
}

void Check(bool held)
{
    if (!held)
        std::abort();
}

void Pocket(int mode, const uint8_t* data, size_t size)
{
    Put(mode ? "PocketMachineInlay.default" : "PocketMachine.default", data, size);
    uiPocketMachineForm form(nullptr, mode, true);
    form.LoadSettings(true);
    Touch(form.m_tool.get());
    Touch(form.m_clearanceTool.get());
    const bool tool = form.m_tool != nullptr, clearance = form.m_clearanceTool != nullptr;
    if (!tool && !clearance)
        return;
    form.SaveSettings();
    uiPocketMachineForm again(nullptr, mode, true);
    again.LoadSettings(true);
    Check((again.m_tool != nullptr) == tool && (again.m_clearanceTool != nullptr) == clearance);
}

void Chamfrel(const uint8_t* data, size_t size)
{
    Put("Chamfrel.default", data, size);
    uiChamfrelForm form(true);
    form.LoadSettings(true);
    Touch(form.m_carvingTool.get());
    Touch(form.m_flatTool.get());
    if (!form.m_carvingTool && !form.m_flatTool)
        return;
    const bool flat = form.m_flatTool != nullptr;
    if (!SaveChamfrelSettings(form.m_settings.chamfrel, form.m_settings.pocket, form.m_posData,
                              form.m_carvingTool.get(), form.m_flatTool.get()))
        return;
    uiChamfrelForm again(true);
    again.LoadSettings(true);
    Check((again.m_carvingTool != nullptr) == (form.m_carvingTool != nullptr));
    Check((again.m_flatTool != nullptr) == flat);
}

void Bevel(const uint8_t* data, size_t size)
{
    Put("BevelCarving.default", data, size);
    uiBevelCarveForm form(true);
    form.LoadSettings();
    Touch(form.m_tool.get());
    if (!form.m_tool)
        return;
    form.SaveSettings();
    uiBevelCarveForm again(true);
    again.LoadSettings();
    Check(again.m_tool != nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Sandbox();
    Pocket(0, data, size);
    Pocket(1, data, size);
    Chamfrel(data, size);
    Bevel(data, size);
    return 0;
}
