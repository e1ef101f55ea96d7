// The block copy form's template: the selection's size, the rows and columns with their spin
// buttons, the spacing kind with its pictures and the two spacings, the group check box, Copy and
// Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/BlockCopyForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Turns a text number local to this template into its string id, so the numbers below count from
// 1.
constexpr unsigned Text(int n) { return utTemplateTextId(BlockCopyForm::kTemplateId, n); }

} // namespace

utDialogTemplate BlockCopyForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 236);
    // The header box leaves a margin of 2 on every side: 2 + 126 + 2 = 130 across and 2 + 232 + 2
    // = 236 down.
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 232}, Text(1));
    t.Add(Kind::Static, Heading, {8, 16, 114, 9}, Text(2), Style::Bold);
    // Labels with id -1 are not addressed by the form; RowsLabel and the others with an id are,
    // because EnableControls switches them with the fields.
    t.Add(Kind::Static, -1, {12, 30, 14, 8}, Text(3));
    t.Add(Kind::Edit, SelectionWidth, {28, 28, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {12, 46, 14, 8}, Text(4));
    t.Add(Kind::Edit, SelectionHeight, {28, 44, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, RowsLabel, {12, 64, 40, 8}, Text(5));
    t.Add(Kind::Edit, Rows, {56, 62, 40, 12}, 0, Style::Number);
    // Starts where the edit field ends, 56 + 40 = 96, with the same top and height, so the two
    // look like one control. The columns pair follows the same sum.
    t.Add(Kind::Spin, RowsSpin, {96, 62, 10, 12});
    t.Add(Kind::Static, ColumnsLabel, {12, 80, 40, 8}, Text(6));
    t.Add(Kind::Edit, Columns, {56, 78, 40, 12}, 0, Style::Number);
    t.Add(Kind::Spin, ColumnsSpin, {96, 78, 10, 12});
    t.Add(Kind::Static, SpacingLabel, {8, 96, 114, 9}, Text(7), Style::Bold);
    t.Add(Kind::RadioButton, GapsRadio, {12, 108, 60, 10}, Text(8), Style::Group);
    t.Add(Kind::RadioButton, CentresRadio, {12, 120, 60, 10}, Text(9));
    // Both pictures take the same rectangle; EnableControls gives them opposite states according
    // to the chosen spacing kind.
    t.AddImage(GapsPicture, {80, 106, 36, 28});
    t.AddImage(CentresPicture, {80, 106, 36, 28});
    t.Add(Kind::Static, XLabel, {12, 142, 14, 8}, Text(10));
    t.Add(Kind::Edit, XSpacing, {28, 140, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, YLabel, {12, 158, 14, 8}, Text(11));
    t.Add(Kind::Edit, YSpacing, {28, 156, 50, 12}, 0, Style::Number);
    t.Add(Kind::CheckBox, GroupCheck, {12, 176, 100, 10}, Text(12));
    t.Add(Kind::Button, CopyButton, {8, 214, 54, 14}, Text(13), Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 214, 54, 14}, Text(14), Style::TaskPanelButton);
    return t;
}
