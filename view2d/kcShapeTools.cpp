/*
 * Turns the rubber band's box into closed contours: a preview while the mouse is captured, then a
 * finished shape for CommitShape. The rectangle tool uses the box as it stands; the circle,
 * polygon and star tools inherit the ellipse tool's mouse handling and override how a box becomes
 * a preview, form values and a shape. That preview is drawn in XOR, so the box and the values
 * PreparePreview took have to stay unchanged until ErasePreview has drawn it a second time. On
 * release, IsDrag decides between committing the dragged box and letting the form place a shape of
 * its own size at the last point.
 */
#include "view2d/kcShapeTools.h"

#include <algorithm>
#include <cmath>

#include "cad/kcCadContour.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/ge/geMatrix3.h"
#include "view2d/kcDrawingFormLinks.h"
#include "view2d/kcShapeBuilders.h"

namespace {

// The rubber band's colour, in which the previews are drawn.
constexpr uint32_t kPreviewColour = 120 | (120 << 8) | (20 << 16);

// Exact comparison, without a tolerance: it only tells whether a mouse move left the band's box as
// it was, so that the form is not filled again with the same values.
bool SameBox(const geBox2& a, const geBox2& b)
{
    return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

gePoint2 CentreOf(const geBox2& box) { return {(box.min.x + box.max.x) / 2.0, (box.min.y + box.max.y) / 2.0}; }
// The diameter of the circle through the box's corners. The circle, polygon and star take their
// size from it: a box 6 by 8 gives 10, so a radius of 5 about CentreOf.
double DiagonalOf(const geBox2& box) { return std::hypot(box.width(), box.height()); }

// The rectangle and ellipse form's own test, by the mode it is in.
bool IsShapeOfRectangleForm(kcCadObject* object)
{
    // The link is null when that form is not the active one, and then no object counts as
    // editable. The radius is only there to satisfy the call and is dropped.
    auto* form = GetActiveDrawingFormLink<kcIRectangleEllipseFormLink>();
    double radius = 0.0;
    return object && form && form->IsEditableShape(object, radius);
}

} // namespace

// -- Rectangle

kcDrawRectangleTool::kcDrawRectangleTool(std::string name, KorvaneCadDoc* document, int cursor)
    : kcDrawTool(std::move(name), document, cursor)
{
    SetSnapping(true);
}

void kcDrawRectangleTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    EraseCursorText(view);
    geBox2 before, after;
    // The old box has to be read before the base class handles the move, since that call may
    // change the band.
    const bool had = GetRubberBand().GetBox(before);
    kcDrawTool::MouseMove(view, flags, x, y, point);
    if (IsCaptured() || GetLastPoint().isUnset()) {
        // The first box of a drag has nothing to compare with and is passed on at once; later ones
        // only when they differ. The form's own corner radius is handed back to it, so a drag
        // changes the size and leaves the rounding alone.
        if (GetRubberBand().GetBox(after) && (!had || !SameBox(before, after)))
            if (auto* form = GetActiveDrawingFormLink<kcIRectangleEllipseFormLink>())
                form->SetFromDragBox(after, form->GetSignedCornerRadius());
        return;
    }
    // Reached only with no drag under way and a last point set; the coordinates then follow the
    // cursor, after the old text was erased at the top.
    DrawCursorText(view, {x, y}, GetLastPoint());
}

void kcDrawRectangleTool::CreateShape(kcICadView* view, uint32_t, int32_t, int32_t, const gePoint2&)
{
    if (!GetDocument())
        return;
    PrepareActiveLayer();
    geBox2 box;
    if (!GetRubberBand().GetBox(box))
        return;
    auto* form = GetActiveDrawingFormLink<kcIRectangleEllipseFormLink>();
    // Without the form the corners are square. The sign carries through to CreateRectangle:
    // positive rounds the corners, negative inverts them.
    const double radius = form ? form->GetSignedCornerRadius() : 0.0;
    CommitShape(view, CreateRectangle(box.width(), box.height(), box.min, radius), kUndoCreateRectangle);
}

