// The dimensioning form's template: the five mode buttons under the header, the text box (font
// kind and list, height, decimal places, offset), the layer box and Close.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/uiDimensioningForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiDimensioningForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiDimensioningForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    // The header box runs from 2 to 128 across and from 2 to 260 down, which leaves a margin of 2
    // inside the 130 by 262 form. Close ends at 256, so a new row means moving what lies below it
    // and growing both the box and the form.
    utDialogTemplate t(kTemplateId, 130, 262);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 258}, Text(1));
    t.Add(Kind::Static, Heading, {8, 16, 114, 9}, Text(2), Style::Bold);
    // Style::Group opens a set of radio buttons: the five modes start here and the two font kinds
    // at TrueTypeRadio. Without the second mark the font kinds would join the modes' set.
    t.Add(Kind::RadioButton, AlignedButton, {12, 28, 106, 10}, Text(3), Style::Group);
    t.Add(Kind::RadioButton, HorizontalButton, {12, 40, 106, 10}, Text(4));
    t.Add(Kind::RadioButton, VerticalButton, {12, 52, 106, 10}, Text(5));
    t.Add(Kind::RadioButton, ArcButton, {12, 64, 106, 10}, Text(6));
    t.Add(Kind::RadioButton, AngleButton, {12, 76, 106, 10}, Text(7));
    t.Add(Kind::GroupBox, FontBox, {6, 92, 118, 98}, Text(8));
    t.Add(Kind::RadioButton, TrueTypeRadio, {12, 104, 52, 10}, Text(9), Style::Group);
    t.Add(Kind::RadioButton, EngravingRadio, {66, 104, 54, 10}, Text(10));
    // Both font lists take the same rectangle and the engraving list starts hidden, so the form
    // has to show one and hide the other. The height of 120 is for the opened list, which is why
    // it may reach past the rows below.
    t.Add(Kind::ComboBox, TrueTypeList, {12, 118, 106, 120}, 0, Style::DropDownList).className = "uiFontPreviewCombo";
    t.Add(Kind::ComboBox, EngravingList, {12, 118, 106, 120}, 0, Style::DropDownList | Style::Hidden);
    t.Add(Kind::Static, -1, {12, 138, 44, 8}, Text(11));
    t.Add(Kind::Edit, TextHeight, {58, 136, 36, 12}, 0, Style::Number);
    t.Add(Kind::Static, HeightUnits, {98, 138, 22, 8}, kMillimetresText);
    t.Add(Kind::Static, -1, {12, 154, 44, 8}, Text(12));
    t.Add(Kind::Edit, DecimalPlaces, {58, 152, 36, 12});
    t.Add(Kind::Static, -1, {12, 170, 44, 8}, Text(13));
    t.Add(Kind::Edit, Offset, {58, 168, 36, 12}, 0, Style::Number);
    t.Add(Kind::Static, OffsetUnits, {98, 170, 22, 8}, kMillimetresText);
    t.Add(Kind::GroupBox, LayerBox, {6, 196, 118, 42}, Text(14));
    t.Add(Kind::CheckBox, UseNamedLayer, {12, 208, 106, 10}, Text(15));
    t.Add(Kind::Edit, LayerName, {12, 220, 106, 12}, 0, Style::Disabled);
    t.Add(Kind::Button, CloseButton, {68, 242, 54, 14}, Text(16), Style::TaskPanelButton);
    return t;
}
