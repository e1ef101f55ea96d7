/*
 * Describes a circular arc by its two ends and one signed number, the bulge: the arc's height over
 * the chord divided by half the chord, positive when it runs anticlockwise and so lies right of
 * the chord. The free functions convert between bulge, radius, height, centre and mid-arc point.
 * The span stores just the bulge and works out its circle from the ends on each request, so no
 * cached centre can go stale. Setting a bulge limits it to a half circle, which the wedge test in
 * ClosestPoint and the halving in FindParam build on.
 */
#include "geometry/kdArcSpan.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>

#include "foundation/ge/utPlaneGeometry.h"
#include "geometry/SpanSupport.h"

using span_support::XY;

CALVORA_IMPLEMENT_SERIAL(kdArcSpan, kdSpan, 1)

namespace {

// A bulge of 1 or -1 is a half circle. A wider arc is cut down to the half circle on the same
// chord and side.
double ClampBulge(double bulge) { return std::clamp(bulge, -1.0, 1.0); }

} // namespace

// ---- bulge arithmetic ------------------------------------------------------------------------

double ArcCentreFromBulge(const gePoint3& start, const gePoint3& end, double bulge, gePoint3& centre)
{
    const gePoint2 s = XY(start);
    const gePoint2 mid = (s + XY(end)) * 0.5;
    const gePoint2 half = mid - s;
    const double a = half.length();
    const double sagitta = bulge * a;
    // A straight arc or coincident ends have no circle: the centre becomes the chord's midpoint
    // and the radius 0, which callers test for.
    if (sagitta == 0.0) {
        centre = gePoint3(mid, start.z);
        return 0.0;
    }
    // r carries the sign of the bulge, which puts the centre on the correct side. For (0, 0) to
    // (2, 0) with bulge 0.5, a is 1 and the sagitta 0.5, so r is 1.25, shift 0.75 and the centre
    // (1, 0.75).
    const double r = (sagitta * sagitta + a * a) / (2.0 * sagitta);
    const double shift = r / a - bulge;
    centre = gePoint3(mid.x - shift * half.y, mid.y + shift * half.x, start.z);
    return std::fabs(r);
}

// Keeps the sign of the bulge, unlike the radius ArcCentreFromBulge returns. The sine is that of
// half the sweep: chord 2 and bulge 0.5 give 2 / (2 x 0.8) = 1.25. A bulge of 0 divides by zero,
// and the non-finite result is turned into 0.
double RadiusFromBulge(const gePoint3& start, const gePoint3& end, double bulge)
{
    const double chord = (XY(end) - XY(start)).length();
    const double r = chord / (2.0 * std::sin(2.0 * std::atan(bulge)));
    return std::isfinite(r) ? r : 0.0;
}

double SagittaFromBulge(const gePoint3& start, const gePoint3& end, double bulge)
{
    const double r = RadiusFromBulge(start, end, bulge);
    if (r == 0.0)
        return 0.0;
    const double halfChord = (XY(end) - XY(start)).length() / 2.0;
    // A semicircle's radius can round below the half chord; its height is then the radius.
    const double rest = std::max(0.0, r * r - halfChord * halfChord);
    // This is the height of the shorter arc on the circle, so it matches bulges from -1 to 1:
    // radius 1.25 and half chord 1 give 1.25 - 0.75 = 0.5.
    return std::copysign(std::fabs(r) - std::sqrt(rest), r);
}

// Gives the shorter arc, signed as the radius is. The radius must be at least half the chord in
// size; below that asin has no answer and the result is NaN.
double BulgeFromRadius(const gePoint3& start, const gePoint3& end, double radius)
{
    const double chord = (XY(end) - XY(start)).length();
    return std::tan(std::asin((chord / 2.0) / radius) / 2.0);
}

