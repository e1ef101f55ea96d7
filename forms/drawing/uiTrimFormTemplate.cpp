// The trim form's template: the header box over the two explanations and the auto-join option,
// Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/uiTrimForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiTrimForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiTrimForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 140);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 136}, Text(1));
    t.Add(Kind::Static, Explanation1, {8, 16, 114, 26}, Text(2));
    t.Add(Kind::Static, Explanation2, {8, 44, 114, 34}, Text(3));
    t.Add(Kind::CheckBox, AutoJoin, {8, 84, 10, 10}, 0);
    t.Add(Kind::Static, AutoJoinLabel, {20, 85, 102, 17}, Text(4));
    t.Add(Kind::Button, CloseButton, {68, 118, 54, 14}, Text(5), Style::TaskPanelButton);
    return t;
}
