// The arc form's template: the header box over the mode box (three points, or centre, start and
// end), then the start, the end, the radius and the height; Create and Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/uiArcForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Builds the text id from the template id and a number counted within this template, so the
// numbers below mean nothing in another form.
constexpr unsigned Text(int n) { return utTemplateTextId(uiArcForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiArcForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 196);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 192}, Text(1));
    t.Add(Kind::GroupBox, ModeBox, {6, 14, 118, 40}, Text(2));
    // Only the first radio button has the Group style: in a Windows dialog that starts a group
    // running on through the controls after it, so the second must follow directly.
    t.Add(Kind::RadioButton, ThreePoint, {12, 26, 106, 10}, Text(3), Style::Group);
    t.Add(Kind::RadioButton, CentreStartEnd, {12, 38, 106, 10}, Text(4));
    t.Add(Kind::Static, StartHeading, {8, 60, 114, 9}, Text(5), Style::Bold);
    // Labels that the form never addresses have the id -1. Texts 6 and 7 are used again for the
    // end point, so rewording one changes both rows.
    t.Add(Kind::Static, -1, {12, 74, 10, 8}, Text(6));
    t.Add(Kind::Edit, StartX, {24, 72, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {68, 74, 10, 8}, Text(7));
    t.Add(Kind::Edit, StartY, {80, 72, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, EndHeading, {8, 90, 114, 9}, Text(8), Style::Bold);
    t.Add(Kind::Static, -1, {12, 104, 10, 8}, Text(6));
    t.Add(Kind::Edit, EndX, {24, 102, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {68, 104, 10, 8}, Text(7));
    t.Add(Kind::Edit, EndY, {80, 102, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {12, 124, 40, 8}, Text(9));
    t.Add(Kind::Edit, Radius, {56, 122, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {12, 140, 40, 8}, Text(10));
    t.Add(Kind::Edit, Height, {56, 138, 50, 12}, 0, Style::Number);
    // The caption comes from the shared kCreateText, not from this template's own numbers, which
    // is why Text(11) on Close follows Text(10).
    t.Add(Kind::Button, CreateButton, {8, 172, 54, 14}, kCreateText, Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 172, 54, 14}, Text(11), Style::TaskPanelButton);
    return t;
}
