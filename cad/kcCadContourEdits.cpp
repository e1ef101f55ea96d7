// kcCadContour: queries and the vector edits (split, join, close, extend).
#include <cmath>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "foundation/ge/utPlaneGeometry.h"
#include "geometry/kdLineSpan.h"
#include "geometry/kdSpan.h"

namespace {

// Answers questions about a contour object's ends and length, edits its contour in place, and
// builds new objects by splitting, joining, closing and extending. The joining, closing and
// extending creators clone the contour, change the clone and wrap it, so a refusal leaves the
// source as it was. JoinWith and CreateClosed share BridgeGap to fill the space between two ends,
// while both extending creators go through ExtendContourToPoint. GetEndExtension gives
// IntersectEndExtensions the straight run-out of each end.
gePoint2 XY(const gePoint3& p) { return {p.x, p.y}; }

const gePoint3& UnsetPoint()
{
    static const gePoint3 unset;
    return unset;
}

// Bridges the gap from the end of a (e, along its last span's end tangent) to the start of b
// (f, along its first span's start tangent) as the join modes say: 0 a line, 1 a Bezier whose
// handles run a third of the gap along both tangents, 2 both ends moved to their midpoint.
// Nothing to do when the ends are near; false for any other mode. a and b may be one contour.
bool BridgeGap(kdContour& a, kdContour& b, int mode, double tolerance)
{
    const gePoint3 e = a.EndPoint();
    const gePoint3 f = b.StartPoint();
    if (gePoint2::isNear(XY(e), XY(f), tolerance))
        return true;
    switch (mode) {
    case 0: return a.LineTo(f);
    case 1: {
        const gePoint2 t1 = a.LastSpan()->GetEndTangent(true);
        const gePoint2 t2 = b.FirstSpan()->GetStartTangent(true);
        // For a gap from (0, 0) to (30, 0), k is 9.999; with both tangents along +x the handles
        // fall at (9.999, 0) and (20.001, 0).
        const double k = 0.3333 * (XY(f) - XY(e)).length();
        return a.BezierTo(f, XY(e) + t1 * k, XY(f) - t2 * k);
    }
    case 2: {
        const gePoint2 middle = (XY(e) + XY(f)) * 0.5;
        a.LastSpan()->SetEnd2D(middle);
        b.FirstSpan()->SetStart2D(middle);
        // The spans were changed directly, so what either contour has cached about them must be
        // dropped.
        a.InvalidateCaches();
        b.InvalidateCaches();
        return true;
    }
    default: return false;
    }
}

std::unique_ptr<kcCadContour> Wrap(std::unique_ptr<kdContour> contour)
{
    return std::make_unique<kcCadContour>(std::move(contour));
}

} // namespace

// -- Queries.

const gePoint3& kcCadContour::GetStartPoint() const { return IsEmpty() ? UnsetPoint() : m_contour->StartPoint(); }

const gePoint3& kcCadContour::GetEndPoint() const { return IsEmpty() ? UnsetPoint() : m_contour->EndPoint(); }

double kcCadContour::GetLength() const { return m_contour ? m_contour->GetPolylineLength() : 0.0; }

// An empty contour gives spanIndex -1 and leaves point as the caller had it, so spanIndex has to
// be tested first, as CreateTabsEvenly does.
void kcCadContour::GetStartCarriage(gePoint2& point, int& spanIndex, double& parameter) const
{
    parameter = 0.0;
    if (IsEmpty()) {
        spanIndex = -1;
        return;
    }
    point = XY(m_contour->StartPoint());
    spanIndex = 0;
}

// -- Edits that keep the object.

bool kcCadContour::RemoveLastSpan()
{
    if (IsEmpty())
        return false;
    m_contour->DeleteLastSpan();
    InvalidateExtents();
    return true;
}

bool kcCadContour::JoinEnds(double tolerance) { return m_contour && m_contour->JoinEnds(tolerance); }

bool kcCadContour::Reverse() { return m_contour && m_contour->Reverse(); }

// Refused arguments change nothing. Past the checks, the extents and the revision are renewed
// whether or not the replacement succeeded.
bool kcCadContour::ReplaceSpanRun(kdSpan* first, kdSpan* last, std::unique_ptr<kdContour>&& replacement)
{
    if (!m_contour || !first || !last || !replacement || replacement->IsEmpty())
        return false;
    const bool replaced = m_contour->ReplaceSpanRun(first, last, std::move(replacement));
    CalculateExtents();
    IncrementRevision();
    return replaced;
}

