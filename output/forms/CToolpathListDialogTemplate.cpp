// The dialog templates of the toolpath list pane and the toolpath summary form. The pane is laid
// out again on every resize from these places (the list keeps its edges' distances; the buttons
// and checks at the bottom keep theirs).
#include "foundation/services/utDialogTemplate.h"
#include "output/forms/CToolpathListDialog.h"

namespace {

constexpr unsigned ListText(int n) { return utTemplateTextId(CToolpathListDialog::kTemplateId, n); }
constexpr unsigned SummaryText(int n) { return utTemplateTextId(ToolpathSummaryForm::kTemplateId, n); }

} // namespace

utDialogTemplate CToolpathListDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 134);
    t.Add(Kind::Static, 1965, {4, 4, 122, 10}, ListText(1), Style::Bold);
    t.Add(Kind::ListControl, List, {4, 16, 122, 84}).className = "uiToolpathListCtrl";
    t.Add(Kind::CheckBox, ShowAll, {4, 104, 30, 10}, ListText(2), Style::ThreeState);
    t.Add(Kind::Button, Up, {36, 102, 22, 14}, ListText(3));
    t.Add(Kind::Button, Down, {60, 102, 24, 14}, ListText(4));
    // Kept beside the management button by the layout.
    t.Add(Kind::Static, 2201, {86, 104, 8, 10});
    t.Add(Kind::Button, Management, {96, 102, 30, 14}, ListText(5));
    t.Add(Kind::CheckBox, PreviewLayer, {4, 120, 60, 10}, ListText(6), Style::ThreeState);
    t.Add(Kind::CheckBox, PreviewCutWidth, {66, 120, 60, 10}, ListText(7), Style::ThreeState);
    return t;
}

utDialogTemplate ToolpathSummaryForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 246);
    t.Add(Kind::GroupBox, 1986, {2, 2, 126, 66});
    t.Add(Kind::Static, 1105, {6, 8, 118, 10}, SummaryText(1), Style::Bold);
    t.Add(Kind::Static, -1, {6, 22, 48, 8}, SummaryText(2));
    t.Add(Kind::Static, TotalTime, {56, 22, 68, 8});
    t.Add(Kind::Static, -1, {6, 38, 48, 8}, SummaryText(3));
    t.Add(Kind::Edit, RapidRate, {56, 36, 30, 12}, 0, Style::Number);
    // The rapid units, in the order of the settings' codes 0 to 5.
    t.Add(Kind::ComboBox, RapidUnits, {88, 36, 36, 80}, 0, Style::DropDownList).items = {174, 175, 176, 177, 178, 179};
    t.Add(Kind::Static, -1, {6, 54, 48, 8}, SummaryText(4));
    t.Add(Kind::Edit, ScaleFactor, {56, 52, 30, 12}, 0, Style::Number);

    t.Add(Kind::GroupBox, 1987, {2, 72, 126, 152});
    t.Add(Kind::ListControl, List, {6, 78, 118, 80}).className = "uiToolpathSummaryListCtrl";
    t.Add(Kind::Static, -1, {6, 162, 118, 8}, SummaryText(5));
    t.Add(Kind::Edit, Notes, {6, 172, 118, 32}, 0, Style::Multiline);
    t.Add(Kind::Button, ApplyNotes, {68, 206, 56, 14}, SummaryText(6));
    t.Add(Kind::Button, Close, {68, 228, 60, 14}, SummaryText(7), Style::TaskPanelButton);
    return t;
}
