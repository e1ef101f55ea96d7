/*
 * Implements a planar cubic Bezier span: the base span holds the two 3D ends, and this class adds
 * two x, y handles between them. Splitting, evaluation and nearest-point search gather the four
 * points into a polygon and pass it to shared Bezier helpers. Loading and handle edits both finish
 * in FixControlPoints, which needs the ends in place first. Polygonising delivers the start
 * itself, then halves the curve recursively and delivers the remaining points in order until the
 * callback returns false.
 */
#include "geometry/kdBezierSpan.h"

#include <algorithm>
#include <cfloat>
#include <new>

#include "foundation/ge/geArchive.h"
#include "foundation/ge/geBezier2.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geMatrix4.h"
#include "geometry/SpanSupport.h"

using span_support::XY;

CALVORA_IMPLEMENT_SERIAL(kdBezierSpan, kdSpan, 1)

namespace {

// A value is finite in the sense the control-point rule needs when v * 0 is 0: DBL_MAX passes,
// infinities and NaN do not.
bool IsFinite(const gePoint2& p) { return p.x * 0.0 == 0.0 && p.y * 0.0 == 0.0; }

bool HoldsMax(const gePoint2& p) { return p.x == DBL_MAX || p.y == DBL_MAX; }

// The whole curve is depth 1 and pieces at depth 11 are delivered however curved they are, so one
// curve gives at most 2^10 = 1024 chords.
constexpr int kMaxHalvings = 10;

// The larger squared distance of the inner control points from the chord segment. The piece lies
// in the hull of its control points, so within that distance of its chord; the distance from the
// chord's line would let a piece whose handles run past an end pass while the curve strays
// beyond that end. A piece whose ends coincide measures from that point.
double SegmentFlatnessSq(const geBezier2& piece)
{
    const gePoint2& a = piece.p[0];
    const gePoint2& b = piece.p[3];
    const gePoint2 chord = b - a;
    const double chordSq = chord.lengthSquared();
    auto distanceSq = [&](const gePoint2& q) {
        const gePoint2 d = q - a;
        const double along = d.x * chord.x + d.y * chord.y;
        // A zero chord makes this product 0 and returns here, so the division by chordSq below
        // never sees 0.
        if (along <= 0.0)
            return d.lengthSquared();
        // For a chord from (0,0) to (10,0) and a handle at (12,3), along is 120 against 100, so
        // the result is 13 from the end, not 9 from the line.
        if (along >= chordSq)
            return (q - b).lengthSquared();
        const double across = d.x * chord.y - d.y * chord.x;
        return across * across / chordSq;
    };
    return std::max(distanceSq(piece.p[1]), distanceSq(piece.p[2]));
}

// Recursive halving of the flattening; delivers the last control point of every flat piece.
struct Flattener {
    kdPolygonizeCallback callback;
    void* userData;
    const kdSpan* span;
    gePoint2 end;
    double z;
    double toleranceSq;
    int depth = 0;

    bool Flatten(const geBezier2& piece)
    {
        ++depth;
        bool ok;
        // Written as a negated less-than so that a NaN flatness counts as not flat; the depth
        // limit then ends the recursion.
        if (depth <= kMaxHalvings && !(SegmentFlatnessSq(piece) < toleranceSq)) {
            geBezier2 left, right;
            piece.split(left, right);
            // Left before right keeps the points in curve order, and a refusal in the left half
            // skips the right.
            ok = Flatten(left) && Flatten(right);
        } else {
            const gePoint2& last = piece.p[3];
            const int position = (last.x == end.x && last.y == end.y) ? kdSpan::PositionLast : kdSpan::PositionMiddle;
            ok = callback(gePoint3(last.x, last.y, z), position, span, kdSpan::TypeLine, userData);
        }
        // Restored on failure as well as success, so the sibling piece starts from the same depth.
        --depth;
        return ok;
    }
};

} // namespace

kdBezierSpan::kdBezierSpan() = default;

void kdBezierSpan::Serialize(Archive& ar)
{
    kdSpan::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1);
        ar << m_c1;
        ar << m_c2;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "kdBezierSpan");
    ar >> m_c1;
    ar >> m_c2;
    span_support::RefuseTypeCode(IsStraight() || IsArc() || GetType() == TypePoint, "kdBezierSpan");
    // Handles read from the archive get the same repair as edited ones.
    FixControlPoints();
}

// Replaces unusable handles. With ends (0,0) and (10,0), non-finite handles become (3,0) and
// (7,0), while handles lying on their ends move to (0.1,0) and (9.9,0), which leaves the end
// tangents a direction. Coincident ends give no chord to move along, so the later steps are
// skipped.
void kdBezierSpan::FixControlPoints()
{
    const gePoint3& start3 = GetStart();
    const gePoint3& end3 = GetEnd();
    const bool endsCoincide = gePoint3::isNear(start3, end3, 1e-10);
    const gePoint2 start = XY(start3);
    const gePoint2 end = XY(end3);
    const gePoint2 d = end - start;
    if (!IsFinite(m_c1))
        m_c1 = endsCoincide ? start : start + d * 0.3;
    if (!IsFinite(m_c2))
        m_c2 = endsCoincide ? end : end - d * 0.3;
    if (endsCoincide)
        return;
    if (gePoint2::isNear(m_c1, start, 1e-10))
        m_c1 = start + d * 0.01;
    if (gePoint2::isNear(m_c2, end, 1e-10))
        m_c2 = end - d * 0.01;
    // DBL_MAX passes the finite test above, so it needs its own check.
    if (HoldsMax(m_c1))
        m_c1 = start + d * 0.01;
    if (HoldsMax(m_c2))
        m_c2 = end - d * 0.01;
}

