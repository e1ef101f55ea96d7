/*
 * Gives the base behaviour every span kind starts from, where a query without geometry answers an
 * unset point, DBL_MAX, zero or false. Lengths and polylines are built here once: they run the
 * virtual Polygonize through PolygonizeWith and collect the points it delivers, so a derived class
 * gets them by overriding that one method. Tangents and the midpoint snap likewise rest on the
 * virtual GetPointAt and the end tangents. Serialize, Reverse and the transforms handle the type
 * code and end points alone, so a class with more geometry must extend them.
 */
#include "geometry/kdSpan.h"

#include <cfloat>
#include <cmath>
#include <new>

#include "foundation/ge/geArchive.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geMatrix4.h"
#include "geometry/SpanSupport.h"

using span_support::XY;

CALVORA_IMPLEMENT_SERIAL(kdSpan, SerialObject, 1)

kdSpan::kdSpan() : m_type(TypeUnset) {}

kdSpan::kdSpan(const gePoint3& point) : m_type(TypePoint), m_start(point), m_end(point) {}

void kdSpan::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ArchiveRecordWriter record(ar); // a drawing stores its spans by the ten thousand
        // The load branch reads version, type, start and end in this same order; change both
        // together.
        record << int32_t(2) << m_type << m_start << m_end;
        record.Flush();
        return;
    }
    int32_t version = 0;
    ar >> version;
    // Records of version 0 and below were read as version 2 when they were written, and still are.
    CheckVersion(version < 1 ? 2 : version, 2, 2, "kdSpan");
    // The full 32-bit code is kept, but the test below sees its low byte: 0x101 counts as TypeLine
    // and is refused in a plain kdSpan record.
    ar >> m_type;
    ar >> m_start;
    ar >> m_end;
    // The readers of the derived classes test their own kinds.
    if (GetRuntimeClass() == CALVORA_CLASS(kdSpan))
        span_support::RefuseTypeCode(IsArc() || IsStraight() || GetType() == TypeBezier, "kdSpan");
}

bool kdSpan::IsStraight() const
{
    switch (GetType()) {
    case TypeLine:
    case TypePrunedEdgeLine:
    case TypeConnectorOut:
    case TypeConnectorBack:
    case TypeTabLine:
    case TypeLeadInLine:
    case TypeLeadOutLine:
    case TypeReservedLine:
    case TypeHoleLinkOut:
    case TypeHoleLinkBack: return true;
    default: return false;
    }
}

bool kdSpan::IsArc() const
{
    switch (GetType()) {
    case TypeArc:
    case TypeLeadInArc:
    case TypeLeadOutArc:
    case TypeReservedArc: return true;
    default: return false;
    }
}

std::unique_ptr<kdSpan> kdSpan::Clone() const
{
    if (GetType() != TypePoint)
        return nullptr;
    // Passes m_type rather than GetType(), so the copy keeps the bits above the low byte.
    return std::unique_ptr<kdSpan>(span_support::NewSpan<kdSpan>(m_start, m_end, m_type));
}

bool kdSpan::Split(double, std::unique_ptr<kdSpan>& first, std::unique_ptr<kdSpan>& second) const
{
    first.reset();
    second.reset();
    return false;
}

// Clone is virtual, so the whole span keeps its own class. Call this only for t at or beyond an
// end: any t above 0, even 0.5, puts the clone in first.
bool kdSpan::SplitWhole(double t, std::unique_ptr<kdSpan>& first, std::unique_ptr<kdSpan>& second) const
{
    first.reset();
    second.reset();
    std::unique_ptr<kdSpan>& whole = t <= 0.0 ? second : first;
    whole = Clone();
    return whole != nullptr;
}

bool kdSpan::Polygonize(kdPolygonizeCallback, void*, bool, double) const { return false; }

// The type code stays as it was, so a reversed TypeLeadInLine is still a lead-in.
bool kdSpan::Reverse()
{
    std::swap(m_start, m_end);
    return true;
}

