// The two-rail sweep form's template: the sweep block, its own options, then the component block.
#include "forms/modelling/uiTwoRailSweepForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiTwoRailSweepForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiTwoRailSweepForm::Template()
{
    using Kind = utControlKind;
    utDialogTemplate t(kTemplateId, 122, 260);
    int y = AddSweepBlock(t, 2);
    t.Add(Kind::GroupBox, OptionFrame, {2, y, 118, 40});
    t.Add(Kind::Static, OptionLabel, {6, y + 4, 108, 8}, Text(1));
    t.Add(Kind::CheckBox, ScaleWithWidth, {6, y + 14, 108, 10}, Text(2));
    t.Add(Kind::CheckBox, FillCentre, {6, y + 26, 108, 10}, Text(3));
    y += 42;
    AddComponentBlock(t, y);
    t.cy = y + kBlockHeight + 2;
    return t;
}
