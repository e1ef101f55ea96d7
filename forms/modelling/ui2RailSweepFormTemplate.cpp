// The two-rail sweep form's template: the status over the rail and blend options, Keep and
// Discard, then the component block.
#include "forms/modelling/ui2RailSweepForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Turns a number within this template into the text id the dialog template expects, so the calls
// below name their texts as 1 to 21.
constexpr unsigned Text(int n) { return utTemplateTextId(ui2RailSweepForm::kTemplateId, n); }

} // namespace

// Builds the layout from top to bottom in rectangles of left, top, width and height.
utDialogTemplate ui2RailSweepForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 122, 356);
    t.Add(Kind::GroupBox, Frame, {2, 2, 118, 252});
    t.Add(Kind::Static, Heading, {6, 6, 108, 8}, Text(1), Style::Bold);
    // Both status images take the same rectangle, so which one is seen depends on which is
    // visible.
    t.AddImage(kImageOk, {6, 16, 14, 14});
    t.AddImage(kImageFailed, {6, 16, 14, 14});
    t.Add(Kind::Static, Status, {6, 32, 112, 34});
    // The rows below are placed relative to y, but the frame and the component block are not. The
    // last row ends at 68 + 170 + 12 = 250, inside the frame's bottom edge at 254; a larger y
    // needs both moved.
    int y = 68;
    t.Add(Kind::CheckBox, Reverse1, {6, y, 108, 10}, Text(2));
    t.Add(Kind::CheckBox, Reverse2, {6, y + 11, 108, 10}, Text(3));
    t.Add(Kind::CheckBox, SpanBySpan, {6, y + 22, 108, 10}, Text(4), Style::Bold);
    t.Add(Kind::CheckBox, ScaleWithWidth, {6, y + 33, 108, 10}, Text(5));
    t.Add(Kind::CheckBox, BetweenSpans, {6, y + 44, 108, 10}, Text(6));
    t.Add(Kind::Static, CapsLabel, {6, y + 56, 70, 8}, Text(7), Style::Bold);
    t.Add(Kind::CheckBox, StartCap, {6, y + 66, 34, 10}, Text(8));
    t.Add(Kind::CheckBox, EndCap, {42, y + 66, 34, 10}, Text(9));
    // The eight option images lie on top of each other, right of the cap boxes.
    for (int i = 0; i < 8; ++i)
        t.AddImage(kOptionImages[i], {80, y + 56, 36, 24});
    t.Add(Kind::Static, BlendLabel, {6, y + 80, 70, 8}, Text(10));
    // Group starts a radio set that Smooth joins; ResultAdd starts the next one, which keeps the
    // two choices independent.
    t.Add(Kind::RadioButton, Linear, {6, y + 90, 48, 10}, Text(11), Style::Group);
    t.Add(Kind::RadioButton, Smooth, {56, y + 90, 58, 10}, Text(12));
    t.Add(Kind::CheckBox, ExactHeight, {6, y + 104, 108, 10}, Text(13));
    t.Add(Kind::Static, HeightLabel, {6, y + 118, 30, 8}, Text(14));
    t.Add(Kind::Edit, Height, {38, y + 116, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, HeightUnits, {80, y + 118, 30, 8});
    t.Add(Kind::CheckBox, FillCentre, {6, y + 132, 108, 10}, Text(15));
    t.Add(Kind::Static, ResultLabel, {6, y + 146, 108, 8}, Text(16), Style::Bold);
    t.Add(Kind::RadioButton, ResultAdd, {6, y + 156, 36, 10}, Text(17), Style::Group);
    t.Add(Kind::RadioButton, ResultHighest, {44, y + 156, 72, 10}, Text(18));
    t.Add(Kind::Button, Keep, {6, y + 170, 30, 12}, Text(19), Style::Bold);
    t.Add(Kind::Button, Discard, {38, y + 170, 34, 12}, Text(20));
    t.Add(Kind::Button, MakeComponent, {74, y + 170, 44, 12}, Text(21), Style::TaskPanelButton);
    AddComponentBlock(t, 256);
    // The final height follows the block's own height, so this 256 must stay equal to the top
    // passed to AddComponentBlock.
    t.cy = 256 + kBlockHeight + 2;
    return t;
}