double BulgeFromHeight(const gePoint3& start, const gePoint3& end, double height)
{
    const double chordSq = (XY(end) - XY(start)).lengthSquared();
    // Radius from chord and height: chord 2 and height 0.5 give 4 / 4 + 0.25 = 1.25, hence bulge
    // 0.5. With a height of 0 and distinct ends the radius is infinite and the bulge comes out as
    // 0.
    const double r = chordSq / (8.0 * height) + height / 2.0;
    return std::tan(std::asin((std::sqrt(chordSq) / 2.0) / r) / 2.0);
}

// Measures how far mid lies across the chord, positive to its right, and ignores any shift along
// it. The value is therefore the bulge only when mid is the middle of the arc: (1, -0.5) on the
// chord (0, 0) to (2, 0) gives 2 x 1 / 4 = 0.5.
double BulgeFromMidPointRaw(const gePoint3& start, const gePoint3& end, const gePoint2& mid)
{
    const gePoint2 c = XY(end) - XY(start);
    const gePoint2 w = mid - XY(start);
    const double chordSq = c.lengthSquared();
    if (chordSq == 0.0)
        return 0.0;
    return 2.0 * (c.y * w.x - w.y * c.x) / chordSq;
}

double BulgeFromMidPoint(const gePoint3& start, const gePoint3& end, const gePoint2& mid)
{
    return ClampBulge(BulgeFromMidPointRaw(start, end, mid));
}

gePoint3 MidArcPointFromBulge(const gePoint3& start, const gePoint3& end, double bulge)
{
    const gePoint2 s = XY(start);
    const gePoint2 e = XY(end);
    if (gePoint2::isNear(s, e, 1e-9))
        return gePoint3();
    const gePoint2 mid = (s + e) * 0.5;
    const gePoint2 half = mid - s;
    return gePoint3(mid.x + bulge * half.y, mid.y - bulge * half.x, start.z);
}

gePoint3 ArcMidPointFromCentre(const gePoint3& start, const gePoint3& end, double radius, const gePoint2& centre)
{
    const gePoint2 s = XY(start);
    const gePoint2 e = XY(end);
    const gePoint2 mid = (s + e) * 0.5;
    // With the centre on the chord's midpoint there is no direction to go in, so the answer is an
    // unset point; BulgeFromRadiusAndCentreWith reads that as a half circle.
    if (gePoint2::isNear(mid, centre, 1e-6))
        return gePoint3();
    gePoint2 towards = mid - centre;
    towards.normalize();
    const double angle = gePoint2::angleBetween(s - centre, e - centre);
    // A positive radius stands for an anticlockwise arc. If the arc covers more than half a turn,
    // its middle lies across the centre from the chord, hence the choice of sign below.
    const double swept = radius > 0.0 ? 2.0 * gePi - angle : angle;
    const double r = std::fabs(radius);
    const gePoint2 p = swept > gePi ? centre - towards * r : centre + towards * r;
    return gePoint3(p, start.z);
}

namespace {

// Common body of the clamped and raw forms, which differ in the function passed. A vanishing
// radius counts as a straight span, bulge 0.
double BulgeFromRadiusAndCentreWith(const gePoint3& start, const gePoint3& end, double radius, const gePoint2& centre,
                                    double (*fromMidPoint)(const gePoint3&, const gePoint3&, const gePoint2&))
{
    if (std::fabs(radius) < 1e-24)
        return 0.0;
    const gePoint3 mid = ArcMidPointFromCentre(start, end, radius, centre);
    if (mid.isUnset())
        return std::copysign(1.0, radius);
    return fromMidPoint(start, end, XY(mid));
}

} // namespace

double BulgeFromRadiusAndCentre(const gePoint3& start, const gePoint3& end, double radius, const gePoint2& centre)
{
    return BulgeFromRadiusAndCentreWith(start, end, radius, centre, BulgeFromMidPoint);
}

