// The extrude form's template: the rails and sections, the end options, then the component block.
#include "forms/modelling/uiExtrudeForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Turns a text's number within template 964 into the id handed to a control, so changing a number
// here gives that control another text.
constexpr unsigned Text(int n) { return utTemplateTextId(uiExtrudeForm::kTemplateId, n); }

} // namespace

// Lays the blocks out from top to bottom with y as the running top edge. Controls are placed
// relative to y, then y moves on by the frame's height plus 2: the mode frame is 108 high and
// advances it by 110, the weave frame is 62 high and advances it by 64.
utDialogTemplate uiExtrudeForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 122, 420);
    int y = AddSweepBlock(t, 2);
    t.Add(Kind::GroupBox, ModeFrame, {2, y, 118, 108});
    t.Add(Kind::Static, ModeHeading, {6, y + 4, 108, 8}, Text(10), Style::Bold);
    // As in Windows dialogs, the group style opens a set of radio buttons that lasts until the
    // next control with that style. ComponentMode lacks it and so belongs with VectorMode.
    t.Add(Kind::RadioButton, VectorMode, {6, y + 16, 108, 10}, Text(11), Style::Group);
    t.Add(Kind::Static, VectorLabel, {16, y + 27, 98, 8}, Text(12));
    t.Add(Kind::CheckBox, SquareCorners, {16, y + 37, 98, 10}, Text(13));
    t.Add(Kind::RadioButton, ComponentMode, {6, y + 49, 108, 10}, Text(14));
    t.Add(Kind::ComboBox, ComponentList, {16, y + 60, 98, 60});
    t.Add(Kind::RadioButton, OneCopy, {16, y + 74, 44, 10}, Text(15), Style::Group);
    t.Add(Kind::RadioButton, Tile, {62, y + 74, 44, 10}, Text(16));
    t.Add(Kind::CheckBox, FitExactly, {16, y + 85, 50, 10}, Text(17));
    t.Add(Kind::CheckBox, Mirror, {68, y + 85, 46, 10}, Text(18));
    t.Add(Kind::Static, OverlapLabel, {16, y + 97, 34, 8}, Text(19));
    t.Add(Kind::Edit, Overlap, {52, y + 95, 36, 12}, 0, Style::Number).className = "utSliderEdit";
    t.Add(Kind::Static, OverlapUnits, {90, y + 97, 12, 8}, Text(20));
    y += 110;
    t.Add(Kind::GroupBox, WeaveFrame, {2, y, 118, 62});
    t.Add(Kind::CheckBox, Weave, {6, y + 4, 108, 10}, Text(21), Style::Bold);
    t.Add(Kind::RadioButton, PlainWeave, {6, y + 16, 54, 10}, Text(22), Style::Group);
    t.Add(Kind::RadioButton, AddBase, {62, y + 16, 54, 10}, Text(23));
    t.Add(Kind::Static, UnderLabel, {6, y + 31, 44, 8}, Text(24));
    t.Add(Kind::Edit, UnderScale, {52, y + 29, 36, 12}, 0, Style::Number).className = "utSliderEdit";
    t.Add(Kind::Static, UnderUnits, {90, y + 31, 12, 8}, Text(20));
    t.Add(Kind::Static, OverLabel, {6, y + 47, 44, 8}, Text(25));
    t.Add(Kind::Edit, OverScale, {52, y + 45, 36, 12}, 0, Style::Number).className = "utSliderEdit";
    t.Add(Kind::Static, OverUnits, {90, y + 47, 12, 8}, Text(20));
    y += 64;
    AddComponentBlock(t, y);
    // Replaces the 420 given to the constructor: the final height follows from where the component
    // block starts.
    t.cy = y + kBlockHeight + 2;
    return t;
}
