// The nesting form's template: the tool and gaps, rotation and mirroring, the corner and direction
// to fill from, nesting inside a vector, the copies of the selected objects, the active sheet, and
// the nest, take-back, keep and close buttons.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/uiNestingForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Turns a caption's number within this template into its string id. The numbers run from 1 to 33
// in the order the controls are added, each used once; the unit labels take the shared
// kMillimetresText instead.
constexpr unsigned Text(int n) { return utTemplateTextId(uiNestingForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiNestingForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 356);
    // Rectangles are left, top, width, height. The box ends at 2 + 126 = 128 and 2 + 352 = 354, a
    // margin of 2 inside the 130 by 356 form, so a taller layout has to grow both.
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 352}, Text(1));
    t.Add(Kind::Static, HeaderTool, {8, 16, 114, 9}, Text(2), Style::Bold);
    t.Add(Kind::Static, ToolLabel, {12, 30, 50, 8}, Text(3));
    t.Add(Kind::Edit, ToolDiameter, {64, 28, 36, 12}, 0, Style::Number);
    // The unit labels have ids of their own, unlike the caption added with -1 below, so that code
    // can find them and change their text.
    t.Add(Kind::Static, ToolUnits, {102, 30, 22, 8}, kMillimetresText);
    t.Add(Kind::Static, -1, {12, 46, 50, 8}, Text(4));
    t.Add(Kind::Edit, Clearance, {64, 44, 36, 12}, 0, Style::Number);
    t.Add(Kind::Static, ClearanceUnits, {102, 46, 22, 8}, kMillimetresText);
    t.Add(Kind::Static, BorderLabel, {12, 62, 50, 8}, Text(5));
    t.Add(Kind::Edit, BorderGap, {64, 60, 36, 12}, 0, Style::Number);
    t.Add(Kind::Static, BorderUnits, {102, 62, 22, 8}, kMillimetresText);
    t.Add(Kind::Static, HeaderRotate, {8, 80, 114, 9}, Text(6), Style::Bold);
    t.Add(Kind::CheckBox, CanRotateCheck, {12, 92, 110, 10}, Text(7));
    t.Add(Kind::Static, StepLabel, {22, 106, 38, 8}, Text(8));
    t.Add(Kind::Edit, RotationStep, {60, 104, 34, 12}, 0, Style::Number);
    t.Add(Kind::Static, StepUnits, {96, 106, 28, 8}, Text(9));
    t.Add(Kind::CheckBox, CanMirrorCheck, {12, 120, 110, 10}, Text(10));
    t.Add(Kind::CheckBox, PartInPartCheck, {12, 134, 110, 10}, Text(11));
    t.Add(Kind::Static, HeaderCorner, {8, 150, 114, 9}, Text(12), Style::Bold);
    // The corners run clockwise from the top left, which is why Corner3 sits at 66 and Corner4
    // back at 8. Group here and again on DirectionX splits the six radio buttons into two sets, so
    // choosing a direction does not clear the corner.
    t.Add(Kind::RadioButton, Corner1, {8, 162, 56, 10}, Text(13), Style::Group);
    t.Add(Kind::RadioButton, Corner2, {66, 162, 56, 10}, Text(14));
    t.Add(Kind::RadioButton, Corner3, {66, 174, 56, 10}, Text(15));
    t.Add(Kind::RadioButton, Corner4, {8, 174, 56, 10}, Text(16));
    t.Add(Kind::Static, HeaderDirection, {8, 190, 114, 9}, Text(17), Style::Bold);
    t.Add(Kind::RadioButton, DirectionX, {12, 202, 54, 10}, Text(18), Style::Group);
    t.Add(Kind::RadioButton, DirectionY, {68, 202, 54, 10}, Text(19));
    t.Add(Kind::CheckBox, InVectorCheck, {8, 218, 114, 10}, Text(20), Style::Bold);
    t.Add(Kind::Static, HeaderCopies, {8, 234, 114, 9}, Text(21), Style::Bold);
    t.Add(Kind::Static, CopiesLabel1, {12, 246, 110, 8}, Text(22));
    t.Add(Kind::Static, CopiesLabel, {12, 260, 40, 8}, Text(23));
    t.Add(Kind::Edit, Copies, {54, 258, 30, 12}, 0);
    // Starts at 54 + 30 = 84, flush with the right edge of the edit it steps.
    t.Add(Kind::Spin, CopiesSpin, {84, 258, 10, 12});
    t.Add(Kind::Button, ApplyCopiesButton, {96, 258, 26, 12}, Text(24));
    t.Add(Kind::Static, HeaderSheet, {8, 276, 114, 9}, Text(25), Style::Bold);
    // As in Windows dialogs, the height of 80 covers the opened list and not just the closed box.
    t.Add(Kind::ComboBox, SheetCombo, {12, 288, 50, 80}, 0, Style::DropDownList);
    // The three refresh buttons do one thing: one shows, the other two stay bound but hidden, so
    // that no row of buttons offers the same action thrice.
    t.Add(Kind::Button, Refresh1, {66, 288, 56, 12}, Text(26));
    // The hidden pair spans 302 to 314, across the header placed at 306, so showing either one
    // needs the rows below moved first.
    t.Add(Kind::Button, Refresh2, {12, 302, 54, 12}, Text(27), Style::Hidden);
    t.Add(Kind::Button, Refresh3, {68, 302, 54, 12}, Text(28), Style::Hidden);
    t.Add(Kind::Static, HeaderNest, {8, 306, 114, 9}, Text(29), Style::Bold);
    t.Add(Kind::Button, NestButton, {8, 320, 54, 14}, Text(30), Style::TaskPanelButton);
    t.Add(Kind::Button, TakeBackButton, {68, 320, 54, 14}, Text(31), Style::TaskPanelButton);
    t.Add(Kind::Button, KeepButton, {8, 336, 54, 14}, Text(32), Style::TaskPanelButton);
    t.Add(Kind::Button, TakeBackCloseButton, {68, 336, 54, 14}, Text(33), Style::TaskPanelButton);
    return t;
}
