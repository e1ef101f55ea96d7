/*
 * Lets the user extend open vectors by pointing at an end and clicking a target. The form receives
 * the inspect tool's events: a mouse move fills an end record from the hit span and draws its ray,
 * the first click fixes that record, and later moves look for the point where it meets a second
 * vector end or the span under the cursor. The second click repeats that search and hands the edit
 * to the document. Previews are XOR lines, so the records and the state must be the same when a
 * line is erased as when it was drawn. Undo, redo and tool activation drop the pending choice.
 */
#include "forms/drawing/uiExtendForm.h"

#include <cmath>
#include <vector>

#include "app/KorvaneApp.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/utPlaneGeometry.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"

namespace {

double DistanceSquared(const gePoint2& a, const gePoint2& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

bool Near(const gePoint2& a, const gePoint2& b, double tolerance)
{
    return DistanceSquared(a, b) <= tolerance * tolerance;
}

// The crossings of the segment a-b with the circle, as points.
std::vector<gePoint2> SegmentCircle(const gePoint2& a, const gePoint2& b, const gePoint2& centre, double radius)
{
    // A point of the segment is a + t * d, and putting it into the circle's equation gives a
    // quadratic in t. From (0, 0) to (10, 0) with centre (5, 0) and radius 3, qa is 100, qb is
    // -100 and qc is 16; the root is 60 and t is 0.2 and 0.8, so the crossings are (2, 0) and (8,
    // 0).
    const gePoint2 d{b.x - a.x, b.y - a.y}, f{a.x - centre.x, a.y - centre.y};
    const double qa = d.x * d.x + d.y * d.y;
    const double qb = 2 * (f.x * d.x + f.y * d.y);
    const double qc = f.x * f.x + f.y * f.y - radius * radius;
    const double discriminant = qb * qb - 4 * qa * qc;
    std::vector<gePoint2> out;
    // Written as a negated test so that NaN is refused as well as a segment of no length, which
    // would divide by zero below.
    if (!(qa > 0) || discriminant < 0)
        return out;
    const double root = std::sqrt(discriminant);
    for (double t : {(-qb - root) / (2 * qa), (-qb + root) / (2 * qa)})
        if (t >= 0 && t <= 1)
            out.push_back({a.x + t * d.x, a.y + t * d.y});
    return out;
}

} // namespace

uiExtendForm::uiExtendForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiExtendForm");
    Register();
    SetClearToolbox(true);
    if (document) {
        if (!document->GetSelection().IsEmpty()) {
            document->ClearSelection();
            document->InvalidateCadView(true);
        }
        document->ActivateTool(kToolName);
        if (auto* tool = dynamic_cast<kcInspectTool*>(document->GetActiveTool())) {
            tool->SetReceiver(this);
            tool->SetSnapping(true);
        }
    }
    KorvaneApp::AddFormAccelerators(*this);
    MapCommand(CloseButton, [this] { CloseDrawingForm(*this, m_document); });
    // The tool the user picked stays: only the form goes.
    MapCommand(DeferredClose, [this] { RemoveDrawingForm(*this); });
}

uiExtendForm::~uiExtendForm()
{
    Unregister();
    if (m_document) {
        // The receiver goes first, so that the switch to the select tool cannot call back into a
        // form being destroyed. The select tool is activated only while the extend tool is still
        // active: a tool the user has picked stays.
        if (auto* tool = dynamic_cast<kcInspectTool*>(m_document->GetActiveTool())) {
            if (tool->GetReceiver() == this)
                tool->SetReceiver(nullptr);
            if (m_document->IsToolActive(kToolName))
                m_document->ActivateSelectTool(0, 0);
        }
    }
}

bool uiExtendForm::OnInitDialog() { return uiDrawingPanelDialog::OnInitDialog(); }

void uiExtendForm::OnToolDeactivated()
{
    // Called inside the switch to another tool: closing here would delete the form in its own
    // callback and switch tools in the middle of a switch.
    if (m_closePosted || !HasWindow())
        return;
    // Set before posting and not cleared again: a close asked for twice, here or through Cancel,
    // is posted once.
    m_closePosted = true;
    Window().PostCommand(DeferredClose);
}

double uiExtendForm::GetRayLength() const
{
    geBox2 box;
    if (!m_document || !m_document->GetMaterialExtents(box) || box.isUnset())
        return 0.0;
    return box.maxSize();
}

kcCadContour* uiExtendForm::FindContour(const GUID& id) const
{
    if (!m_document || id.IsNull())
        return nullptr;
    auto* object = dynamic_cast<kcCadContour*>(m_document->GetLayerManager()->FindObjectById(id));
    return object && object->GetContour() ? object : nullptr;
}

