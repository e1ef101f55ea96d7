/*
 * Turns mouse presses into linear, angular and arc dimensions. Each mode is a small state machine:
 * m_state says which input comes next, a press that fails its check leaves the state alone, and
 * the last press asks the document for the dimension and starts afresh. DrawRubberBand reads the
 * same state together with m_current, so the stored points and m_state must change together. The
 * arc mode starts from a picked span instead of free points, and checks before using the pick that
 * the span is still in the document unchanged.
 */
#include "view2d/kcDimensioningModes.h"

#include <cmath>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadDimensioningObject.h"
#include "cad/kcCadLayerManager.h"
#include "cad/txtAutoLayoutData.h"
#include "document/kcCadView.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"

namespace {

constexpr uint32_t kHighlightColour = 0x0000C8; // RGB(200, 0, 0), red in the low byte

bool IsNearPoint(const gePoint2& a, const gePoint2& b, double tolerance) { return gePoint2::isNear(a, b, tolerance); }

// The caller owns the copy. A span that is not a kdArcSpan gives null, and its clone is freed with
// the local pointer.
std::unique_ptr<kdArcSpan> CopyArc(const kdSpan& span)
{
    std::unique_ptr<kdSpan> copy = span.Clone();
    auto* arc = dynamic_cast<kdArcSpan*>(copy.get());
    if (!arc)
        return nullptr;
    // Ownership must leave the base pointer before the arc pointer takes it; otherwise two owners
    // would delete the same object.
    copy.release();
    return std::unique_ptr<kdArcSpan>(arc);
}

} // namespace

// -- Linear

kcLinearDimensioningMode::kcLinearDimensioningMode(KorvaneCadDoc* document, kcIDimensioningFormLook* form,
                                                   int orientation)
    : kcDimensioningMode(document, form), m_orientation(orientation)
{
}

// State 0 waits for the first point, 1 for the second, and 2 for the position of the dimension.
void kcLinearDimensioningMode::OnToolActivated()
{
    m_first = m_second = {};
    m_state = 0;
}

// From (0, 0) to (30, 40) the horizontal length is 30, the vertical 40, and any other orientation
// gives the straight distance, 50.
double kcLinearDimensioningMode::MeasuredLength(const gePoint2& a, const gePoint2& b) const
{
    switch (m_orientation) {
    case kcCadLinearDimensioningObject::Horizontal: return std::fabs(b.x - a.x);
    case kcCadLinearDimensioningObject::Vertical: return std::fabs(b.y - a.y);
    default: return std::hypot(b.x - a.x, b.y - a.y);
    }
}

void kcLinearDimensioningMode::OnLButtonDown(const kcInspectEvent& event)
{
    // A press arriving while an earlier one is still being handled is dropped, as is one without a
    // point.
    if (m_busy || event.point.isUnset())
        return;
    utWorkingFlag busy(&m_busy);
    switch (m_state) {
    case 0:
        m_first = event.point;
        m_state = 1;
        break;
    case 1:
        // The test uses the length to be shown, not the distance between the points: for a
        // horizontal dimension, (0, 0) and (0, 40) measure 0, so the press is ignored and another
        // second point is awaited.
        if (MeasuredLength(m_first, event.point) >= Tolerance()) {
            m_second = event.point;
            m_state = 2;
        }
        break;
    case 2: Create(event.point); break;
    default: break;
    }
}

void kcLinearDimensioningMode::Create(const gePoint2& position)
{
    txtAutoLayoutData text;
    KorvaneCadDoc::DimensionStyle style;
    if (m_document && MakeStyle(position, m_form->GetDecimalPlaces(), text, style))
        m_document->AddLinearDimension(m_orientation, m_first, m_second, style, LayerName());
    // Made or refused, the next dimension starts afresh.
    m_first = m_second = {};
    m_state = 0;
    InvalidateView();
}

