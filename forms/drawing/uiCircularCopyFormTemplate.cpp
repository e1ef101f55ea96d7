// The circular copy form's template: the selection's size, the centre, the items with their spin
// button, the angle kind with its pictures and the angle, the rotate and group check boxes, Copy
// and Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/uiCircularCopyForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// The numbers 1 to 15 are each used once below, so every text can be changed without touching a
// second control.
constexpr unsigned Text(int n) { return utTemplateTextId(uiCircularCopyForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiCircularCopyForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 262);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 258}, Text(1));
    t.Add(Kind::Static, Heading, {8, 16, 114, 9}, Text(2), Style::Bold);
    // The size labels have the id -1 because the form never addresses them. The centre, X and Y
    // labels have ids of their own, as EnableControls disables them together with their fields.
    t.Add(Kind::Static, -1, {12, 30, 14, 8}, Text(3));
    t.Add(Kind::Edit, SelectionWidth, {28, 28, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {12, 46, 14, 8}, Text(4));
    t.Add(Kind::Edit, SelectionHeight, {28, 44, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, CentreLabel, {8, 62, 114, 9}, Text(5), Style::Bold);
    t.Add(Kind::Static, XLabel, {12, 76, 14, 8}, Text(6));
    t.Add(Kind::Edit, CentreX, {28, 74, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, YLabel, {12, 92, 14, 8}, Text(7));
    t.Add(Kind::Edit, CentreY, {28, 90, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, AngleKindLabel, {12, 110, 40, 8}, Text(8));
    t.Add(Kind::Edit, Items, {56, 108, 40, 12}, 0, Style::Number);
    // The spin button starts at 96, where the items field ends (56 + 40), so the two look like one
    // control; move them together.
    t.Add(Kind::Spin, ItemsSpin, {96, 108, 10, 12});
    t.Add(Kind::RadioButton, TotalRadio, {12, 126, 60, 10}, Text(9), Style::Group);
    t.Add(Kind::RadioButton, BetweenRadio, {12, 138, 66, 10}, Text(10));
    // Both pictures of the angle kind share one rectangle and EnableControls gives them opposite
    // states, so a change of place or size must be made to both.
    t.AddImage(TotalPicture, {80, 124, 36, 28});
    t.AddImage(BetweenPicture, {80, 124, 36, 28});
    t.Add(Kind::Static, AngleLabel, {12, 160, 30, 8}, Text(11));
    t.Add(Kind::Edit, Angle, {44, 158, 50, 12}, 0, Style::Number);
    t.Add(Kind::CheckBox, RotateCheck, {12, 176, 70, 10}, Text(12));
    // The rotate pictures share a rectangle in the same way. It ends at 202 (174 + 28), just above
    // the group check box at 206.
    t.AddImage(RotatePicture, {84, 174, 32, 28});
    t.AddImage(KeepPicture, {84, 174, 32, 28});
    t.Add(Kind::CheckBox, GroupCheck, {12, 206, 100, 10}, Text(13));
    t.Add(Kind::Button, CopyButton, {8, 240, 54, 14}, Text(14), Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 240, 54, 14}, Text(15), Style::TaskPanelButton);
    return t;
}
