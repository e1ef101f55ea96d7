/*
 * Runs two toolbox panels that watch one toolpath manager: a list panel that reorders, shows and
 * hides toolpaths, and a summary panel that edits time settings and notes and totals the machining
 * times. Button presses change the manager, the preview layer or the global settings, and the
 * controls are then set again from that state. Manager notifications lead to the same refresh
 * methods. The management window is held at file level, so it outlives the panel that opened it.
 */
#include "output/forms/CToolpathListDialog.h"

#include <cstdio>
#include <utility>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadToolpathPreview.h"
#include "components/cmJobDocument.h"

#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "output/forms/mcPanelRules.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathSettings.h"

namespace {

// The system's face colour of buttons, which the management window takes as its background.
constexpr uint32_t kButtonFaceColour = 0xF0F0F0;

uiToolpathManagementHooks g_managementHooks;
// Declared after the hooks, so at program exit the window is destroyed before the hooks that made
// it.
std::unique_ptr<uiIToolpathManagementWindow> g_managementWindow;

// Null when there is no active document, no layer manager or no preview layer; callers must test
// it.
kcCadLayer* JobPreviewLayer()
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    kcCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    return layers ? layers->GetToolpathPreviewLayer(false) : nullptr;
}

void Redraw2dView()
{
    if (cmJobDocument* document = GetActiveDocument())
        document->Invalidate2dView(true);
}

// The list of a panel, made by the toolpath forms.
std::unique_ptr<mcToolpathMonitor>
MakeList(const std::function<std::unique_ptr<mcToolpathMonitor>(mcToolpathManager*)>& make, mcToolpathManager* manager)
{
    return make ? make(manager) : nullptr;
}

} // namespace

uiToolpathManagementHooks InstallToolpathManagementHooks(uiToolpathManagementHooks hooks)
{
    // The window goes while the hooks that made it are still installed; the next press of
    // Management makes one with the new hooks.
    g_managementWindow.reset();
    return std::exchange(g_managementHooks, std::move(hooks));
}

const uiToolpathManagementHooks& GetToolpathManagementHooks() { return g_managementHooks; }

// The manager is only remembered here; the panel starts to watch it in OnInitDialog. The list gets
// the manager at once.
CToolpathListDialog::CToolpathListDialog(mcToolpathManager* manager)
    : m_kept(manager), m_list(MakeList(GetToolpathFormHooks().makeToolpathList, manager))
{
    MapCommand(Management, [this] { OnManagement(); });
    MapCommand(PreviewLayer, [this] { OnPreviewLayer(); });
    MapCommand(PreviewCutWidth, [this] { OnPreviewCutWidth(); });
    MapCommand(Up, [this] {
        if (GetManager())
            GetManager()->MoveCurrentUp();
    });
    MapCommand(Down, [this] {
        if (GetManager())
            GetManager()->MoveCurrentDown();
    });
    MapCommand(ShowAll, [this] { OnShowAll(); });
}

void CToolpathListDialog::SetManager(mcToolpathManager* manager)
{
    if (!HasWindow()) {
        m_kept = manager;
        return;
    }
    // The panel and its list are separate monitors, so both have to be moved to the new manager.
    Attach(manager);
    if (m_list)
        m_list->Attach(manager);
    Refresh();
}

bool CToolpathListDialog::OnInitDialog()
{
    if (m_kept)
        mcToolpathMonitor::Attach(m_kept);
    utTaskPanelDlg::OnInitDialog();
    Refresh();
    return true;
}

void CToolpathListDialog::Refresh()
{
    // Manager notifications end here, and the controls can be set only while the window exists.
    if (!HasWindow())
        return;
    UpdateControls();
}

bool CToolpathListDialog::UpdateControls()
{
    mcToolpathManager* manager = GetManager();
    const int count = manager ? manager->GetCount() : 0;
    // Without a manager both counts are 0, the same as for an empty job.
    Window().SetCheck(ShowAll, ShowAllCheckState(count, manager ? manager->CountVisible() : 0));
    UpdateButtons();
    UpdateLayerChecks();
    return true;
}

