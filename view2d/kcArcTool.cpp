/*
 * Turns clicks and mouse moves in the 2D view into a circular arc held as start, end and bulge.
 * The tool passes points to its current mode, which counts from 0 to 2; the third accepted click
 * hands the arc to the form and returns to step 0. Moves in step 2 run the same calculation as the
 * last click, so the preview and the form show the arc that a click there would create. The
 * preview is drawn in XOR, so geometry may change only between the Draw that erases it and the
 * Draw that shows it again.
 */
#include "view2d/kcArcTool.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/ge/utPlaneGeometry.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdArcSpan.h"
#include "view2d/kcDrawingFormLinks.h"

namespace {

constexpr uint32_t kConstructionGrey = 128 | (128 << 8) | (128 << 16);

bool SamePoint(const gePoint3& a, const gePoint3& b)
{
    // Squared lengths are compared, which saves the root. Points exactly the tolerance apart count
    // as different, and so does a pair with a NaN coordinate.
    const double tolerance = GetArcToolPointTolerance();
    const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz < tolerance * tolerance;
}

gePoint3 At(const gePoint2& point) { return gePoint3(point, 0.0); }

// What may go to the form: finite ends and a bulge of at most a half circle.
bool IsSoundArc(const gePoint3& start, const gePoint3& end, double bulge)
{
    return std::isfinite(start.x) && std::isfinite(start.y) && std::isfinite(end.x) && std::isfinite(end.y) &&
           std::isfinite(bulge) && std::fabs(bulge) <= 1.0;
}

} // namespace

double GetArcToolPointTolerance() { return GetJobBaseTolerance(); }

// -- The modes' shared parts

kcIArcFormLink* kcArcToolCreationMode::GetForm() const
{
    // The form may have closed while the mode lived on; only the one shown is reached.
    return m_form && GetActiveDrawingFormLink<kcIArcFormLink>() == m_form ? m_form : nullptr;
}

void kcArcToolCreationMode::RightClick(kcICadView* view, const gePoint2& point)
{
    // Step 2 is the one step in which a single point completes the arc, so a right click there
    // takes the path of the third left click.
    if (m_step == 2)
        Click(view, point);
}

void kcArcToolCreationMode::ClearSelection()
{
    if (m_document)
        m_document->ClearSelection();
}

void kcArcToolCreationMode::DrawLine(kcICadView* view, const gePoint3& from, const gePoint3& to)
{
    if (!view || from.isUnset() || to.isUnset())
        return;
    const gePoint2 points[] = {{from.x, from.y}, {to.x, to.y}};
    view->SetPen(kConstructionGrey, false, true);
    view->DrawPolyline(points, 2, true);
}

void kcArcToolCreationMode::DrawArc(kcICadView* view, const gePoint3& start, const gePoint3& end, double bulge)
{
    // Equal ends fix no circle, whatever the bulge, so such an arc is left out. Both the erasing
    // and the showing call skip it alike, which keeps the XOR pairs matched.
    if (!view || start.isUnset() || end.isUnset() || SamePoint(start, end) || !std::isfinite(bulge))
        return;
    const kdArcSpan arc(start, end, bulge);
    std::vector<gePoint2> points;
    arc.AppendPolyline(points, view->GetPickTolerance() / 10.0, true);
    if (points.size() < 2)
        return;
    view->SetPen(kConstructionGrey, false, true);
    view->DrawPolyline(points.data(), static_cast<int>(points.size()), true);
}

// -- Centre, start and end

void kcArcToolCentreStartEndMode::GetAnchor(gePoint2& anchor) const
{
    // Radius and end direction are both measured from the centre, so it stays the anchor in steps
    // 1 and 2.
    anchor = (m_step == 1 || m_step == 2) ? gePoint2(m_centre.x, m_centre.y) : gePoint2();
}

