/*
 * Asks what to do about layers that toolpath templates need and the job lacks, and remembers the
 * answer as an index in the profile. Ask is the way in: it shows the dialog when there is a main
 * frame and otherwise returns the stored answer. The constructor loads the stored index,
 * OnInitDialog shows it, and OnOK alone replaces it.
 */
#include "forms/toolpath/uiTemplateMissingLayersDialog.h"

#include <utility>

#include "document/KorvaneAppShell.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/utProfile.h"
#include "toolpaths/mcTemplateMissingLayers.h"

uiTemplateMissingLayersDialog::uiTemplateMissingLayersDialog(std::vector<std::string> missingLayers)
    : utTaskPanelDlg(kTemplateId), m_missing(std::move(missingLayers)),
      m_choice(ProfileGetInt(kMissingLayersSection, kMissingLayersDefaultKey, 0))
{
    DeclareFormClass("uiTemplateMissingLayersDialog");
    MapCommand(Ok, [this] { OnOK(); });
}

bool uiTemplateMissingLayersDialog::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    utIDialogWindow& w = Window();
    w.ResetContent(LayerList);
    for (const std::string& name : m_missing)
        w.AddString(LayerList, name);
    // The exchange gets a copy, so showing the buttons cannot alter m_choice. The index follows
    // the list: 0 creates the layers, 1 leaves the templates out, 2 keeps all.
    int shown = m_choice;
    utDataExchange dx(w, false);
    dx.Radio({CreateLayers, LeaveOut, KeepAll}, shown);
    return true;
}

void uiTemplateMissingLayersDialog::OnOK()
{
    // The -1 survives when no button is checked, and the earlier choice is then kept and stored
    // again.
    int chosen = -1;
    utDataExchange dx(Window(), true);
    dx.Radio({CreateLayers, LeaveOut, KeepAll}, chosen);
    if (chosen >= 0)
        m_choice = chosen;
    ProfileSetInt(kMissingLayersSection, kMissingLayersDefaultKey, m_choice);
}

int uiTemplateMissingLayersDialog::Ask(const std::vector<std::string>& missingLayers)
{
    IKorvaneAppShell& shell = GetAppShell();
    if (!shell.HasMainFrame())
        return StoredMissingLayersChoice();
    uiTemplateMissingLayersDialog dialog(missingLayers);
    (void)shell.RunModalDialog(dialog);
    // The result of the modal run is not needed: m_choice is right after either button, since it
    // changes only in OnOK.
    return dialog.GetChoice();
}

utDialogTemplate uiTemplateMissingLayersDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using D = uiTemplateMissingLayersDialog;
    auto text = [](int n) { return utTemplateTextId(kTemplateId, n); };
    utDialogTemplate t(kTemplateId, 220, 180);
    t.Add(Kind::Static, D::TextTop, {8, 6, 204, 16}, text(1), Style::Bold);
    t.Add(Kind::ListControl, D::LayerList, {8, 26, 204, 70});
    t.Add(Kind::Static, D::TextBottom, {8, 100, 204, 8}, text(2), Style::Bold);
    // The Group style opens the radio group here, and the two buttons after it belong to it, so
    // one of the three is checked at a time.
    t.Add(Kind::RadioButton, D::CreateLayers, {14, 112, 198, 10}, text(3), Style::Group);
    t.Add(Kind::RadioButton, D::LeaveOut, {14, 124, 198, 10}, text(4));
    t.Add(Kind::RadioButton, D::KeepAll, {14, 136, 198, 10}, text(5));
    t.Add(Kind::Button, D::Ok, {108, 158, 50, 14}, text(6));
    t.Add(Kind::Button, D::Cancel, {162, 158, 50, 14}, text(7));
    return t;
}