// -- Edits that make a new object.

kcCadContour* kcCadContour::SplitAtSpan(kdSpan* span, bool deleteSpan, kcCadLayerManager* layers)
{
    if (IsEmpty())
        return nullptr;
    // A closed contour has no end to cut from, so its start is first moved to the span. The span
    // is then the first one, and the branch below opens the contour without splitting off a piece.
    if (m_contour->IsClosed())
        m_contour->SetStartSpan(span);
    InvalidateExtents();

    if (span == m_contour->FirstSpan()) {
        // Cutting at the start leaves nothing to split off; a closed contour opens there.
        if (deleteSpan) {
            m_contour->RemoveFirstSpan();
            m_extents.reset();
        }
        return nullptr;
    }

    // The layer is settled before the split, so that having none leaves the spans uncut. The
    // object's own layer is preferred to the active one; without a layer manager nothing is split
    // off.
    kcCadLayer* layer = nullptr;
    if (layers) {
        layer = layers->FindLayerById(GetLayerId());
        if (!layer)
            layer = layers->GetActiveLayer();
    }
    if (!layer)
        return nullptr;
    IncrementRevision();
    std::unique_ptr<kdContour> piece = m_contour->SplitOff(span, deleteSpan);
    if (!piece)
        return nullptr;
    auto object = std::make_unique<kcCadContour>(std::move(piece));
    object->CopyAttributes(this);
    kcCadContour* added = object.get();
    if (!layer->AddObject(std::move(object), true))
        return nullptr;
    return added;
}

// Joins the end of one clone to the start of the other. reverseThis makes this contour's start the
// joining end; otherAtStart false turns the other round so that its end is met. For lines A to B
// and C to D, reverseThis true with otherAtStart false runs B, A, D, C.
std::unique_ptr<kcCadContour> kcCadContour::JoinWith(const kcCadContour* other, bool reverseThis, bool otherAtStart,
                                                     int mode) const
{
    if (IsEmpty() || !other || other->IsEmpty() || m_contour->IsClosed() || other->m_contour->IsClosed())
        return nullptr;
    std::unique_ptr<kdContour> a = m_contour->Clone();
    std::unique_ptr<kdContour> b = other->m_contour->Clone();
    if (!a || !b)
        return nullptr;
    if (reverseThis)
        a->Reverse();
    if (!otherAtStart)
        b->Reverse();
    // Bridging must come before Append: modes 0 and 1 carry a up to b's start, and mode 2 brings
    // both ends to one point.
    if (!BridgeGap(*a, *b, mode, m_contour->GetTolerance()) || !a->Append(std::move(b)))
        return nullptr;
    return Wrap(std::move(a));
}

std::unique_ptr<kcCadContour> kcCadContour::CreateClosed(int mode) const
{
    if (IsEmpty() || m_contour->IsClosed())
        return nullptr;
    // A lone straight span could only be closed by a line running back over it, and mode 2 would
    // pull both ends of a lone span to one point. A single curved span can still be closed by
    // modes 0 and 1.
    if (m_contour->GetSpanCount() <= 1 && (m_contour->FirstSpan()->IsStraight() || mode == 2))
        return nullptr;
    std::unique_ptr<kdContour> copy = m_contour->Clone();
    // The clone is passed as both a and b, so its end is bridged to its own start.
    if (!copy || !BridgeGap(*copy, *copy, mode, copy->GetTolerance()) || !copy->JoinEnds(0.0))
        return nullptr;
    return Wrap(std::move(copy));
}

// -- Free vector edits.

bool GetEndExtension(kcCadObject* object, bool atStart, double length, gePoint2* from, gePoint2* to)
{
    if (!object || !from || !to || !(length > 0.0))
        return false;
    const kdContour* contour = object->GetContour();
    if (!contour || contour->IsEmpty())
        return false;
    gePoint2 end, direction;
    if (atStart) {
        end = XY(contour->StartPoint());
        // The start tangent points into the contour, so it is turned round to lead away from it.
        direction = contour->FirstSpan()->GetStartTangent(true) * -1.0;
    } else {
        end = XY(contour->EndPoint());
        direction = contour->LastSpan()->GetEndTangent(true);
    }
    *to = end + direction * length;
    // An extension too short to tell from the end itself is refused. By then *to has been written
    // but *from has not, so use neither unless the result is true.
    if (gePoint2::isNear(*to, end, contour->GetTolerance()))
        return false;
    *from = end;
    return true;
}

