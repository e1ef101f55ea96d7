// The extend form's template: a line of help over Close.
#include "forms/drawing/uiExtendForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiExtendForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiExtendForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    // The header box runs from 2 to 78 in a height of 80. The hint ends at 52 and Close starts at
    // 58, so a longer hint means moving Close and growing both heights.
    utDialogTemplate t(kTemplateId, 130, 80);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 76}, Text(1));
    t.Add(Kind::Static, Hint, {8, 16, 114, 36}, Text(2));
    t.Add(Kind::Button, CloseButton, {68, 58, 54, 14}, Text(3), Style::TaskPanelButton);
    return t;
}