bool kcDrawRectangleTool::CanEditObject(kcCadObject* object) { return IsShapeOfRectangleForm(object); }

// -- Ellipse and the shapes dragged from their centre

kcDrawEllipseTool::kcDrawEllipseTool(std::string name, KorvaneCadDoc* document, int cursor)
    : kcDrawTool(std::move(name), document, cursor)
{
    SetDrawBox(false);
    // The box grows about the pressed point, so its centre stays where the drag began and CentreOf
    // can recover it for the derived tools.
    SetAlwaysFromCentre(true);
    SetCreateOnClick(true);
    SetSnapping(true);
}

void kcDrawEllipseTool::DrawPreview(kcICadView* view, const geBox2& box, bool again)
{
    // Drawing the same picture twice removes it, so a repeat must take the same path as the first
    // drawing. A new preview records in m_outlineShown whether MakePreviewOutline gave an outline;
    // a repeat goes by that flag and reuses m_outline without computing it again.
    if (!view)
        return;
    // An outline is drawn again from the points it was drawn with.
    if ((again && m_outlineShown) || (!again && (m_outlineShown = MakePreviewOutline(box, m_outline)))) {
        view->SetPen(kPreviewColour, false, false);
        view->DrawPolyline(m_outline.data(), static_cast<int>(m_outline.size()), true);
        return;
    }
    // Shapes without an outline are rebuilt from the box for both drawings, which match only while
    // the box and the values from PreparePreview are unchanged.
    if (std::unique_ptr<kcCadContour> preview = MakePreview(box))
        preview->DrawTransformed(view, geMatrix3::identity(), kPreviewColour, true);
}

void kcDrawEllipseTool::ErasePreview(kcICadView* view)
{
    // Without this test a second call would paint the preview back in instead of removing it.
    if (!m_previewShown)
        return;
    m_previewShown = false;
    DrawPreview(view, m_previewBox, true);
}

void kcDrawEllipseTool::OnViewDraw(IKorvaneGraphicsView* view, bool before)
{
    kcDrawTool::OnViewDraw(view, before);
    // Drawn as a repeat, so the restored picture is the very one a later ErasePreview takes off. A
    // view that is not a kcICadView casts to null, which DrawPreview ignores.
    if (!before && m_previewShown)
        DrawPreview(dynamic_cast<kcICadView*>(view), m_previewBox, true);
}

void kcDrawEllipseTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    if (!GetDocument())
        return;
    EraseCursorText(view);
    if (!IsCaptured()) {
        const gePoint2 at = SnapAndSetCursor(view, point);
        ShowCoordinates(at);
        DrawCursorText(view, {x, y}, at);
        return;
    }
    geBox2 before;
    const bool had = GetRubberBand().GetBox(before);
    // The old preview goes first, while m_previewBox and the form values it was drawn with are
    // still in place; the steps below overwrite both.
    ErasePreview(view);
    kcDrawTool::MouseMove(view, flags, x, y, point);
    geBox2 box;
    if (!GetRubberBand().GetBox(box))
        return;
    // Runs at each move of a drag, so a count or ratio changed in the form shows in the next
    // preview.
    PreparePreview();
    m_previewBox = box;
    m_previewShown = true;
    DrawPreview(view, box, false);
    // The preview is redrawn at every move, but the form is filled only when the box really
    // changed.
    if (!had || !SameBox(before, box))
        ShowBoxInForm(view, box);
}

void kcDrawEllipseTool::LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    if (!IsCaptured())
        return;
    // The preview must be off the screen before the shape is created or the drag cancelled, as no
    // later step here removes it.
    ErasePreview(view);
    const utPixelPoint& press = GetPressPixel();
    // Whole pixels between press and release, rounded: 2 across and 2 down is 2.83, so 3, and
    // still a click; 3 and 3 is 4.24, so 4, and counts as a drag.
    const long apart = std::lround(std::hypot(double(x) - press.x, double(y) - press.y));
    if ((flags & kMouseShift) && apart < 4) {
        // A Shift+click picks a shape to edit in place of placing a new one.
        CancelDrag(view);
        PickEditable(view, SnapAndSetCursor(view, point));
        return;
    }
    kcDrawTool::LButtonUp(view, flags, x, y, point);
}

