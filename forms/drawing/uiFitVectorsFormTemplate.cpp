// The bitmap-tracing form's template: the colour or threshold mode with its slider, the 16 colour
// boxes in four rows of four (a check box before each swatch), the link colour, the fitting
// sliders (corner limit, smallest region, fade) each with its value and a reset button, the
// message shown when nothing traceable is selected, and Trace, OK and Close at the bottom.
#include "forms/drawing/uiFitVectorsForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiFitVectorsForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiFitVectorsForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 296);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 292}, Text(1));
    t.Add(Kind::Static, OptionsHeading, {8, 14, 114, 9}, Text(2), Style::Bold);
    t.Add(Kind::RadioButton, ColoursRadio, {12, 26, 50, 10}, Text(3), Style::Group);
    t.Add(Kind::RadioButton, ThresholdRadio, {64, 26, 58, 10}, Text(4));
    t.Add(Kind::Static, ModeLabel, {8, 40, 44, 8}, Text(5));
    t.Add(Kind::Static, ModeLow, {54, 40, 40, 8}, 0);
    t.Add(Kind::Static, ModeValue, {96, 40, 26, 8}, 0);
    t.Add(Kind::Slider, ModeSlider, {8, 50, 114, 14});
    t.Add(Kind::Static, ColoursHeading, {8, 66, 114, 9}, Text(7), Style::Bold);
    for (int box = 0; box < trace::kMaxColours; ++box) {
        const int x = 10 + 28 * (box % 4), y = 78 + 14 * (box / 4);
        t.Add(Kind::CheckBox, CheckId(box), {x, y + 1, 10, 10}, 0);
        t.Add(Kind::Swatch, SwatchId(box), {x + 11, y, 14, 12});
    }
    t.Add(Kind::Button, ClearAll, {8, 136, 44, 14}, Text(8), Style::TaskPanelButton);
    t.Add(Kind::Static, LinkHeading, {54, 139, 42, 8}, Text(9));
    t.Add(Kind::ColourPicker, LinkColour, {98, 136, 24, 14});
    t.Add(Kind::CheckBox, LinkCheck, {8, 152, 80, 10}, Text(10), Style::Hidden);
    t.Add(Kind::GroupBox, Group, {4, 154, 122, 98}, Text(11));
    t.Add(Kind::Static, CornerHeading, {10, 166, 60, 8}, Text(12));
    t.Add(Kind::Static, CornerValue, {72, 166, 24, 8}, 0);
    t.Add(Kind::Button, CornerReset, {98, 164, 24, 12}, Text(13));
    t.Add(Kind::Slider, CornerSlider, {8, 176, 114, 12});
    t.Add(Kind::Static, CornerLabel, {10, 189, 112, 8}, Text(14));
    t.Add(Kind::Static, AreaLabel, {10, 200, 60, 8}, Text(15));
    t.Add(Kind::Static, AreaValue, {72, 200, 24, 8}, 0);
    t.Add(Kind::Button, AreaReset, {98, 198, 24, 12}, Text(13));
    t.Add(Kind::Slider, AreaSlider, {8, 210, 114, 12});
    t.Add(Kind::Static, FadeLabel, {10, 226, 60, 8}, Text(16));
    t.Add(Kind::Static, FadeValue, {72, 226, 24, 8}, 0);
    t.Add(Kind::Button, FadeReset, {98, 224, 24, 12}, Text(13));
    t.Add(Kind::Slider, FadeSlider, {8, 236, 114, 12});
    t.Add(Kind::Static, Message, {8, 256, 114, 16}, Text(17), Style::Hidden);
    t.Add(Kind::Button, TraceButton, {8, 276, 36, 14}, Text(18), Style::TaskPanelButton);
    t.Add(Kind::Button, OkButton, {47, 276, 36, 14}, Text(19), Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {86, 276, 36, 14}, Text(20), Style::TaskPanelButton);
    return t;
}