std::unique_ptr<kdSpan> kdBezierSpan::Clone() const
{
    return std::unique_ptr<kdSpan>(span_support::NewSpan<kdBezierSpan>(GetStart(), GetEnd(), m_c1, m_c2));
}

bool kdBezierSpan::Split(double t, std::unique_ptr<kdSpan>& first, std::unique_ptr<kdSpan>& second) const
{
    if (t <= 0.0 || t >= 1.0)
        return SplitWhole(t, first, second);
    const gePoint2 polygon[4] = {XY(GetStart()), m_c1, m_c2, XY(GetEnd())};
    gePoint2 q[4], r[4];
    // The halves share the split point: q ends where r begins.
    BezierSplitAt(polygon, t, q, r);
    const double z = GetStart().z;
    // The second piece ends where the span ends, z included, so a contour stays joined.
    first.reset(
        span_support::NewSpan<kdBezierSpan>(gePoint3(q[0].x, q[0].y, z), gePoint3(q[3].x, q[3].y, z), q[1], q[2]));
    second.reset(span_support::NewSpan<kdBezierSpan>(gePoint3(r[0].x, r[0].y, z), GetEnd(), r[1], r[2]));
    return first && second;
}

bool kdBezierSpan::Polygonize(kdPolygonizeCallback callback, void* userData, bool, double tolerance) const
{
    if (tolerance <= 0.0)
        return false;
    if (!callback(GetStart(), PositionFirst, this, TypeLine, userData))
        return false;
    const gePoint2 start = XY(GetStart());
    const gePoint2 end = XY(GetEnd());
    // The curve stays within the hull of its four points, so when all lie this close to the start,
    // the two ends alone represent it.
    if (gePoint2::isNear(m_c1, start, tolerance) && gePoint2::isNear(m_c2, start, tolerance) &&
        gePoint2::isNear(end, start, tolerance))
        return callback(GetEnd(), PositionLast, this, TypeLine, userData);
    // Flatness is a squared distance, hence the squared tolerance. Points after the start carry
    // the end's z.
    Flattener flattener{callback, userData, this, end, GetEnd().z, tolerance * tolerance};
    return flattener.Flatten(geBezier2(start, m_c1, m_c2, end));
}

bool kdBezierSpan::Reverse()
{
    kdSpan::Reverse();
    // Each handle must stay beside its own end for the curve to keep its shape.
    std::swap(m_c1, m_c2);
    return true;
}

bool kdBezierSpan::Transform(const geMatrix4& m)
{
    // Handles borrow the z of their neighbouring ends, so they are transformed before the base
    // call moves those ends.
    const gePoint3 c1 = m.transformPoint(gePoint3(m_c1.x, m_c1.y, GetStart().z));
    const gePoint3 c2 = m.transformPoint(gePoint3(m_c2.x, m_c2.y, GetEnd().z));
    kdSpan::Transform(m);
    m_c1 = XY(c1);
    m_c2 = XY(c2);
    return true;
}

bool kdBezierSpan::Transform2D(const geMatrix3& m)
{
    kdSpan::Transform2D(m);
    m_c1 = m * m_c1;
    m_c2 = m * m_c2;
    return true;
}

double kdBezierSpan::ClosestPoint(const gePoint2& p, double* t, gePoint2* closest, double) const
{
    const gePoint2 polygon[4] = {XY(GetStart()), m_c1, m_c2, XY(GetEnd())};
    double at = 0.0;
    const gePoint2 point = NearestPointOnCurve(p, polygon, &at);
    if (t)
        *t = at;
    if (closest)
        *closest = point;
    // The result is a squared distance.
    return (point - p).lengthSquared();
}

gePoint2 kdBezierSpan::GetPointAt(double t) const
{
    const gePoint2 polygon[4] = {XY(GetStart()), m_c1, m_c2, XY(GetEnd())};
    return BezierPointAt(polygon, t);
}

int kdBezierSpan::GetControlPointCount() const { return 2; }

// Any index other than 0 reads the second handle, whereas SetControlPoint refuses indices beyond
// 1.
gePoint2 kdBezierSpan::GetControlPoint(int index) const { return index == 0 ? m_c1 : m_c2; }

bool kdBezierSpan::SetControlPoint(int index, const gePoint2& p)
{
    if (index == 0)
        m_c1 = p;
    else if (index == 1)
        m_c2 = p;
    else
        return false;
    // The stored handle can therefore differ from p, for example when p lies on the span's end.
    FixControlPoints();
    return true;
}

bool kdBezierSpan::IsTangentHandle(int) const { return true; }

gePoint2 kdBezierSpan::GetStartTangent(bool normalise) const
{
    return span_support::TangentOf(m_c1 - XY(GetStart()), normalise);
}

gePoint2 kdBezierSpan::GetEndTangent(bool normalise) const
{
    // Taken from handle to end, so it points along the travel, as the start tangent does.
    return span_support::TangentOf(XY(GetEnd()) - m_c2, normalise);
}