void kcDrawEllipseTool::RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    ErasePreview(view);
    kcDrawTool::RButtonUp(view, flags, x, y, point);
}

void kcDrawEllipseTool::KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                                const gePoint2& point)
{
    // Other keys leave the drag and its preview standing.
    if (key == kKeyEscape)
        ErasePreview(view);
    kcDrawTool::KeyDown(view, key, repeat, flags, x, y, point);
}

bool kcDrawEllipseTool::IsDrag(kcICadView* view) const
{
    geBox2 box;
    if (!GetRubberBand().GetBox(box))
        return false;
    const double tolerance = view ? view->GetPickTolerance() : 0.0;
    // The longer side decides, so with a tolerance of 3 a box 5 by 0 is a drag and one 3 by 3 a
    // click. Without a document or a last point a click would have nowhere to place a shape, so
    // any box then counts as a drag.
    return std::max(box.width(), box.height()) > tolerance || !GetDocument() || GetLastPoint().isUnset();
}

std::unique_ptr<kcCadContour> kcDrawEllipseTool::MakePreview(const geBox2& box) const
{
    // An ellipse needs both sides, so a purely horizontal or vertical drag shows nothing. The
    // circle, polygon and star refuse only a box with both sides 0.
    if (box.width() == 0.0 || box.height() == 0.0)
        return nullptr;
    return CreateEllipse(box.width(), box.height(), box.min);
}

void kcDrawEllipseTool::ShowBoxInForm(kcICadView*, const geBox2& box)
{
    if (auto* form = GetActiveDrawingFormLink<kcIRectangleEllipseFormLink>())
        form->SetFromDragBox(box, 0.0);
}

void kcDrawEllipseTool::CreateShape(kcICadView* view, uint32_t, int32_t, int32_t, const gePoint2&)
{
    auto* form = GetActiveDrawingFormLink<kcIRectangleEllipseFormLink>();
    if (!GetDocument() || !form)
        return;
    PrepareActiveLayer();
    geBox2 box;
    if (IsDrag(view) && GetRubberBand().GetBox(box)) {
        CommitShape(view, CreateEllipse(box.width(), box.height(), box.min), kUndoCreateEllipse);
        return;
    }
    // The anchor has to be set before the form creates the shape, because CreateFromMembers is
    // given no point.
    form->SetAnchorPoint(GetLastPoint());
    form->CreateFromMembers();
}

bool kcDrawEllipseTool::CanEditObject(kcCadObject* object) { return IsShapeOfRectangleForm(object); }

// -- Circle

kcDrawCircleTool::kcDrawCircleTool(std::string name, KorvaneCadDoc* document, int cursor)
    : kcDrawEllipseTool(std::move(name), document, cursor)
{
}

std::unique_ptr<kcCadContour> kcDrawCircleTool::MakePreview(const geBox2& box) const
{
    // One side is enough here: a box 10 by 0 still has a diagonal of 10 and gives a circle of that
    // diameter.
    if (box.width() == 0.0 && box.height() == 0.0)
        return nullptr;
    return CreateCircle(DiagonalOf(box), CentreOf(box));
}

void kcDrawCircleTool::ShowBoxInForm(kcICadView* view, const geBox2& box)
{
    // A box of a few pixels would put a radius of next to nothing into the form.
    const double tolerance = view ? 2.0 * view->GetPickTolerance() : 0.0;
    // Either side may pass the limit. It is twice the one in IsDrag, so a box between the two
    // makes a circle on release without its size being put into the form.
    if (box.width() > tolerance || box.height() > tolerance)
        if (auto* form = GetActiveDrawingFormLink<kcICircleFormLink>())
            form->SetFromDragBox(box);
}