// Can go beyond 1 for arcs wider than a half circle: (0, 0) to (2, 0) about (1, -0.75) with radius
// 1.25 has its middle at (1, -2) and gives 2, where the clamped form gives 1.
double BulgeFromRadiusAndCentreRaw(const gePoint3& start, const gePoint3& end, double radius, const gePoint2& centre)
{
    return BulgeFromRadiusAndCentreWith(start, end, radius, centre, BulgeFromMidPointRaw);
}

// ---- kdArcSpan -------------------------------------------------------------------------------

kdArcSpan::kdArcSpan() : kdSpan(WalkArc) {}

kdArcSpan::kdArcSpan(const gePoint3& start, const gePoint3& end, double bulge, int32_t type)
    : kdSpan(start, end, type, WalkArc), m_bulge(ClampBulge(bulge))
{
}

kdArcSpan::kdArcSpan(const gePoint2& start, const gePoint2& end, double bulge)
    : kdArcSpan(gePoint3(start, 0.0), gePoint3(end, 0.0), bulge)
{
}

kdArcSpan::kdArcSpan(const gePoint3& start, const gePoint3& end, const gePoint2& through)
    : kdSpan(start, end, TypeArc, WalkArc)
{
    // Works on the ends, so it has to come after the base class has stored them.
    SetControlPoint(0, through);
}

kdArcSpan::kdArcSpan(const gePoint2& start, const gePoint2& end, const gePoint2& through)
    : kdArcSpan(gePoint3(start, 0.0), gePoint3(end, 0.0), through)
{
}

kdArcSpan::kdArcSpan(const gePoint3& start, const gePoint3& end, const gePoint2& centre, bool antiClockwise,
                     int32_t type)
    : kdSpan(start, end, type, WalkArc)
{
    SetBulgeFromCentre(centre, antiClockwise);
}

void kdArcSpan::Serialize(Archive& ar)
{
    kdSpan::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_bulge;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "kdArcSpan");
    ar >> m_bulge;
    // The type code arrives with the base class data, so it can be tested only after that has been
    // read.
    span_support::RefuseTypeCode(span_support::IsForeignToArc(*this), "kdArcSpan");
}

void kdArcSpan::SetBulge(double bulge) { m_bulge = ClampBulge(bulge); }

std::unique_ptr<kdSpan> kdArcSpan::Clone() const
{
    auto* copy = span_support::NewSpan<kdArcSpan>(GetStart(), GetEnd(), 0.0, GetTypeCode());
    // Copied past the constructor's clamp, so that the clone holds exactly the same value.
    if (copy)
        copy->m_bulge = m_bulge;
    return std::unique_ptr<kdSpan>(copy);
}

bool kdArcSpan::Split(double t, std::unique_ptr<kdSpan>& first, std::unique_ptr<kdSpan>& second) const
{
    if (t <= 0.0 || t >= 1.0)
        return SplitWhole(t, first, second);
    const gePoint3 at = gePoint3(GetPointAt(t), GetStart().z);
    // Each part is rebuilt from a point it passes through. That point need not be the part's
    // middle, because SetControlPoint finds the circle through three points.
    const gePoint2 firstThrough = GetPointAt(t / 2.0);
    const gePoint2 secondThrough = GetPointAt(t + (1.0 - t) / 2.0);
    first.reset(span_support::NewSpan<kdArcSpan>(GetStart(), at, 0.0, GetTypeCode()));
    if (first)
        first->SetControlPoint(0, firstThrough);
    second.reset(span_support::NewSpan<kdArcSpan>(at, GetEnd(), 0.0, GetTypeCode()));
    if (second)
        second->SetControlPoint(0, secondThrough);
    return first && second;
}

bool kdArcSpan::Polygonize(kdPolygonizeCallback callback, void* userData, bool endsOnly, double tolerance) const
{
    return PolygonizeInline([&](const gePoint3& p, int position,
                                int pieceType) { return callback(p, position, this, pieceType, userData); },
                            endsOnly, tolerance);
}

