/*
 * Lets the user draw a polyline, straight or smoothed, point by point and places it as a vector on
 * the active layer with an undo record. Mouse points pass through SnapMouse into AddPoint, which
 * drops repeats, extends the polyline or closes it at its start; Finish then hands the result to
 * the layer. The finished spans and the rubber line from the last point to the cursor are toggled
 * on the screen, so each has to be drawn again with its old geometry before that geometry changes.
 * m_rubberDrawn records whether the rubber line is showing, and m_held carries the snapped point
 * from press or move to release.
 */
#include "view2d/kcDrawPolylineTool.h"

#include <cmath>
#include <string>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/text/NumberText.h"
#include "geometry/kdContour.h"
#include "view2d/kcDrawingFormLinks.h"
#include "view2d/kcSnapManager.h"

namespace {

constexpr uint32_t kPreviewGrey = 128 | (128 << 8) | (128 << 16);
constexpr double kTypedPointTolerance = 0.00001;
constexpr int kTextTopLeft = 6;
constexpr int kTextTopRight = 4;

double DistanceSquared(const gePoint2& a, const gePoint2& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

gePoint2 Flat(const gePoint3& point) { return {point.x, point.y}; }

// False when the snap service is not a kcSnapManager, so angles are then shown unfolded. The
// const_cast serves only to read the settings.
bool FoldsAngles(const kcCadTool& tool)
{
    const auto* manager = dynamic_cast<const kcSnapManager*>(&tool.GetSnapService());
    return manager && const_cast<kcSnapManager*>(manager)->GetSettings().display0_90Angles;
}

} // namespace

// Gives the line's slope against the horizontal whichever way it points: 135 becomes 45, -135
// becomes 45 and -30 becomes 30. Input is expected within -180 to 180.
double FoldAngleToQuadrant(double degrees)
{
    if (degrees > 90.0)
        return 180.0 - degrees;
    if (degrees < -90.0)
        return 180.0 + degrees;
    return std::fabs(degrees);
}

kcDrawPolylineTool::kcDrawPolylineTool(std::string name, KorvaneCadDoc* document, int cursor, int closeCursor,
                                       bool smooth)
    : kcCadTool(std::move(name), "kcDrawPolylineTool", document), m_cursor(cursor), m_closeCursor(closeCursor),
      m_smooth(smooth)
{
    SetSnapping(true);
}

kcDrawPolylineTool::~kcDrawPolylineTool() = default;

// Zero for no polyline, an empty contour and a lone first point alike, so callers that must tell
// these apart also look at GetLastPoint or m_polyline.
int kcDrawPolylineTool::SpanCount() const
{
    const kdContour* contour = m_polyline ? m_polyline->GetContour() : nullptr;
    if (!contour || contour->IsEmpty() || contour->IsPoint())
        return 0;
    return contour->GetSpanCount();
}

gePoint2 kcDrawPolylineTool::GetLastPoint() const
{
    const kdContour* contour = m_polyline ? m_polyline->GetContour() : nullptr;
    if (!contour || contour->IsEmpty())
        return {};
    return Flat(contour->EndPoint());
}

// Compares squares to spare a root: with a tolerance of 2, a point off by 1.5 in both directions
// gives 4.5 against 4 and is not near. Without a view the tolerance is 0 and nothing counts as
// near, not even the start itself. The output is written only on success.
bool kcDrawPolylineTool::IsNearStart(kcICadView* view, const gePoint2& point, gePoint2* start) const
{
    if (SpanCount() == 0 || point.isUnset())
        return false;
    const gePoint2 first = Flat(m_polyline->GetContour()->StartPoint());
    const double tolerance = view ? view->GetPickTolerance() : 0.0;
    if (DistanceSquared(first, point) >= tolerance * tolerance)
        return false;
    if (start)
        *start = first;
    return true;
}

bool kcDrawPolylineTool::SnapPointOrClose(kcICadView* view, const gePoint2& in, gePoint2& out, int* cursor,
                                          const gePoint2& reference, int* code)
{
    gePoint2 start;
    // Closing wins over ordinary snapping. A zero m_closeCursor turns off this snap and its
    // cursor, but AddPoint still closes on a point near the start.
    if (m_closeCursor && IsNearStart(view, in, &start)) {
        out = start;
        if (cursor)
            *cursor = m_closeCursor;
        if (code)
            *code = kSnapCodeStart;
        return true;
    }
    return SnapPoint(view, in, out, cursor, reference, code);
}

// Aligns a point with the start along one axis. With keepX, a start at y 10 and a tolerance of 2,
// the point (50, 11) becomes (50, 10), while (50, 12) is left alone because the limit itself is
// excluded.
bool kcDrawPolylineTool::SnapToStartLine(kcICadView* view, const gePoint2& in, gePoint2& out, bool keepX) const
{
    const kdContour* contour = m_polyline ? m_polyline->GetContour() : nullptr;
    if (!contour || contour->IsEmpty())
        return false;
    const double tolerance = view ? view->GetPickTolerance() : 0.0;
    const gePoint3& start = contour->StartPoint();
    if (std::fabs(keepX ? in.y - start.y : in.x - start.x) >= tolerance)
        return false;
    out = keepX ? gePoint2{in.x, start.y} : gePoint2{start.x, in.y};
    return true;
}

bool kcDrawPolylineTool::SnapToAnchorY(kcICadView* view, const gePoint2& in, gePoint2& out)
{
    return SnapToStartLine(view, in, out, true);
}

bool kcDrawPolylineTool::SnapToAnchorX(kcICadView* view, const gePoint2& in, gePoint2& out)
{
    return SnapToStartLine(view, in, out, false);
}

gePoint2 kcDrawPolylineTool::SnapMouse(kcICadView* view, const gePoint2& point)
{
    gePoint2 snapped = point;
    int cursor = m_cursor;
    if (SnapPointOrClose(view, point, snapped, &cursor, GetLastPoint(), nullptr)) {
        if (view && cursor)
            view->SetCursor(cursor);
        return snapped;
    }
    if (view && m_cursor)
        view->SetCursor(m_cursor);
    return point;
}

void kcDrawPolylineTool::AppendPoint(const gePoint2& point)
{
    if (!m_smooth) {
        m_polyline->AddLineTo(point);
        return;
    }
    // Smoothing needs a joint between two spans, so it begins with the second one and is run again
    // after each further point.
    m_polyline->AddBezierTo(point);
    if (kdContour* contour = m_polyline->GetContour(); contour && contour->GetSpanCount() > 1)
        contour->SmoothBezierJoints();
}

void kcDrawPolylineTool::AddPoint(kcICadView* view, const gePoint2& point, bool fromMouse)
{
    if (point.isUnset() || !std::isfinite(point.x) || !std::isfinite(point.y))
        return;
    // The first point only starts the contour, which has no span yet, so there is nothing to
    // compare with, erase or preview.
    if (!m_polyline) {
        m_polyline = std::make_unique<kcCadPolyline>();
        m_polyline->AddLineTo(point);
        m_rubberEnd = gePoint2();
        return;
    }
    const gePoint2 last = GetLastPoint();
    if (!last.isUnset()) {
        // Mouse points closer to the last one than the pick tolerance are dropped, which keeps a
        // plain click, adding on both press and release, from making a second point. Typed points
        // use a much finer limit, so short spans can still be entered by number.
        const double tolerance = fromMouse ? (view ? view->GetPickTolerance() : 0.0) : kTypedPointTolerance;
        if (DistanceSquared(last, point) < tolerance * tolerance)
            return;
    }
    // Both drawings are taken off while the contour still has its old last point; after the append
    // they would be drawn with other geometry and leave remains.
    if (m_rubberDrawn)
        DrawRubberLine(view);
    DrawPreview(view);
    gePoint2 start;
    // The exact start is appended instead of the given point, so the ends meet without a gap.
    // Finish then commits the vector but keeps the tool active for the next one.
    if (IsNearStart(view, point, &start)) {
        AppendPoint(start);
        m_rubberEnd = gePoint2();
        Finish(view, false);
        return;
    }
    AppendPoint(point);
    DrawPreview(view);
    m_rubberEnd = gePoint2();
}

void kcDrawPolylineTool::DrawPreview(kcICadView* view)
{
    if (!view || SpanCount() == 0)
        return;
    m_polyline->DrawTransformed(view, geMatrix3::identity(), kPreviewGrey, true);
}

// Toggles the line: the first call shows it and the second, with the same ends, removes it. The
// last point and m_rubberEnd must therefore not change while m_rubberDrawn is set. The flag flips
// even without a view.
void kcDrawPolylineTool::DrawRubberLine(kcICadView* view)
{
    const gePoint2 last = GetLastPoint();
    if (last.isUnset() || m_rubberEnd.isUnset())
        return;
    if (view) {
        std::vector<gePoint2>& buffer = view->GetPointBuffer();
        buffer.assign({last, m_rubberEnd});
        view->SetPen(kPreviewGrey, false, true);
        view->DrawPolyline(buffer.data(), 2, true);
    }
    m_rubberDrawn = !m_rubberDrawn;
}

void kcDrawPolylineTool::ClearRubberLine(kcICadView* view)
{
    if (m_rubberDrawn)
        DrawRubberLine(view);
    m_rubberDrawn = false;
    m_rubberEnd = gePoint2();
}

// The saved background is dropped even when there is no view to restore it to, so it cannot be put
// back later over a newer picture.
void kcDrawPolylineTool::EraseCursorText(kcICadView* view)
{
    kcCadTool::EraseCursorText(view);
    if (m_textBackground.IsEmpty())
        return;
    if (view)
        view->RestoreBackground(m_textBackground);
    m_textBackground = {};
}

void kcDrawPolylineTool::DrawLengthAndAngle(kcICadView* view, int32_t x, int32_t y, const gePoint2& point)
{
    if (!view || !GetSnapService().ShowsCursorText())
        return;
    const gePoint2 last = GetLastPoint();
    if (last.isUnset()) {
        DrawCursorText(view, {x, y}, point);
        return;
    }
    EraseCursorText(view);
    const double length = std::sqrt(DistanceSquared(last, point));
    const double angle = GetDirectionAngle(last, point);
    // Only the displayed value is folded. The side of the text is chosen below from the unfolded
    // angle, so a line at 135 degrees may read 45 and still have its text on the left.
    const double shown = FoldsAngles(*this) ? FoldAngleToQuadrant(angle) : angle;
    std::string text = "L:";
    text += FormatLength(length);
    text += "\nA:";
    text += FormatDouble(shown, 0, 1, 1);
    // Left of the cursor for a line pointing left, so that the text stays off the line.
    const bool left = std::fabs(angle) > 90.0;
    view->DrawText(text, left ? x - 5 : x + 5, y + 5, &m_textRect, &m_textBackground, true,
                   left ? kTextTopRight : kTextTopLeft, 0);
}

void kcDrawPolylineTool::LButtonDown(kcICadView* view, uint32_t, int32_t x, int32_t y, const gePoint2& point)
{
    // A press during a running capture is ignored, so one press pairs with one release.
    if (IsCaptured() || (view && view->HasCapture()))
        return;
    BeginCapture(view);
    const gePoint2 at = SnapMouse(view, point);
    AddPoint(view, at, true);
    m_lastPixelX = x;
    m_lastPixelY = y;
    m_held = at;
}

void kcDrawPolylineTool::LButtonUp(kcICadView* view, uint32_t, int32_t x, int32_t y, const gePoint2& point)
{
    if (!IsCaptured())
        return;
    EndCapture();
    // The press closed and committed the vector: the release adds nothing.
    if (!m_polyline)
        return;
    // After a drag, m_held is the last snapped move position, so press, drag and release draw a
    // whole span. After a click without movement it is still the pressed point, which AddPoint
    // drops as a repeat.
    const gePoint2 at = m_held.isUnset() ? SnapMouse(view, point) : m_held;
    AddPoint(view, at, true);
    m_lastPixelX = x;
    m_lastPixelY = y;
    m_held = gePoint2();
}

void kcDrawPolylineTool::MouseMove(kcICadView* view, uint32_t, int32_t x, int32_t y, const gePoint2& point)
{
    // A move reported for an unchanged pixel does nothing, which avoids needless redrawing and
    // keeps the point held since the press.
    if (x == m_lastPixelX && y == m_lastPixelY)
        return;
    m_lastPixelX = x;
    m_lastPixelY = y;
    if (!GetDocument())
        return;
    const gePoint2 at = SnapMouse(view, point);
    ShowCoordinates(at);
    // The text is removed before the rubber line changes and drawn again after it. Its saved
    // background contains the old line, so restoring it later would bring those pixels back.
    EraseCursorText(view);
    if (m_polyline) {
        if (m_rubberDrawn)
            DrawRubberLine(view);
        m_rubberEnd = at;
        DrawRubberLine(view);
    }
    DrawLengthAndAngle(view, x, y, at);
    m_held = at;
    if (auto* form = GetActiveDrawingFormLink<kcIPolylineFormLink>())
        form->SetCursorPoint(at);
}

void kcDrawPolylineTool::LeaveTool(kcICadView* view)
{
    IKorvaneAppShell& shell = GetAppShell();
    KorvaneAppToolbox* toolbox = shell.GetToolbox(IKorvaneAppShell::Toolbox::Drawing);
    if (GetActiveDrawingFormLink<kcIPolylineFormLink>() && toolbox && toolbox->HasForm()) {
        if (view)
            view->Invalidate(true);
        toolbox->RemoveForm();
        shell.BuildDrawingToolbox();
        // The form gives the view back to the select tool as it goes; without a form the tool
        // does so itself.
        if (KorvaneCadDoc* document = GetDocument(); document && document->GetActiveTool() == this)
            document->ActivateSelectTool(0, 0);
        return;
    }
    if (KorvaneCadDoc* document = GetDocument())
        document->ActivateSelectTool(0, 0);
}

// Commits the polyline to the active layer. With no span there is nothing to place: a lone point
// is discarded and the result is still true. False means that there was no active layer or that it
// refused the object.
bool kcDrawPolylineTool::Finish(kcICadView* view, bool leaveTool)
{
    if (SpanCount() == 0) {
        m_polyline.reset();
        m_rubberEnd = gePoint2();
        m_rubberDrawn = false;
        if (leaveTool)
            LeaveTool(view);
        return true;
    }
    KorvaneCadDoc* document = GetDocument();
    kcCadLayer* layer = document ? document->GetLayerManager()->GetActiveLayer() : nullptr;
    if (!layer)
        return false;
    // A hidden layer is switched on, since the new vector would otherwise vanish as soon as it was
    // placed.
    if (!layer->IsVisible()) {
        layer->SetVisible(true);
        layer->NotifyLayerChanged();
    }
    // The plain pointer is taken before ownership moves to the layer, because the undo record and
    // the selection still need it.
    kcCadPolyline* placed = m_polyline.get();
    if (!layer->AddObject(std::move(m_polyline), true))
        return false;
    auto record = std::make_unique<umVectorCreateState>(kUndoName, placed);
    if (view)
        view->AddUndoState(std::move(record));
    else
        document->AddUndoState(std::move(record));
    m_rubberEnd = gePoint2();
    m_rubberDrawn = false;
    if (leaveTool) {
        // The new vector becomes the sole selection before the select tool takes over.
        document->ClearSelection();
        document->GetSelection().Add(placed, true, false);
        GetAppShell().RefreshSelectionStatus();
        LeaveTool(view);
    }
    document->InvalidateCadView(true);
    return true;
}

// Takes back one point: three spans become two, a single span becomes its start point alone, and a
// lone start point leaves no polyline.
void kcDrawPolylineTool::RemoveLastPoint(kcICadView* view)
{
    const gePoint2 last = GetLastPoint();
    if (last.isUnset())
        return;
    if (m_rubberDrawn)
        DrawRubberLine(view);
    DrawPreview(view);
    const int spans = SpanCount();
    if (spans == 0) {
        m_polyline.reset();
        m_rubberEnd = gePoint2();
        return;
    }
    if (spans == 1) {
        // The start is copied before the reset destroys the contour; AddPoint then begins a new
        // polyline from it.
        const gePoint2 start = Flat(m_polyline->GetContour()->StartPoint());
        m_polyline.reset();
        AddPoint(view, start, false);
        return;
    }
    m_polyline->GetContour()->DeleteLastSpan();
    m_polyline->GetContour()->InvalidateCaches();
    DrawPreview(view);
    // m_rubberEnd is kept here, so the line now runs from the new last point to the same cursor
    // position.
    DrawRubberLine(view);
}

void kcDrawPolylineTool::KeyDown(kcICadView* view, int key, int, uint32_t, int32_t, int32_t, const gePoint2&)
{
    switch (key) {
    case kKeyTab:
        // Tab closes the polyline through AddPoint's near-start case. It needs two spans, as
        // closing a single one would only run back over it.
        if (SpanCount() > 1)
            AddPoint(view, Flat(m_polyline->GetContour()->StartPoint()), false);
        break;
    case kKeyEscape:
        EndCapture();
        Finish(view, true);
        break;
    case kKeySpace:
        if (SpanCount() >= 1)
            Finish(view, false);
        break;
    default: break;
    }
}

void kcDrawPolylineTool::RButtonUp(kcICadView* view, uint32_t, int32_t, int32_t, const gePoint2&)
{
    EndCapture();
    if (m_rubberDrawn)
        DrawRubberLine(view);
    // Finish may leave the tool itself, so the select tool is activated below only if this one is
    // still active. The reset between them drops a polyline that could not be placed.
    Finish(view, true);
    m_polyline.reset();
    m_rubberEnd = gePoint2();
    if (KorvaneCadDoc* document = GetDocument(); document && document->GetActiveTool() == this)
        document->ActivateSelectTool(0, 0);
}

void kcDrawPolylineTool::OnViewDraw(IKorvaneGraphicsView* view, bool before)
{
    // Called with no view on purpose: the repaint makes the saved background obsolete, so it is
    // forgotten rather than restored.
    EraseCursorText(nullptr);
    auto* cadView = dynamic_cast<kcICadView*>(view);
    if (before || !cadView)
        return;
    // The picture was painted afresh: the XOR drawing goes on it again.
    DrawPreview(cadView);
    if (!m_rubberEnd.isUnset()) {
        // The flag is cleared first because the repaint removed the line; the toggle then draws it
        // and sets the flag to match the screen.
        m_rubberDrawn = false;
        DrawRubberLine(cadView);
    }
}

bool kcDrawPolylineTool::Activate(kcICadView* view)
{
    // Starts from an empty state without erasing, so a polyline left from an earlier use is
    // discarded, not continued.
    m_polyline.reset();
    m_rubberEnd = gePoint2();
    m_rubberDrawn = false;
    m_held = gePoint2();
    if (view && m_cursor)
        view->SetCursor(m_cursor);
    return true;
}