bool kcArcToolCentreStartEndMode::EndFromPoint(const gePoint2& point)
{
    // Cleared first, so that after a failure Draw finds no end and shows nothing instead of the
    // arc of an earlier point.
    m_end = gePoint3();
    if (m_centre.isUnset() || m_start.isUnset())
        return false;
    // A point on the centre gives no direction: the end would be NaN.
    const double dx = point.x - m_centre.x, dy = point.y - m_centre.y, length = std::hypot(dx, dy);
    // The negated comparison also turns down a NaN length, which a plain "less than" would let
    // through.
    if (!(length >= GetArcToolPointTolerance()) || !std::isfinite(length))
        return false;
    // The radius comes from the start alone; the point gives just a direction. With centre (0,0),
    // start (10,0) and a point at (0,3), r is 10 and the end becomes (0,10).
    const double r = std::hypot(m_start.x - m_centre.x, m_start.y - m_centre.y);
    const gePoint3 end(m_centre.x + r * dx / length, m_centre.y + r * dy / length, 0.0);
    if (SamePoint(end, m_start))
        return false;
    // Right of the line from the centre to the start: clockwise. On it (a half circle):
    // anticlockwise.
    const double side = (m_start.x - m_centre.x) * dy - (m_start.y - m_centre.y) * dx;
    // Side divided by length is the distance of the start from the line through centre and point,
    // hence the tolerance times length. For start (10,0), a point at (0,3) gives side 30 and
    // radius +10, anticlockwise; (0,-3) gives -30 and radius -10, clockwise.
    const double signedRadius = side < -GetArcToolPointTolerance() * length ? -r : r;
    double bulge = BulgeFromRadius(m_start, end, signedRadius);
    if (!std::isfinite(bulge)) {
        // Rounding put the chord a hair beyond the diameter: a half circle.
        const double chord = std::hypot(end.x - m_start.x, end.y - m_start.y);
        // Only a chord that reaches the diameter within the tolerance may pass as a half circle; a
        // bulge that failed for another reason is turned down.
        if (!(chord >= 2.0 * r - GetArcToolPointTolerance()))
            return false;
        bulge = std::copysign(1.0, signedRadius);
    }
    if (!IsSoundArc(m_start, end, bulge))
        return false;
    m_end = end;
    m_bulge = bulge;
    return true;
}

void kcArcToolCentreStartEndMode::Finish(kcICadView*, const gePoint2& point)
{
    // The step stays at 2 when no arc results, so the user can simply click again.
    if (!EndFromPoint(point))
        return;
    // With the form gone no arc is made, yet the construction still ends and the next click starts
    // a new one.
    if (kcIArcFormLink* form = GetForm()) {
        form->SetArc(m_start, m_end, m_bulge);
        form->CreateArc(m_start, m_end, m_bulge, true);
    }
    m_step = 0;
}

void kcArcToolCentreStartEndMode::Click(kcICadView* view, const gePoint2& point)
{
    switch (m_step) {
    case 0:
        ClearSelection();
        m_centre = At(point);
        // Start and end of the previous arc must go, or step 1 would show the old circle until the
        // first move.
        m_start = m_end = gePoint3();
        m_step = 1;
        break;
    case 1:
        // A start on the centre would give a radius of zero; the click is ignored and the mode
        // waits for another.
        if (SamePoint(At(point), m_centre))
            break;
        m_start = At(point);
        m_step = 2;
        break;
    case 2: Finish(view, point); break;
    default: break;
    }
}

void kcArcToolCentreStartEndMode::Move(const gePoint2& point)
{
    if (m_step == 1) {
        if (!SamePoint(At(point), m_centre))
            m_start = At(point);
    } else if (m_step == 2) {
        // EndFromPoint stands before the test of the form on purpose: the preview must follow the
        // mouse even when there is no form to update.
        if (kcIArcFormLink* form = GetForm(); EndFromPoint(point) && form)
            form->SetArc(m_start, m_end, m_bulge);
    }
}

