#include "forms/toolpath/ToolpathFormPattern.h"

#include <cstdint>
#include <exception>
#include <map>
#include <system_error>

#include "document/KorvaneCadDoc.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "platform/Archive.h"
#include "platform/AtomicFile.h"
#include "platform/FileArchiveStream.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcTool.h"

namespace {

constexpr unsigned kInfoMessage = 128;
constexpr int kLastCounter = 99;

std::string FillCounter(std::string_view format, int counter)
{
    // Only the one placeholder is filled: the format is a translated text, never handed to printf.
    const size_t at = format.find("%d");
    if (at == std::string_view::npos)
        return std::string(format);
    std::string name(format.substr(0, at));
    name += std::to_string(counter);
    name += format.substr(at + 2);
    return name;
}

} // namespace

int& DefaultNameCounter(std::string_view kind)
{
    static std::map<std::string, int, std::less<>> counters;
    auto found = counters.find(kind);
    if (found == counters.end())
        found = counters.emplace(std::string(kind), 1).first;
    return found->second;
}

std::string MakeDefaultToolpathName(std::string_view format, int& counter, const mcToolpathManager* manager)
{
    std::string name = FillCounter(format, counter);
    while (manager && manager->NameExists(name) && counter < kLastCounter)
        name = FillCounter(format, ++counter);
    return name;
}

std::filesystem::path DefaultToolFilePath(std::string_view fileName)
{
    return GetToolpathDefaultsFolder() / std::string(fileName);
}

bool WriteDefaultToolFile(const std::filesystem::path& path, int version, std::initializer_list<const mcTool*> tools)
{
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    bool written = false;
    try {
        written = WriteFileAtomically(path, [&](ArchiveStream& stream) {
            Archive ar(stream, Archive::Store);
            ar << int32_t{version} << static_cast<int32_t>(tools.size());
            for (const mcTool* tool : tools)
                ar.WriteObject(tool);
        });
    } catch (const std::exception&) {
        written = false; // the temporary file is gone; the old defaults stay as they were
    }
    if (!written)
        ShowMessage(mcFormatText("Error saving default tools\n%s", {path.string()}), kInfoMessage);
    return written;
}

std::vector<std::unique_ptr<mcTool>> ReadDefaultToolFile(const std::filesystem::path& path, int knownVersion,
                                                         int toolCount)
{
    std::vector<std::unique_ptr<mcTool>> tools;
    FileArchiveStream stream;
    if (!stream.Open(path, FileArchiveStream::ReadOnly))
        return tools; // no defaults yet
    try {
        Archive ar(stream, Archive::Load);
        int32_t version = 0, count = 0;
        ar >> version;
        if (version != knownVersion)
            return tools;
        ar >> count;
        for (int i = 0; i < toolCount; ++i) {
            // The archive refuses a class that is no tool. A back reference names a tool read
            // before, which the list already owns: the form gets a copy of it.
            mcTool* tool = ar.ReadObjectAs<mcTool>();
            if (tool && !ar.LastReadWasNew())
                tools.push_back(tool->Clone(tool->IsMetric()));
            else
                tools.emplace_back(tool);
        }
    } catch (const std::exception&) {
        tools.clear();
        ShowMessage(mcFormatText("Error loading default tools\n%s", {path.string()}), kInfoMessage);
    }
    return tools;
}

mcToolpath* RunToolpathCalculate(const uiCalculateSteps& steps, GUID& editedId)
{
    if (!steps.validate || !steps.validate() || !steps.create)
        return nullptr;
    auto busy = std::make_unique<utWorkingFlag>();
    const bool ctrl = IsKeyDown(kKeyControl);
    const bool previews = GetCreate2dToolpathPreviews();
    if (steps.prepare)
        steps.prepare();
    mcToolpath* toolpath = steps.create(previews);
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (!toolpath) {
        if (document && !editedId.IsNull())
            document->DeleteToolpathPreviews(editedId, true);
        return nullptr;
    }
    if (steps.saveSettings)
        steps.saveSettings();
    if (!ctrl && GetSwapTo3dWhenCalcToolpath() && steps.showPreview) {
        busy.reset();
        steps.showPreview();
        return toolpath;
    }
    if (editedId.IsNull())
        editedId = toolpath->GetId();
    return toolpath;
}
