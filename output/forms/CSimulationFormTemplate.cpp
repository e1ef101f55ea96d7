// The simulation form's dialog template: the runs and the step buttons in the upper frame, the
// look of the material in the lower one. Each painted image lies left of the controls it tells
// about; the two images of one choice share a place, as only one of them is drawn.
#include "foundation/services/utDialogTemplate.h"
#include "output/forms/CSimulationForm.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(CSimulationForm::kTemplateId, n); }

} // namespace

utDialogTemplate CSimulationForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 294);

    t.Add(Kind::GroupBox, 1986, {2, 2, 126, 164});
    t.AddImage(192, {6, 7, 10, 10});
    t.AddImage(193, {6, 7, 10, 10});
    t.Add(Kind::Static, 1866, {20, 8, 104, 10}, Text(1), Style::Bold);
    t.Add(Kind::Button, SimulateCurrent, {6, 22, 118, 14}, Text(2));
    t.Add(Kind::Button, SimulateVisible, {6, 40, 118, 14}, Text(3));
    t.Add(Kind::Button, SimulateAll, {6, 58, 118, 14}, Text(4));
    // The step buttons, each a picture with its tooltip.
    struct Step {
        int id;
        unsigned bitmap, toolTip;
    } const steps[] = {
        {Play, 632, 824}, {Pause, 631, 825}, {OneMove, 634, 826}, {NextRapid, 633, 827}, {Stop, 630, 828}};
    int x = 6;
    for (const Step& step : steps) {
        utDialogControl& button = t.Add(Kind::Button, step.id, {x, 78, 20, 14}, 0, Style::Bitmap);
        button.imageId = step.bitmap;
        button.toolTipId = step.toolTip;
        x += 24;
    }
    t.AddImage(190, {6, 97, 10, 10});
    t.AddImage(194, {6, 97, 10, 10});
    t.Add(Kind::CheckBox, Animate, {20, 98, 50, 10}, Text(5));
    t.Add(Kind::CheckBox, DrawTool, {74, 98, 50, 10}, Text(6));
    t.Add(Kind::Static, SpeedLabel, {20, 113, 24, 8}, Text(7));
    t.Add(Kind::Slider, Speed, {46, 110, 78, 14});
    t.Add(Kind::Button, Reset, {6, 128, 57, 14}, Text(8));
    t.Add(Kind::Button, Undo, {67, 128, 57, 14}, Text(9));
    t.Add(Kind::Button, RemoveWaste, {6, 146, 57, 14}, Text(10));
    t.Add(Kind::Button, SavePicture, {67, 146, 57, 14}, Text(11));

    t.Add(Kind::GroupBox, 2225, {2, 170, 126, 100});
    t.AddImage(191, {6, 178, 10, 10});
    t.AddImage(195, {6, 178, 10, 10});
    t.Add(Kind::ComboBox, MaterialCombo, {20, 178, 104, 100}, 0, Style::DropDownList);
    t.Add(Kind::Static, MaterialColourLabel, {20, 195, 60, 8}, Text(12));
    t.Add(Kind::ColourPicker, MaterialColour, {84, 193, 40, 12});
    t.AddImage(188, {6, 210, 10, 10});
    t.AddImage(189, {6, 210, 10, 10});
    t.Add(Kind::RadioButton, FillMode0, {20, 210, 104, 10}, Text(13), Style::Group);
    t.Add(Kind::RadioButton, FillMode1, {20, 223, 72, 10}, Text(14));
    t.Add(Kind::ColourPicker, InlayColour, {94, 222, 30, 12});
    t.Add(Kind::RadioButton, FillMode2, {20, 237, 72, 10}, Text(15));
    t.Add(Kind::ColourPicker, ToolpathColour, {94, 236, 30, 12});
    t.Add(Kind::Button, AllToolpathsColour, {20, 251, 104, 14}, Text(16));

    t.Add(Kind::Button, Close, {68, 276, 60, 14}, Text(17), Style::TaskPanelButton);
    return t;
}
