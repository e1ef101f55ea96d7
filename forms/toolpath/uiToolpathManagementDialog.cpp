/*
 * Runs the modeless window that lists the toolpaths and edits the name and notes of the current
 * one. The dialog and its embedded list watch the same manager separately, so each refreshes its
 * own part when a toolpath changes. Button presses become manager calls, and the notifications
 * that follow bring the buttons, the visibility box and the fields up to date. While m_updating is
 * set, text written into the name field by the code is not taken for typing. The refreshing
 * methods do nothing before the window exists, so notifications may arrive early. ManagementWindow
 * owns the dialog and lets the list pane show and hide it through the shell.
 */
#include "forms/toolpath/uiToolpathManagementDialog.h"

#include <string>

#include "document/KorvaneAppShell.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/TextTrim.h"
#include "output/forms/mcPanelRules.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcToolpath.h"

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFu;

// The dialog built last; Instance() gives null when there is none.
uiToolpathManagementDialog* g_instance = nullptr;

constexpr unsigned Text(int n) { return utTemplateTextId(uiToolpathManagementDialog::kTemplateId, n); }

// The dialog as the list pane shows and hides it: a modeless window of the shell.
class ManagementWindow : public uiIToolpathManagementWindow {
public:
    explicit ManagementWindow(std::unique_ptr<uiToolpathManagementDialog> dialog) : m_dialog(std::move(dialog)) {}
    bool IsShown() const override { return GetAppShell().IsModelessWindowShown(*m_dialog); }
    void Show(bool show) override
    {
        // Asking for the state that already holds does nothing. Hiding goes through OnCancel, the
        // dialog's own way of closing.
        if (show && !IsShown())
            GetAppShell().ShowModelessWindow(*m_dialog);
        else if (!show && IsShown())
            m_dialog->OnCancel();
    }

private:
    std::unique_ptr<uiToolpathManagementDialog> m_dialog;
};

} // namespace

utDialogTemplate uiToolpathManagementDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    // Full-width controls keep a margin of 4 on both sides: 4 + 112 + 4 = 120. These positions are
    // also the starting point from which m_layout moves and stretches the controls.
    utDialogTemplate t(kTemplateId, 120, 250);
    t.Add(Kind::Static, kHeading, {4, 4, 112, 8}, Text(1), Style::Bold);
    t.Add(Kind::CheckBox, kAllVisible, {4, 14, 112, 10}, Text(2), Style::ThreeState);
    t.Add(Kind::ListControl, kList, {4, 26, 112, 118}).className = "uiToolpathListCtrl";
    // Below the list, so that they follow its bottom edge.
    t.Add(Kind::Button, kUp, {84, 148, 14, 14}, 0, Style::Bitmap).imageId = 218;
    t.Add(Kind::Button, kDown, {102, 148, 14, 14}, 0, Style::Bitmap).imageId = 217;
    t.Add(Kind::Static, kDetailsCaption, {4, 152, 78, 8}, Text(3), Style::Bold);
    t.Add(Kind::Static, kNameCaption, {4, 168, 24, 8}, Text(4));
    t.Add(Kind::Edit, kName, {30, 166, 86, 12});
    t.Add(Kind::Static, kNotesCaption, {4, 182, 60, 8}, Text(5));
    t.Add(Kind::Edit, kNotes, {4, 192, 112, 24}, 0, Style::Multiline);
    t.Add(Kind::Button, kApply, {76, 218, 40, 12}, Text(6));
    t.Add(Kind::Static, kLastCaption, {4, 232, 112, 1});
    t.Add(Kind::Button, kClose, {4, 236, 112, 12}, Text(7), Style::TaskPanelButton);
    return t;
}

uiToolpathManagementDialog* uiToolpathManagementDialog::Instance() { return g_instance; }

