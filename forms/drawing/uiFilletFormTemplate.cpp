// The fillet form's template: the header box over the radius with its units, the four types with
// their picture, Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/uiFilletForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiFilletForm::kTemplateId, n); }

} // namespace

utDialogTemplate uiFilletForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 140);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 136}, Text(1));
    t.Add(Kind::Static, RadiusCaption, {8, 18, 30, 8}, Text(2));
    t.Add(Kind::Edit, Radius, {40, 16, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, Units, {94, 18, 30, 8}, kMillimetresText);
    t.Add(Kind::Static, TypeCaption, {8, 36, 114, 9}, Text(3), Style::Bold);
    // Style::Group opens the set of four. DoDataExchange turns their order in its own list into
    // the type number, so LoopRadio is type 3 although its id, 1887, comes after the picture's.
    t.Add(Kind::RadioButton, RoundRadio, {12, 50, 60, 10}, Text(4), Style::Group);
    t.Add(Kind::RadioButton, DogBoneRadio, {12, 62, 60, 10}, Text(5));
    t.Add(Kind::RadioButton, TBoneRadio, {12, 74, 60, 10}, Text(6));
    t.Add(Kind::RadioButton, LoopRadio, {12, 86, 60, 10}, Text(7));
    // The picture spans 50 to 96, the same height as the four radio buttons beside it, and starts
    // at 76, clear of their right edge at 72.
    t.Add(Kind::Static, Picture, {76, 50, 46, 46}, 0);
    t.Add(Kind::Button, CloseButton, {68, 118, 54, 14}, Text(8), Style::TaskPanelButton);
    return t;
}