bool kdArcSpan::Reverse()
{
    kdSpan::Reverse();
    // With the ends swapped, right of the chord becomes left, so the sign has to change for the
    // arc to keep its shape.
    m_bulge = -m_bulge;
    return true;
}

// Returns the squared distance. An arc flatter than the limit is treated as its chord, since its
// centre would be too far away to compute with well.
double kdArcSpan::ClosestPoint(const gePoint2& p, double* t, gePoint2* closest, double) const
{
    if (GetSagittaSquared() < 1e-9)
        return span_support::ClosestOnChord(XY(GetStart()), XY(GetEnd()), p, t, closest);

    gePoint3 centre3;
    const double r = ArcCentreFromBulge(GetStart(), GetEnd(), m_bulge, centre3);
    const gePoint2 centre = XY(centre3);
    const gePoint2 start = XY(GetStart());
    const gePoint2 end = XY(GetEnd());
    const int side = m_bulge > 0.0 ? 1 : -1;
    // The point is inside the wedge between the two end radii when it is on the inner side of
    // both. Two side tests are enough because the arc spans no more than half a turn. Outside the
    // wedge the nearer end is the answer, and a tie goes to the end point.
    const bool inSector = gePoint2::sideOf(p, centre, start) == side && gePoint2::sideOf(p, centre, end) == -side;

    double at;
    gePoint2 point;
    double distanceSq;
    if (inSector) {
        gePoint2 offset = p - centre;
        // This close to the centre the direction is mere rounding and all arc points are about
        // equally far, so the middle stands for them.
        if (offset.lengthSquared() < 1e-14) {
            point = XY(GetMidArcPoint());
            at = 0.5;
            distanceSq = r * r;
        } else {
            offset.normalize();
            point = centre + offset * r;
            at = FindParam(point, 0.0, 1.0, 1e-12);
            distanceSq = (p - point).lengthSquared();
        }
    } else {
        const double toStart = (p - start).lengthSquared();
        const double toEnd = (p - end).lengthSquared();
        const bool startWins = toStart < toEnd;
        point = startWins ? start : end;
        at = startWins ? 0.0 : 1.0;
        distanceSq = startWins ? toStart : toEnd;
    }
    if (t)
        *t = at;
    if (closest)
        *closest = point;
    return distanceSq;
}

// A rational form that needs neither centre nor angles and becomes the plain chord at bulge 0. The
// parameter is not proportional to arc length: on the half circle from (0, 0) to (2, 0) with bulge
// 1, t = 0.25 gives (0.2, -0.6), about 37 degrees from the start instead of 45.
gePoint2 kdArcSpan::GetPointAt(double t) const
{
    const gePoint2 start = XY(GetStart());
    if (t <= 0.0)
        return start;
    if (t >= 1.0)
        return XY(GetEnd());
    const gePoint2 d = XY(GetEnd()) - start;
    const double b = m_bulge;
    const double f = 2.0 * t * (1.0 - t) * b;
    const double g = 1.0 - 2.0 * t;
    const double k = t * (1.0 - b * b * g);
    const double n = 1.0 + b * b * g * g;
    return gePoint2(start.x + (k * d.x + f * d.y) / n, start.y + (k * d.y - f * d.x) / n);
}

gePoint3 kdArcSpan::GetPointAt3D(double t) const
{
    if (t <= 0.0)
        return GetStart();
    if (t >= 1.0)
        return GetEnd();
    // Every inner point takes the start's z; the end's z appears only from t = 1 on.
    return gePoint3(GetPointAt(t), GetStart().z);
}

int kdArcSpan::GetControlPointCount() const { return 1; }

gePoint2 kdArcSpan::GetControlPoint(int index) const
{
    if (index != 0)
        return gePoint2();
    return XY(GetMidArcPoint());
}

