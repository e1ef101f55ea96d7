#include "output/forms/mcToolpathSaver.h"

#include <algorithm>
#include <cctype>

#include "foundation/files/utDataFolders.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utPrinterList.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utMessages.h"
#include "output/mcMachineControllerLink.h"
#include "output/mcRotaryDisplay.h"
#include "platform/MessageBox.h"
#include "platform/Text.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMachineList.h"
#include "tools/mcTool.h"

namespace {

constexpr unsigned kStyle = 128;
// The saver's remembered settings in its section, read and written at the steps that change them:
// the device when the form opens and when a printer is chosen, the post processor by index and by
// name when the list is filled and when a file is saved.
constexpr const char* kOutputToDeviceKey = "OutputToDevice";
constexpr const char* kDeviceNameKey = "OutputDeviceName";
constexpr const char* kDeviceDriverKey = "OutputDeviceDriver";
constexpr const char* kPostIndexKey = "DefaultPP_Index";
constexpr const char* kPostNameKey = "DefaultPP_Name";
constexpr unsigned kTileQuestionStyle = 132;

mcPostProcessorScanner* g_scanner = nullptr;

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The characters a file name cannot hold.
std::string SafeFileName(std::string name)
{
    for (char& c : name)
        if (std::string_view(":\"\\/'<>?*|^").find(c) != std::string_view::npos)
            c = '_';
    return name;
}

} // namespace

mcToolpathSaver::SharedSettings& mcToolpathSaver::Shared()
{
    static SharedSettings settings;
    return settings;
}

void mcToolpathSaver::ResetShared() { Shared() = SharedSettings(); }

mcPostProcessorScanner* mcToolpathSaver::UseScanner(mcPostProcessorScanner* scanner)
{
    return std::exchange(g_scanner, scanner);
}

mcToolpathSaver::mcToolpathSaver(int templateId, bool deviceOnly, const std::string* deviceName,
                                 const std::string* driverName, const std::vector<std::string>* filterTexts,
                                 utParameterList* extraParameters, bool tiling, mcToolpathManager* manager)
    : mcToolpathEditForm(templateId), mcToolpathSaveRoutes(manager, extraParameters), m_deviceOnly(deviceOnly),
      m_tiling(tiling)
{
    SharedSettings& s = Shared();
    s.outputToDevice = deviceOnly ? true : ProfileGetBool(kSection, kOutputToDeviceKey, s.outputToDevice);
    mcMachineData* machine = mcMachineList::Program().GetCurrentMachine();
    if (s.outputToDevice && machine) {
        s.driverName = std::string(machine->GetString("PrinterDriverName", "", false));
        std::string printer;
        if (utPrinterList().FindPrinterByDriver(s.driverName, printer)) {
            s.deviceName = printer;
        } else {
            mcShowToolpathMessage(mcMsgNoPrinterForDriver, {s.driverName}, kStyle);
            s.deviceName.clear();
        }
    } else {
        s.deviceName = deviceName ? *deviceName : ProfileGetString(kSection, kDeviceNameKey, s.deviceName);
        s.driverName = driverName ? *driverName : ProfileGetString(kSection, kDeviceDriverKey, s.driverName);
    }
    if (filterTexts)
        for (const std::string& text : *filterTexts)
            m_filters.push_back(Lower(text));
}

mcToolpathSaver::~mcToolpathSaver() = default;

bool mcToolpathSaver::IsPrinterOutputActive() const
{
    const SharedSettings& s = Shared();
    if (!s.outputToDevice || s.deviceName.empty() || s.driverName.empty())
        return false;
    return m_deviceOnly || (Window().IsControlEnabled(IdChoosePrinter) && Window().IsControlVisible(IdChoosePrinter));
}

const mcPostPInfo* mcToolpathSaver::GetSelectedPostInfo()
{
    const SharedSettings& s = Shared();
    if (s.selected < 0 || s.selected >= int(s.posts.size()))
        return nullptr;
    return &s.posts[size_t(s.selected)];
}

void mcToolpathSaver::SetSaveButtonText(bool toDevice)
{
    Window().SetControlText(IdSave, mcToolpathText(toDevice ? mcMsgSaveToDevice : mcMsgSaveToFile));
}

bool mcToolpathSaver::SetDefaultFileName(mcToolpathSaveRequest& request)
{
    request.defaultFileName = request.toolpaths.empty() ? "INVALID_NAME" : request.toolpaths.front()->GetName();
    return true;
}

