// The circle form's template: the header box over the size (radius or diameter, with its picture)
// and the centre, Create and Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/CCircleForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

// Numbers the texts within this template, so Text(1) to Text(9) belong to the circle form.
constexpr unsigned Text(int n) { return utTemplateTextId(CCircleForm::kTemplateId, n); }

} // namespace

utDialogTemplate CCircleForm::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    utDialogTemplate t(kTemplateId, 130, 150);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, 146}, Text(1));
    t.Add(Kind::Static, Heading, {8, 16, 114, 9}, Text(2), Style::Bold);
    // The group starts at the radius button, and the two buttons follow the order of the
    // UseDiameter values 0 and 1.
    t.Add(Kind::RadioButton, RadiusRadio, {12, 28, 50, 10}, Text(3), Style::Group);
    t.Add(Kind::RadioButton, DiameterRadio, {12, 40, 50, 10}, Text(4));
    // Both pictures share one rectangle; the form gives one of them state 1 and the other 0.
    t.AddImage(DiameterImage, {76, 26, 28, 28});
    t.AddImage(RadiusImage, {76, 26, 28, 28});
    // Narrow because the form replaces this text with one character and a colon.
    t.Add(Kind::Static, SizeCaption, {12, 60, 14, 8}, Text(5));
    t.Add(Kind::Edit, Size, {28, 58, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, Units, {82, 60, 30, 8}, kMillimetresText);
    // Headings and axis labels take -1 as the form never addresses them.
    t.Add(Kind::Static, -1, {8, 78, 114, 9}, Text(6), Style::Bold);
    t.Add(Kind::Static, -1, {12, 92, 14, 8}, Text(7));
    t.Add(Kind::Edit, CentreX, {28, 90, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {12, 108, 14, 8}, Text(8));
    t.Add(Kind::Edit, CentreY, {28, 106, 50, 12}, 0, Style::Number);
    // A starting text, which UpdateControls changes to Apply when a circle is selected.
    t.Add(Kind::Button, CreateButton, {8, 128, 54, 14}, kCreateText, Style::TaskPanelButton);
    t.Add(Kind::Button, CloseButton, {68, 128, 54, 14}, Text(9), Style::TaskPanelButton);
    return t;
}