bool kdArcSpan::SetControlPoint(int index, const gePoint2& p)
{
    if (index != 0)
        return false;
    const gePoint2 start = XY(GetStart());
    const gePoint2 end = XY(GetEnd());
    // The arc runs anticlockwise when the through point lies right of the chord.
    const bool antiClockwise = gePoint2::sideOf(p, start, end) == -1;
    const double halfChord = GetChordLength() / 2.0;
    const gePoint2 mid = (start + end) * 0.5;
    // A point outside the circle that has the chord as diameter would need more than a half
    // circle, so the arc stops at the half circle on that side. On the chord (0, 0) to (2, 0), (1,
    // -1.5) gives bulge 1.
    if ((p - mid).lengthSquared() > halfChord * halfChord) {
        m_bulge = antiClockwise ? 1.0 : -1.0;
        return true;
    }
    gePoint2 centre;
    const double radius = CircleFromThreePoints(start, end, p, centre);
    // No circle passes through three points in a line, so the span becomes straight.
    if (radius == 0.0) {
        m_bulge = 0.0;
        return true;
    }
    m_bulge = ClampBulge(BulgeFromRadiusAndCentre(GetStart(), GetEnd(), antiClockwise ? radius : -radius, centre));
    return true;
}

// Points along the direction of travel. Without normalise the length is the radius, or the chord
// length when the bulge is 0.
gePoint2 kdArcSpan::TangentAt(const gePoint3& at, bool normalise) const
{
    if (m_bulge == 0.0)
        return span_support::TangentOf(XY(GetEnd()) - XY(GetStart()), normalise);
    gePoint3 centre;
    ArcCentreFromBulge(GetStart(), GetEnd(), m_bulge, centre);
    gePoint2 radial = XY(at) - XY(centre);
    if (normalise)
        radial.normalize();
    // The radius turned a quarter clockwise points along a clockwise arc.
    const gePoint2 tangent(radial.y, -radial.x);
    return m_bulge > 0.0 ? -tangent : tangent;
}

gePoint2 kdArcSpan::GetStartTangent(bool normalise) const { return TangentAt(GetStart(), normalise); }

gePoint2 kdArcSpan::GetEndTangent(bool normalise) const { return TangentAt(GetEnd(), normalise); }

int kdArcSpan::GetSnapPointCount() const { return 2; }

void kdArcSpan::GetSnapPoint(int index, kdSnapPoint& out) const
{
    if (index == 0) {
        kdSpan::GetSnapPoint(index, out);
    } else if (index == 1) {
        gePoint3 centre;
        GetCentre(centre);
        out.kind = kdSnapPoint::Centre;
        out.x = centre.x;
        out.y = centre.y;
    }
}

double kdArcSpan::GetCentre(gePoint3& centre) const
{
    return ArcCentreFromBulge(GetStart(), GetEnd(), m_bulge, centre);
}

// Signed, positive for anticlockwise, whereas GetCentre returns the size alone.
double kdArcSpan::GetRadius() const { return RadiusFromBulge(GetStart(), GetEnd(), m_bulge); }

double kdArcSpan::GetSweep(double* radius, gePoint3* centre) const
{
    gePoint3 c;
    const double r = ArcCentreFromBulge(GetStart(), GetEnd(), m_bulge, c);
    if (radius)
        *radius = r;
    if (centre)
        *centre = c;
    // A straight span has no sweep to measure and reports pi, so callers that care must test the
    // bulge or radius themselves.
    if (r == 0.0)
        return gePi;
    // A clockwise arc is measured from its end to its start, so that the angle is taken in the
    // same sense for both directions.
    const gePoint3& from = m_bulge > 0.0 ? GetStart() : GetEnd();
    const gePoint3& to = m_bulge > 0.0 ? GetEnd() : GetStart();
    return AngleAtVertex(from.x, from.y, c.x, c.y, to.x, to.y);
}

gePoint3 kdArcSpan::GetMidArcPoint() const
{
    const gePoint2 start = XY(GetStart());
    const gePoint2 mid = (start + XY(GetEnd())) * 0.5;
    const gePoint2 half = mid - start;
    return gePoint3(mid.x + m_bulge * half.y, mid.y - m_bulge * half.x, GetStart().z);
}