bool mcToolpathSaver::PassesFilter(const mcPostPInfo& post) const
{
    const std::string title = Lower(post.fileTitle);
    return std::all_of(m_filters.begin(), m_filters.end(),
                       [&title](const std::string& f) { return title.find(f) != std::string::npos; });
}

bool mcToolpathSaver::LoadPostList()
{
    SharedSettings& s = Shared();
    if (!s.posts.empty())
        return true;
    s.selected = ProfileGetInt(kSection, kPostIndexKey, s.selected);
    (g_scanner ? *g_scanner : mcPostProcessorScanner::Get()).CopyTo(s.posts);
    if (s.posts.empty()) {
        mcShowToolpathMessage(mcMsgNoPostProcessors, {GetPostProcessorFolder().string()}, kStyle);
        return false;
    }
    if (ProfileHasString(kSection, kPostNameKey)) {
        const std::u16string name = Utf8ToUtf16(ProfileGetString(kSection, kPostNameKey, ""));
        for (size_t i = 0; i < s.posts.size(); ++i)
            if (EqualsNoCase(Utf8ToUtf16(s.posts[i].postName), name)) {
                s.selected = int(i);
                break;
            }
    }
    if (s.selected < 0 || s.selected >= int(s.posts.size()))
        s.selected = 0;
    return true;
}

void mcToolpathSaver::FillPostList()
{
    utIDialogWindow& w = Window();
    w.ResetContent(IdPostList);
    LoadPostList();
    SharedSettings& s = Shared();
    if (HasFixedPostProcessor()) {
        const mcPostPInfo* fixed = GetSelectedPostInfo();
        if (!fixed)
            return;
        const mcPostPInfo copy = *fixed;
        const int row = w.AddString(IdPostList, copy.postName);
        w.SetCurSel(IdPostList, row);
        const std::u16string path = Utf8ToUtf16(copy.path);
        for (size_t i = 0; i < s.posts.size(); ++i)
            if (EqualsNoCase(Utf8ToUtf16(s.posts[i].path), path)) {
                s.selected = int(i);
                break;
            }
        w.SetItemData(IdPostList, row, s.selected);
        return;
    }
    // Each row holds its list index, so hidden entries do not shift the selection.
    for (size_t i = 0; i < s.posts.size(); ++i) {
        if (!PassesFilter(s.posts[i]))
            continue;
        const int row = w.AddString(IdPostList, s.posts[i].postName);
        w.SetItemData(IdPostList, row, std::intptr_t(i));
        if (int(i) == s.selected)
            w.SetCurSel(IdPostList, row);
    }
}

void mcToolpathSaver::DoDataExchange(utDataExchange& dx)
{
    if (HasFixedPostProcessor())
        return;
    utIDialogWindow& w = Window();
    SharedSettings& s = Shared();
    if (dx.IsSaving()) {
        const int row = w.GetCurSel(IdPostList);
        if (row >= 0)
            s.selected = int(w.GetItemData(IdPostList, row));
        return;
    }
    for (int row = 0; row < w.GetCount(IdPostList); ++row)
        if (int(w.GetItemData(IdPostList, row)) == s.selected)
            w.SetCurSel(IdPostList, row);
}

bool mcToolpathSaver::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    MapCommand(IdPostList, utNotify::SelChange, [this] { OnPostChanged(); });
    MapCommand(IdOutputToDevice, [this] { OnOutputToDevice(); });
    MapCommand(IdChoosePrinter, [this] { OnChoosePrinter(); });
    MapCommand(IdTiledOutput, [this] { OnTiledOutput(); });
    MapCommand(IdSave, [this] { OnSave(); });

    FillPostList();
    SharedSettings& s = Shared();
    utIDialogWindow& w = Window();
    if (!m_deviceOnly) {
        s.outputToDevice = ProfileGetBool(kSection, kOutputToDeviceKey, s.outputToDevice);
        s.deviceName = ProfileGetString(kSection, kDeviceNameKey, s.deviceName);
        s.driverName = ProfileGetString(kSection, kDeviceDriverKey, s.driverName);
    }
    if (!m_tiling)
        w.ShowControl(IdTiledOutput, false);
    w.SetControlText(IdDeviceName, s.deviceName);
    w.SetCheck(IdOutputToDevice, s.outputToDevice ? 1 : 0);
    if (m_tiling) {
        mcDicedPanelManager* tiling = GetManager().GetDicedPanelManager(false);
        if (tiling && tiling->GetPanelCount() > 1) {
            bool on = !IsRotaryWrapActive();
            if (!on) {
                on = mcShowToolpathMessage(mcMsgTileRotaryJob, {}, MB_YESNO | kTileQuestionStyle) == IDYES;
                if (on)
                    SetRotaryDisplay(false);
            }
            tiling->SetEnabled(on);
            w.SetCheck(IdTiledOutput, on ? 1 : 0);
            w.EnableControl(IdTiledOutput, on);
        } else {
            w.SetCheck(IdTiledOutput, 0);
            w.EnableControl(IdTiledOutput, false);
        }
    }
    UpdateData(false);
    UpdateDeviceControls();
    UpdateControls();
    return true;
}