gePoint2 IntersectEndExtensions(kcCadObject* objectA, bool atStartA, kcCadObject* objectB, bool atStartB, double length)
{
    gePoint2 fromA, toA, fromB, toB;
    if (!GetEndExtension(objectA, atStartA, length, &fromA, &toA) ||
        !GetEndExtension(objectB, atStartB, length, &fromB, &toB))
        return gePoint2();
    return IntersectSegments(fromA, toA, fromB, toB, false);
}

namespace {

// Whether p lies within the tolerance of the line through a and b (never for a and b closer
// than 1e-7, where the line has no direction).
bool NearLine(const gePoint2& p, const gePoint2& a, const gePoint2& b, double tolerance)
{
    const gePoint2 d = b - a;
    const double length2 = d.lengthSquared();
    if (!(length2 > 1e-14))
        return false;
    const gePoint2 v = p - a;
    // cross divided by the length of d is the distance from the line, compared squared to avoid a
    // root. With a (0, 0), b (10, 0) and p (5, 0.01), cross is 0.1 and the squared distance
    // 0.0001, which passes for tolerance 0.02 (0.0004).
    const double cross = d.x * v.y - d.y * v.x;
    return tolerance * tolerance > cross * cross / length2;
}

} // namespace

bool ExtendContourToPoint(kdContour* contour, bool atStart, const gePoint2& point)
{
    if (!contour || contour->IsEmpty() || point.isUnset())
        return false;
    const double tolerance = contour->GetTolerance();
    if (atStart) {
        const gePoint3 start = contour->StartPoint();
        if (gePoint2::isNear(point, XY(start), tolerance))
            return true;
        gePoint3 target = start;
        // NearLine tests the endless line, so a point inside the span shortens it: for (0, 0) to
        // (10, 0), the point (4, 0) leaves a line from (4, 0) to (10, 0).
        const kdSpan* first = contour->FirstSpan();
        // A straight first span that the new line continues is taken over by it.
        if (first->IsStraight() && NearLine(XY(first->GetStart()), point, XY(first->GetEnd()), tolerance)) {
            target = first->GetEnd();
            contour->DeleteFirstSpan();
        }
        const gePoint3 from(point.x, point.y, start.z);
        // Taking over a lone span leaves nothing to insert before, so the contour is started
        // afresh.
        if (contour->IsEmpty())
            return contour->MoveTo(from) && contour->LineTo(target);
        std::unique_ptr<kdLineSpan> line(kdNewSpan<kdLineSpan>(from, target, kdSpan::TypeLine));
        return line && contour->InsertSpanBefore(contour->HeadPosition(), std::move(line));
    }
    const gePoint3 end = contour->EndPoint();
    if (gePoint2::isNear(point, XY(end), tolerance))
        return true;
    gePoint3 from = end;
    const kdSpan* last = contour->LastSpan();
    if (last->IsStraight() && NearLine(XY(last->GetEnd()), XY(last->GetStart()), point, tolerance)) {
        // The start must be read before the delete, after which last is no longer usable.
        from = last->GetStart();
        contour->DeleteLastSpan();
    }
    return contour->AddLine(from, gePoint3(point.x, point.y, 0.0), kdSpan::TypeLine);
}

std::unique_ptr<kcCadContour> CreateExtendedToPoint(kcCadObject* object, bool atStart, const gePoint2& point)
{
    if (!object || point.isUnset() || !object->GetContour())
        return nullptr;
    std::unique_ptr<kdContour> copy = object->GetContour()->Clone();
    if (!copy || !ExtendContourToPoint(copy.get(), atStart, point))
        return nullptr;
    return Wrap(std::move(copy));
}

// The second extension works on the result of the first. For a line (0, 0) to (10, 0) and the
// points (-5, 0) and (15, 0), the first leaves a line from x -5 to 10 and the second replaces it
// by one from -5 to 15.
std::unique_ptr<kcCadContour> CreateExtendedToPoints(kcCadObject* object, const gePoint2& startPoint,
                                                     const gePoint2& endPoint)
{
    if (!object || startPoint.isUnset() || endPoint.isUnset() || !object->GetContour())
        return nullptr;
    std::unique_ptr<kdContour> copy = object->GetContour()->Clone();
    if (!copy || !ExtendContourToPoint(copy.get(), true, startPoint) ||
        !ExtendContourToPoint(copy.get(), false, endPoint))
        return nullptr;
    return Wrap(std::move(copy));
}