void kcArcToolCentreStartEndMode::Draw(kcICadView* view)
{
    if (m_step == 1 && !m_start.isUnset()) {
        DrawLine(view, m_centre, m_start);
        // One bulge cannot describe a full circle, whose ends coincide, so it is drawn as two half
        // circles. Centre (5,5) and start (8,5) give the opposite point (2,5).
        const gePoint3 opposite(2.0 * m_centre.x - m_start.x, 2.0 * m_centre.y - m_start.y, 0.0);
        DrawArc(view, m_start, opposite, 1.0);
        DrawArc(view, opposite, m_start, 1.0);
    } else if (m_step == 2) {
        DrawArc(view, m_start, m_end, m_bulge);
    }
}

// -- Three points

void kcArcToolThreePointMode::GetAnchor(gePoint2& anchor) const
{
    anchor = m_step == 1 ? gePoint2(m_first.x, m_first.y) : gePoint2();
}

bool kcArcToolThreePointMode::ArcThrough(const gePoint2& point)
{
    m_arcStart = m_arcEnd = gePoint3();
    if (m_first.isUnset() || m_second.isUnset())
        return false;
    // Working copies, since the order of the points may be changed below while the clicked points
    // must stay as they are for the next move.
    gePoint2 p1(m_first.x, m_first.y), p2(m_second.x, m_second.y), p3 = point;
    gePoint2 centre;
    const double r = CircleFromThreePoints(p1, p2, p3, centre);
    if (!(r > 0.0) || !std::isfinite(r))
        return false;
    // The outer two of the points become the ends, the third lies between them.
    const double ax = p2.x - p1.x, ay = p2.y - p1.y;
    // The projection of the third point onto the line from first to second, times that line's
    // length. With (0,0), (10,0) and (12,3) it is 120, more than 100, so (12,3) becomes the end
    // and (10,0) the middle point.
    const double along = ax * (p3.x - p1.x) + ay * (p3.y - p1.y);
    if (along < 0.0)
        std::swap(p3, p1);
    else if (along > ax * ax + ay * ay)
        std::swap(p3, p2);
    if (SamePoint(At(p1), At(p2)))
        return false;
    // An arc that bulges to the left of the line from start to end runs clockwise, which the
    // negative radius stands for, as in the centre mode.
    const bool left = IsPointLeftOfLine(p3, p1, p2);
    const double signedRadius = left ? -r : r;
    const gePoint3 start = At(p1), end = At(p2);
    const gePoint3 mid = ArcMidPointFromCentre(start, end, signedRadius, centre);
    // The centre on the chord: a half circle, on the side of the middle point.
    const double bulge =
        mid.isUnset() ? std::copysign(1.0, signedRadius) : BulgeFromMidPoint(start, end, {mid.x, mid.y});
    // A bulge of zero is a straight line and not an arc.
    if (!IsSoundArc(start, end, bulge) || bulge == 0.0)
        return false;
    m_arcStart = start;
    m_arcEnd = end;
    m_bulge = bulge;
    return true;
}

void kcArcToolThreePointMode::Finish(kcICadView*, const gePoint2& point)
{
    if (!ArcThrough(point))
        return;
    if (kcIArcFormLink* form = GetForm()) {
        form->SetArc(m_arcStart, m_arcEnd, m_bulge);
        form->CreateArc(m_arcStart, m_arcEnd, m_bulge, true);
    }
    m_step = 0;
}

void kcArcToolThreePointMode::Click(kcICadView* view, const gePoint2& point)
{
    switch (m_step) {
    case 0:
        ClearSelection();
        m_first = At(point);
        m_second = gePoint3();
        m_arcStart = m_arcEnd = gePoint3();
        m_step = 1;
        break;
    case 1:
        if (SamePoint(At(point), m_first))
            break;
        m_second = At(point);
        m_step = 2;
        break;
    case 2: Finish(view, point); break;
    default: break;
    }
}

void kcArcToolThreePointMode::Move(const gePoint2& point)
{
    if (m_step == 1) {
        m_second = At(point);
    } else if (m_step == 2) {
        // ArcThrough runs first here too, so the preview is renewed with or without a form.
        if (kcIArcFormLink* form = GetForm(); ArcThrough(point) && form)
            form->SetArc(m_arcStart, m_arcEnd, m_bulge);
    }
}

