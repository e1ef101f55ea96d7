/*
 * Turns the errors of a nesting run into one text and shows it in a read-only panel.
 * BuildNestingReport makes the text and, beside it, the running number of each error, so that a
 * caller can mark the same numbers in the drawing. The text is handed to the dialog's constructor,
 * and DoDataExchange puts it into the edit the first time the controls are filled.
 */
#include "forms/drawing/uiNestingErrorsDialog.h"

#include <cstdio>
#include <utility>

#include "document/KorvaneAppShell.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utStringTable.h"
#include "view2d/nestJob.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiNestingErrorsDialog::kTemplateId, n); }

unsigned HeadingText(int kind)
{
    switch (kind) {
    case nestPN_ErrorData::PartError: return uiNestingErrorsDialog::kPartText;
    case nestPN_ErrorData::PartDoesNotFit: return uiNestingErrorsDialog::kTooLargeText;
    default: return uiNestingErrorsDialog::kGeneralText;
    }
}

} // namespace

uiNestingReport BuildNestingReport(const std::vector<std::unique_ptr<nestPN_ErrorData>>& errors)
{
    uiNestingReport report;
    std::vector<int> seen; // part numbers in the order they first came
    for (const std::unique_ptr<nestPN_ErrorData>& error : errors) {
        int running = -1;
        if (error->PartNumber != -1) {
            std::size_t index = 0;
            // A linear search keeps the order of first appearance: part numbers 7, 3, 7, -1 give
            // the running numbers 1, 2, 1, -1.
            while (index < seen.size() && seen[index] != error->PartNumber)
                ++index;
            if (index == seen.size())
                seen.push_back(error->PartNumber);
            running = static_cast<int>(index) + 1;
        }
        // One number is stored for each error, -1 included, so numbers[i] belongs to errors[i].
        report.numbers.push_back(running);
        char code[32];
        std::snprintf(code, sizeof code, "%d", error->Code);
        // The line ends are \r\n because a Windows multiline edit does not break at a bare \n.
        report.text += FormatTextInt(LoadStringId(HeadingText(error->ErrorKind)), running) + " (" + code + ").\r\n  " +
                       error->Message + "\r\n";
    }
    return report;
}

utDialogTemplate uiNestingErrorsDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 260, 170);
    t.Add(Kind::Static, -1, {6, 6, 248, 10}, Text(1), Style::Bold);
    t.Add(Kind::Edit, Report, {6, 20, 248, 124}, 0, Style::ReadOnly | Style::Multiline);
    t.Add(Kind::Button, Ok, {204, 150, 50, 14}, Text(2));
    return t;
}

uiNestingErrorsDialog::uiNestingErrorsDialog(std::string report)
    : utTaskPanelDlg(kTemplateId), m_report(std::move(report))
{
    DeclareFormClass("uiNestingErrorsDialog");
}

bool uiNestingErrorsDialog::OnInitDialog() { return utTaskPanelDlg::OnInitDialog(); }

void uiNestingErrorsDialog::DoDataExchange(utDataExchange& dx)
{
    // The text goes in once and is never read back.
    if (dx.IsSaving() || m_filled)
        return;
    m_filled = true;
    Window().SetControlText(Report, m_report);
}

void uiNestingErrorsDialog::DoModal() { GetAppShell().RunModalDialog(*this); }