uiToolpathManagementDialog::uiToolpathManagementDialog(mcToolpathManager* manager, std::uint32_t background)
    : utTaskPanelDlg(kTemplateId), mcToolpathMonitor(manager), m_list(manager)
{
    DeclareFormClass("uiToolpathManagementDialog");
    // The given colour is for the panel only; the list is set to white right after, and
    // OnBackgroundColourChanged does so again on later changes.
    SetBackgroundColour(background);
    m_list.SetBackgroundColour(kWhite);
    g_instance = this;
    MapCommand(kAllVisible, [this] { OnAllVisible(); });
    MapCommand(kUp, [this] {
        if (GetManager())
            GetManager()->MoveCurrentUp();
    });
    MapCommand(kDown, [this] {
        if (GetManager())
            GetManager()->MoveCurrentDown();
    });
    MapCommand(kName, utNotify::EditChange, [this] { OnNameEdited(); });
    // A change of the notes enables Apply whatever the name field holds, so OnApply has to check
    // the name itself.
    MapCommand(kNotes, utNotify::EditChange, [this] { Window().EnableControl(kApply, true); });
    MapCommand(kApply, [this] { OnApply(); });
    MapCommand(kClose, [this] { Hide(); });
}

uiToolpathManagementDialog::~uiToolpathManagementDialog()
{
    // If a newer dialog has registered itself in the meantime, its entry must stay.
    if (g_instance == this)
        g_instance = nullptr;
}

bool uiToolpathManagementDialog::OnInitDialog()
{
    const bool result = utTaskPanelDlg::OnInitDialog();
    UpdateVisibilityBox();
    UpdateMoveButtons();
    ShowCurrentDetails();
    // The layout must be recorded while the controls still stand where the template put them; only
    // then is it applied for the client size the window really has.
    m_layout.Record(Window(), LayoutTable());
    const utRect client = Window().GetClientRect();
    m_layout.Apply(Window(), client.Width(), client.Height());
    return result;
}

void uiToolpathManagementDialog::OnBackgroundColourChanged() { m_list.SetBackgroundColour(kWhite); }

const std::vector<utEdgeLayout::Entry>& uiToolpathManagementDialog::LayoutTable()
{
    using E = utEdgeLayout;
    // The heading and the visibility box are not listed, so they keep their place at the top.
    static const std::vector<E::Entry> table = {
        {kList, E::kStretch},
        {kUp, E::kRightBottom},
        {kDown, E::kRightBottom},
        {kNotesCaption, E::kLeftBottom},
        {kDetailsCaption, E::kLeftBottom},
        {kNotes, E::kStretchWidth},
        {kNameCaption, E::kLeftBottom},
        {kName, E::kStretchWidth},
        {kApply, E::kRightBottom},
        {kLastCaption, E::kStretchWidth},
        {kClose, E::kStretchWidth},
    };
    return table;
}

void uiToolpathManagementDialog::OnSize(int width, int height)
{
    utTaskPanelDlg::OnSize(width, height);
    // A size message can come before the window is there, when the layout has nothing to move.
    if (HasWindow())
        m_layout.Apply(Window(), width, height);
}

void uiToolpathManagementDialog::OnToolpathChanged(mcToolpath*)
{
    // The argument is ignored: the box depends on all toolpaths, and the fields are read again
    // from the current one.
    UpdateVisibilityBox();
    ShowCurrentDetails();
}

void uiToolpathManagementDialog::OnCurrentChanged(mcToolpath*)
{
    if (m_updating)
        return;
    ShowCurrentDetails();
    UpdateMoveButtons();
}

void uiToolpathManagementDialog::OnToolpathsChanged()
{
    UpdateMoveButtons();
    UpdateVisibilityBox();
}

void uiToolpathManagementDialog::UpdateMoveButtons()
{
    if (!HasWindow())
        return;
    // With three toolpaths, current 0 allows only Down, 1 allows both and 2 only Up. Without a
    // manager the count is 0 and the current -1, which turns both off.
    mcToolpathManager* manager = GetManager();
    const int count = manager ? manager->GetCount() : 0;
    const int current = manager ? manager->GetCurrent() : -1;
    Window().EnableControl(kUp, count > 1 && current > 0);
    Window().EnableControl(kDown, count > 1 && current >= 0 && current < count - 1);
}

