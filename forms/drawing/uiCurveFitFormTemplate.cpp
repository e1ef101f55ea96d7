// The curve fit form's template: the header box over the fit kinds and the tolerance, the corner
// and replace options, Calculate, then OK and Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/uiCurveFitForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Builds the id of the form's nth text from the template number, 543, so the texts 1 to 16 used
// below belong to this template alone. Renumbering a call here means moving the matching string
// too.
constexpr unsigned Text(int n) { return utTemplateTextId(uiCurveFitForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiCurveFitForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    // Rectangles are given as x, y, width and height inside this 130 by 200 area. The header box
    // at 2, 2 with size 126 by 196 ends at 128 and 198, which leaves a margin of 2 on each side.
    utDialogTemplate t(kTemplateId, 130, 200);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 196}, Text(1));
    t.Add(Kind::Static, FitHeading, {8, 16, 114, 9}, Text(2), Style::Bold);
    // The group mark here and the next one on the tolerance field enclose the three radio buttons,
    // so a control added between them would join their group.
    t.Add(Kind::RadioButton, ArcsRadio, {12, 28, 100, 10}, Text(3), Style::Group);
    t.Add(Kind::RadioButton, BezierRadio, {12, 40, 100, 10}, Text(4));
    t.Add(Kind::RadioButton, LinesRadio, {12, 52, 100, 10}, Text(5));
    t.Add(Kind::Static, -1, {12, 70, 36, 8}, Text(6));
    t.Add(Kind::Edit, Tolerance, {50, 68, 44, 12}, 0, Style::Number | Style::Group);
    t.Add(Kind::Static, Units, {98, 70, 26, 8}, kMillimetresText);
    t.Add(Kind::Static, OptionsHeading, {8, 88, 114, 9}, Text(7), Style::Bold);
    t.Add(Kind::CheckBox, PreserveCheck, {12, 100, 110, 10}, Text(8), Style::Bold);
    t.Add(Kind::Static, CornerAngleLabel, {22, 114, 28, 8}, Text(9));
    t.Add(Kind::Edit, CornerAngle, {50, 112, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, CornerAngleUnits, {92, 114, 30, 8}, Text(10));
    t.Add(Kind::CheckBox, ReplaceCheck, {12, 130, 110, 10}, Text(11));
    t.Add(Kind::CheckBox, FilletsCheck, {12, 142, 110, 10}, Text(12));
    t.Add(Kind::CheckBox, DvCheck, {12, 154, 110, 10}, Text(13));
    t.Add(Kind::Button, CalculateButton, {38, 168, 54, 12}, Text(14), Style::TaskPanelButton);
    // The two buttons span 8 to 62 and 68 to 122, centred in the width of 130.
    t.Add(Kind::Button, OkButton, {8, 184, 54, 12}, Text(15), Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 184, 54, 12}, Text(16), Style::TaskPanelButton);
    return t;
}
