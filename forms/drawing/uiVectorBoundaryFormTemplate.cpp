// The vector boundary form's template: the header box over the offset option with its distance
// and units, the convex option, Calculate and Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/uiVectorBoundaryForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiVectorBoundaryForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiVectorBoundaryForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 100);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 96}, Text(1));
    t.Add(Kind::CheckBox, OffsetCheck, {8, 16, 114, 10}, Text(2));
    t.Add(Kind::Static, -1, {12, 32, 36, 8}, Text(3));
    t.Add(Kind::Edit, Distance, {50, 30, 44, 12}, 0, Style::Number);
    t.Add(Kind::Static, Units, {98, 32, 26, 8}, kMillimetresText);
    t.Add(Kind::CheckBox, ConvexCheck, {8, 50, 114, 10}, Text(4));
    t.Add(Kind::Button, CalculateButton, {8, 78, 54, 14}, Text(5), Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 78, 54, 14}, Text(6), Style::TaskPanelButton);
    return t;
}
