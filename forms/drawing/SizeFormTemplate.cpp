// The size form's template: width and height with their percentages, the anchor of the
// selection's box, keep proportions, Apply and Close.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/SelectionTransforms.h"
#include "forms/drawing/SizeForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Numbers this form's texts from 1, independently of other templates, by joining each with the
// template id.
constexpr unsigned Text(int n) { return utTemplateTextId(SizeForm::kTemplateId, n); }

} // namespace

utDialogTemplate SizeForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 182);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 178}, Text(1));
    t.Add(Kind::Static, CaptionWidth, {8, 18, 24, 8}, Text(2), Style::Bold);
    t.Add(Kind::Edit, Width, {34, 16, 50, 12}, 0, Style::Number);
    // The millimetre text here and in the height row is only a starting value; OnInitDialog
    // replaces both through WriteUnitLabels with the job's units.
    t.Add(Kind::Static, UnitsWidth, {88, 18, 30, 8}, kMillimetresText);
    t.Add(Kind::Static, WidthPercentLabel, {34, 32, 10, 8}, Text(3));
    t.Add(Kind::Edit, WidthPercent, {46, 30, 38, 12}, 0, Style::Number);
    t.Add(Kind::Static, CaptionHeight, {8, 50, 24, 8}, Text(4), Style::Bold);
    t.Add(Kind::Edit, Height, {34, 48, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, UnitsHeight, {88, 50, 30, 8}, kMillimetresText);
    // Uses the same text as the width row's percent label, so a change to Text(3) shows in both
    // rows.
    t.Add(Kind::Static, HeightPercentLabel, {34, 64, 10, 8}, Text(3));
    t.Add(Kind::Edit, HeightPercent, {46, 62, 38, 12}, 0, Style::Number);
    t.Add(Kind::CheckBox, KeepProportions, {8, 82, 114, 10}, Text(5), Style::Bold);
    t.Add(Kind::Static, AnchorCaption, {8, 98, 114, 9}, Text(6), Style::Bold);
    // The order is that of kcBoxAnchor and kAnchorRadios: the four corners row by row from the
    // top, then the centre. DoDataExchange stores the radio's index as the anchor, so a swapped
    // place would scale about a different corner from the one shown.
    const utDialogUnitRect places[] = {
        {20, 110, 10, 10}, {80, 110, 10, 10}, {20, 134, 10, 10}, {80, 134, 10, 10}, {50, 122, 10, 10}};
    for (int i = 0; i < 5; ++i)
        t.Add(Kind::RadioButton, kAnchorRadios[i], places[i], 0, i == 0 ? Style::Group : 0);
    t.Add(Kind::Button, ApplyButton, {8, 160, 54, 14}, kApplyText, Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 160, 54, 14}, Text(7), Style::TaskPanelButton);
    return t;
}
