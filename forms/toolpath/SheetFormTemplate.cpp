// The job setup form's template: the size, Z zero and thickness at the top, the XY datum and the
// units below them, then the scale-contents box, the resolution, and OK and Cancel.
#include "forms/toolpath/SheetForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// n is this template's own caption number, made into a text id together with kTemplateId, so the
// same n in another template names another text.
constexpr unsigned Text(int n) { return utTemplateTextId(SheetForm::kTemplateId, n); }
constexpr unsigned kMillimetres = 125;

} // namespace

utDialogTemplate SheetForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using F = SheetForm;
    utDialogTemplate t(kTemplateId, 170, 374);
    t.Add(Kind::Static, F::SizeHeading, {6, 4, 100, 8}, Text(1), Style::Bold);
    t.Add(Kind::Static, F::WidthLabel, {6, 18, 48, 8}, Text(2));
    t.Add(Kind::Edit, F::Width, {56, 16, 56, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::WidthUnits, {114, 18, 40, 8}, kMillimetres);
    t.Add(Kind::Static, F::HeightLabel, {6, 32, 48, 8}, Text(3));
    t.Add(Kind::Edit, F::Height, {56, 30, 56, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::HeightUnits, {114, 32, 40, 8}, kMillimetres);
    t.Add(Kind::Static, F::ThicknessLabel, {6, 46, 48, 8}, Text(4));
    t.Add(Kind::Edit, F::Thickness, {56, 44, 56, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::ThicknessUnits, {114, 46, 40, 8}, kMillimetres);
    t.Add(Kind::GroupBox, F::ZGroup, {2, 60, 166, 40});
    t.Add(Kind::Static, F::ZHeading, {6, 64, 100, 8}, Text(5), Style::Bold);
    t.Add(Kind::Static, F::ZLabel, {6, 76, 30, 8}, Text(6));
    // Group stands on the first radio button alone, which makes the two one exclusive choice; on
    // the second as well it would split them.
    t.Add(Kind::RadioButton, F::SurfaceRadio, {40, 76, 76, 10}, Text(7), Style::Group);
    t.Add(Kind::RadioButton, F::BedRadio, {40, 88, 76, 10}, Text(8));
    // Both pictures fill the same rectangle, so one has to be hidden while the other shows; the
    // template does not choose.
    t.AddImage(F::ZSurfaceImage, {120, 72, 40, 24});
    t.AddImage(F::ZBedImage, {120, 72, 40, 24});
    // The rows below are placed from the y answered here. The buttons start 30 + 80 = 110 under it
    // and are 14 high, so in a template 374 high that y can be at most 250.
    int y = AddDatumControls(t, 104, true);
    t.Add(Kind::GroupBox, F::ScaleGroup, {2, y, 166, 26});
    t.Add(Kind::Static, F::ScaleHeading, {6, y + 4, 100, 8}, Text(9), Style::Bold);
    t.Add(Kind::CheckBox, ScaleContents, {6, y + 14, 150, 10}, Text(10));
    y += 30;
    t.Add(Kind::GroupBox, F::AppearanceGroup, {2, y, 166, 74});
    t.Add(Kind::Static, F::ResolutionHeading, {6, y + 4, 100, 8}, Text(11), Style::Bold);
    // The height of 60 counts the opened list, which is why it reaches over the material rows
    // below.
    t.Add(Kind::ComboBox, F::Resolution, {6, y + 14, 150, 60}, 0, Style::DropDownList);
    // Captions 14 and 15 stand before the buttons' 12 and 13: the numbers identify texts and need
    // not follow the layout.
    t.Add(Kind::Static, F::MaterialHeading, {6, y + 32, 100, 8}, Text(14), Style::Bold);
    t.Add(Kind::ComboBox, F::Material, {6, y + 42, 150, 80}, 0, Style::DropDownList);
    t.Add(Kind::Static, F::ColourLabel, {6, y + 60, 40, 8}, Text(15));
    t.Add(Kind::ColourPicker, F::Colour, {50, y + 58, 40, 12});
    y += 80;
    t.Add(Kind::Button, Ok, {60, y, 50, 14}, Text(12), Style::TaskPanelButton);
    t.Add(Kind::Button, Cancel, {114, y, 50, 14}, Text(13), Style::TaskPanelButton);
    return t;
}
