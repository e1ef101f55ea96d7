// The move form's template: the mode, the anchor of the selection's box, X and Y, Apply and Close.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/MoveForm.h"
#include "forms/drawing/SelectionTransforms.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Forms a caption's text id from this template's id and the caption's small number.
constexpr unsigned Text(int n) { return utTemplateTextId(MoveForm::kTemplateId, n); }

} // namespace

utDialogTemplate MoveForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 170);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 166}, Text(1));
    t.Add(Kind::Static, ModeCaption, {8, 16, 114, 9}, Text(2), Style::Bold);
    // Group starts a new set of radio buttons, so absolute and relative exclude each other without
    // touching the anchor buttons.
    t.Add(Kind::RadioButton, AbsoluteRadio, {12, 28, 110, 10}, Text(3), Style::Group);
    t.Add(Kind::RadioButton, RelativeRadio, {12, 40, 110, 10}, Text(4));
    t.Add(Kind::Static, AnchorCaption, {8, 56, 114, 9}, Text(5), Style::Bold);
    // The anchor radios as the corners and the centre of a box.
    const utDialogUnitRect places[] = {
        {20, 68, 10, 10}, {80, 68, 10, 10}, {20, 92, 10, 10}, {80, 92, 10, 10}, {50, 80, 10, 10}};
    // Places and kAnchorRadios run in the same order, and the index is the anchor value the form
    // stores: 4, the centre, sits at (50, 80), midway between the corners. Group on the first
    // button alone joins the five into one set.
    for (int i = 0; i < 5; ++i)
        t.Add(Kind::RadioButton, kAnchorRadios[i], places[i], 0, i == 0 ? Style::Group : 0);
    // Captions and units sit 2 lower than the edit box, which centres their height of 8 on its 12.
    t.Add(Kind::Static, CaptionX, {12, 114, 14, 8}, Text(6), Style::Bold);
    t.Add(Kind::Edit, FieldX, {28, 112, 56, 12}, 0, Style::Number);
    t.Add(Kind::Static, UnitsX, {88, 114, 30, 8}, kMillimetresText);
    t.Add(Kind::Static, CaptionY, {12, 130, 14, 8}, Text(7), Style::Bold);
    t.Add(Kind::Edit, FieldY, {28, 128, 56, 12}, 0, Style::Number);
    t.Add(Kind::Static, UnitsY, {88, 130, 30, 8}, kMillimetresText);
    t.Add(Kind::Button, ApplyButton, {8, 148, 54, 14}, kApplyText, Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 148, 54, 14}, Text(8), Style::TaskPanelButton);
    return t;
}
