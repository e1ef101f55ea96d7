// The wrap form's template: keep size or stretch with the fill slider, the spacing slider, the
// alignment on the vector with the offset, the direction, the justification and the orientation,
// Apply and Close.
#include "forms/drawing/uiWrapTextDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Captions are numbered 1 to 23 in the order the controls are added, each number used once.
constexpr unsigned Text(int n) { return utTemplateTextId(uiWrapTextDialog::kTemplateId, n); }

} // namespace

utDialogTemplate uiWrapTextDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 290);
    // A rectangle is x, y, width and height: 126 by 286 at 2, 2 leaves a border of 2 on all sides
    // of the 130 by 290 form.
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 286}, Text(1));
    t.Add(Kind::Static, Picture, {8, 16, 114, 24});
    t.Add(Kind::Static, 1465, {8, 44, 114, 8}, Text(2), Style::Bold);
    // Style::Group marks the first button of a set; the radio buttons added after it belong to
    // that set until the next mark, so the order of the calls matters.
    t.Add(Kind::RadioButton, KeepSizeRadio, {12, 56, 110, 10}, Text(3), Style::Group);
    t.Add(Kind::RadioButton, StretchRadio, {12, 68, 110, 10}, Text(4));
    t.Add(Kind::Static, 1473, {20, 82, 40, 8}, Text(5));
    t.Add(Kind::Slider, FillSlider, {20, 92, 80, 12});
    // Added without a caption, like OffsetUnits below, so the text has to come from the form at
    // run time.
    t.Add(Kind::Static, FillLabel, {102, 94, 20, 8});
    t.Add(Kind::Static, 1467, {8, 110, 114, 8}, Text(6), Style::Bold);
    t.Add(Kind::Static, 1475, {12, 122, 30, 8}, Text(7));
    t.Add(Kind::Slider, SpacingSlider, {42, 120, 58, 12});
    t.Add(Kind::Static, 1476, {102, 122, 20, 8}, Text(8));
    t.Add(Kind::Static, 1478, {8, 140, 114, 8}, Text(9), Style::Bold);
    t.Add(Kind::RadioButton, AlignFirst, {12, 152, 110, 10}, Text(10), Style::Group);
    // The alignments take consecutive ids, so the two after AlignFirst must stay free and in this
    // order.
    t.Add(Kind::RadioButton, AlignFirst + 1, {12, 164, 110, 10}, Text(11));
    t.Add(Kind::RadioButton, AlignFirst + 2, {12, 176, 110, 10}, Text(12));
    t.Add(Kind::Static, 1008, {12, 192, 30, 8}, Text(13));
    // The 0 stands for no caption and is needed to reach the style argument behind it.
    t.Add(Kind::Edit, OffsetField, {44, 190, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, OffsetUnits, {98, 192, 24, 8});
    t.Add(Kind::CheckBox, ReverseCheck, {12, 208, 110, 10}, Text(14));
    t.Add(Kind::Static, 1483, {8, 224, 114, 8}, Text(15), Style::Bold);
    t.Add(Kind::RadioButton, JustifyLeftRadio, {12, 236, 34, 10}, Text(16), Style::Group);
    t.Add(Kind::RadioButton, JustifyCentreRadio, {48, 236, 36, 10}, Text(17));
    t.Add(Kind::RadioButton, JustifyRightRadio, {86, 236, 36, 10}, Text(18));
    t.Add(Kind::Static, 1484, {8, 250, 50, 8}, Text(19), Style::Bold);
    t.Add(Kind::RadioButton, OrientationAlongRadio, {12, 260, 70, 10}, Text(20), Style::Group);
    t.Add(Kind::RadioButton, OrientationUprightRadio, {84, 260, 38, 10}, Text(21));
    t.Add(Kind::Static, 1485, {4, 272, 2, 2});
    // The buttons span 8 to 62 and 68 to 122, flush with the 114 wide headings.
    t.Add(Kind::Button, ApplyButton, {8, 272, 54, 14}, Text(22), Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 272, 54, 14}, Text(23), Style::TaskPanelButton);
    return t;
}
