// The templates of the model scaling form and of the model height dialog.
#include "forms/modelling/uiScaleModelDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Forms the text id from the template number and the text's place in it, so the numbers 1 to 16
// below belong to this template alone.
constexpr unsigned Text(int n) { return utTemplateTextId(uiScaleModelDialog::kTemplateId, n); }
constexpr unsigned HeightText(int n) { return utTemplateTextId(uiModelHeightDialog::kTemplateId, n); }

} // namespace

utDialogTemplate uiScaleModelDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 122, 200);
    t.Add(Kind::GroupBox, kHeaderBoxId, {0, 0, 122, 14}, Text(1));
    t.Add(Kind::Static, Heading, {6, 20, 110, 8}, Text(2), Style::Bold);
    t.Add(Kind::Static, CaptionRange, {6, 32, 50, 8}, Text(3));
    // The value fields carry no text of their own; WriteHeights fills or blanks them.
    t.Add(Kind::Static, Range, {60, 32, 56, 8});
    t.Add(Kind::Static, CaptionHighest, {6, 42, 50, 8}, Text(4));
    t.Add(Kind::Static, Highest, {60, 42, 56, 8});
    t.Add(Kind::Static, CaptionLowest, {6, 52, 50, 8}, Text(5));
    t.Add(Kind::Static, Lowest, {60, 52, 56, 8});
    t.Add(Kind::Static, CaptionScale, {6, 68, 60, 8}, Text(6));
    t.Add(Kind::Edit, ScalePercent, {70, 66, 34, 12}, 0, Style::Number).className = "CCalcEdit";
    // The id -1 marks a control that the form's code never addresses, so UpdateControls leaves it
    // enabled when the rest is disabled.
    t.Add(Kind::Static, -1, {106, 68, 10, 8}, Text(7));
    t.Add(Kind::Slider, Slider, {6, 82, 110, 12});
    // The marks under the slider at the positions of 10 %, 55 %, 100 %, 200 %, 300 % and 500 %
    // (0, 25, 50, 62.5, 75 and 100 of the slider's 110 units).
    // The 200 % mark, close to its neighbours, goes a line lower.
    const int centres[6] = {8, 34, 61, 75, 89, 112};
    // Each caption is 14 wide and starts 7 left of its centre; the one at 75 covers 68 to 82 and
    // would touch both neighbours on the same line. The texts used are 8 to 13, which is why the
    // next button takes 14.
    for (int i = 0; i < 6; ++i)
        t.Add(Kind::Static, kCaptions[i], {centres[i] - 7, i == 3 ? 104 : 96, 14, 8}, Text(8 + i));
    t.Add(Kind::Button, HeightButton, {6, 118, 110, 14}, Text(14));
    t.Add(Kind::Button, Ok, {6, 160, 110, 14}, Text(15), Style::TaskPanelButton);
    t.Add(Kind::Button, Cancel, {6, 178, 110, 14}, Text(16), Style::TaskPanelButton);
    return t;
}

utDialogTemplate uiModelHeightDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 180, 92);
    t.Add(Kind::Static, Heading1, {6, 6, 168, 10}, HeightText(1), Style::Bold);
    // Left empty here, as is the units field; ShowCurrentHeight and OnInitDialog write them.
    t.Add(Kind::Static, Current, {6, 18, 168, 8});
    t.Add(Kind::Static, Heading2, {6, 32, 168, 10}, HeightText(2), Style::Bold);
    t.Add(Kind::Edit, NewHeight, {6, 44, 60, 12}, 0, Style::Number).className = "CCalcEdit";
    t.Add(Kind::Static, Units, {70, 46, 30, 8});
    t.Add(Kind::Button, Set, {110, 43, 64, 14}, HeightText(3));
    t.Add(Kind::Button, Close, {110, 72, 64, 14}, HeightText(4));
    return t;
}