// Goes back one press, clearing the point that press stored. In state 0 there is nothing to take
// back.
void kcLinearDimensioningMode::StepBack()
{
    if (m_state == 2) {
        m_second = {};
        m_state = 1;
    } else if (m_state == 1) {
        m_first = {};
        m_state = 0;
    }
}

// State 1 draws a plain line to the cursor; state 2 previews the dimension with the form's current
// sizes, so changed settings show at the next drawing.
void kcLinearDimensioningMode::DrawRubberBand(kcICadView* view)
{
    if (!view || m_current.isUnset())
        return;
    if (m_state == 1) {
        DrawBandLine(view, m_first, m_current);
    } else if (m_state == 2 && m_form) {
        DrawLinearDimensionPreview(*view, m_orientation, m_first, m_second, m_current, m_form->GetOffset(),
                                   m_form->GetArrowWidth(), m_form->GetArrowLength(), m_form->GetTextSettings().height);
    }
}

// -- Angular

kcAngleDimensioningMode::kcAngleDimensioningMode(KorvaneCadDoc* document, kcIDimensioningFormLook* form)
    : kcDimensioningMode(document, form)
{
}

// State 0 waits for the vertex, 1 and 2 for a point on each arm, and 3 for the position of the
// dimension.
void kcAngleDimensioningMode::OnToolActivated()
{
    m_vertex = m_firstArm = m_secondArm = {};
    m_state = 0;
}

// A point on the vertex, within tolerance, gives no direction, so it can serve neither as an arm
// nor as the dimension's position.
bool kcAngleDimensioningMode::IsOffVertex(const gePoint2& point) const
{
    return !point.isUnset() && !IsNearPoint(point, m_vertex, Tolerance());
}

void kcAngleDimensioningMode::OnLButtonDown(const kcInspectEvent& event)
{
    if (m_busy || event.point.isUnset())
        return;
    utWorkingFlag busy(&m_busy);
    switch (m_state) {
    case 0:
        m_vertex = event.point;
        m_state = 1;
        break;
    case 1:
        if (IsOffVertex(event.point)) {
            m_firstArm = event.point;
            m_state = 2;
        }
        break;
    case 2:
        if (IsOffVertex(event.point)) {
            m_secondArm = event.point;
            m_state = 3;
        }
        break;
    case 3:
        // A position on the vertex is ignored and both arms are kept, so the user can simply press
        // again.
        if (IsOffVertex(event.point))
            Create(event.point);
        break;
    default: break;
    }
}

void kcAngleDimensioningMode::Create(const gePoint2& position)
{
    txtAutoLayoutData text;
    KorvaneCadDoc::DimensionStyle style;
    // Angles take their decimal places from a constant, not from the form as the linear and arc
    // modes do.
    if (m_document && MakeStyle(position, kAngleDecimalPlaces, text, style))
        m_document->AddAngleDimension(m_vertex, m_firstArm, m_secondArm, style, LayerName());
    m_vertex = m_firstArm = m_secondArm = {};
    m_state = 0;
    InvalidateView();
}

// Each step clears the latest point and keeps the earlier ones: from state 3 the second arm goes,
// while the vertex and first arm stay.
void kcAngleDimensioningMode::StepBack()
{
    if (m_state == 3) {
        m_secondArm = {};
        m_state = 2;
    } else if (m_state == 2) {
        m_firstArm = {};
        m_state = 1;
    } else if (m_state == 1) {
        m_vertex = {};
        m_state = 0;
    }
}

void kcAngleDimensioningMode::DrawRubberBand(kcICadView* view)
{
    if (!view || m_current.isUnset())
        return;
    if (m_state == 1) {
        DrawBandLine(view, m_vertex, m_current);
    } else if (m_state == 2) {
        // The first arm is already fixed here, so it is drawn to its stored point while the second
        // follows the cursor.
        DrawBandLine(view, m_vertex, m_firstArm);
        DrawBandLine(view, m_vertex, m_current);
    } else if (m_state == 3 && m_form && IsOffVertex(m_current)) {
        DrawAngleDimensionPreview(*view, m_vertex, m_firstArm, m_secondArm, m_current, m_form->GetArrowWidth(),
                                  m_form->GetArrowLength());
    }
}