void kcArcToolThreePointMode::Draw(kcICadView* view)
{
    if (m_step == 1)
        DrawLine(view, m_first, m_second);
    else if (m_step == 2)
        DrawArc(view, m_arcStart, m_arcEnd, m_bulge);
}

// -- The tool

kcArcTool::kcArcTool(std::string name, KorvaneCadDoc* document, int cursor)
    : kcDrawTool(std::move(name), document, cursor)
{
    SetDrawBox(false);
    SetAlwaysFromCentre(true);
    SetSnapping(true);
}

kcArcTool::~kcArcTool() = default;

void kcArcTool::SetMode(std::unique_ptr<kcArcToolCreationMode> mode)
{
    if (!mode)
        return;
    KorvaneCadDoc* document = GetDocument();
    // The old mode has to erase its own drawing while it still exists; afterwards its geometry is
    // lost and the XOR lines would stay on the screen.
    if (kcICadView* view = document ? document->GetCadView() : nullptr; view && m_mode)
        OnViewDraw(view, false);
    m_mode = std::move(mode);
    // Without the document the mode's first click could not clear the selection.
    m_mode->SetDocument(document);
}

void kcArcTool::ResetMode()
{
    if (m_mode)
        m_mode->Reset();
}

void kcArcTool::Deactivate(kcICadView* view)
{
    kcDrawTool::Deactivate(view);
    if (view)
        m_mode.reset();
}

void kcArcTool::OnViewDraw(IKorvaneGraphicsView* view, bool before)
{
    if (!view)
        return;
    EraseCursorText(nullptr);
    if (!before && m_mode)
        m_mode->Draw(dynamic_cast<kcICadView*>(view));
}

void kcArcTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    if (!GetDocument() || !m_mode)
        return;
    // This Draw erases the preview with the geometry it was drawn with, so it must come before
    // Move changes that geometry. The Draw at the end shows the new state.
    m_mode->Draw(view);
    EraseCursorText(view);
    if (IsCaptured()) {
        kcDrawTool::MouseMove(view, flags, x, y, point);
    } else {
        gePoint2 anchor;
        m_mode->GetAnchor(anchor);
        gePoint2 at = point;
        int cursor = GetToolCursor();
        // When nothing snaps, point and cursor are both set back, so whatever the attempt left in
        // them is not used.
        if (!SnapPoint(view, point, at, &cursor, anchor, nullptr)) {
            at = point;
            cursor = GetToolCursor();
        }
        if (view && cursor)
            view->SetCursor(cursor);
        ShowCoordinates(at);
        m_mode->Move(at);
        DrawCursorText(view, {x, y}, at);
    }
    m_mode->Draw(view);
}

void kcArcTool::LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    if (!IsCaptured())
        return;
    kcDrawTool::LButtonUp(view, flags, x, y, point);
    if (!m_mode)
        return;
    // Erased before the click changes step or points. The click is snapped from the same anchor as
    // the moves, so it creates the arc that was previewed.
    m_mode->Draw(view);
    gePoint2 anchor;
    m_mode->GetAnchor(anchor);
    gePoint2 at = point;
    int cursor = GetToolCursor();
    if (!SnapPoint(view, point, at, &cursor, anchor, nullptr))
        at = point;
    // The mode's click may create the arc and so reach the form and the document; the mode
    // stays, since only this tool's deactivation or a new mode replaces it.
    kcArcToolCreationMode* mode = m_mode.get();
    mode->Click(view, at);
    if (m_mode.get() == mode)
        m_mode->Draw(view);
}

void kcArcTool::RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    if (m_mode) {
        m_mode->Draw(view);
        m_mode->RightClick(view, point);
    }
    kcDrawTool::RButtonUp(view, flags, x, y, point);
}

void kcArcTool::KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                        const gePoint2& point)
{
    // The preview is erased while the mode still holds the geometry it was drawn with, before the
    // base class acts on the key.
    if (key == kKeyEscape && m_mode)
        m_mode->Draw(view);
    kcDrawTool::KeyDown(view, key, repeat, flags, x, y, point);
}