void kcDrawCircleTool::CreateShape(kcICadView* view, uint32_t, int32_t, int32_t, const gePoint2&)
{
    if (!GetDocument())
        return;
    PrepareActiveLayer();
    geBox2 box;
    // A dragged circle needs nothing from the form; only the click below depends on it for the
    // diameter.
    if (IsDrag(view) && GetRubberBand().GetBox(box)) {
        CommitShape(view, CreateCircle(DiagonalOf(box), CentreOf(box)), kUndoCreateCircle);
        return;
    }
    if (auto* form = GetActiveDrawingFormLink<kcICircleFormLink>()) {
        GetDocument()->ClearSelection();
        form->SetCentre(GetLastPoint());
        form->Apply(true);
    }
}

bool kcDrawCircleTool::CanEditObject(kcCadObject* object)
{
    double diameter = 0.0;
    return object && GetActiveDrawingFormLink<kcICircleFormLink>() && IsEditableCircle(object, diameter);
}

// -- Polygon

kcDrawPolygonTool::kcDrawPolygonTool(std::string name, KorvaneCadDoc* document, int cursor)
    : kcDrawEllipseTool(std::move(name), document, cursor)
{
}

void kcDrawPolygonTool::PreparePreview()
{
    auto* form = GetActiveDrawingFormLink<kcIPolygonFormLink>();
    const int sides = form ? form->GetSides() : 0;
    // The directions depend on the count alone, so a drag reuses them and only scales and shifts
    // them. Without a form the count is 0, the directions stay empty and no preview appears.
    if (sides != m_previewSides || m_directions.empty())
        m_directions = GetPolygonDirections(sides);
    m_previewSides = sides;
}

namespace {

// The closed outline of the directions scaled about the centre, even and odd ones by their radii;
// false when there is nothing to show.
bool ScaledOutline(const std::vector<gePoint2>& directions, const gePoint2& centre, double even, double odd,
                   std::vector<gePoint2>& points)
{
    points.clear();
    const size_t count = directions.size();
    // Written as negated comparisons so that a NaN radius is refused as well.
    if (count < 3 || !(even > 0.0) || !(odd > 0.0))
        return false;
    // One point more than there are corners, because the first is repeated at the end to close the
    // line: a five-pointed star has 10 directions and 11 points.
    points.resize(count + 1);
    for (size_t i = 0; i < count; i += 2)
        points[i] = {centre.x + even * directions[i].x, centre.y + even * directions[i].y};
    for (size_t i = 1; i < count; i += 2)
        points[i] = {centre.x + odd * directions[i].x, centre.y + odd * directions[i].y};
    points[count] = points[0];
    return true;
}

} // namespace

bool kcDrawPolygonTool::MakePreviewOutline(const geBox2& box, std::vector<gePoint2>& points) const
{
    const double radius = DiagonalOf(box) / 2.0;
    // Equal radii for even and odd corners put them all on one circle, which makes the outline a
    // regular polygon.
    return ScaledOutline(m_directions, CentreOf(box), radius, radius, points);
}

std::unique_ptr<kcCadContour> kcDrawPolygonTool::MakePreview(const geBox2& box) const
{
    if (box.width() == 0.0 && box.height() == 0.0)
        return nullptr;
    return CreatePolygon(CentreOf(box), DiagonalOf(box) / 2.0, m_previewSides);
}

void kcDrawPolygonTool::ShowBoxInForm(kcICadView*, const geBox2& box)
{
    if (auto* form = GetActiveDrawingFormLink<kcIPolygonFormLink>()) {
        const gePoint2 centre = CentreOf(box);
        form->SetCentreAndRadius(centre.x, centre.y, DiagonalOf(box) / 2.0);
    }
}

