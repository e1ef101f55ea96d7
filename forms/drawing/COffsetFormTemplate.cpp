// The offset form's template: the header box over the distance with its units, the three sides,
// the three options, Offset and Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/COffsetForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Numbers the texts within this template, separate from those of other forms.
constexpr unsigned Text(int n) { return utTemplateTextId(COffsetForm::kTemplateId, n); }

} // namespace

utDialogTemplate COffsetForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 150);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 146}, Text(1));
    t.Add(Kind::Static, -1, {8, 18, 34, 8}, Text(2));
    t.Add(Kind::Edit, Distance, {44, 16, 46, 12}, 0, Style::Number);
    // A starting text; OnInitDialog sets millimetres or inches from the job's units.
    t.Add(Kind::Static, Units, {94, 18, 30, 8}, kMillimetresText);
    // The three sides form one group, in the order of Mode: outwards 0, inwards 1, both 2.
    t.Add(Kind::RadioButton, OutwardRadio, {12, 36, 100, 10}, Text(3), Style::Group);
    t.Add(Kind::RadioButton, InwardRadio, {12, 48, 100, 10}, Text(4));
    t.Add(Kind::RadioButton, BothRadio, {12, 60, 100, 10}, Text(5));
    // Starts a new group, so the check boxes stand apart from the radio buttons.
    t.Add(Kind::CheckBox, SharpCheck, {12, 78, 110, 10}, Text(6), Style::Group);
    t.Add(Kind::CheckBox, DeleteCheck, {12, 90, 110, 10}, Text(7));
    // Cleared and disabled by the form while both sides are chosen.
    t.Add(Kind::CheckBox, SelectNewCheck, {12, 102, 110, 10}, Text(8));
    t.Add(Kind::Button, OffsetButton, {8, 128, 54, 14}, Text(9), Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 128, 54, 14}, Text(10), Style::TaskPanelButton);
    return t;
}