// -- Arc

kcArcDimensioningMode::kcArcDimensioningMode(KorvaneCadDoc* document, kcIDimensioningFormLook* form)
    : kcDimensioningMode(document, form)
{
}

// Both ends of the range count: 11 and 13 are arcs, while 10 and 14 are not unless one equals
// TypeArc.
bool kcArcDimensioningMode::IsArcType(int type) { return type == kdSpan::TypeArc || (type >= 11 && type <= 13); }

void kcArcDimensioningMode::OnToolActivated() { Reset(); }

// Returns to waiting for an arc. The index of -1 and the empty m_picked both mean no pick, and the
// unset m_current keeps DrawRubberBand from drawing until the next mouse move.
void kcArcDimensioningMode::Reset()
{
    m_highlighted = false;
    m_highlight.reset();
    m_picked.reset();
    m_pickedObject = GUID();
    m_pickedIndex = -1;
    m_centre = {};
    m_radius = -1.0;
    m_current = {};
    m_state = 0;
}

void kcArcDimensioningMode::ResetInView()
{
    // A mode the tool let go shows nothing to erase.
    kcICadView* view = m_document && GetTool() ? m_document->GetCadView() : nullptr;
    // Must come before Reset, which discards the very state this call draws from. With a null view
    // both drawing calls return at once and the reset still happens.
    DrawRubberBand(view);
    Reset();
    DrawRubberBand(view);
}

// Gives the contour object behind the hit, or null unless the type and the span both say arc and
// the object is still found by its id.
kcCadContour* kcArcDimensioningMode::ArcHit(const kcInspectHit& hit) const
{
    if (!m_document || hit.IsEmpty() || !hit.span || !IsArcType(hit.spanType) || !hit.span->IsArc())
        return nullptr;
    auto* object = dynamic_cast<kcCadContour*>(m_document->GetLayerManager()->FindObjectById(hit.object));
    return object && object->GetContour() ? object : nullptr;
}

// A quick filter for the hit while an arc is still to be picked; ArcHit looks up the object when
// the hit is used.
bool kcArcDimensioningMode::AcceptVectorHit(const gePoint2&, const kcInspectHit& hit)
{
    return m_state == 0 && hit.span && IsArcType(hit.spanType);
}

void kcArcDimensioningMode::OnMouseMove(const kcInspectEvent& event)
{
    // An edit since the pick (a delete, a node edit) may have taken the arc away.
    if (m_state == 1 && !IsPickStillThere())
        Reset();
    // Set after the possible Reset, which clears m_current; in the other order the cursor position
    // would be lost.
    m_current = event.point;
    if (m_state != 0)
        return;
    if (ArcHit(event.hit)) {
        // A copy is kept because the hit's span belongs to the contour, and an edit could remove
        // it before the next drawing.
        m_highlight = CopyArc(*event.hit.span);
        m_highlighted = m_highlight != nullptr;
    } else if (event.hit.IsEmpty()) {
        m_highlighted = false;
        m_highlight.reset();
    }
}

