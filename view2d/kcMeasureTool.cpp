/*
 * Lets the user pick two points or one contour span in the 2D view and reports each pick to a
 * linked list of monitors. Clicks go to ClickPoint or PickSpan by m_state; both erase the old
 * display, store the pick and call NotifyChanged, and monitors can then read the result from the
 * tool. The display is in XOR, so drawing the same thing twice removes it. m_shown records whether
 * it is on the screen, and EraseShown therefore has to run before the points, the span or the
 * state change.
 */
#include "view2d/kcMeasureTool.h"

#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcHitTestQuery.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"
#include "text/txtBlock.h"

namespace {

// Red sits in the low byte: Rgb(0, 200, 200) gives 0xC8C800 and Rgb(200, 0, 0) gives 0xC8.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
constexpr uint32_t kLineColour = Rgb(0, 200, 200);
constexpr uint32_t kSpanColour = Rgb(200, 0, 0);
constexpr int kSnapMidPoint = 7;
constexpr int kFarPixel = 4000;

kcMeasureToolMonitor* g_monitors = nullptr;

} // namespace

// -- Monitors

kcMeasureToolMonitor::kcMeasureToolMonitor()
{
    // New monitors go to the front, so the newest is told first: made in the order A, B, C, they
    // are called C, B, A.
    m_next = g_monitors;
    g_monitors = this;
}

kcMeasureToolMonitor::~kcMeasureToolMonitor()
{
    // The walk holds the address of the pointer that leads to each monitor, so removing the head
    // needs no separate case. A monitor already unlinked by ResetList is not found and nothing
    // changes.
    for (kcMeasureToolMonitor** link = &g_monitors; *link; link = &(*link)->m_next) {
        if (*link == this) {
            *link = m_next;
            break;
        }
    }
}

size_t kcMeasureToolMonitor::GetMonitorCount()
{
    size_t count = 0;
    for (const kcMeasureToolMonitor* monitor = g_monitors; monitor; monitor = monitor->m_next)
        ++count;
    return count;
}

void kcMeasureToolMonitor::ResetList()
{
    while (kcMeasureToolMonitor* monitor = g_monitors) {
        g_monitors = monitor->m_next;
        monitor->m_next = nullptr;
    }
}

void kcMeasureTool::NotifyChanged()
{
    // A monitor may go while it is told (a form closing): the next one is read first.
    for (kcMeasureToolMonitor* monitor = g_monitors; monitor;) {
        kcMeasureToolMonitor* next = monitor->m_next;
        monitor->OnMeasureChanged(this);
        monitor = next;
    }
}

void kcMeasureTool::NotifyDone()
{
    for (kcMeasureToolMonitor* monitor = g_monitors; monitor;) {
        kcMeasureToolMonitor* next = monitor->m_next;
        if (monitor->OnMeasureDone(this))
            return;
        monitor = next;
    }
}

// -- The tool

kcMeasureTool::kcMeasureTool(std::string name, KorvaneCadDoc* document)
    : kcSelectTool(std::move(name), document, 1, 0, "kcMeasureTool")
{
    SetSnapping(true);
}

kcMeasureTool::~kcMeasureTool() = default;

void kcMeasureTool::ClearSpan()
{
    m_span.reset();
    m_contour = {};
    m_arcCentre = gePoint2();
}

// The screen is not touched: m_shown is simply dropped, so a display still up has to be erased
// beforehand. Span picking survives a reset; any other state goes back to waiting for a first
// point.
void kcMeasureTool::Reset()
{
    m_first = m_second = gePoint2();
    m_shown = false;
    ClearSpan();
    if (m_state != StateSpan)
        m_state = StateNoPoint;
}

void kcMeasureTool::SetMode(int mode, kcICadView* view)
{
    if (mode == m_mode || mode < ModeDistance || mode > ModeCrossSection)
        return;
    // Must come before m_state changes, because the state decides whether the line or the span is
    // drawn over.
    EraseShown(view);
    m_mode = mode;
    if (mode == ModeSpan) {
        m_first = m_second = gePoint2();
        m_state = StateSpan;
        if (view)
            view->SetCursor(kCursorSpanMode);
        return;
    }
    ClearSpan();
    m_state = StateNoPoint;
    // Going from a cross section back to distance keeps the two points readable, while entering
    // cross section drops them.
    if (mode == ModeCrossSection)
        m_first = m_second = gePoint2();
    if (view)
        view->SetCursor(m_freePointCursor);
}

void kcMeasureTool::SetCursors(int freePointCursor, int snapCursor)
{
    m_freePointCursor = freePointCursor;
    m_snapCursor = snapCursor;
    m_midPointCursor = snapCursor;
}

