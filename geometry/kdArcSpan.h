#pragma once
// A circular arc of at most a half circle, stored as its two ends and a bulge b = tan(sweep / 4),
// positive for anticlockwise travel from start to end. Centre, radius, sweep, mid point and
// tangents are derived on demand in x and y; derived points take the z of the start. A zero
// bulge behaves as the chord (radius 0, sweep pi, tangents of a line); degenerate arcs never
// raise an error.

#include <algorithm>
#include <cmath>

#include "geometry/kdSpan.h"

class kdArcSpan : public kdSpan {
    CALVORA_DECLARE_SERIAL(kdArcSpan)

public:
    kdArcSpan(); // unset ends, type -1, bulge 0
    // The bulge is clamped to [-1, 1].
    kdArcSpan(const gePoint3& start, const gePoint3& end, double bulge, int32_t type = TypeArc);
    kdArcSpan(const gePoint2& start, const gePoint2& end, double bulge); // z 0
    // The arc from start to end through a point (see SetControlPoint).
    kdArcSpan(const gePoint3& start, const gePoint3& end, const gePoint2& through);
    kdArcSpan(const gePoint2& start, const gePoint2& end, const gePoint2& through); // z 0
    // The arc about a centre (see SetBulgeFromCentre).
    kdArcSpan(const gePoint3& start, const gePoint3& end, const gePoint2& centre, bool antiClockwise,
              int32_t type = TypeArc);

    // The stored bulge is read as it is, without clamping.
    void Serialize(Archive& ar) override;

    std::unique_ptr<kdSpan> Clone() const override;
    // Both pieces keep the type code; the split point takes the start's z.
    bool Split(double t, std::unique_ptr<kdSpan>& first, std::unique_ptr<kdSpan>& second) const override;
    // False for a tolerance of 0 or less. Ends only delivers the arc whole (its own code as the
    // piece type). Otherwise the interval count comes from the angular step whose chord strays
    // the tolerance from the arc (at most pi/20, at most 2^20 intervals), and the points are
    // evenly spaced in angle, so that no chord strays beyond the tolerance.
    bool Polygonize(kdPolygonizeCallback callback, void* userData, bool endsOnly, double tolerance) const override;
    // Polygonize for any callable visit(point, position, pieceType) -> bool, inline, for walks
    // over many spans; the same points.
    template <class Visit> bool PolygonizeInline(Visit&& visit, bool endsOnly, double tolerance) const;
    bool Reverse() override; // also negates the bulge
    double ClosestPoint(const gePoint2& p, double* t, gePoint2* closest, double tolerance) const override;
    // The rational parameter of the bulge form: 0.5 is the mid-arc point, but the points are not
    // evenly spaced in angle.
    gePoint2 GetPointAt(double t) const override;
    int GetControlPointCount() const override;
    gePoint2 GetControlPoint(int index) const override; // 0: the mid-arc point
    // Index 0 makes the arc pass through p: a semicircle on p's side when p lies beyond the half
    // chord from the chord midpoint, the chord (bulge 0) when p is on it.
    bool SetControlPoint(int index, const gePoint2& p) override;
    gePoint2 GetStartTangent(bool normalise) const override; // unnormalised: the radius's length
    gePoint2 GetEndTangent(bool normalise) const override;
    int GetSnapPointCount() const override;
    void GetSnapPoint(int index, kdSnapPoint& out) const override; // 0: midpoint, 1: centre

    double GetBulge() const { return m_bulge; }
    void SetBulge(double bulge); // clamped to [-1, 1]
    bool IsAntiClockwise() const { return m_bulge > 0.0; }
    // The centre (chord midpoint for a zero sagitta); returns |radius|.
    double GetCentre(gePoint3& centre) const;
    double GetRadius() const; // signed, the sign of the bulge; 0 for the chord
    // The included angle in [0, 2 pi), pi for a zero radius; |radius| and centre when asked.
    double GetSweep(double* radius = nullptr, gePoint3* centre = nullptr) const;
    gePoint3 GetMidArcPoint() const;
    double GetSagittaSquared() const;
    // The point at t with the start's z; the ends themselves (with their z) for t <= 0, t >= 1.
    gePoint3 GetPointAt3D(double t) const;
    // True when p, seen from the centre, lies within the arc's sweep; false for a span whose code
    // is not an arc kind.
    bool IsWithinSweep(const gePoint2& p, const gePoint2& centre) const;
    // Sets the bulge of the arc about the centre. The direction decides only when the centre
    // lies on the chord midpoint (within 1e-9): a semicircle either way.
    void SetBulgeFromCentre(const gePoint2& centre, bool antiClockwise);
    // The parameter in [lo, hi] of a point p on the arc, by bisection on the squared distances
    // to the ends of the interval (tolerance compared with squared distances).
    double FindParam(const gePoint2& p, double lo, double hi, double tolerance, int depth = 0) const;

private:
    // The points between the ends, evenly spaced in angle over the intervals.
    template <class Visit> bool PolygonizeInterior(Visit& visit, int intervals) const;
    // The tangent of travel at one of the ends.
    gePoint2 TangentAt(const gePoint3& at, bool normalise) const;

    double m_bulge = 0.0;
};