uiExtendForm::EndRecord uiExtendForm::FillFromHit(const kcInspectHit& hit) const
{
    EndRecord record;
    kcCadContour* object = FindContour(hit.object);
    const kdContour* contour = object ? object->GetContour() : nullptr;
    if (!contour || contour->IsClosed() || contour->IsEmpty() || !hit.span)
        return record;
    const bool first = hit.span == contour->FirstSpan(), last = hit.span == contour->LastSpan();
    if (!first && !last)
        return record;
    // A vector of one span has both ends on it, so the half that was hit decides: a parameter of
    // 0.3 takes the start, 0.5 and above the end. With more spans, the first span means the start
    // and the last one the end.
    const bool atStart = contour->GetSpanCount() == 1 ? hit.parameter < 0.5 : first;
    gePoint2 from, to;
    if (!GetEndExtension(object, atStart, GetRayLength(), &from, &to))
        return record;
    // The id is what makes a record non-empty, so it is set only after the checks have passed; the
    // early returns hand back an empty one.
    record.object = object->GetId();
    record.atStart = atStart;
    record.tolerance = contour->GetTolerance();
    record.end = from;
    record.extensionEnd = to;
    record.farPoint = to;
    return record;
}

gePoint2 uiExtendForm::MeetingPoint(const EndRecord& a, const EndRecord& b)
{
    if (a.IsEmpty() || b.IsEmpty() || (a.object == b.object && a.atStart == b.atStart))
        return {};
    // The current extensionEnd bounds the search, so callers first set a's back to farPoint; left
    // at an earlier, nearer meeting it would hide a crossing farther out.
    const gePoint2 point = IntersectSegments(a.end, a.extensionEnd, b.end, b.extensionEnd, false);
    if (point.isUnset() || Near(point, a.end, a.tolerance) || Near(point, b.end, a.tolerance))
        return {};
    return point;
}

gePoint2 uiExtendForm::MeetingWithSpan(const EndRecord& record, const kcInspectHit& hit, const gePoint2& cursor) const
{
    if (record.IsEmpty() || !hit.span || !FindContour(hit.object))
        return {};
    const kdSpan& span = *hit.span;
    std::vector<gePoint2> crossings;
    if (span.IsStraight()) {
        // The full ray to farPoint is used here, so the result does not depend on how far the
        // preview was shortened.
        const gePoint2 point = IntersectSegments(record.end, record.farPoint, {span.GetStart().x, span.GetStart().y},
                                                 {span.GetEnd().x, span.GetEnd().y}, false);
        if (!point.isUnset())
            crossings.push_back(point);
    } else if (const auto* arc = dynamic_cast<const kdArcSpan*>(&span); arc && span.IsArc()) {
        gePoint3 centre;
        arc->GetCentre(centre);
        const double radius = std::fabs(arc->GetRadius());
        // Only crossings on the arc itself: its full circle would extend the vector to a point
        // on no span.
        for (const gePoint2& point : SegmentCircle(record.end, record.farPoint, {centre.x, centre.y}, radius)) {
            gePoint2 closest;
            const double tolerance = std::max(record.tolerance, 1e-9);
            // The limit is compared with a squared distance, so it is twice the tolerance,
            // squared: a tolerance of 0.01 gives 0.0004, a distance of 0.02.
            if (span.ClosestPoint(point, nullptr, &closest, tolerance) <= 4 * tolerance * tolerance)
                crossings.push_back(point);
        }
    } else if (span.GetType() == kdSpan::TypeBezier) {
        std::vector<gePoint2> points;
        // The curve is replaced by chords, so the crossing found lies on a chord and not exactly
        // on the curve.
        span.AppendPolyline(points, std::max(record.tolerance, 1e-6), true);
        for (size_t i = 1; i < points.size(); ++i) {
            const gePoint2 point = IntersectSegments(record.end, record.farPoint, points[i - 1], points[i], false);
            if (!point.isUnset())
                crossings.push_back(point);
        }
    }
    gePoint2 best;
    for (const gePoint2& point : crossings)
        if (best.isUnset() || DistanceSquared(point, cursor) < DistanceSquared(best, cursor))
            best = point;
    if (best.isUnset() || Near(best, record.end, record.tolerance))
        return {};
    return best;
}

IKorvaneGraphicsView* uiExtendForm::GetView() const { return m_document ? m_document->GetCadView() : nullptr; }

void uiExtendForm::DrawRecord(IKorvaneGraphicsView* view, const EndRecord& record) const
{
    auto* cadView = dynamic_cast<kcICadView*>(view);
    if (!cadView || record.IsEmpty() || record.end.isUnset() || record.extensionEnd.isUnset())
        return;
    const utPixelPoint points[] = {cadView->WorldToScreen(record.end), cadView->WorldToScreen(record.extensionEnd)};
    cadView->SetPen(kPreviewColour, true, false);
    cadView->DrawPixelPolyline(points, 2, true);
    cadView->SetPen(0, false, false);
}

void uiExtendForm::DrawPreviews(IKorvaneGraphicsView* view) const
{
    DrawRecord(view, m_first);
    if (m_state == 1)
        DrawRecord(view, m_second);
}

