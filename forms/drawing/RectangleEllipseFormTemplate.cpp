// The rectangle and the ellipse form's templates: the header box over the anchor (five buttons at
// the corners and the centre of a box, its position), the size and, for the rectangle, the
// corners; Create and Close at the bottom.
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/RectangleEllipseForm.h"
#include "foundation/services/utDialogTemplate.h"

namespace {

using F = RectangleEllipseForm;

// Shared by both shapes so that the anchor and size controls keep their ids and places; the corner
// block exists in the rectangle's dialog alone, which is why the form tests its flag before
// touching those controls.
utDialogTemplate ShapeTemplate(int id, bool rectangle)
{
    using Kind = utControlKind;
    using Style = utControlStyle;
    auto text = [id](int n) { return utTemplateTextId(id, n); };
    // Top of the button row: the rectangle's corner block reaches down to 172 + 12 = 184, so its
    // buttons start at 192. The dialog is 214 or 158 high.
    const int bottom = rectangle ? 192 : 136;
    utDialogTemplate t(id, 130, bottom + 22);
    t.Add(Kind::GroupBox, uiDrawingPanelDialog::kHeaderBoxId, {2, 2, 126, bottom + 18}, text(1));
    t.Add(Kind::Static, F::AnchorHeading, {8, 16, 114, 9}, text(2), Style::Bold);
    // The buttons run clockwise from the top left, with the centre last, in the index order that
    // AnchorOfBox and CornerFromAnchor use. Changing the ids or places here without those would
    // anchor shapes at the wrong point.
    t.Add(Kind::RadioButton, F::AnchorTopLeft, {12, 28, 10, 10}, 0, Style::Group);
    t.Add(Kind::RadioButton, F::AnchorTopLeft + 1, {48, 28, 10, 10});
    t.Add(Kind::RadioButton, F::AnchorTopLeft + 2, {48, 56, 10, 10});
    t.Add(Kind::RadioButton, F::AnchorTopLeft + 3, {12, 56, 10, 10});
    t.Add(Kind::RadioButton, F::AnchorCentre, {30, 42, 10, 10});
    t.Add(Kind::Static, F::AnchorXCaption, {66, 30, 10, 8}, text(3));
    t.Add(Kind::Edit, F::AnchorX, {78, 28, 44, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::AnchorYCaption, {66, 46, 10, 8}, text(4));
    t.Add(Kind::Edit, F::AnchorY, {78, 44, 44, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::Units, {78, 58, 40, 8}, kMillimetresText);
    t.Add(Kind::Static, F::Heading, {8, 74, 114, 9}, text(5), Style::Bold);
    t.Add(Kind::Static, F::WidthCaption, {12, 88, 30, 8}, text(6));
    t.Add(Kind::Edit, F::Width, {44, 86, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::HeightCaption, {12, 104, 30, 8}, text(7));
    t.Add(Kind::Edit, F::Height, {44, 102, 50, 12}, 0, Style::Number);
    t.Add(Kind::Static, F::SizeUnits, {98, 104, 28, 8}, kMillimetresText);
    if (rectangle) {
        t.Add(Kind::Static, F::CornerHeading, {8, 122, 114, 9}, text(8), Style::Bold);
        // Starts a second radio group, so that choosing a corner type does not clear the anchor
        // choice.
        t.Add(Kind::RadioButton, F::Square, {12, 134, 60, 10}, text(9), Style::Group);
        t.Add(Kind::RadioButton, F::Rounded, {12, 146, 60, 10}, text(10));
        t.Add(Kind::RadioButton, F::Inverted, {12, 158, 60, 10}, text(11));
        // The three pictures share one place; UpdateControls sets the state of the one that
        // matches the corner type.
        t.AddImage(F::SquareImage, {88, 134, 28, 28});
        t.AddImage(F::RoundedImage, {88, 134, 28, 28});
        t.AddImage(F::InvertedImage, {88, 134, 28, 28});
        // Stands beside the corner radius, not the size, and is disabled together with it while
        // the corners are square.
        t.Add(Kind::Static, F::SizeCaption, {12, 174, 30, 8}, text(12));
        t.Add(Kind::Edit, F::CornerRadius, {44, 172, 50, 12}, 0, Style::Number);
        t.Add(Kind::Static, F::RadiusUnits, {98, 174, 28, 8}, kMillimetresText);
    }
    t.Add(Kind::Button, F::CreateButton, {8, bottom, 54, 14}, kCreateText, Style::TaskPanelButton);
    t.Add(Kind::Button, F::CloseButton, {68, bottom, 54, 14}, text(13), Style::TaskPanelButton);
    return t;
}

} // namespace

utDialogTemplate RectangleEllipseForm::RectangleTemplate() { return ShapeTemplate(kRectangleTemplateId, true); }

utDialogTemplate RectangleEllipseForm::EllipseTemplate() { return ShapeTemplate(kEllipseTemplateId, false); }