void CToolpathListDialog::UpdateLayerChecks()
{
    if (!HasWindow() || !GetActiveCadDocument())
        return;
    utIDialogWindow& window = Window();
    const kcCadLayer* layer = JobPreviewLayer();
    if (!layer) {
        // With no layer the checks take a third state, distinct from the 0 and 1 used below, and
        // the cut-width option is disabled.
        window.SetCheck(PreviewLayer, 2);
        window.SetCheck(PreviewCutWidth, 2);
        window.EnableControl(PreviewCutWidth, false);
        return;
    }
    window.SetCheck(PreviewLayer, layer->IsVisible() ? 1 : 0);
    window.SetCheck(PreviewCutWidth, ShowSolidToolpathPreviews ? 1 : 0);
    window.EnableControl(PreviewCutWidth, layer->IsVisible());
}

// The first press makes and shows the window, later presses toggle it. If the hook returns null
// nothing is kept, so the next press tries again.
void CToolpathListDialog::OnManagement()
{
    if (!g_managementWindow) {
        if (!g_managementHooks.make)
            return;
        g_managementWindow = g_managementHooks.make(GetManager(), kButtonFaceColour, kManagementTemplate);
        if (!g_managementWindow)
            return;
        g_managementWindow->Show(true);
        return;
    }
    g_managementWindow->Show(!g_managementWindow->IsShown());
}

void CToolpathListDialog::OnPreviewLayer()
{
    if (kcCadLayer* layer = JobPreviewLayer()) {
        layer->SetVisible(!layer->IsVisible());
        layer->NotifyLayerChanged();
        Redraw2dView();
    }
    // Runs even without a layer, so the checks show the real state and not what the click left.
    UpdateLayerChecks();
}

void CToolpathListDialog::OnPreviewCutWidth()
{
    ShowSolidToolpathPreviews = !ShowSolidToolpathPreviews;
    // A hidden or absent layer needs no redraw; the flipped option stays set for when the layer is
    // shown.
    if (const kcCadLayer* layer = JobPreviewLayer(); layer && layer->IsVisible())
        Redraw2dView();
    UpdateLayerChecks();
}

void CToolpathListDialog::UpdateButtons()
{
    mcToolpathManager* manager = GetManager();
    const int count = manager ? manager->GetCount() : 0;
    const int current = manager ? manager->GetCurrent() : -1;
    // With 3 toolpaths, current 0 enables Down only, 1 enables both and 2 enables Up only. A
    // current of -1, meaning none, disables both.
    Window().EnableControl(Up, count >= 2 && current > 0);
    Window().EnableControl(Down, count >= 2 && current >= 0 && current < count - 1);
}

void CToolpathListDialog::OnShowAll()
{
    mcToolpathManager* manager = GetManager();
    if (!manager || manager->GetCount() == 0)
        return;
    // The counts decide the direction of the press, not the state of the check box.
    const bool show = ShowAllPressShows(manager->GetCount(), manager->CountVisible());
    if (manager->GetCount() == 1)
        manager->SetVisibleAt(0, show, true);
    else
        manager->SetAllVisible(show, true, -1);
    UpdateControls();
}