double kdArcSpan::GetSagittaSquared() const
{
    const gePoint2 mid = (XY(GetStart()) + XY(GetEnd())) * 0.5;
    return (XY(GetMidArcPoint()) - mid).lengthSquared();
}

// Compares angles only, so p is expected to lie on the arc's circle already. Both ends count as
// within, as far as rounding allows.
bool kdArcSpan::IsWithinSweep(const gePoint2& p, const gePoint2& centre) const
{
    if (!IsArc())
        return false;
    const gePoint3& s = GetStart();
    const double angle = m_bulge < 0.0 ? AngleAtVertex(p.x, p.y, centre.x, centre.y, s.x, s.y)
                                       : AngleAtVertex(s.x, s.y, centre.x, centre.y, p.x, p.y);
    return angle <= GetSweep();
}

// Off the chord's midpoint the flag plays no part: the arc is the shorter one, bulging away from
// the centre, and the centre's side sets its direction. The flag decides just the half circle,
// where both directions fit.
void kdArcSpan::SetBulgeFromCentre(const gePoint2& centre, bool antiClockwise)
{
    const gePoint2 start = XY(GetStart());
    const gePoint2 mid = (start + XY(GetEnd())) * 0.5;
    if (gePoint2::isNear(centre, mid, 1e-9)) {
        m_bulge = antiClockwise ? 1.0 : -1.0;
        return;
    }
    const double r = (start - centre).length();
    gePoint2 towards = mid - centre;
    towards.normalize();
    m_bulge = BulgeFromMidPoint(GetStart(), GetEnd(), centre + towards * r);
}

// Finds the parameter of a point on the arc by halving the range. The tolerance is a squared
// distance, so the 1e-12 from ClosestPoint means 1e-6 in length. The depth limit ends the search
// for a point that never comes within it.
double kdArcSpan::FindParam(const gePoint2& p, double lo, double hi, double tolerance, int depth) const
{
    const double middle = (lo + hi) / 2.0;
    if (depth + 1 > 64)
        return middle;
    const gePoint2 atLo = GetPointAt(lo);
    const double toLo = (p - atLo).lengthSquared();
    const double toHi = (p - GetPointAt(hi)).lengthSquared();
    if (toHi < toLo && toHi <= tolerance)
        return hi;
    if (toHi > toLo && toLo <= tolerance)
        return lo;
    if (toHi == toLo)
        return middle;
    // The nearer end does not tell which half holds p (a point just before the middle can lie
    // nearer the far end). Chords from the point at lo grow along an arc of at most a half
    // circle, so p lies in the lower half when it is no farther from there than the middle is.
    const double middleFromLo = (GetPointAt(middle) - atLo).lengthSquared();
    return toLo <= middleFromLo ? FindParam(p, lo, middle, tolerance, depth + 1)
                                : FindParam(p, middle, hi, tolerance, depth + 1);
}

int IntersectCircleWithArc(const kdArcSpan& arc, const gePoint2& centre, double radius, gePoint3& first,
                           gePoint3& second)
{
    first = gePoint3();
    second = gePoint3();
    gePoint3 arcCentre;
    const double arcRadius = arc.GetCentre(arcCentre);
    gePoint2 a, b;
    if (!IntersectCircles(arcCentre.x, arcCentre.y, arcRadius, centre.x, centre.y, radius, a, b))
        return 0;
    int count = 0;
    for (const gePoint2& p : {a, b}) {
        if (!arc.IsWithinSweep(p, XY(arcCentre)))
            continue;
        (count == 0 ? first : second) = gePoint3(p, arcCentre.z);
        // Counting after the store puts a lone hit in first, whichever of the two crossings it
        // was; second then stays unset.
        ++count;
    }
    return count;
}
