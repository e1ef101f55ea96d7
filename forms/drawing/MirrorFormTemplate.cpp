// The mirror form's template: the six edge and centre buttons, the line button, the two check
// boxes and Close.
#include "forms/drawing/MirrorForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Forms a caption's text id from this template's id and the caption's small number.
constexpr unsigned Text(int n) { return utTemplateTextId(MirrorForm::kTemplateId, n); }

} // namespace

// The edge buttons form a cross that mirrors their meaning: up and down share the column from 46
// to 84, with left ending at 46 and right starting at 84.
utDialogTemplate MirrorForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 174);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 170}, Text(1));
    t.Add(Kind::Button, MirrorUp, {46, 16, 38, 14}, Text(2));
    t.Add(Kind::Button, MirrorLeft, {8, 34, 38, 14}, Text(3));
    t.Add(Kind::Button, MirrorRight, {84, 34, 38, 14}, Text(4));
    t.Add(Kind::Button, MirrorDown, {46, 52, 38, 14}, Text(5));
    t.Add(Kind::Button, MirrorVerticalCentre, {8, 72, 114, 14}, Text(6));
    t.Add(Kind::Button, MirrorHorizontalCentre, {8, 90, 114, 14}, Text(7));
    t.Add(Kind::Button, MirrorAcrossLine, {8, 108, 114, 14}, Text(8));
    t.Add(Kind::CheckBox, CreateCopy, {8, 128, 114, 10}, Text(9));
    t.Add(Kind::CheckBox, AboutJobCentre, {8, 140, 114, 10}, Text(10));
    // Starts at 68 so that its right end, 68 + 54 = 122, lines up with the full-width rows, 8 +
    // 114.
    t.Add(Kind::Button, CloseButton, {68, 156, 54, 14}, Text(11), Style::TaskPanelButton);
    return t;
}
