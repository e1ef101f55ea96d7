// The polyline form's template: the typed point in its three ways with Add, the cursor's
// read-outs, and Finish, Remove last point and Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/uiPolylineForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Numbers the form's texts within its own template id, so a caption used twice, such as Text(3),
// is one string that shows in both places.
constexpr unsigned Text(int n) { return utTemplateTextId(uiPolylineForm::kTemplateId, n); }

} // namespace

// Builds the layout on a 130 by 236 template from rectangles of left, top, width and height. The
// frame {2, 2, 126, 232} leaves 2 units free on each side, and the full-width rows run from 8 to
// 122 inside it.
utDialogTemplate uiPolylineForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 236);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 232}, Text(1));
    t.Add(Kind::Static, PointHeading, {8, 16, 114, 9}, Text(2), Style::Bold);
    // A label takes -1 because the form has no control id for it.
    t.Add(Kind::Static, -1, {12, 30, 14, 8}, Text(3));
    // The fields carry no caption (0) because the form writes their numbers. A label starts 2
    // units below its field's top, 30 against 28, which centres its 8 units in the field's 12.
    t.Add(Kind::Edit, AbsoluteX, {28, 28, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {72, 30, 10, 8}, Text(4));
    t.Add(Kind::Edit, AbsoluteY, {84, 28, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {12, 48, 14, 8}, Text(5));
    t.Add(Kind::Edit, Angle, {28, 46, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {72, 48, 10, 8}, Text(6));
    t.Add(Kind::Edit, Length, {84, 46, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {12, 66, 14, 8}, Text(7));
    t.Add(Kind::Edit, OffsetX, {28, 64, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {72, 66, 10, 8}, Text(8));
    t.Add(Kind::Edit, OffsetY, {84, 64, 40, 12}, 0, Style::Number);
    t.Add(Kind::Button, AddButton, {8, 84, 114, 14}, Text(9), Style::TaskPanelButton);
    t.Add(Kind::Static, CursorHeading, {8, 106, 114, 9}, Text(10), Style::Bold);
    // The read-outs repeat the captions 3 to 8 of the entry rows, so both halves name their values
    // alike. They are Static controls, so the user cannot type in them.
    t.Add(Kind::Static, -1, {12, 120, 14, 8}, Text(3));
    t.Add(Kind::Static, CursorX, {28, 120, 40, 8});
    t.Add(Kind::Static, -1, {72, 120, 10, 8}, Text(4));
    t.Add(Kind::Static, CursorY, {84, 120, 40, 8});
    t.Add(Kind::Static, -1, {12, 134, 14, 8}, Text(5));
    t.Add(Kind::Static, CursorAngle, {28, 134, 40, 8});
    t.Add(Kind::Static, -1, {72, 134, 10, 8}, Text(6));
    t.Add(Kind::Static, CursorDistance, {84, 134, 40, 8});
    t.Add(Kind::Static, -1, {12, 148, 14, 8}, Text(7));
    t.Add(Kind::Static, CursorOffsetX, {28, 148, 40, 8});
    t.Add(Kind::Static, -1, {72, 148, 10, 8}, Text(8));
    t.Add(Kind::Static, CursorOffsetY, {84, 148, 40, 8});
    t.Add(Kind::Button, FinishButton, {8, 170, 114, 14}, Text(11), Style::TaskPanelButton);
    t.Add(Kind::Button, RemoveButton, {8, 188, 114, 14}, Text(12), Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {8, 212, 114, 14}, Text(13), Style::TaskPanelButton);
    return t;
}
