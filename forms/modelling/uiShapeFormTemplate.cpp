// The shape form's template.
#include "forms/modelling/uiShapeForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Text numbers count within this form's template; 0 passed in place of Text(n) gives a control
// without a text.
constexpr unsigned Text(int n) { return utTemplateTextId(uiShapeForm::kTemplateId, n); }
constexpr unsigned kProfileTips[3] = {541, 542, 543};
// Indexed like kLimits and kLimitImages, whose order these ids follow; they do not run upwards, so
// sorting them would swap two tips.
constexpr unsigned kLimitTips[3] = {834, 836, 835};

} // namespace

utDialogTemplate uiShapeForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 122, 412);
    // The profile.
    t.Add(Kind::GroupBox, ProfileBox, {2, 2, 118, 46});
    t.Add(Kind::Static, ProfileHeading, {6, 6, 108, 8}, Text(1), Style::Bold);
    // Three columns of 38 units: the radios start at x = 4, 42 and 80. The group style on the
    // first alone makes the three one set, in which choosing one clears the others.
    for (int i = 0; i < 3; ++i) {
        t.Add(Kind::RadioButton, kProfiles[i], {4 + 38 * i, 32, 38, 10}, Text(2 + i), i == 0 ? Style::Group : 0)
            .toolTipId = kProfileTips[i];
        // Both images of a profile take the same rectangle, so the chosen one can stand in for the
        // plain one without moving anything.
        t.AddImage(kProfileImages[i], {10 + 38 * i, 16, 24, 14});
        t.AddImage(kProfileChosenImages[i], {10 + 38 * i, 16, 24, 14});
    }
    // The angle and the base height.
    t.Add(Kind::GroupBox, AngleBox, {2, 50, 118, 92});
    t.Add(Kind::Static, AngleHeading, {6, 54, 108, 8}, Text(5), Style::Bold);
    t.Add(Kind::Static, AngleLabel, {6, 68, 30, 8}, Text(6));
    t.Add(Kind::Edit, Angle, {38, 66, 30, 12}, 0, Style::Number);
    t.Add(Kind::Slider, AngleSlider, {92, 64, 12, 48}, 0, Style::Vertical);
    // Six marks 8 units apart run from y = 64 to 112, the slider's own extent. Index 3 passes 0,
    // so text 10 is skipped and the last two marks use 11 and 12.
    for (int i = 0; i < 6; ++i)
        // The second zero mark has no text of its own.
        t.Add(Kind::Static, kAngleMarks[i], {106, 64 + 8 * i, 12, 8}, i == 3 ? 0 : Text(7 + i));
    t.Add(Kind::Static, -1, {6, 84, 50, 8}, Text(13));
    t.Add(Kind::Edit, BaseHeight, {6, 94, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, BaseUnits, {48, 96, 30, 8});
    t.Add(Kind::Slider, BaseSlider, {6, 112, 110, 12});
    t.Add(Kind::Static, BaseMinus, {6, 126, 30, 8});
    // Centred at x = 61, the middle of the slider above, which runs from 6 to 116.
    t.Add(Kind::Static, BaseZeroMark, {59, 126, 4, 8}, Text(14));
    t.Add(Kind::Static, BasePlus, {86, 126, 30, 8});
    // Height limiting.
    t.Add(Kind::GroupBox, LimitBox, {2, 144, 118, 92});
    t.Add(Kind::Static, LimitHeading, {6, 148, 108, 8}, Text(15), Style::Bold);
    for (int i = 0; i < 4; ++i) {
        utDialogControl& radio = t.Add(Kind::RadioButton, kLimits[i], {6 + 56 * (i % 2), 174 + 11 * (i / 2), 54, 10},
                                       Text(16 + i), i == 0 ? Style::Group : 0);
        // The fourth choice has neither tip nor image, and kLimitTips ends at index 2.
        if (i < 3) {
            radio.toolTipId = kLimitTips[i];
            t.AddImage(kLimitImages[i], {8 + 28 * i, 158, 20, 14});
        }
    }
    t.Add(Kind::Static, LimitLabel, {6, 200, 40, 8}, Text(20));
    t.Add(Kind::Edit, LimitHeight, {48, 198, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, LimitUnits, {90, 200, 26, 8});
    t.Add(Kind::Static, LimitSliderLabel, {6, 214, 40, 8}, Text(21));
    t.Add(Kind::Slider, LimitSlider, {6, 222, 80, 12});
    t.Add(Kind::Static, LimitEnd, {88, 224, 28, 8});
    // Tilt.
    t.Add(Kind::GroupBox, TiltBox, {2, 238, 118, 46});
    t.Add(Kind::CheckBox, Tilt, {6, 242, 60, 10}, Text(22), Style::Bold);
    t.Add(Kind::Button, PickTilt, {68, 240, 48, 14}, Text(23));
    t.Add(Kind::Static, TiltAngleLabel, {6, 262, 40, 8}, Text(24));
    // A number field with a drop-down slider: its pop-up closing is a slider's release.
    t.Add(Kind::Edit, TiltAngle, {48, 260, 40, 12}, 0, Style::Number).className = "utSliderEdit";
    // Accumulate mode.
    t.Add(Kind::GroupBox, CombineBox, {2, 286, 118, 26});
    t.Add(Kind::Static, CombineHeading, {6, 290, 108, 8}, Text(25), Style::Bold);
    t.Add(Kind::RadioButton, CombineAdd, {6, 300, 48, 10}, Text(26), Style::Group);
    t.Add(Kind::RadioButton, CombineHighest, {56, 300, 62, 10}, Text(27));
    AddComponentBlock(t, 314);
    // Replaces the height given at the top, since the component block's height decides where the
    // form ends.
    t.cy = 314 + kBlockHeight + 2;
    return t;
}
