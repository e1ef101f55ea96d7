#include "forms/toolpath/ToolpathFormPattern.h"

#include <map>

#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

constexpr int kLastCounter = 99;
constexpr int kCommandPreviewToolpaths = 32913;

// The hand-over to the preview of a form that names none of its own: the 3D view comes to the
// front, and the preview form replaces the calculating form once its command has returned.
void ShowToolpathPreview()
{
    GetAppShell().Show3dView();
    PostMainWindowCommand(kCommandPreviewToolpaths);
}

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
    if (!ctrl && GetSwapTo3dWhenCalcToolpath()) {
        busy.reset();
        if (steps.showPreview)
            steps.showPreview();
        else
            ShowToolpathPreview();
        return toolpath;
    }
    if (editedId.IsNull())
        editedId = toolpath->GetId();
    return toolpath;
}
