// The join form's template: the header box over the tolerance with its units, the counts now and
// after a join, Join and Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/JoinForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Forms a caption's text id from this template's id and a small number, which lets texts 4 and 5
// label both the counts now and those after a join.
constexpr unsigned Text(int n) { return utTemplateTextId(JoinForm::kTemplateId, n); }

} // namespace

// Captions that no code addresses have the id -1, while the value beside each has an id from
// JoinForm::Control and starts with text 0, to be filled in by the form.
utDialogTemplate JoinForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    // The header box leaves a margin of 2 on each side: 2 + 126 + 2 is the width of 130, and 2 +
    // 156 + 2 the height of 160.
    utDialogTemplate t(kTemplateId, 130, 160);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 156}, Text(1));
    t.Add(Kind::Static, HeadingTolerance, {8, 16, 114, 19}, Text(2), Style::Bold);
    t.Add(Kind::Edit, Tolerance, {12, 38, 60, 12}, 0, Style::Number);
    t.Add(Kind::Static, Units, {76, 40, 40, 8}, kMillimetresText);
    t.Add(Kind::Static, HeadingNow, {8, 58, 114, 9}, Text(3), Style::Bold);
    t.Add(Kind::Static, -1, {12, 70, 60, 8}, Text(4));
    t.Add(Kind::Static, OpenNow, {76, 70, 40, 8}, 0);
    t.Add(Kind::Static, -1, {12, 80, 60, 8}, Text(5));
    t.Add(Kind::Static, ClosedNow, {76, 80, 40, 8}, 0);
    t.Add(Kind::Static, HeadingAfter, {8, 96, 114, 9}, Text(6), Style::Bold);
    t.Add(Kind::Static, -1, {12, 108, 60, 8}, Text(4));
    t.Add(Kind::Static, OpenAfter, {76, 108, 40, 8}, 0);
    t.Add(Kind::Static, -1, {12, 118, 60, 8}, Text(5));
    t.Add(Kind::Static, ClosedAfter, {76, 118, 40, 8}, 0);
    t.Add(Kind::Button, JoinButton, {8, 138, 54, 14}, Text(7), Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 138, 54, 14}, Text(8), Style::TaskPanelButton);
    return t;
}
