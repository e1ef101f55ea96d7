// The sculpting form's template.
#include "forms/modelling/uiSculptingForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Ties a caption number to this form's template id, so Template() can number its captions 1 to 15
// locally. The numbers follow the order of the Add calls, but each is passed explicitly, so moving
// a control does not change its caption.
constexpr unsigned Text(int n) { return utTemplateTextId(uiSculptingForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiSculptingForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 300);
    t.Add(Kind::GroupBox, kHeaderBoxId, {0, 0, 130, 16}, Text(1));
    t.Add(Kind::Static, Heading, {6, 20, 118, 9}, Text(2), Style::Bold);
    // The brush arrays hold five ids, so the sixth pass (i = 5) takes the no-brush pair instead of
    // reading past their end. Its row starts at 32 + 12 * 5 = 92 and ends at 102, clear of the
    // radius heading at 108.
    for (int i = 0; i < 6; ++i) {
        const int button = i < 5 ? kBrushButtons[i] : int(NoBrushButton);
        const int label = i < 5 ? kBrushLabels[i] : int(NoBrushLabel);
        t.Add(Kind::CheckBox, button, {6, 32 + 12 * i, 12, 10});
        // Text id 0 gives the label no numbered caption, unlike the headings.
        t.Add(Kind::Static, label, {20, 33 + 12 * i, 104, 9}, 0, Style::RichText);
    }
    // The three slider blocks repeat every 26 units: headings at 108, 134 and 160, each slider 10
    // below its heading.
    t.Add(Kind::Static, RadiusHeading, {6, 108, 90, 9}, Text(3), Style::Bold);
    t.Add(Kind::Slider, RadiusSlider, {6, 118, 96, 12});
    t.Add(Kind::Static, RadiusLabel, {104, 120, 20, 8});
    t.Add(Kind::Static, StrengthHeading, {6, 134, 90, 9}, Text(4), Style::Bold);
    t.Add(Kind::Slider, StrengthSlider, {6, 144, 96, 12});
    t.Add(Kind::Static, StrengthLabel, {104, 146, 20, 8});
    t.Add(Kind::Static, BlendHeading, {6, 160, 90, 9}, Text(5), Style::Bold);
    t.Add(Kind::Slider, BlendSlider, {6, 170, 96, 12});
    t.Add(Kind::Static, BlendLabel, {104, 172, 20, 8});
    t.Add(Kind::CheckBox, ProtectEmpty, {6, 188, 118, 10}, Text(6), Style::Bold);
    t.Add(Kind::Static, ModeHeading, {6, 202, 118, 9}, Text(7), Style::Bold);
    // Group is set on the first of the three consecutive mode buttons only, so their order
    // matters.
    t.Add(Kind::RadioButton, ModeBoth, {10, 213, 114, 10}, Text(8), Style::Group);
    t.Add(Kind::RadioButton, ModeRaise, {10, 224, 114, 10}, Text(9));
    t.Add(Kind::RadioButton, ModeLower, {10, 235, 114, 10}, Text(10));
    t.Add(Kind::Static, Hint, {6, 248, 118, 8}, Text(11));
    t.Add(Kind::Button, TakeReference, {6, 258, 58, 14}, Text(12));
    t.Add(Kind::Button, Restore, {66, 258, 58, 14}, Text(13));
    t.Add(Kind::Button, Ok, {6, 278, 58, 14}, Text(14), Style::TaskPanelButton);
    t.Add(Kind::Button, Cancel, {66, 278, 58, 14}, Text(15), Style::TaskPanelButton);
    return t;
}
