// The rotate form's template: the angle, the centre (an anchor of the selection's box or another
// point with its X and Y), Apply and Close.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/RotateForm.h"
#include "forms/drawing/SelectionTransforms.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Text numbers count from 1 within this form's template; utTemplateTextId joins them with the
// template id, so the numbers used below mean nothing outside this form.
constexpr unsigned Text(int n) { return utTemplateTextId(RotateForm::kTemplateId, n); }

} // namespace

utDialogTemplate RotateForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 170);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 166}, Text(1));
    t.Add(Kind::Static, AngleCaption, {8, 18, 40, 8}, Text(2), Style::Bold);
    t.Add(Kind::Edit, Angle, {50, 16, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, CentreCaption, {8, 36, 114, 9}, Text(3), Style::Bold);
    // Listed in kcBoxAnchor order: top left, top right, bottom left, bottom right, centre. The
    // loop uses i for both this array and kAnchorRadios, so reordering one alone would put a radio
    // at the wrong corner.
    const utDialogUnitRect places[] = {
        {20, 48, 10, 10}, {80, 48, 10, 10}, {20, 72, 10, 10}, {80, 72, 10, 10}, {50, 60, 10, 10}};
    // Only the first radio carries Style::Group. OtherPointRadio is added straight after the five
    // without it, as centre mode 5 follows anchors 0 to 4.
    for (int i = 0; i < 5; ++i)
        t.Add(Kind::RadioButton, kAnchorRadios[i], places[i], 0, i == 0 ? Style::Group : 0);
    t.Add(Kind::RadioButton, OtherPointRadio, {8, 90, 114, 10}, Text(4));
    t.Add(Kind::Static, -1, {12, 108, 14, 8}, Text(5));
    t.Add(Kind::Edit, CentreX, {28, 106, 56, 12}, 0, Style::Multiline);
    t.Add(Kind::Static, -1, {12, 124, 14, 8}, Text(6));
    t.Add(Kind::Edit, CentreY, {28, 122, 56, 12}, 0, Style::Multiline);
    t.Add(Kind::Button, ApplyButton, {8, 148, 54, 14}, kApplyText, Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 148, 54, 14}, Text(7), Style::TaskPanelButton);
    return t;
}
