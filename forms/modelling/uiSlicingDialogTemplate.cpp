// The slicing form's template.
#include "forms/modelling/uiSlicingDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// n counts within this form's own texts, from 1 for the header to 12 for the Close button.
constexpr unsigned Text(int n) { return utTemplateTextId(uiSlicingDialog::kTemplateId, n); }

} // namespace

utDialogTemplate uiSlicingDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 122, 214);
    t.Add(Kind::GroupBox, kHeaderBoxId, {0, 0, 122, 14}, Text(1));
    t.Add(Kind::Static, Caption2, {6, 20, 60, 8}, Text(2));
    t.Add(Kind::Static, ModelHeight, {68, 20, 48, 8});
    t.Add(Kind::Static, Caption1, {6, 30, 60, 8}, Text(3));
    t.Add(Kind::Static, MaterialThickness, {68, 30, 48, 8});
    t.Add(Kind::GroupBox, Frame, {2, 42, 118, 124});
    t.Add(Kind::Static, Heading, {6, 46, 110, 8}, Text(4), Style::Bold);
    // The group style starts a set that ByCount, added later without it, joins. DoDataExchange
    // numbers the two in the same order: 0 for the thickness, 1 for the count.
    t.Add(Kind::RadioButton, ByThickness, {6, 58, 110, 10}, Text(5), Style::Group);
    t.Add(Kind::Edit, Thickness, {18, 70, 50, 12}, 0, Style::Number).className = "CCalcEdit";
    t.Add(Kind::Static, ThicknessUnits, {70, 72, 30, 8});
    t.Add(Kind::Static, CountCaption, {18, 86, 60, 8}, Text(6));
    t.Add(Kind::Static, CountResult, {80, 86, 36, 8});
    t.Add(Kind::Static, LastCaption, {18, 96, 60, 8}, Text(7));
    t.Add(Kind::Static, LastSlice, {80, 96, 36, 8});
    t.Add(Kind::RadioButton, ByCount, {6, 110, 110, 10}, Text(8));
    t.Add(Kind::Edit, CountEdit, {18, 122, 40, 12});
    // Placed against the right edge of the count field, 18 + 40 = 58, so that the two look like
    // one control.
    t.Add(Kind::Spin, Spin, {58, 122, 10, 12});
    t.Add(Kind::Static, ResultCaption, {18, 138, 60, 8}, Text(9));
    t.Add(Kind::Static, ThicknessResult, {80, 138, 36, 8});
    // Stands below the frame, which ends at y = 166, since the choice holds for both modes.
    t.Add(Kind::CheckBox, Boundaries, {6, 172, 110, 10}, Text(10));
    t.Add(Kind::Button, Apply, {6, 186, 54, 14}, Text(11), Style::TaskPanelButton);
    t.Add(Kind::Button, Close, {62, 186, 54, 14}, Text(12), Style::TaskPanelButton);
    return t;
}