void mcToolpathSaver::UpdateDeviceControls()
{
    SharedSettings& s = Shared();
    if (s.posts.empty())
        return;
    if (s.selected >= int(s.posts.size()))
        s.selected = int(s.posts.size()) - 1;
    utIDialogWindow& w = Window();
    if (m_deviceOnly) {
        w.ShowControl(IdOutputToDevice, false);
        w.ShowControl(IdChoosePrinter, false);
        w.SetCheck(IdOutputToDevice, 1);
    } else {
        w.ShowControl(IdOutputToDevice, true);
        w.ShowControl(IdChoosePrinter, true);
    }
    const mcPostPInfo* post = GetSelectedPostInfo();
    if (!post || (!post->printDirect && !post->hasDirectOutput)) {
        s.outputToDevice = false;
        for (int id : {IdOutputToDevice, IdDeviceCaption, IdDeviceName, IdChoosePrinter})
            w.EnableControl(id, false);
        SetSaveButtonText(false);
        return;
    }
    if (!s.deviceName.empty())
        SetSaveButtonText(s.outputToDevice);
    w.ShowControl(IdDeviceCaption, true);
    w.ShowControl(IdDeviceName, true);
    w.EnableControl(IdOutputToDevice, true);
    if (CanSave())
        w.EnableControl(IdSave, true);
    w.EnableControl(IdDeviceCaption, s.outputToDevice);
    w.EnableControl(IdDeviceName, s.outputToDevice);
    if (post->printDirect) {
        w.EnableControl(IdChoosePrinter, s.outputToDevice);
        return;
    }
    w.ShowControl(IdChoosePrinter, false);
    w.SetControlText(IdDeviceName, post->directOutput.substr(0, post->directOutput.find('|')));
}

void mcToolpathSaver::OnPostChanged()
{
    if (HasFixedPostProcessor())
        return;
    UpdateData(true);
    UpdateDeviceControls();
    UpdateControls();
    Window().InvalidateRect({}, true);
}

void mcToolpathSaver::OnOutputToDevice()
{
    Shared().outputToDevice = Window().GetCheck(IdOutputToDevice) != 0;
    UpdateControls();
    UpdateDeviceControls();
}

void mcToolpathSaver::OnChoosePrinter()
{
    std::optional<utPrinterChoice> choice = ShowPrintDialog();
    if (!choice)
        return;
    SharedSettings& s = Shared();
    s.deviceName = choice->deviceName;
    s.driverName = choice->driverName;
    ProfileSetString(kSection, kDeviceNameKey, s.deviceName);
    ProfileSetString(kSection, kDeviceDriverKey, s.driverName);
    Window().SetControlText(IdDeviceName, s.deviceName);
    if (!s.deviceName.empty())
        Window().EnableControl(IdOutputToDevice, true);
}

void mcToolpathSaver::OnTiledOutput()
{
    mcDicedPanelManager* tiling = GetManager().GetDicedPanelManager(false);
    if (!tiling)
        return;
    const bool was = tiling->IsEnabled();
    if (was)
        mcShowToolpathMessage(mcMsgTilingOff, {}, kStyle);
    tiling->SetEnabled(!was);
}

void mcToolpathSaver::RefreshTiledCheck(mcDicedPanelManager* tiling)
{
    if (!m_tiling)
        return;
    const bool several = tiling && tiling->GetPanelCount() > 1 && !IsRotaryWrapActive();
    Window().SetCheck(IdTiledOutput, several && tiling->IsEnabled() ? 1 : 0);
    Window().EnableControl(IdTiledOutput, several);
}