void kcMeasureTool::SetHitCursor(kcICadView* view, int kind)
{
    if (!view)
        return;
    view->SetCursor(kind == kCursorHitInfo::Span ? kCursorVectorHit : kind == 24 ? kCursorPointHit : kCursorSpanMode);
}

bool kcMeasureTool::Activate(kcICadView* view)
{
    // Reset leaves StateSpan alone, so the state is set first to make the tool wait for a first
    // point.
    m_state = StateNoPoint;
    Reset();
    m_freePointCursor = kCursorFreePoint;
    m_snapCursor = kCursorSnap;
    m_midPointCursor = kCursorMidPoint;
    if (view)
        view->SetCursor(m_freePointCursor);
    return true;
}

void kcMeasureTool::Deactivate(kcICadView* view)
{
    // Reset discards the points and the span that erasing has to draw again, so the order matters.
    EraseShown(view);
    Reset();
    kcSelectTool::Deactivate(view);
}

void kcMeasureTool::OnViewDraw(IKorvaneGraphicsView* view, bool before)
{
    kcSelectTool::OnViewDraw(view, before);
    // The view was painted afresh: what was shown goes on it again.
    if (!before && m_shown)
        if (auto* cadView = dynamic_cast<kcICadView*>(view))
            m_state == StateSpan ? DrawSpan(cadView) : DrawLine(cadView);
}

// Returns true with the position in out when something was hit. code is positive only for a hit of
// the snap service; node and span hits return true with code 0, so the result and not the code
// tells whether to use out.
bool kcMeasureTool::Snap(kcICadView* view, const gePoint2& point, gePoint2& out, int& code, int& cursor)
{
    code = 0;
    if (!m_snapPoints || point.isUnset())
        return false;
    const double tolerance = view ? view->GetPickTolerance() : 0.0;
    int snapCursor = 0;
    code = GetSnapService().Snap(point, out, tolerance, &snapCursor, gePoint2(), view);
    if (code > 0) {
        cursor = snapCursor;
        return true;
    }
    code = 0;
    KorvaneCadDoc* document = GetDocument();
    if (!document)
        return false;
    // Nodes are tried before spans, since the spans that meet at a node lie within reach too and
    // would win otherwise.
    for (const auto& [what, hitCursor] : {std::pair{kcHitTestQuery::TestNodes, kCursorPointHit},
                                          std::pair{kcHitTestQuery::TestSpans, kCursorVectorHit}}) {
        kcHitTestQuery query(view, point, tolerance, what);
        if (document->GetLayerManager()->HitTestLayers(query) && query.result) {
            out = query.result->hitPoint;
            cursor = hitCursor;
            return true;
        }
    }
    return false;
}

void kcMeasureTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcCadTool::MouseMove(view, flags, x, y, point);
    m_mouse = point;
    if (m_state == StateSpan) {
        if (view)
            view->SetCursor(kCursorVectorHit);
        return;
    }
    gePoint2 snapped = point;
    int code = 0, cursor = m_freePointCursor;
    const bool snaps = Snap(view, point, snapped, code, cursor);
    // Code 7 swaps the service's cursor for m_midPointCursor; node and span hits have code 0 and
    // keep the cursor Snap chose.
    const int shownCursor = !snaps ? m_freePointCursor : code == kSnapMidPoint ? m_midPointCursor : cursor;
    if (m_state == StateFirstPoint) {
        // The old line is drawn over while m_second still holds its old end; only then does the
        // end move.
        EraseShown(view);
        m_second = snaps ? snapped : point;
        DrawLine(view);
        m_shown = true;
    }
    if (view)
        view->SetCursor(shownCursor);
    NotifyChanged();
}

void kcMeasureTool::LButtonDown(kcICadView* view, uint32_t, int32_t, int32_t, const gePoint2& point)
{
    BeginCapture(view);
    if (m_state == StateSpan)
        PickSpan(view, point);
    else
        ClickPoint(view, point);
}

void kcMeasureTool::LButtonUp(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) { EndCapture(); }

void kcMeasureTool::RButtonUp(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) { NotifyDone(); }

void kcMeasureTool::KeyDown(kcICadView*, int key, int, uint32_t, int32_t, int32_t, const gePoint2&)
{
    if (key == kKeyEscape)
        NotifyDone();
}

