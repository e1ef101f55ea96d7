// The rotary question's template: the title and the axis picture at the top, the diameter with
// its units and the angle it covers, the two Z zero choices, OK and Cancel.
#include "forms/toolpath/uiRotaryMcDialog.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

constexpr unsigned Text(int n) { return utTemplateTextId(uiRotaryMcDialog::TemplateId, n); }

} // namespace

utDialogTemplate uiRotaryMcDialog::Template()
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    using D = uiRotaryMcDialog;
    utDialogTemplate t(TemplateId, 200, 150);
    t.Add(Kind::Static, D::Title, {6, 6, 188, 8}, Text(1), Style::Bold);
    t.AddImage(D::XAxisImage, {6, 18, 60, 40});
    t.AddImage(D::YAxisImage, {6, 18, 60, 40});
    t.Add(Kind::Static, D::Heading1, {72, 18, 122, 8}, Text(4), Style::Bold);
    t.Add(Kind::Edit, D::Diameter, {72, 30, 60, 12}, 0, Style::Number);
    t.Add(Kind::Static, D::UnitText, {136, 32, 40, 8}, 125);
    t.Add(Kind::Static, D::Heading2, {72, 46, 122, 8}, Text(5), Style::Bold);
    t.Add(Kind::Static, D::Angle, {72, 58, 122, 8});
    t.Add(Kind::Static, D::Heading3, {6, 72, 188, 8}, Text(6), Style::Bold);
    t.Add(Kind::RadioButton, D::ZOnSurface, {12, 84, 180, 10}, Text(7), Style::Group);
    t.Add(Kind::RadioButton, D::ZOnAxis, {12, 98, 180, 10}, Text(8));
    t.Add(Kind::Button, D::Ok, {86, 128, 50, 14}, Text(9));
    t.Add(Kind::Button, D::Cancel, {144, 128, 50, 14}, Text(10));
    return t;
}
