// The polygon and star forms' templates: the header box over the count, the centre and the
// radius (the star's inner radius below), Create and Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/PolygonStarForms.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

using F = uiRegularShapeForm;

// One layout serves both templates, so the shared controls keep the same ids and places and
// uiRegularShapeForm can drive either dialog; the star's rows go in between the radius and the
// buttons.
utDialogTemplate ShapeTemplate(int id, bool star)
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    // Makes a string id from the template's id and n, so the polygon and the star each have their
    // own caption under the same n. Close is number 9 in both, although the polygon uses neither 7
    // nor 8.
    auto text = [id](int n) { return utTemplateTextId(id, n); };
    // Top of the button row. The star's last field ends at 134 + 12 = 146, the polygon's at 104 +
    // 12 = 116, so either way 12 units stay free above the buttons. The dialog is then 180 or 150
    // high and the header box ends 2 units above its lower edge.
    const int bottom = star ? 158 : 128;
    utDialogTemplate t(id, 130, bottom + 22);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, bottom + 18}, text(1));
    t.Add(Kind::Static, F::Heading, {8, 16, 114, 9}, text(2), Style::Bold);
    t.Add(Kind::Edit, F::Count, {12, 28, 40, 12}, 0, Style::Number);
    t.Add(Kind::Spin, F::CountSpin, {52, 28, 10, 12});
    t.Add(Kind::Static, F::CentreHeading, {8, 46, 114, 9}, text(3), Style::Bold);
    t.Add(Kind::Static, -1, {12, 60, 14, 8}, text(4));
    t.Add(Kind::Edit, F::CentreX, {28, 58, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, -1, {12, 76, 14, 8}, text(5));
    t.Add(Kind::Edit, F::CentreY, {28, 74, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::RadiusHeading, {8, 92, 114, 9}, text(6), Style::Bold);
    t.Add(Kind::Edit, F::Radius, {28, 104, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::Units, {82, 106, 30, 8}, kMillimetresText);
    if (star) {
        t.Add(Kind::Static, F::InnerHeading, {8, 122, 114, 9}, text(7), Style::Bold);
        t.Add(Kind::Edit, F::InnerPercent, {28, 134, 40, 12}, 0, Style::Number);
        t.Add(Kind::Spin, F::InnerSpin, {68, 134, 10, 12});
        t.Add(Kind::Static, -1, {82, 136, 10, 8}, text(8));
    }
    t.Add(Kind::Button, F::CreateButton, {8, bottom, 54, 14}, kCreateText, Style::TaskPanelButton);
    t.Add(Kind::Button, F::CloseButton, {68, bottom, 54, 14}, text(9), Style::TaskPanelButton);
    return t;
}

} // namespace

utDialogTemplate PolygonForm::Template() { return ShapeTemplate(kTemplateId, false); }

utDialogTemplate StarForm::Template() { return ShapeTemplate(kTemplateId, true); }