ToolpathSummaryForm::ToolpathSummaryForm(mcToolpathManager* manager, bool headers)
    : mcToolpathMonitor(manager), m_headers(headers), m_list(MakeList(GetToolpathFormHooks().makeSummaryList, manager))
{
    // Runs on each edit, so the total follows the typing; the settings are stored to disk or
    // elsewhere only through SaveTimeSettings on Close.
    auto settingsChanged = [this] {
        ReadControls();
        ComputeTotalTime();
    };
    MapCommand(RapidUnits, utNotify::SelChange, settingsChanged);
    MapCommand(RapidRate, utNotify::EditChange, settingsChanged);
    MapCommand(ScaleFactor, utNotify::EditChange, settingsChanged);
    MapCommand(Notes, utNotify::EditChange, [this] { Window().EnableControl(ApplyNotes, true); });
    // Writes the notes by toolpath id and marks the document modified. With no current toolpath
    // nothing is written, but the button is still disabled.
    MapCommand(ApplyNotes, [this] {
        mcToolpathManager* manager = GetManager();
        if (mcToolpath* toolpath = manager ? manager->GetCurrentToolpath() : nullptr) {
            manager->SetToolpathNotes(toolpath->GetId(), Window().GetControlText(Notes));
            SetActiveDocumentModified();
        }
        Window().EnableControl(ApplyNotes, false);
    });
    MapCommand(Close, [this] {
        // The controls are read before the save, so that it includes their last values, and before
        // the form closes, while the window is still there.
        ReadControls();
        mcToolpathSettings::SaveTimeSettings();
        CloseToolpathForm();
    });
}

bool ToolpathSummaryForm::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    if (!m_headers)
        for (int id : {1986, 1987})
            Window().ShowControl(id, false);
    ShowNotes();
    FillControls();
    ComputeTotalTime();
    return true;
}

void ToolpathSummaryForm::ReadControls()
{
    // Takes the leading number of the text: "12 mm" gives 12, while empty text or "abc" keeps the
    // present setting, so a half-typed field does no harm to it.
    auto number = [this](int id, double fallback) {
        double value = fallback;
        const std::string text = Window().GetControlText(id);
        return std::sscanf(text.c_str(), "%lf", &value) == 1 ? value : fallback;
    };
    mcToolpathSettings::SetRapidRate(number(RapidRate, mcToolpathSettings::GetRapidRate()));
    mcToolpathSettings::SetScaleFactor(number(ScaleFactor, mcToolpathSettings::GetScaleFactor()));
    // A negative selection means no unit is chosen, and the stored unit stays.
    if (Window().GetCurSel(RapidUnits) >= 0)
        mcToolpathSettings::SetRapidUnits(Window().GetCurSel(RapidUnits));
}

void ToolpathSummaryForm::FillControls()
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", mcToolpathSettings::GetRapidRate());
    Window().SetControlText(RapidRate, text);
    std::snprintf(text, sizeof text, "%g", mcToolpathSettings::GetScaleFactor());
    Window().SetControlText(ScaleFactor, text);
    Window().SetCurSel(RapidUnits, mcToolpathSettings::GetRapidUnits());
}

void ToolpathSummaryForm::ShowNotes()
{
    mcToolpathManager* manager = GetManager();
    mcToolpath* toolpath = manager ? manager->GetCurrentToolpath() : nullptr;
    Window().SetControlText(Notes, toolpath ? toolpath->GetNotes() : std::string());
    // Disabled after the text is set, because a change notification raised by setting it would
    // enable the button again.
    Window().EnableControl(ApplyNotes, false);
}

// Text typed but not applied is replaced by the notes of the new current toolpath.
void ToolpathSummaryForm::OnCurrentChanged(mcToolpath*) { ShowNotes(); }

void ToolpathSummaryForm::ComputeTotalTime()
{
    mcToolpathManager* manager = GetManager();
    // The form watches the manager from its constructor on, so a change can arrive before the
    // window exists.
    if (!manager || !HasWindow())
        return;
    int total = 0;
    for (int i = 0; i < manager->GetCount(); ++i) {
        const int seconds = manager->GetToolpath(i)->GetMachiningTime(true);
        // Zero and negative times are left out: 90, -1 and 30 seconds total 120.
        if (seconds > 0)
            total += seconds;
    }
    Window().SetControlText(TotalTime, FormatMachiningTime(total));
    // The list is refreshed after the loop, which has asked each toolpath for its time with the
    // present settings.
    if (m_list && GetToolpathFormHooks().refreshTimes)
        GetToolpathFormHooks().refreshTimes(*m_list);
}
