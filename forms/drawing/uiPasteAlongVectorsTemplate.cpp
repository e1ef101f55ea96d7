// The copy-along-vectors form's template: what to copy (the first selected object or a circle of
// a diameter), the spacing (a distance, evened out or not, or a number of copies), the three
// check boxes, Apply and Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/uiPasteAlongVectors.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiPasteAlongVectors::kTemplateId, n); }

} // namespace

utDialogTemplate uiPasteAlongVectors::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 256);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 252}, Text(1));
    t.Add(Kind::Static, -1, {8, 16, 114, 9}, Text(2), Style::Bold);
    t.Add(Kind::RadioButton, ObjectRadio, {12, 28, 100, 10}, Text(3), Style::Group);
    t.Add(Kind::Static, ObjectLabel, {24, 40, 98, 16}, Text(4));
    t.Add(Kind::RadioButton, CircleRadio, {12, 58, 100, 10}, Text(5));
    t.Add(Kind::Static, CircleLabel, {24, 72, 34, 8}, Text(6));
    t.Add(Kind::Edit, CircleDia, {60, 70, 38, 12}, 0, Style::Number);
    t.Add(Kind::Static, CircleUnits, {100, 72, 24, 8}, kMillimetresText);
    t.Add(Kind::Static, Caption, {8, 90, 114, 9}, Text(7), Style::Bold);
    t.Add(Kind::RadioButton, DistanceRadio, {12, 102, 60, 10}, Text(8), Style::Group);
    t.Add(Kind::Edit, Distance, {56, 114, 40, 12}, 0, Style::Number);
    t.Add(Kind::Static, DistanceUnits, {100, 116, 24, 8}, kMillimetresText);
    t.Add(Kind::CheckBox, EvenCheck, {24, 130, 90, 10}, Text(9));
    t.Add(Kind::RadioButton, CountRadio, {12, 146, 100, 10}, Text(10));
    t.Add(Kind::Edit, NumCopies, {56, 158, 40, 12}, 0, Style::Number);
    t.Add(Kind::Spin, CountSpin, {96, 158, 10, 12});
    t.Add(Kind::CheckBox, AlignCheck, {12, 178, 100, 10}, Text(11));
    t.Add(Kind::CheckBox, NewLayerCheck, {12, 192, 100, 10}, Text(12));
    t.Add(Kind::CheckBox, ReverseCheck, {12, 206, 100, 10}, Text(13));
    t.Add(Kind::Button, ApplyButton, {8, 234, 54, 14}, kApplyText, Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 234, 54, 14}, Text(14), Style::TaskPanelButton);
    return t;
}