// Clicks alternate: the first stores m_first and starts the line that follows the mouse, the
// second fixes m_second and goes back to StateNoPoint with the line left on the screen. A third
// click erases it and starts anew.
void kcMeasureTool::ClickPoint(kcICadView* view, const gePoint2& point)
{
    gePoint2 snapped = point;
    int code = 0, cursor = 0;
    const gePoint2 at = Snap(view, point, snapped, code, cursor) ? snapped : point;
    if (m_state == StateFirstPoint) {
        EraseShown(view);
        m_second = at;
        DrawLine(view);
        m_shown = true;
        if (m_mode == ModeCrossSection)
            if (KorvaneCadDoc* document = GetDocument())
                document->CreateCrossSection(m_first, m_second);
        m_state = StateNoPoint;
    } else {
        EraseShown(view);
        m_first = at;
        m_second = gePoint2();
        m_state = StateFirstPoint;
    }
    NotifyChanged();
}

void kcMeasureTool::PickSpan(kcICadView* view, const gePoint2& point)
{
    EraseShown(view);
    ClearSpan();
    KorvaneCadDoc* document = GetDocument();
    const double tolerance = view ? view->GetPickTolerance() : 0.0;
    const kdContour* contour = nullptr;
    const kdSpan* span = nullptr;
    geMatrix3 placement = geMatrix3::identity();
    bool placed = false;
    kcHitTestQuery query(view, point, tolerance, kcHitTestQuery::TestSpans);
    if (document && document->GetLayerManager()->HitTestLayers(query) && query.result) {
        if (auto* info = dynamic_cast<kcCadContourHitInfo*>(query.result.get())) {
            kcCadContour* object =
                info->contourObject ? info->contourObject : dynamic_cast<kcCadContour*>(info->object);
            contour = object ? object->GetContour() : nullptr;
            span = contour && info->HasSpan() ? *info->span : nullptr;
        } else if (auto* text = dynamic_cast<txtCursorHitInfo*>(query.result.get())) {
            contour = text->contour;
            span = text->span;
            placement = text->placement;
            placed = true;
        }
    }
    if (contour && span) {
        m_contour.valid = true;
        m_contour.open = !contour->IsClosed();
        m_contour.area = contour->GetArea();
        m_contour.length = contour->GetPolylineLength();
        m_contour.spans = contour->GetSpanCount();
        // The tool keeps its own copy, so the picked span can be read and redrawn whatever becomes
        // of the contour. A text span is moved by its placement before the arc centre is read, so
        // the centre lands where the text is shown.
        m_span = span->Clone();
        if (m_span && placed)
            m_span->Transform2D(placement);
        if (auto* arc = dynamic_cast<const kdArcSpan*>(m_span.get())) {
            gePoint3 centre;
            arc->GetCentre(centre);
            m_arcCentre = {centre.x, centre.y};
        }
    }
    // Without a hit nothing is drawn and m_shown stays false, but monitors are still told, so they
    // can drop old results.
    DrawSpan(view);
    m_shown = m_span != nullptr;
    NotifyChanged();
}

void kcMeasureTool::EraseShown(kcICadView* view)
{
    if (!m_shown)
        return;
    m_state == StateSpan ? DrawSpan(view) : DrawLine(view);
    m_shown = false;
}

void kcMeasureTool::DrawLine(kcICadView* view)
{
    if (!view || m_first.isUnset() || m_second.isUnset())
        return;
    const utPixelPoint points[] = {view->WorldToScreen(m_first), view->WorldToScreen(m_second)};
    view->SetPen(kLineColour, true, false);
    view->DrawPixelPolyline(points, 2, true);
    view->SetPen(0, false, false);
}

void kcMeasureTool::DrawSpan(kcICadView* view)
{
    if (!view || !m_span)
        return;
    std::vector<gePoint2> points;
    // The tolerance passed is a third of the view's pick tolerance, for example 0.1 for 0.3, so it
    // follows the view and is not a fixed size.
    m_span->AppendPolyline(points, view->GetPickTolerance() / 3.0, true);
    view->SetPen(kSpanColour, false, false);
    if (points.size() >= 2)
        view->DrawPointArray(points, static_cast<int>(points.size()), true);
    if (!m_arcCentre.isUnset()) {
        const utPixelPoint centre = view->WorldToScreen(m_arcCentre);
        // A centre far beyond the window is not marked.
        if (centre.x < kFarPixel && centre.y < kFarPixel) {
            view->SetPen(kLineColour, false, false);
            const utPixelPoint across[] = {{centre.x - 3, centre.y}, {centre.x + 4, centre.y}};
            const utPixelPoint down[] = {{centre.x, centre.y - 3}, {centre.x, centre.y + 4}};
            view->DrawPixelPolyline(across, 2, true);
            view->DrawPixelPolyline(down, 2, true);
        }
    }
    view->SetPen(0, false, false);
}
