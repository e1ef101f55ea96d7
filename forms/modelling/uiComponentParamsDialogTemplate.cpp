// The component properties form's template.
#include "forms/modelling/uiComponentParamsDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiComponentParamsDialog::kTemplateId, n); }
constexpr unsigned kModeTips[5] = {830, 831, 832, 833, 954};

} // namespace

utDialogTemplate uiComponentParamsDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 122, 380);
    t.Add(Kind::GroupBox, kHeaderBoxId, {0, 0, 122, 14}, Text(1));
    // Shown in place of the properties while nothing is selected.
    t.Add(Kind::Static, NoSelection, {6, 20, 110, 26}, Text(2), Style::Bold | Style::Hidden);
    // The name and the combine mode: one row each, the mode's picture at the right.
    t.Add(Kind::GroupBox, PropertiesBox, {2, 16, 118, 224});
    t.Add(Kind::Static, NameCaption, {6, 22, 30, 8}, Text(3));
    t.Add(Kind::Edit, Name, {38, 20, 78, 12});
    for (int i = 0; i < 5; ++i) {
        const int y = 36 + 11 * i;
        t.Add(Kind::RadioButton, kModeButtons[i], {6, y, 10, 10}, 0, i == 0 ? Style::Group : 0).toolTipId =
            kModeTips[i];
        t.Add(Kind::Static, kModeLabels[i], {18, y + 1, 70, 8}, Text(4 + i));
        t.AddImage(kModeImages[i], {98, y, 16, 10});
    }
    // The height and the base height: a caption, its picture, the field and its units, the
    // slider and the marks under it.
    const auto level = [&](int y, int caption, unsigned text, int image, int edit, int units, int slider, int low,
                           int high) {
        t.Add(Kind::Static, caption, {6, y + 2, 44, 8}, text);
        t.AddImage(image, {50, y + 1, 10, 10});
        t.Add(Kind::Edit, edit, {62, y, 34, 12}, 0, Style::Number).className = "CCalcEdit";
        t.Add(Kind::Static, units, {98, y + 2, 20, 8});
        t.Add(Kind::Slider, slider, {6, y + 15, 110, 12}).className = "utNiceSlider";
        t.Add(Kind::Static, low, {6, y + 29, 30, 8});
        t.Add(Kind::Static, high, {86, y + 29, 30, 8});
    };
    level(93, HeightCaption, Text(9), kSectionImages[0], Height, HeightUnits, HeightSlider, HeightZero, HeightFull);
    level(133, BaseCaption, Text(10), kSectionImages[1], BaseHeight, BaseUnits, BaseSlider, BaseMinus, BasePlus);
    t.Add(Kind::Static, BaseZeroMark, {59, 162, 4, 8}, Text(11));
    // Tilt and fade.
    t.Add(Kind::Static, TiltCaption, {6, 174, 90, 8}, Text(12), Style::Bold);
    t.AddImage(kSectionImages[2], {98, 173, 10, 10});
    t.AddImage(kSectionImages[3], {108, 173, 10, 10});
    t.Add(Kind::CheckBox, Tilt, {6, 186, 56, 10}, Text(13), Style::Bold);
    t.Add(Kind::Button, PickTilt, {68, 184, 48, 14}, Text(14));
    t.Add(Kind::Static, TiltAngleLabel, {6, 202, 40, 8}, Text(15));
    t.Add(Kind::Edit, TiltAngle, {48, 200, 40, 12}, 0, Style::Number).className = "utSliderEdit";
    t.Add(Kind::CheckBox, Fade, {6, 216, 56, 10}, Text(16), Style::Bold);
    t.Add(Kind::Button, PickFade, {68, 214, 48, 14}, Text(17));
    t.Add(Kind::Static, FadeLabel, {6, 230, 40, 8}, Text(18));
    t.Add(Kind::Edit, FadeAmount, {48, 228, 40, 12}, 0, Style::Number).className = "utSliderEdit";
    // The colour.
    t.Add(Kind::GroupBox, ColourBox, {2, 242, 118, 70});
    t.Add(Kind::Static, ColourCaption, {6, 246, 108, 8}, Text(19), Style::Bold);
    t.Add(Kind::ComboBox, ColourMode, {6, 258, 110, 60}, 0, Style::DropDownList);
    t.Add(Kind::ColourPicker, OwnColour, {6, 274, 50, 14});
    // The texture list takes the colour button's place while the mode is a texture.
    t.Add(Kind::ComboBox, Texture, {6, 274, 110, 80}, 0, Style::DropDownList | Style::Hidden);
    t.Add(Kind::CheckBox, Highlight, {6, 294, 110, 10}, Text(20));
    // The buttons.
    t.Add(Kind::Button, ResetButton, {6, 318, 110, 14}, Text(21), Style::TaskPanelButton);
    t.Add(Kind::Button, BakeButton, {6, 336, 110, 14}, Text(22), Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {6, 360, 110, 14}, Text(23), Style::TaskPanelButton);
    return t;
}