double kdSpan::GetLength(double tolerance) const
{
    if (GetType() == TypePoint)
        return 0.0;
    double length = 0.0;
    gePoint2 last;
    // Points (0,0), (3,4), (3,10) add 5 and 6 to give 11; the first point only seeds last. A
    // partial sum is dropped if polygonising fails.
    const bool ok = PolygonizeWith(
        [&](const gePoint3& p, int position, int) {
            const gePoint2 here = XY(p);
            if (position != PositionFirst)
                length += (here - last).length();
            last = here;
            return true;
        },
        false, tolerance > 0.0 ? tolerance : 0.01);
    return ok ? length : 0.0;
}

bool kdSpan::Transform(const geMatrix4& m)
{
    m_start = m.transformPoint(m_start);
    m_end = m.transformPoint(m_end);
    return true;
}

bool kdSpan::Transform2D(const geMatrix3& m)
{
    const gePoint2 start = m * XY(m_start);
    const gePoint2 end = m * XY(m_end);
    m_start.x = start.x;
    m_start.y = start.y;
    m_end.x = end.x;
    m_end.y = end.y;
    return true;
}

// t and closest are left untouched, so callers must test the distance before using them.
double kdSpan::ClosestPoint(const gePoint2&, double*, gePoint2*, double) const { return DBL_MAX; }

gePoint2 kdSpan::GetPointAt(double) const { return gePoint2(); }

gePoint2 kdSpan::GetTangentAt(double t) const
{
    if (t < 0.001)
        return GetStartTangent(true);
    if (t > 0.999)
        return GetEndTangent(true);
    // Since t is at most 0.999 here, the second sample does not run past the end of the span.
    const gePoint2 here = GetPointAt(t);
    const gePoint2 next = GetPointAt(t + 0.001);
    if (here.isUnset() || next.isUnset())
        return gePoint2();
    gePoint2 tangent = next - here;
    tangent.normalize();
    return tangent;
}

void kdSpan::SetStart2D(const gePoint2& p)
{
    m_start.x = p.x;
    m_start.y = p.y;
}

void kdSpan::SetStart(const gePoint3& p) { m_start = p; }

void kdSpan::SetEnd2D(const gePoint2& p)
{
    m_end.x = p.x;
    m_end.y = p.y;
}

void kdSpan::SetEnd(const gePoint3& p) { m_end = p; }

int kdSpan::GetControlPointCount() const { return 0; }

gePoint2 kdSpan::GetControlPoint(int) const { return gePoint2(); }

bool kdSpan::SetControlPoint(int, const gePoint2&) { return false; }

bool kdSpan::IsTangentHandle(int) const { return false; }

gePoint2 kdSpan::GetStartTangent(bool) const { return gePoint2(); }

gePoint2 kdSpan::GetEndTangent(bool) const { return gePoint2(); }

int kdSpan::GetSnapPointCount() const { return 1; }

void kdSpan::GetSnapPoint(int, kdSnapPoint& out) const
{
    // This is the middle of the parameter, which on a curve need not halve the length.
    const gePoint2 mid = GetPointAt(0.5);
    out.kind = kdSnapPoint::MidPoint;
    out.x = mid.x;
    out.y = mid.y;
}

// From (0,0,0) to (3,4,12) this is 13, while the 2D length of a straight span there is 5.
double kdSpan::GetChordLength() const { return (m_end - m_start).length(); }

namespace {

// Leaving out the start lets consecutive spans share a joint without doubling it: A, B, C appends
// B and C and returns 2. The tolerance is passed on as given, with no default. Points delivered
// before a failure stay in the vector and are counted.
template <class Point, class Convert>
int AppendDelivered(const kdSpan& span, std::vector<Point>& points, double tolerance, bool withStart, Convert convert)
{
    int appended = 0;
    span.PolygonizeWith(
        [&](const gePoint3& p, int position, int) {
            if (withStart || position != kdSpan::PositionFirst) {
                points.push_back(convert(p));
                ++appended;
            }
            return true;
        },
        false, tolerance);
    return appended;
}

} // namespace

int kdSpan::AppendPolyline(std::vector<gePoint2>& points, double tolerance, bool withStart) const
{
    return AppendDelivered(*this, points, tolerance, withStart, XY);
}

int kdSpan::AppendPolyline3D(std::vector<gePoint3>& points, double tolerance, bool withStart) const
{
    return AppendDelivered(*this, points, tolerance, withStart, [](const gePoint3& p) { return p; });
}
