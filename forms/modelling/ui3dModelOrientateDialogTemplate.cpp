// The model placement form's template: orientation, mouse rotation, size, the zero plane,
// position and perspective, OK and Cancel.
#include "forms/modelling/ui3dModelOrientateDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Gives the string id of caption n of this form's template. The numbers run on within a section,
// so the loops below can reach their captions by adding the index to the first one.
constexpr unsigned Text(int n) { return utTemplateTextId(ui3dModelOrientateDialog::kTemplateId, n); }

} // namespace

utDialogTemplate ui3dModelOrientateDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 470);
    t.Add(Kind::GroupBox, kHeaderBoxId, {0, 0, 130, 16}, Text(43));
    // Orientation.
    t.Add(Kind::Static, 2246, {6, 20, 118, 9}, Text(1), Style::Bold);
    // Two columns of three rows: i = 3 lands in column 1, row 1, at x 68, y 43. The ids come from
    // the array because they do not rise in step with the index. Only the first radio carries
    // Group, which makes the six exclude one another.
    for (int i = 0; i < 6; ++i)
        t.Add(Kind::RadioButton, kOrientationRadios[i], {10 + 58 * (i % 2), 32 + 11 * (i / 2), 54, 10}, Text(2 + i),
              i == 0 ? Style::Group : 0);
    t.Add(Kind::Static, TurnLabel, {6, 68, 118, 8}, Text(8));
    const int turns[5] = {TurnMinus180, TurnMinus90, Turn0, Turn90, Turn180};
    // A step of 24 with a width of 22 puts the last button at 102 to 124, inside the form's width
    // of 130.
    for (int i = 0; i < 5; ++i)
        t.Add(Kind::Button, turns[i], {6 + 24 * i, 78, 22, 12}, Text(9 + i));
    // Mouse rotation.
    t.Add(Kind::Static, 2247, {6, 96, 118, 9}, Text(14), Style::Bold);
    // Group on the first mode starts a new radio group here; without it a mouse mode would clear
    // the chosen orientation. The fifth row ends at y 162, just above the size heading at 166.
    for (int i = 0; i < 5; ++i)
        t.Add(Kind::RadioButton, kMouseModes[i], {10, 108 + 11 * i, 114, 10}, Text(15 + i), i == 0 ? Style::Group : 0);
    // Size.
    t.Add(Kind::Static, 1273, {6, 166, 118, 9}, Text(20), Style::Bold);
    // One row of label, field and unit text for each size, 14 units apart. The unit text's id is
    // WidthUnits + i, so WidthUnits, HeightUnits and DepthUnits must stay consecutive and in the
    // order of kSizeEdits.
    for (int i = 0; i < 3; ++i) {
        t.Add(Kind::Static, -1, {10, 180 + 14 * i, 30, 8}, Text(21 + i));
        t.Add(Kind::Edit, kSizeEdits[i], {42, 178 + 14 * i, 56, 12}, 0, Style::Number);
        t.Add(Kind::Static, WidthUnits + i, {100, 180 + 14 * i, 24, 8});
    }
    t.Add(Kind::CheckBox, KeepProportions, {10, 222, 90, 10}, Text(24));
    t.Add(Kind::Button, SizeSpare, {100, 220, 24, 12}, Text(25), Style::Hidden);
    // A group of its own, so that choosing a unit leaves the mouse mode alone.
    t.Add(Kind::RadioButton, Millimetres, {10, 236, 40, 10}, Text(26), Style::Group);
    t.Add(Kind::RadioButton, Inches, {52, 236, 40, 10}, Text(27));
    t.Add(Kind::Button, UnitFactor, {94, 234, 30, 12}, Text(28));
    t.Add(Kind::Button, ApplySize, {10, 250, 114, 14}, Text(29), Style::TaskPanelButton);
    // The zero plane.
    t.Add(Kind::Static, 1283, {6, 272, 118, 9}, Text(30), Style::Bold);
    t.Add(Kind::Static, -1, {10, 286, 70, 8}, Text(31));
    t.Add(Kind::Edit, TopHeightEdit, {80, 284, 44, 12}, 0, Style::Number);
    t.Add(Kind::Slider, DepthSlider, {10, 300, 14, 60}, 0, Style::Vertical);
    t.Add(Kind::Static, TopHeightText, {30, 300, 60, 8});
    t.Add(Kind::Button, CentreZ, {30, 316, 94, 12}, Text(32));
    t.Add(Kind::Button, BottomOnZero, {30, 332, 94, 12}, Text(33));
    t.Add(Kind::Static, CutLabel, {30, 348, 94, 8}, Text(34));
    t.Add(Kind::CheckBox, CutBelowZero, {10, 364, 114, 10}, Text(35));
    t.Add(Kind::CheckBox, TwoSides, {10, 376, 114, 10}, Text(36));
    // Position and perspective.
    t.Add(Kind::Static, 1294, {6, 392, 118, 9}, Text(44), Style::Bold);
    t.Add(Kind::Button, CentreModel, {10, 404, 114, 12}, Text(37));
    t.Add(Kind::CheckBox, Perspective, {6, 420, 118, 10}, Text(38), Style::Bold);
    t.Add(Kind::Static, PerspectiveHeading1, {10, 432, 30, 8}, Text(39), Style::Bold);
    t.Add(Kind::Slider, PerspectiveSlider, {40, 430, 60, 12});
    t.Add(Kind::Static, PerspectiveValue, {102, 432, 22, 8});
    t.Add(Kind::Static, PerspectiveHeading2, {40, 442, 60, 8}, Text(40), Style::Bold);
    t.Add(Kind::Button, Ok, {6, 454, 58, 14}, Text(41), Style::TaskPanelButton);
    t.Add(Kind::Button, Cancel, {66, 454, 58, 14}, Text(42), Style::TaskPanelButton);
    // Frames with no size, caption or visibility: their ids exist in the form but take no room in
    // the layout.
    for (int frame : {2243, 2244, 2245, 2380})
        t.Add(Kind::GroupBox, frame, {0, 0, 0, 0}, 0, Style::Hidden);
    return t;
}