void mcToolpathSaver::OnManagerCreated(mcDicedPanelManager* tiling) { RefreshTiledCheck(tiling); }
void mcToolpathSaver::OnPanelsChanged(mcDicedPanelManager* tiling) { RefreshTiledCheck(tiling); }
void mcToolpathSaver::OnEnabledChanged(mcDicedPanelManager* tiling) { RefreshTiledCheck(tiling); }

void mcToolpathSaver::OnManagerDestroyed(mcDicedPanelManager*)
{
    if (!m_tiling)
        return;
    Window().SetCheck(IdTiledOutput, 0);
    Window().EnableControl(IdTiledOutput, false);
}

void mcToolpathSaver::SwitchOutputToDeviceOff()
{
    Window().SetCheck(IdOutputToDevice, 0);
    Shared().outputToDevice = false;
    UpdateDeviceControls();
}

bool mcToolpathSaver::OutputToPrinter(bool allVisible)
{
    const SharedSettings& s = Shared();
    if (s.deviceName.empty() || !GetFirstToolpath(allVisible))
        return false;
    ProfileSetInt(kSection, kPostIndexKey, s.selected);
    const mcPostPInfo* post = GetSelectedPostInfo();
    if (post)
        ProfileSetString(kSection, kPostNameKey, post->postName);
    return OutputToPrinter(allVisible, post, s.deviceName, s.driverName);
}

void mcToolpathSaver::OnSave()
{
    if (!CanSave())
        return;
    SharedSettings& s = Shared();
    const bool allVisible = OutputVisibleToolpaths();
    ProfileSetInt(kSection, kPostIndexKey, s.selected);
    ProfileSetBool(kSection, kVisibleToolpathsKey, allVisible);
    if (!m_deviceOnly)
        ProfileSetBool(kSection, kOutputToDeviceKey, s.outputToDevice);
    const mcPostPInfo* selected = GetSelectedPostInfo();
    if (!selected)
        return;
    const mcPostPInfo post = *selected; // the list may not change under a run, but be safe
    std::vector<mcToolpath*> toolpaths = CollectToolpaths(allVisible);
    if (toolpaths.empty())
        return;
    if (!post.takesDrillBanks && std::any_of(toolpaths.begin(), toolpaths.end(),
                                             [](mcToolpath* t) { return t->GetTool() && t->GetTool()->IsDrillBank(); }))
        ShowMessage(
            std::string("<h2><font color='maroon'>Drill banks unsupported by post processor.</font></h2>\n\n ") +
                "The selected post processor does not support drill banks. " +
                "Some of the moves for this toolpath will be ommitted",
            kStyle);
    ProfileSetString(kSection, kPostNameKey, post.postName);
    if (GetToolpathCount() == 0)
        return;
    if (IsPrinterOutputActive()) {
        OutputToPrinter(allVisible);
        return;
    }
    if (m_deviceOnly) {
        Window().EnableControl(IdSave, false);
        return;
    }
    Window().EnableControl(IdSave, true);
    mcToolpathInfo info;
    if ((post.wrapsX || post.wrapsY) && !PrepareRotaryOutput(post.wrapsX, &info))
        return;
    const std::vector<SheetProblem> problems = CheckSheets(toolpaths);
    if (!problems.empty()) {
        ShowMessage(SheetProblemsText(problems), kStyle);
        return;
    }

    mcToolpathSaveRequest request;
    request.post = post;
    request.toolpaths = toolpaths;
    const std::string filter = post.postName + "|*." + post.extension + "||";
    std::string target, defaultName;
    if (SetDefaultFileName(request) && !request.path.empty()) {
        target = defaultName = request.path;
        request.askForFile = false;
    } else {
        defaultName = request.defaultFileName;
        target = request.path;
        if (target.empty()) {
            request.askForFile = true;
            defaultName = SafeFileName(defaultName);
        }
    }
    if (request.askForFile) {
        std::optional<std::string> chosen = ShowSaveFileDialog({post.extension, defaultName, filter});
        if (!chosen)
            return;
        target = *chosen;
    } else if (std::filesystem::path(target).extension().empty()) {
        target += "." + post.extension;
    }

    bool saved;
    if (s.outputToDevice && post.hasDirectOutput)
        saved = SendToolpathToMachine(*this, target, &post, allVisible, &info);
    else if (post.hasRunExeAfter)
        saved = OutputToFileViaExe(*this, target, &post, allVisible, &info);
    else
        saved = SaveToolpaths(target, &post, allVisible, &info);
    if (!saved)
        mcShowToolpathMessage(mcMsgSaveFailed, {target}, kStyle);
}