void kcDrawPolygonTool::CreateShape(kcICadView* view, uint32_t, int32_t, int32_t, const gePoint2&)
{
    auto* form = GetActiveDrawingFormLink<kcIPolygonFormLink>();
    if (!GetDocument() || !form)
        return;
    PrepareActiveLayer();
    geBox2 box;
    if (IsDrag(view) && GetRubberBand().GetBox(box)) {
        // The committed polygon takes its side count from the form after this call, not from
        // m_previewSides, which dates from the last mouse move.
        form->ReadControls();
        CommitShape(view, CreatePolygon(CentreOf(box), DiagonalOf(box) / 2.0, form->GetSides()), kUndoCreatePolygon);
        return;
    }
    GetDocument()->ClearSelection();
    form->CreateAtPoint(GetLastPoint(), true);
}

bool kcDrawPolygonTool::CanEditObject(kcCadObject* object)
{
    return object && GetActiveDrawingFormLink<kcIPolygonFormLink>() && IsPolygon(object);
}

// -- Star

kcDrawStarTool::kcDrawStarTool(std::string name, KorvaneCadDoc* document, int cursor)
    : kcDrawEllipseTool(std::move(name), document, cursor)
{
}

void kcDrawStarTool::PreparePreview()
{
    auto* form = GetActiveDrawingFormLink<kcIStarFormLink>();
    const int points = form ? form->GetPoints() : 0;
    if (points != m_previewPoints || m_directions.empty())
        m_directions = GetStarDirections(points);
    m_previewPoints = points;
    // Taken at every call, unlike the directions, which do not depend on it. The 0 used without a
    // form gives an inner radius of 0, which ScaledOutline refuses.
    m_previewPercentage = form ? form->GetInnerPercentage() : 0.0;
}

bool kcDrawStarTool::MakePreviewOutline(const geBox2& box, std::vector<gePoint2>& points) const
{
    // What CreateStar refuses shows nothing either.
    const double outer = DiagonalOf(box) / 2.0, inner = outer * m_previewPercentage * 0.01;
    // With an outer radius of 50, 40 percent gives an inner one of 20 and a star; 100 percent
    // gives 50 and no outline.
    if (!(outer > inner))
        return false;
    // The inner radius goes first because GetStarDirections starts with an inner corner; swapped,
    // the tips would point where the notches belong.
    return ScaledOutline(m_directions, CentreOf(box), inner, outer, points);
}

std::unique_ptr<kcCadContour> kcDrawStarTool::MakePreview(const geBox2& box) const
{
    if (box.width() == 0.0 && box.height() == 0.0)
        return nullptr;
    const double outer = DiagonalOf(box) / 2.0;
    return CreateStar(CentreOf(box), outer, outer * m_previewPercentage * 0.01, m_previewPoints);
}

void kcDrawStarTool::ShowBoxInForm(kcICadView*, const geBox2& box)
{
    const double outer = DiagonalOf(box) / 2.0;
    // A box without size is kept from the form, so its radius is not overwritten with 0.
    if (auto* form = GetActiveDrawingFormLink<kcIStarFormLink>(); form && outer > 0.0) {
        const gePoint2 centre = CentreOf(box);
        form->SetCentreAndRadius(centre.x, centre.y, outer);
    }
}

void kcDrawStarTool::CreateShape(kcICadView* view, uint32_t, int32_t, int32_t, const gePoint2&)
{
    auto* form = GetActiveDrawingFormLink<kcIStarFormLink>();
    if (!GetDocument() || !form)
        return;
    PrepareActiveLayer();
    geBox2 box;
    if (IsDrag(view) && GetRubberBand().GetBox(box)) {
        // Both the percentage and the number of points are read from the form after this call, so
        // the star follows the form rather than the values held for the preview.
        form->ReadControls();
        const double outer = DiagonalOf(box) / 2.0;
        CommitShape(view,
                    CreateStar(CentreOf(box), outer, outer * form->GetInnerPercentage() * 0.01, form->GetPoints()),
                    kUndoCreateStar);
        return;
    }
    form->CreateAtPoint(GetLastPoint(), true);
}

bool kcDrawStarTool::CanEditObject(kcCadObject* object)
{
    return object && GetActiveDrawingFormLink<kcIStarFormLink>() && IsStar(object);
}