namespace arc_polygon {

// The largest angular step of a polygonised arc.
inline constexpr double MaxStep = 0.15707963267948966;
// A tolerance far below the double resolution of the radius asks for an angular step of 0; the
// interval count is bounded so that polygonising always ends.
inline constexpr double MaxIntervals = 1 << 20;

// The number of chords an arc of the sweep and |radius| is polygonised into at the tolerance
// (1: the chord alone). For a radius below about 324 times the tolerance the step is the
// largest, so the count does not change with the tolerance.
inline int IntervalCount(double sweep, double radius, double tolerance)
{
    if (!(tolerance <= radius))
        return 1;
    const double step = std::min(2.0 * std::acos((radius - tolerance) / radius), MaxStep);
    double count = std::ceil(sweep / step);
    if (!(count <= MaxIntervals))
        count = std::isnan(count) ? 1.0 : MaxIntervals;
    return count > 1.0 ? int(count) : 1;
}

} // namespace arc_polygon

template <class Visit> bool kdArcSpan::PolygonizeInline(Visit&& visit, bool endsOnly, double tolerance) const
{
    if (tolerance <= 0.0)
        return false;
    if (endsOnly)
        return visit(GetStart(), PositionFirst, GetType()) && visit(GetEnd(), PositionLast, GetType());
    double r = 0.0;
    const double sweep = GetSweep(&r);
    if (!visit(GetStart(), PositionFirst, TypeLine))
        return false;
    const int intervals = arc_polygon::IntervalCount(sweep, r, tolerance);
    if (intervals > 1 && !PolygonizeInterior(visit, intervals))
        return false;
    return visit(GetEnd(), PositionLast, TypeLine);
}

// Points even in the rational parameter crowd towards the middle and leave the middle chords too
// far from the arc; even steps in angle keep every chord within the tolerance. With the bulge form's
// point written through the half angle phi from the mid-arc direction (tan phi = b (2 t - 1)) and
// (c, u) = (cos phi, sin phi / b) up to a common factor, the point is
// start + (K d + F d turned a quarter clockwise) / N with K = (c + u)(c + b^2 u) / 2,
// F = b (c - u)(c + u) / 2 and N = c^2 + b^2 u^2. Phi runs evenly from -atan b to atan b; (c, u)
// turns by a fixed rotation from (1, -1), and since the form is homogeneous, rounding that
// changes the length of (c, u) moves no point off the arc.
template <class Visit> bool kdArcSpan::PolygonizeInterior(Visit& visit, int intervals) const
{
    const gePoint3& s = GetStart();
    const gePoint2 d(GetEnd().x - s.x, GetEnd().y - s.y);
    const double b = m_bulge, bb = b * b;
    const double step = 2.0 * std::atan(b) / intervals;
    const double cosStep = std::cos(step), sinStep = std::sin(step);
    const double uFromC = sinStep / b, cFromU = sinStep * b;
    double c = 1.0, u = -1.0;
    for (int k = 1; k < intervals; ++k) {
        const double nextC = c * cosStep - u * cFromU;
        u = u * cosStep + c * uFromC;
        c = nextC;
        const double sum = c + u;
        const double along = sum * (c + bb * u);
        const double across = b * (c - u) * sum;
        const double scale = 0.5 / (c * c + bb * u * u);
        const gePoint3 p(s.x + (along * d.x + across * d.y) * scale, s.y + (along * d.y - across * d.x) * scale, s.z);
        if (!visit(p, PositionMiddle, TypeLine))
            return false;
    }
    return true;
}

// Bulge arithmetic, all in x and y; points made in 3D take the z of the start.

// |radius| of the arc of bulge b and its centre (the chord midpoint and 0 for a zero sagitta).
double ArcCentreFromBulge(const gePoint3& start, const gePoint3& end, double bulge, gePoint3& centre);
// Signed radius |chord| / (2 sin(2 atan b)); 0 when that is not finite (a zero bulge).
double RadiusFromBulge(const gePoint3& start, const gePoint3& end, double bulge);
// Signed height of the arc over its chord.
double SagittaFromBulge(const gePoint3& start, const gePoint3& end, double bulge);
double BulgeFromRadius(const gePoint3& start, const gePoint3& end, double radius);
double BulgeFromHeight(const gePoint3& start, const gePoint3& end, double height);
// The bulge of the arc through a mid point, clamped to [-1, 1]; 0 for a zero chord.
double BulgeFromMidPoint(const gePoint3& start, const gePoint3& end, const gePoint2& mid);
double BulgeFromMidPointRaw(const gePoint3& start, const gePoint3& end, const gePoint2& mid);
// The mid-arc point of bulge b; unset when the ends lie within 1e-9 of each other.
gePoint3 MidArcPointFromBulge(const gePoint3& start, const gePoint3& end, double bulge);
// The point halfway along the arc of signed radius r about the centre (anticlockwise for r > 0),
// the far side when that arc sweeps more than a half circle; unset when the chord midpoint lies
// within 1e-6 of the centre.
gePoint3 ArcMidPointFromCentre(const gePoint3& start, const gePoint3& end, double radius, const gePoint2& centre);
// 0 for |r| < 1e-24; the semicircle (1 with the sign of r) when the centre is the chord midpoint.
double BulgeFromRadiusAndCentre(const gePoint3& start, const gePoint3& end, double radius, const gePoint2& centre);
double BulgeFromRadiusAndCentreRaw(const gePoint3& start, const gePoint3& end, double radius, const gePoint2& centre);

// The points where the circle of that centre and radius meets the arc, first then second, with
// the z of the arc's centre; returns their count (0 to 2). Outputs not filled are unset.
int IntersectCircleWithArc(const kdArcSpan& arc, const gePoint2& centre, double radius, gePoint3& first,
                           gePoint3& second);