void uiToolpathManagementDialog::UpdateVisibilityBox()
{
    if (!HasWindow())
        return;
    mcToolpathManager* manager = GetManager();
    Window().SetCheck(kAllVisible, manager ? ShowAllCheckState(manager->GetCount(), manager->CountVisible()) : 0);
}

void uiToolpathManagementDialog::ShowCurrentDetails()
{
    if (!HasWindow())
        return;
    utIDialogWindow& window = Window();
    mcToolpath* toolpath = GetManager() ? GetManager()->GetCurrentToolpath() : nullptr;
    // The old value is kept and put back because OnApply may already have set the flag when a
    // notification leads here; clearing it would end that guard too early.
    const bool updating = std::exchange(m_updating, true);
    for (int id : {kDetailsCaption, kNotes, kNameCaption, kName})
        window.EnableControl(id, toolpath != nullptr);
    window.EnableControl(kApply, false);
    window.SetControlText(kName, toolpath ? toolpath->GetName() : std::string());
    window.SetControlText(kNotes, toolpath ? toolpath->GetNotes() : std::string());
    m_updating = updating;
}

void uiToolpathManagementDialog::OnAllVisible()
{
    mcToolpathManager* manager = GetManager();
    // The press is decided from the counts of all and visible toolpaths, not from the check the
    // box shows.
    if (manager && manager->GetCount() > 0)
        manager->SetAllVisible(ShowAllPressShows(manager->GetCount(), manager->CountVisible()), true, -1);
    // Runs even with no toolpaths, so the box returns to the state that the counts give, whatever
    // the click did to it.
    UpdateVisibilityBox();
}

void uiToolpathManagementDialog::OnNameEdited()
{
    if (m_updating)
        return;
    // The name is judged without its outer blanks, as OnApply will store it.
    const std::string name(TrimWhiteSpace(Window().GetControlText(kName)));
    const bool taken = GetManager() && GetManager()->NameExists(name);
    Window().EnableControl(kApply, !name.empty() && !taken);
}

void uiToolpathManagementDialog::OnApply()
{
    mcToolpathManager* manager = GetManager();
    mcToolpath* toolpath = manager ? manager->GetCurrentToolpath() : nullptr;
    if (!toolpath)
        return;
    // Read before anything is written: SetToolpathNotes can come back through OnToolpathChanged,
    // and ShowCurrentDetails would then refill the field with the stored name.
    const std::string name(TrimWhiteSpace(Window().GetControlText(kName)));
    const std::string old(TrimWhiteSpace(toolpath->GetName()));
    const bool updating = std::exchange(m_updating, true);
    // An empty name puts the old one back and saves nothing, not even the notes. A name already
    // taken also puts the old one back, but the notes are saved. A new name saves both.
    if (name.empty()) {
        Window().SetControlText(kName, old);
    } else {
        // A copy of the id, so the calls below do not depend on the toolpath pointer staying
        // valid.
        const GUID id = toolpath->GetId();
        manager->SetToolpathNotes(id, Window().GetControlText(kNotes));
        if (name != old) {
            if (manager->NameExists(name))
                Window().SetControlText(kName, old);
            else
                manager->SetToolpathName(id, name);
        }
        // Reached for any name that is not empty, so the document is marked even if only the notes
        // were stored.
        SetActiveDocumentModified();
    }
    m_updating = updating;
    // Comes last because handlers that ran during the writes may have enabled the button again.
    Window().EnableControl(kApply, false);
}

void uiToolpathManagementDialog::Hide()
{
    // The shell's modeless window hides when its form ends it.
    if (hide)
        hide();
    else if (HasWindow())
        Window().EndDialog(IDCANCEL);
}

std::unique_ptr<uiIToolpathManagementWindow> MakeToolpathManagementWindow(mcToolpathManager* manager,
                                                                          std::uint32_t background, int templateId)
{
    // The caller must expect null when there is no manager or another template is asked for.
    // Otherwise it owns the window, and the dialog with it.
    if (!manager || templateId != uiToolpathManagementDialog::kTemplateId)
        return nullptr;
    return std::make_unique<ManagementWindow>(std::make_unique<uiToolpathManagementDialog>(manager, background));
}