void kcArcDimensioningMode::OnLButtonDown(const kcInspectEvent& event)
{
    if (m_busy)
        return;
    utWorkingFlag busy(&m_busy);
    if (m_state == 0) {
        kcCadContour* object = ArcHit(event.hit);
        const int index = object ? object->GetContour()->GetSpanIndex(event.hit.span) : -1;
        // Index and copy are both obtained before any member changes, so a failed pick leaves the
        // mode as it was in state 0.
        std::unique_ptr<kdArcSpan> arc = index < 0 ? nullptr : CopyArc(*event.hit.span);
        if (!arc)
            return;
        m_picked = std::move(arc);
        m_pickedObject = event.hit.object;
        m_pickedIndex = index;
        gePoint3 centre;
        // GetCentre returns the radius and fills in the centre, of which the x and y are kept.
        m_radius = m_picked->GetCentre(centre);
        m_centre = gePoint2(centre.x, centre.y);
        m_highlighted = false;
        m_highlight.reset();
        m_state = 1;
        return;
    }
    if (m_state != 1)
        return;
    // Checked again at the press, since the contour can change after the last mouse move.
    if (!IsPickStillThere()) {
        Reset();
        return;
    }
    // A press outside the valid area keeps the pick, so another position can be tried.
    if (!IsValidCursor(event.point))
        return;
    txtAutoLayoutData text;
    KorvaneCadDoc::DimensionStyle style;
    // m_document needs no test of its own here, as IsPickStillThere has just required it. Made or
    // refused, the pick is dropped afterwards.
    if (MakeStyle(event.point, m_form->GetDecimalPlaces(), text, style))
        m_document->AddArcDimension(m_pickedObject, m_pickedIndex, style, LayerName());
    Reset();
    InvalidateView();
}

// Finds the span again by object id and index and compares it with the copy. The index alone would
// not do: after a span is inserted or removed it may name a different one. The comparison is
// exact, so even moving the contour ends the pick.
bool kcArcDimensioningMode::IsPickStillThere() const
{
    if (!m_document || !m_picked || m_pickedIndex < 0)
        return false;
    auto* object = dynamic_cast<kcCadContour*>(m_document->GetLayerManager()->FindObjectById(m_pickedObject));
    const kdContour* contour = object ? object->GetContour() : nullptr;
    const kdSpan* span = contour ? contour->GetSpan(m_pickedIndex) : nullptr;
    const auto* arc = span && span->IsArc() ? dynamic_cast<const kdArcSpan*>(span) : nullptr;
    return arc && arc->GetStart() == m_picked->GetStart() && arc->GetEnd() == m_picked->GetEnd() &&
           arc->GetBulge() == m_picked->GetBulge();
}

// At the centre there is no direction to measure along, and a point outside the arc's sweep would
// put the dimension where there is no arc.
bool kcArcDimensioningMode::IsValidCursor(const gePoint2& point) const
{
    if (!m_picked || point.isUnset() || m_centre.isUnset())
        return false;
    return !IsNearPoint(point, m_centre, Tolerance()) && m_picked->IsWithinSweep(point, m_centre);
}

void kcArcDimensioningMode::DrawRubberBand(kcICadView* view)
{
    if (!view || m_current.isUnset())
        return;
    if (m_state == 1) {
        if (m_form && IsValidCursor(m_current))
            DrawArcDimensionPreview(*view, m_centre, m_radius, m_current, m_form->GetArrowWidth(),
                                    m_form->GetArrowLength());
    } else if (m_state == 0 && m_highlighted && m_highlight) {
        std::vector<gePoint2> points;
        // The arc is flattened to a third of the view's pick tolerance: a tolerance of 3 gives 1.
        m_highlight->AppendPolyline(points, view->GetPickTolerance() / 3.0, true);
        if (points.size() < 2)
            return;
        view->SetPen(kHighlightColour, false, false);
        view->DrawPointArray(points, static_cast<int>(points.size()), true);
        // Puts the pen back to colour 0, so later drawing does not come out in the highlight
        // colour.
        view->SetPen(0, false, false);
    }
}

// An undo may change or remove the picked contour, so the pick and its band are given up without
// comparing.
bool kcArcDimensioningMode::OnUndo(umUndoRedoManager*, umUndoRedoState*)
{
    ResetInView();
    return false;
}

// A redo can alter the contour just as an undo can, so the pick is dropped here too.
bool kcArcDimensioningMode::OnRedo(umUndoRedoManager*, umUndoRedoState*)
{
    ResetInView();
    return false;
}