void uiExtendForm::Reset()
{
    // Erased while the old records and state are still in place; once they are cleared, the same
    // XOR lines could not be drawn again.
    if (m_previewDrawn)
        DrawPreviews(GetView());
    m_previewDrawn = false;
    m_state = 0;
    m_first.Clear();
    m_second.Clear();
}

void uiExtendForm::Cancel()
{
    if (m_previewDrawn)
        DrawPreviews(GetView());
    m_previewDrawn = false;
    // With an end chosen, Escape or the right button only drops the choice; with none chosen it
    // closes the form.
    if (m_state == 0) {
        // The close runs after the tool's event is over.
        if (!m_closePosted && HasWindow()) {
            m_closePosted = true;
            Window().PostCommand(CloseButton);
        }
        return;
    }
    m_state = 0;
    m_first.Clear();
    m_second.Clear();
}

void uiExtendForm::OnKeyDown(const kcInspectKeyEvent& event)
{
    if (event.key == kKeyEscape)
        Cancel();
}

void uiExtendForm::OnMouseMove(const kcInspectEvent& event)
{
    IKorvaneGraphicsView* view = event.view;
    if (m_previewDrawn)
        DrawPreviews(view);
    if (event.hit.IsEmpty()) {
        if (m_state == 0) {
            m_first.Clear();
        } else {
            m_second.Clear();
            m_first.extensionEnd = m_first.farPoint;
        }
        m_previewDrawn = false;
        DrawPreviews(view);
        m_previewDrawn = !m_first.IsEmpty();
        return;
    }
    if (m_state == 0) {
        m_first = FillFromHit(event.hit);
    } else {
        m_second = FillFromHit(event.hit);
        m_first.extensionEnd = m_first.farPoint;
        const gePoint2 meeting = MeetingPoint(m_first, m_second);
        if (!meeting.isUnset()) {
            m_first.extensionEnd = meeting;
            m_second.extensionEnd = meeting;
            m_second.farPoint = meeting;
        } else {
            // There is no end to meet here, so the second record is dropped and the hit span
            // itself is tried; if that misses too, the first ray stays at its full length.
            m_second.Clear();
            const gePoint2 onSpan = MeetingWithSpan(m_first, event.hit, event.point);
            if (!onSpan.isUnset())
                m_first.extensionEnd = onSpan;
        }
    }
    DrawPreviews(view);
    m_previewDrawn = true;
}

bool uiExtendForm::Extend(const kcInspectHit& hit, const gePoint2& cursor)
{
    kcCadContour* first = FindContour(m_first.object);
    if (!first)
        return false;
    m_second = FillFromHit(hit);
    // The second record's extension is the full ray while the two are compared.
    const gePoint2 firstEnd = m_first.extensionEnd;
    m_first.extensionEnd = m_first.farPoint;
    const gePoint2 meeting = MeetingPoint(m_first, m_second);
    m_first.extensionEnd = firstEnd;
    if (meeting.isUnset()) {
        m_second.Clear();
        const gePoint2 onSpan = MeetingWithSpan(m_first, hit, cursor);
        // A false return leaves the first end chosen, so the user can click another target.
        if (onSpan.isUnset())
            return false;
        return m_document->ExtendVectorToPoint(first, m_first.atStart, onSpan);
    }
    if (m_first.object == m_second.object)
        return m_document->ExtendVectorEndsToMeet(first, GetRayLength());
    kcCadContour* second = FindContour(m_second.object);
    return second && m_document->ExtendVectorToVector(first, m_first.atStart, second, m_second.atStart, GetRayLength());
}

void uiExtendForm::OnLButtonDown(const kcInspectEvent& event)
{
    m_previewDrawn = false;
    if (event.hit.IsEmpty() || !m_document)
        return;
    DrawPreviews(event.view);
    if (!m_busy) {
        m_busy = true;
        if (m_state == 0) {
            // The first click fixes the end that the last mouse move put into m_first; the click's
            // own hit is not read for it.
            if (!m_first.IsEmpty())
                m_state = 1;
        } else if (Extend(event.hit, event.point)) {
            m_state = 0;
            m_first.Clear();
            m_second.Clear();
            m_document->InvalidateCadView(true);
        }
        m_busy = false;
    }
    DrawPreviews(event.view);
    m_previewDrawn = true;
}

bool uiExtendForm::OnUndo(umUndoRedoManager*, umUndoRedoState*)
{
    Reset();
    return false;
}

bool uiExtendForm::OnRedo(umUndoRedoManager*, umUndoRedoState*)
{
    Reset();
    return false;
}

bool uiExtendForm::OnDraw(KorvaneCadDoc*, IKorvaneGraphicsView* view, bool before)
{
    if (!before && view) {
        // Nothing is erased first, because the fresh picture no longer holds the old XOR line. The
        // flag then tells the next mouse move that there is a line to take off again.
        DrawPreviews(view);
        m_previewDrawn = !m_first.IsEmpty();
    }
    return false;
}
