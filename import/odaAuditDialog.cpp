/*
 * Lays out a dialog with two lists and, when it initialises, sorts the reports it owns into them
 * by their error flag. Layout and filling meet only through the control ids and the column order,
 * so a change to either must be made in both.
 */
#include "import/odaAuditDialog.h"

#include <utility>

#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(odaAuditDialog::kTemplateId, n); }

} // namespace

odaAuditDialog::odaAuditDialog(std::vector<odaAuditReport> reports)
    : utTaskPanelDlg(kTemplateId), m_reports(std::move(reports))
{
}

bool odaAuditDialog::OnInitDialog()
{
    utTaskPanelDlg::OnInitDialog();
    utIDialogWindow& window = Window();
    window.ResetContent(Information);
    window.ResetContent(Errors);
    for (const odaAuditReport& report : m_reports) {
        if (!report.error) {
            window.AddString(Information, report.name);
            continue;
        }
        // The name takes column 0; the returned row index ties the other three texts to it, in the
        // order of the heads that Template places.
        const int row = window.AddString(Errors, report.name);
        window.SetItemText(Errors, row, 1, report.value);
        window.SetItemText(Errors, row, 2, report.validation);
        window.SetItemText(Errors, row, 3, report.defaultValue);
    }
    return true;
}

utDialogTemplate odaAuditDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    // The lists' column heads stand above them: the information list's one column is 400 pixels
    // wide, each of the error list's four 100 (about 240 and 60 dialog units).
    utDialogTemplate t(kTemplateId, 252, 206);
    t.Add(Kind::Static, -1, {6, 6, 240, 10}, Text(1), Style::Bold);
    t.Add(Kind::Static, -1, {6, 18, 240, 8}, Text(2));
    t.Add(Kind::ListControl, Information, {6, 28, 240, 56});
    t.Add(Kind::Static, -1, {6, 90, 240, 10}, Text(3), Style::Bold);
    // Heads step by 60 units from the list's left edge (6, 66, 126, 186), so four span its 240; a
    // changed column width means moving them.
    t.Add(Kind::Static, -1, {6, 102, 60, 8}, Text(2));
    t.Add(Kind::Static, -1, {66, 102, 60, 8}, Text(4));
    t.Add(Kind::Static, -1, {126, 102, 60, 8}, Text(5));
    t.Add(Kind::Static, -1, {186, 102, 60, 8}, Text(6));
    t.Add(Kind::ListControl, Errors, {6, 112, 240, 68});
    t.Add(Kind::Button, Close, {186, 186, 60, 14}, Text(7));
    return t;
}

void RegisterAuditDialogTemplate() { RegisterDialogTemplate(&odaAuditDialog::Template); }
