/*
 * Checks kdArcSpan, an arc held as start, end and bulge, together with the free functions that
 * convert between bulge, radius, height and centre. The bulge is the tangent of a quarter of the
 * sweep, positive for anticlockwise travel and limited to a half circle, so expected values come
 * from circles that are easy to work out by hand. For the polygon tests, Collect gathers the
 * delivered points, CircleWalk describes the ideal circle and MeasureAgainstCircle compares the
 * two. That measurement relies on the polygon starting at the walk's angle zero and following its
 * direction.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/tests/SpanTestUtil.h"

using spantest::Collect;

namespace {

constexpr double kPi = 3.141592653589793;

// The anticlockwise half circle over the unit circle's top.
kdArcSpan TopSemicircle() { return kdArcSpan(gePoint2(1.0, 0.0), gePoint2(-1.0, 0.0), 1.0); }

// The anticlockwise quarter of the circle of radius 10 about the origin.
kdArcSpan Quarter10() { return kdArcSpan(gePoint2(10.0, 0.0), gePoint2(0.0, 10.0), std::tan(kPi / 8.0)); }

TEST(kdArcSpan, SemicircleGeometry)
{
    const kdArcSpan arc = TopSemicircle();
    gePoint3 centre;
    // GetCentre returns the radius and writes the centre into its argument.
    EXPECT_NEAR(arc.GetCentre(centre), 1.0, 1e-15);
    EXPECT_XY_NEAR(centre, 0.0, 0.0, 1e-15);
    EXPECT_NEAR(arc.GetRadius(), 1.0, 1e-15);
    EXPECT_NEAR(arc.GetSweep(), kPi, 1e-15);
    EXPECT_XY_NEAR(arc.GetMidArcPoint(), 0.0, 1.0, 1e-15);
    // An arc has a single control point, its mid-arc point; index 1 comes back unset.
    EXPECT_XY_NEAR(arc.GetControlPoint(0), 0.0, 1.0, 1e-15);
    EXPECT_TRUE(arc.GetControlPoint(1).isUnset());
    EXPECT_NEAR(arc.GetSagittaSquared(), 1.0, 1e-15);
    EXPECT_TRUE(arc.IsAntiClockwise());
}

TEST(kdArcSpan, PointAtFollowsTheRationalParameter)
{
    // For this half circle the angle travelled is 2 atan(t / (1 - t)): t = 0.25 gives 2 atan(1/3)
    // = 36.87 degrees, the point (0.8, 0.6). Parameters outside 0 to 1 are held at the ends.
    const kdArcSpan arc = TopSemicircle();
    struct Case {
        double t, x, y;
    };
    // 0.25 lies 36.87 degrees round, not 45.
    const Case cases[] = {{-1.0, 1.0, 0.0},  {0.0, 1.0, 0.0},  {0.25, 0.8, 0.6}, {0.5, 0.0, 1.0},
                          {0.75, -0.8, 0.6}, {1.0, -1.0, 0.0}, {2.0, -1.0, 0.0}};
    for (const Case& c : cases)
        EXPECT_XY_NEAR(arc.GetPointAt(c.t), c.x, c.y, 1e-15) << c.t;

    // The height is not interpolated: points before the end take the start's z of 4, and only t =
    // 1 gives 6.
    const kdArcSpan raised(gePoint3(1.0, 0.0, 4.0), gePoint3(-1.0, 0.0, 6.0), 1.0);
    EXPECT_EQ(raised.GetPointAt3D(0.0).z, 4.0);
    EXPECT_EQ(raised.GetPointAt3D(0.5).z, 4.0);
    EXPECT_EQ(raised.GetPointAt3D(1.0).z, 6.0);
    EXPECT_EQ(raised.GetMidArcPoint().z, 4.0);
}

TEST(kdArcSpan, BulgeIsClampedToAHalfCircleAndReversed)
{
    // A half circle has the bulge tan(45 degrees) = 1, so values beyond 1 or -1 are cut to the
    // half circle on the same side.
    EXPECT_EQ(kdArcSpan(gePoint2(0.0, 0.0), gePoint2(1.0, 0.0), 1.7).GetBulge(), 1.0);
    EXPECT_EQ(kdArcSpan(gePoint2(0.0, 0.0), gePoint2(1.0, 0.0), -3.0).GetBulge(), -1.0);

    kdArcSpan arc(gePoint3(1.0, 2.0, 3.0), gePoint3(4.0, 5.0, 6.0), 0.4, kdSpan::TypeLeadOutArc);
    // Swapping the ends alone would put the arc on the other side of its chord, so the bulge must
    // change sign with them. The type code stays.
    EXPECT_TRUE(arc.Reverse());
    EXPECT_EQ(arc.GetBulge(), -0.4);
    EXPECT_EQ(arc.GetStart(), gePoint3(4.0, 5.0, 6.0));
    EXPECT_EQ(arc.GetEnd(), gePoint3(1.0, 2.0, 3.0));
    EXPECT_EQ(arc.GetTypeCode(), kdSpan::TypeLeadOutArc);
}

// Counts of delivered points and the chord deviation they keep.
TEST(kdArcSpan, PolygonStepCounts)
{
    struct Case {
        kdArcSpan arc;
        double tolerance;
        size_t points;
    };
    // sweep 1 radian on radius 10: the step is capped at pi/20, so ceil(1 / 0.157) = 7 intervals.
    const double oneRadian = std::tan(0.25);
    // A chord over an angle s strays r(1 - cos(s / 2)) from its arc, so the widest step allowed is
    // 2 acos(1 - tolerance / r). For 1 radian at a tolerance of 0.5 that would be 0.635, above the
    // cap of 0.157, so the cap decides: 7 intervals and 8 points.
    const Case cases[] = {
        {Quarter10(), 0.01, 19}, // 2 acos(0.999) = 0.0895: 18 intervals
        {kdArcSpan(gePoint2(10.0, 0.0), gePoint2(10.0 * std::cos(1.0), 10.0 * std::sin(1.0)), oneRadian), 0.5, 8},
        {Quarter10(), 20.0, 2},                                            // tolerance beyond the radius: the chord
        {kdArcSpan(gePoint2(0.0, 0.0), gePoint2(5.0, 0.0), 0.0), 0.01, 2}, // zero bulge
    };
    for (const Case& c : cases) {
        const auto polygon = Collect(c.arc, false, c.tolerance);
        ASSERT_TRUE(polygon.ok);
        ASSERT_EQ(polygon.points.size(), c.points) << c.tolerance;
        // The ends are compared exactly because they must be the stored points, not ones computed
        // from the angle; otherwise neighbouring spans would no longer meet.
        EXPECT_EQ(polygon.points.front().point, c.arc.GetStart());
        EXPECT_EQ(polygon.points.back().point, c.arc.GetEnd());
        for (size_t i = 0; i < polygon.points.size(); ++i) {
            // A polygon of two points has a first and a last but no middle.
            const int expected = i == 0                           ? kdSpan::PositionFirst
                                 : i + 1 == polygon.points.size() ? kdSpan::PositionLast
                                                                  : kdSpan::PositionMiddle;
            EXPECT_EQ(polygon.points[i].position, expected);
            // Once the arc is broken up its pieces are reported as lines. Delivering the ends only
            // keeps the arc's own code instead.
            EXPECT_EQ(polygon.points[i].pieceType, kdSpan::TypeLine);
        }
    }
}

TEST(kdArcSpan, QuarterArcPolygonLiesOnTheCircleInOrder)
{
    const kdArcSpan arc = Quarter10();
    const auto polygon = Collect(arc, false, 0.01);
    ASSERT_EQ(polygon.points.size(), 19u); // start, 17 intermediate points, end
    // The start lies at angle 0, so -1 lets the first comparison pass. A quarter from 0 to 90
    // degrees never meets the wrap of atan2 at 180.
    double lastAngle = -1.0;
    for (const auto& d : polygon.points) {
        EXPECT_NEAR(std::hypot(d.point.x, d.point.y), 10.0, 1e-12);
        const double angle = std::atan2(d.point.y, d.point.x);
        EXPECT_GT(angle, lastAngle);
        lastAngle = angle;
    }
}

TEST(kdArcSpan, ClockwiseArcPolygonTurnsTheOtherWay)
{
    // The same quarter travelled clockwise from (0, 10) to (10, 0).
    const kdArcSpan arc(gePoint2(0.0, 10.0), gePoint2(10.0, 0.0), -std::tan(kPi / 8.0));
    const auto polygon = Collect(arc, false, 0.01);
    ASSERT_EQ(polygon.points.size(), 19u);
    for (const auto& d : polygon.points) {
        EXPECT_NEAR(std::hypot(d.point.x, d.point.y), 10.0, 1e-12);
        // On the circle, x and y both not negative leaves just the first quadrant, so a polygon
        // going the long way round would fail.
        EXPECT_GE(d.point.x, -1e-12);
        EXPECT_GE(d.point.y, -1e-12);
    }
}

// A circle, and the polygon of arcs on it travelled from the angle a0 in one direction.
struct CircleWalk {
    gePoint2 centre;
    double radius;
    double a0;
    double direction; // 1 anticlockwise, -1 clockwise

    // Takes the angle travelled since a0 in radians, counted positive in the walk's own direction.
    // With a0 = 0, radius 10 and direction -1, a quarter turn gives the centre plus (0, -10).
    gePoint2 At(double along) const
    {
        const double a = a0 + direction * along;
        return gePoint2(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a));
    }
};

// Lengths are in the units of the points and the swept angle is in radians. The shortest chord
// starts out huge so that the first real chord replaces it.
struct Deviation {
    double worst = 0.0;                     // of the arc from the chord it spans
    double swept = 0.0;                     // angle travelled by the polygon
    double shortest = 1e300, longest = 0.0; // chords
};

// Checks that every vertex lies on the circle, in order of travel, and measures each chord
// against the arc it spans by sampling that arc densely in angle.
Deviation MeasureAgainstCircle(const std::vector<gePoint2>& polygon, const CircleWalk& circle)
{
    Deviation d;
    // The allowance grows with the radius and the centre's distance from the origin, because the
    // rounding of the coordinates grows with their size.
    const double onCircle = 1e-12 * (circle.radius + std::hypot(circle.centre.x, circle.centre.y));
    // Travel is counted from zero, so the first vertex must be circle.At(0.0), or the samples
    // below are taken from the wrong stretch of the circle.
    std::vector<double> angles{0.0};
    for (size_t i = 0; i < polygon.size(); ++i) {
        const gePoint2 v = polygon[i] - circle.centre;
        EXPECT_NEAR(v.length(), circle.radius, onCircle) << "vertex " << i;
        if (i == 0)
            continue;
        const gePoint2 u = polygon[i - 1] - circle.centre;
        // The cross and dot products give the signed turn from u to v, and the direction makes
        // forward travel positive. Going anticlockwise from (1, 0) to (0, 1) they are 1 and 0, a
        // turn of pi / 2. A chord may not span more than a half circle, as a larger turn would
        // read as a backward one.
        double step = circle.direction * std::atan2(u.x * v.y - u.y * v.x, u.x * v.x + u.y * v.y);
        // Over a half circle the cross product is zero but for rounding, and its sign decides
        // between pi and -pi. Adding a full turn makes the second into the first.
        if (step < -kPi + 1e-9) // a lone chord over a half circle: either way round reads as pi
            step += 2.0 * kPi;
        EXPECT_GT(step, 0.0) << "vertex " << i;
        angles.push_back(angles.back() + step);
        const gePoint2 a = polygon[i - 1], b = polygon[i];
        const double chord = (b - a).length();
        d.shortest = std::min(d.shortest, chord);
        d.longest = std::max(d.longest, chord);
        constexpr int samples = 32;
        // The two ends are skipped since they lie on the chord. The sample at k = 16 is the middle
        // of the arc, where it strays furthest.
        for (int k = 1; k < samples; ++k) {
            const gePoint2 p = circle.At(angles[i - 1] + step * k / samples);
            d.worst = std::max(d.worst, spantest::DistanceToSegment(p, a, b));
        }
    }
    d.swept = angles.back();
    return d;
}

std::vector<gePoint2> XYOf(const spantest::Polygon& polygon)
{
    std::vector<gePoint2> points;
    for (const auto& d : polygon.points)
        points.emplace_back(d.point.x, d.point.y);
    return points;
}

// Points spaced evenly in the rational parameter left the middle chords of a half circle up to
// 1.62 times the tolerance from the arc; spaced evenly in angle every chord stays within it.
TEST(kdArcSpan, EveryChordStaysWithinTheTolerance)
{
    const double sweeps[] = {0.5, 5.0, 30.0, 90.0, 135.0, 179.9, 180.0}; // degrees
    for (const double radius : {0.5, 3.0, 17.0, 50.0, 200.0}) {
        for (const double sweepDegrees : sweeps) {
            for (const double direction : {1.0, -1.0}) {
                const CircleWalk circle{gePoint2(3.0, -2.0), radius, 0.7, direction};
                const double sweep = sweepDegrees * kPi / 180.0;
                // The same formula serves both directions: 90 degrees gives a bulge of 0.414
                // anticlockwise and -0.414 clockwise.
                const kdArcSpan arc(circle.At(0.0), circle.At(sweep), direction * std::tan(sweep / 4.0));
                for (const double tolerance : {1.0, 0.3, 0.1, 0.01, 1e-3, 1e-4}) {
                    SCOPED_TRACE(::testing::Message() << "radius " << radius << " sweep " << sweepDegrees
                                                      << " direction " << direction << " tolerance " << tolerance);
                    const auto polygon = Collect(arc, false, tolerance);
                    ASSERT_TRUE(polygon.ok);
                    const Deviation d = MeasureAgainstCircle(XYOf(polygon), circle);
                    EXPECT_NEAR(d.swept, sweep, 1e-9);
                    // The share of the tolerance covers rounding in the step, and the share of the
                    // radius covers rounding in the coordinates, which counts most at the smallest
                    // tolerances.
                    EXPECT_LE(d.worst, tolerance * (1.0 + 1e-9) + 1e-12 * radius);
                    // Even steps in angle: all chords alike.
                    EXPECT_LE(d.longest - d.shortest, 1e-9 * radius);
                    // The length at the tolerance is that of the polygon.
                    const double chords = double(polygon.points.size() - 1);
                    // An even polygon of n chords has the length 2 n r sin(sweep / 2n). A half
                    // circle of radius 1 in two chords gives 4 sin(45 degrees) = 2.83.
                    EXPECT_NEAR(arc.GetLength(tolerance), 2.0 * chords * radius * std::sin(sweep / (2.0 * chords)),
                                1e-9 * radius);
                    std::vector<gePoint2> appended;
                    // With the flag true the start point is appended as well, so the count
                    // returned is that of the whole polygon.
                    EXPECT_EQ(arc.AppendPolyline(appended, tolerance, true), int(polygon.points.size()));
                    EXPECT_EQ(appended, XYOf(polygon));
                }
            }
        }
    }
}

// The points turn by a fixed rotation from one to the next; over the most intervals an arc may
// have, the rounding of a million turns must leave every point well within the chords' own
// straying from the arc (the least tolerance that still needs that many intervals).
TEST(kdArcSpan, TheLongestPolygonDoesNotDrift)
{
    for (const double direction : {1.0, -1.0}) {
        const CircleWalk circle{gePoint2(250.0, -120.0), 50.0, 0.4, direction};
        const double sweep = 179.0 * kPi / 180.0;
        const kdArcSpan arc(circle.At(0.0), circle.At(sweep), direction * std::tan(sweep / 4.0));
        std::vector<gePoint2> points;
        // At radius 50 this tolerance asks for steps of about 1.3e-7 radians, some 25 million
        // intervals, so the limit MaxIntervals takes over.
        ASSERT_GT(arc.AppendPolyline(points, 1e-13, true), 0);
        ASSERT_EQ(points.size(), size_t(arc_polygon::MaxIntervals) + 1);
        const double step = sweep / arc_polygon::MaxIntervals;
        double worst = 0.0;
        // Drift builds up along the arc, so looking at every 997th point is enough to see it
        // without computing a sine and cosine for each one.
        for (size_t k = 0; k < points.size(); k += 997)
            worst = std::max(worst, (points[k] - circle.At(step * double(k))).length());
        // The bound is a quarter of what one chord strays from its arc, about 1.5e-11 for a
        // million intervals on this radius.
        EXPECT_LT(worst, 0.25 * circle.radius * (1.0 - std::cos(step / 2.0)));
    }
}

// A nearly full circle is two spans of a contour; its polygon keeps the tolerance across both.
TEST(kdArcSpan, NearlyFullCircleContourStaysWithinTheTolerance)
{
    for (const double direction : {1.0, -1.0}) {
        const CircleWalk circle{gePoint2(-40.0, 25.0), 60.0, -1.2, direction};
        // A single span cannot sweep more than a half circle, so 359 degrees take two spans of
        // 179.5 each.
        const double half = 179.5 * kPi / 180.0;
        kdContour contour(0.001);
        ASSERT_TRUE(contour.MoveTo2D(circle.At(0.0)));
        ASSERT_TRUE(contour.ArcTo2D(circle.At(half), direction * std::tan(half / 4.0)));
        ASSERT_TRUE(contour.ArcTo2D(circle.At(2.0 * half), direction * std::tan(half / 4.0)));
        for (const double tolerance : {0.5, 0.01, 1e-4}) {
            std::vector<gePoint2> polygon;
            // The point shared by the two spans must appear once: a repeated one would give a step
            // of zero, which MeasureAgainstCircle rejects.
            ASSERT_GT(contour.GetPolyline(polygon, tolerance), 0);
            const Deviation d = MeasureAgainstCircle(polygon, circle);
            EXPECT_NEAR(d.swept, 2.0 * half, 1e-9) << tolerance;
            EXPECT_LE(d.worst, tolerance * (1.0 + 1e-9)) << tolerance;
        }
    }
}

TEST(kdArcSpan, PolygonisingEndsOnlyRefusalsAndBadTolerance)
{
    const kdArcSpan arc(gePoint3(10.0, 0.0, 1.0), gePoint3(0.0, 10.0, 2.0), std::tan(kPi / 8.0),
                        kdSpan::TypeLeadOutArc);
    // With the second argument true only the two ends are delivered, and they carry the arc's own
    // type code.
    const auto whole = Collect(arc, true, 0.01);
    ASSERT_TRUE(whole.ok);
    ASSERT_EQ(whole.points.size(), 2u);
    EXPECT_EQ(whole.points[0].pieceType, kdSpan::TypeLeadOutArc);
    EXPECT_EQ(whole.points[1].pieceType, kdSpan::TypeLeadOutArc);
    EXPECT_EQ(whole.points[1].position, kdSpan::PositionLast);

    // A tolerance that is not positive is refused before a point is delivered, and a negative one
    // is refused even when only the ends are wanted.
    EXPECT_FALSE(Collect(arc, false, 0.0).ok);
    EXPECT_FALSE(Collect(arc, true, -1.0).ok);
    EXPECT_TRUE(Collect(arc, false, 0.0).points.empty());

    int calls = 0;
    // The callback answers true, true, then false: the walk must stop at that third point and hand
    // the refusal back to the caller.
    EXPECT_FALSE(arc.PolygonizeWith([&](const gePoint3&, int, int) { return ++calls < 3; }, false, 0.01));
    EXPECT_EQ(calls, 3);

    // Intermediate points take the start's z, the end keeps its own.
    const auto polygon = Collect(arc, false, 0.01);
    EXPECT_EQ(polygon.points[5].point.z, 1.0);
    EXPECT_EQ(polygon.points.back().point.z, 2.0);
}

TEST(kdArcSpan, ToleranceFarBelowTheRadiusStillEnds)
{
    // Here 1 - tolerance / radius rounds to exactly 1, so a step taken from its acos would be 0
    // and the number of intervals without bound. The limit of 2^20 intervals is what ends the
    // walk.
    const kdArcSpan arc(gePoint2(1e9, 0.0), gePoint2(-1e9, 0.0), 1.0);
    size_t count = 0;
    // The count is above zero from the first call on, so the callback never ends the walk itself.
    EXPECT_TRUE(arc.PolygonizeWith([&](const gePoint3&, int, int) { return ++count > 0; }, false, 1e-12));
    EXPECT_GT(count, 2u);
    EXPECT_LE(count, (size_t(1) << 20) + 1);
}

TEST(kdArcSpan, LengthIsThePolygonLength)
{
    const kdArcSpan arc = TopSemicircle();
    const double length = arc.GetLength(1e-6);
    // The polygon's corners lie on the arc, so its length comes close to pi but stays below it.
    EXPECT_LT(length, kPi);
    EXPECT_NEAR(length, kPi, 1e-5);
    // A tolerance of 0 gives the length at 0.01 here, whereas polygonising refuses it.
    EXPECT_NEAR(arc.GetLength(0.0), arc.GetLength(0.01), 1e-15);
}

TEST(kdArcSpan, ThroughPointSetsTheBulge)
{
    const gePoint2 left(-1.0, 0.0), right(1.0, 0.0);
    struct Case {
        gePoint2 through;
        double bulge;
    };
    // The bulge is the through point's distance from the chord over half the chord's length, here
    // 1, and positive on the right of the travel from left to right. So (0, -0.5) gives 0.5, and
    // (0, -5) would give 5 but is cut to 1.
    const Case cases[] = {
        {gePoint2(0.0, -1.0), 1.0},                            // right of the chord at the half chord: semicircle
        {gePoint2(0.0, -5.0), 1.0},                            // beyond the half chord: semicircle on its side
        {gePoint2(0.0, 5.0), -1.0}, {gePoint2(0.3, 0.0), 0.0}, // on the chord
        {gePoint2(0.0, -0.5), 0.5}, {gePoint2(0.0, 0.5), -0.5},
    };
    for (const Case& c : cases) {
        kdArcSpan arc(left, right, 0.0);
        EXPECT_TRUE(arc.SetControlPoint(0, c.through));
        EXPECT_NEAR(arc.GetBulge(), c.bulge, 1e-15) << c.through.x << "," << c.through.y;
        EXPECT_NEAR(kdArcSpan(left, right, c.through).GetBulge(), c.bulge, 1e-15);
    }
    kdArcSpan arc(left, right, 0.3);
    // Only control point 0 can be set; a refused index must leave the bulge as it was.
    EXPECT_FALSE(arc.SetControlPoint(1, gePoint2(0.0, -1.0)));
    EXPECT_EQ(arc.GetBulge(), 0.3);
}

TEST(kdArcSpan, MidArcPointGivesBackItsBulge)
{
    for (const double bulge : {-1.0, -0.7, -0.25, -0.01, 0.01, 0.2, 0.5, 0.9, 1.0}) {
        const kdArcSpan arc(gePoint3(3.0, -1.0, 0.0), gePoint3(-2.0, 4.0, 0.0), bulge);
        // The copy starts out straight, so the bulge read afterwards can only come from the
        // control point.
        kdArcSpan copy(arc.GetStart(), arc.GetEnd(), 0.0);
        copy.SetControlPoint(0, arc.GetControlPoint(0));
        EXPECT_NEAR(copy.GetBulge(), bulge, 1e-9) << bulge;
    }
}

TEST(kdArcSpan, TangentsPointAlongTheTravel)
{
    const kdArcSpan anticlockwise(gePoint2(1.0, 0.0), gePoint2(0.0, 1.0), std::tan(kPi / 8.0));
    EXPECT_XY_NEAR(anticlockwise.GetStartTangent(true), 0.0, 1.0, 1e-15);
    EXPECT_XY_NEAR(anticlockwise.GetEndTangent(true), -1.0, 0.0, 1e-15);
    const kdArcSpan clockwise(gePoint2(0.0, 1.0), gePoint2(1.0, 0.0), -std::tan(kPi / 8.0));
    EXPECT_XY_NEAR(clockwise.GetStartTangent(true), 1.0, 0.0, 1e-15);
    EXPECT_XY_NEAR(clockwise.GetEndTangent(true), 0.0, -1.0, 1e-15);

    // Unnormalised the tangent has the radius's length.
    EXPECT_NEAR(Quarter10().GetStartTangent(false).length(), 10.0, 1e-12);
    const kdArcSpan chord(gePoint2(0.0, 0.0), gePoint2(0.0, 3.0), 0.0);
    // A straight span has no radius to turn, so its tangent is the whole chord from start to end.
    EXPECT_EQ(chord.GetStartTangent(false), gePoint2(0.0, 3.0));
    EXPECT_XY_NEAR(TopSemicircle().GetTangentAt(0.5), -1.0, 0.0, 5e-3);
}

TEST(kdArcSpan, ClosestPoint)
{
    // The rows hold the query point, the expected parameter, the closest point and the squared
    // distance. From (-3, -1) to the end (-1, 0) that is 4 + 1 = 5.
    spantest::ExpectClosestPoints(
        TopSemicircle(),
        {
            {gePoint2(0.0, 1e-8), 0.5, gePoint2(0.0, 1.0), 1.0},   // next to the centre, inside the sector
            {gePoint2(0.0, 0.0), 1.0, gePoint2(-1.0, 0.0), 1.0},   // the centre itself: the end wins a tie
            {gePoint2(-3.0, -1.0), 1.0, gePoint2(-1.0, 0.0), 5.0}, // beyond the end's side of the sector
            {gePoint2(2.0, -0.5), 0.0, gePoint2(1.0, 0.0), 1.25},  // nearer the start
            {gePoint2(0.0, 3.0), 0.5, gePoint2(0.0, 1.0), 4.0},
            {gePoint2(1.6, 1.2), 0.25, gePoint2(0.8, 0.6), 1.0},
        },
        1e-12);

    // A clockwise arc mirrors the sector test.
    const kdArcSpan bottom(gePoint2(1.0, 0.0), gePoint2(-1.0, 0.0), -1.0);
    // A bulge of -1 over the same ends gives the lower half, so (0, -2) lies within the sector at
    // a distance of 1. The parameter's pointer may be null.
    gePoint2 closest;
    EXPECT_NEAR(bottom.ClosestPoint(gePoint2(0.0, -2.0), nullptr, &closest, 0.0), 1.0, 1e-12);
    EXPECT_XY_NEAR(closest, 0.0, -1.0, 1e-12);

    // An almost flat arc answers as its chord.
    const kdArcSpan flat(gePoint2(0.0, 0.0), gePoint2(2.0, 0.0), 1e-6);
    double t = -1.0;
    // The arc sags at most 1e-6 below its chord, yet the answer must match the chord to 1e-15: x =
    // 0.5 on a chord of 2 gives the parameter 0.25 and the squared distance 1.
    EXPECT_NEAR(flat.ClosestPoint(gePoint2(0.5, 1.0), &t, nullptr, 0.0), 1.0, 1e-15);
    EXPECT_DOUBLE_EQ(t, 0.25);
}

TEST(kdArcSpan, FindParamRecoversThePointsParameter)
{
    // Points just past a quarter of the parameter lie nearer the middle than the start while
    // belonging to the first half: choosing the half by the nearer end goes wrong there.
    for (const double bulge : {1.0, std::tan(kPi / 8.0), -0.1}) {
        const kdArcSpan arc(gePoint2(10.0, 0.0), gePoint2(-10.0, 0.0), bulge);
        // For the half circle t = 0.2929 lies at 45 degrees, as far from the start as from the
        // middle, since 0.2929 / 0.7071 = tan(22.5 degrees). The value 0.7071 is its mirror image
        // in the second half.
        for (const double t : {0.0, 0.1, 0.2601, 0.2929, 0.37, 0.5, 0.7071, 0.81, 1.0})
            EXPECT_NEAR(arc.FindParam(arc.GetPointAt(t), 0.0, 1.0, 1e-12), t, 1e-6) << bulge << " " << t;
    }
}

TEST(kdArcSpan, CentreConstructionAndSweep)
{
    // About a centre off the chord the direction flag plays no part.
    for (const bool antiClockwise : {true, false}) {
        const kdArcSpan arc(gePoint3(10.0, 0.0, 0.0), gePoint3(0.0, 10.0, 0.0), gePoint2(0.0, 0.0), antiClockwise);
        EXPECT_NEAR(arc.GetBulge(), std::tan(kPi / 8.0), 1e-15);
        EXPECT_EQ(arc.GetTypeCode(), kdSpan::TypeArc);
    }
    // With the centre on the chord both half circles fit equally well, so here the flag alone
    // chooses the sign of the bulge.
    const kdArcSpan up(gePoint3(1.0, 0.0, 0.0), gePoint3(-1.0, 0.0, 0.0), gePoint2(0.0, 0.0), true,
                       kdSpan::TypeLeadInArc);
    const kdArcSpan down(gePoint3(1.0, 0.0, 0.0), gePoint3(-1.0, 0.0, 0.0), gePoint2(0.0, 0.0), false);
    EXPECT_EQ(up.GetBulge(), 1.0);
    EXPECT_EQ(up.GetTypeCode(), kdSpan::TypeLeadInArc);
    EXPECT_EQ(down.GetBulge(), -1.0);

    double radius = 0.0;
    gePoint3 centre;
    const kdArcSpan clockwise(gePoint2(0.0, 10.0), gePoint2(10.0, 0.0), -std::tan(kPi / 8.0));
    // The sweep and the radius it fills in are positive in either direction, while GetRadius
    // carries the bulge's sign and gives -10 for this clockwise arc.
    EXPECT_NEAR(clockwise.GetSweep(&radius, &centre), kPi / 2.0, 1e-15);
    EXPECT_NEAR(radius, 10.0, 1e-12);
    EXPECT_XY_NEAR(centre, 0.0, 0.0, 1e-12);
    EXPECT_NEAR(clockwise.GetRadius(), -10.0, 1e-12);
    // A zero bulge reports pi, so the sweep alone cannot tell a straight span from a half circle.
    EXPECT_EQ(kdArcSpan(gePoint2(0.0, 0.0), gePoint2(1.0, 0.0), 0.0).GetSweep(), kPi);
}

TEST(kdArcSpan, WithinSweep)
{
    const kdArcSpan arc = Quarter10();
    const gePoint2 centre(0.0, 0.0);
    // Only the direction from the centre counts: (1, 1) is far inside the radius of 10 and is
    // still within the sweep.
    EXPECT_TRUE(arc.IsWithinSweep(gePoint2(1.0, 1.0), centre));
    EXPECT_FALSE(arc.IsWithinSweep(gePoint2(-1.0, 1.0), centre));
    EXPECT_FALSE(arc.IsWithinSweep(gePoint2(1.0, -1.0), centre));
    const kdArcSpan clockwise(gePoint2(0.0, 10.0), gePoint2(10.0, 0.0), -std::tan(kPi / 8.0));
    EXPECT_TRUE(clockwise.IsWithinSweep(gePoint2(1.0, 1.0), centre));
    EXPECT_FALSE(clockwise.IsWithinSweep(gePoint2(-1.0, -1.0), centre));
    // A span whose code is not an arc kind is never an arc.
    const kdArcSpan unset;
    EXPECT_FALSE(unset.IsWithinSweep(gePoint2(1.0, 1.0), centre));
}

TEST(kdArcSpan, SplitKeepsTheCircleAndTheCode)
{
    // The code differs from the plain arc that the constructor falls back on, so a half that lost
    // it would show.
    const kdArcSpan arc(gePoint3(10.0, 0.0, 1.0), gePoint3(-10.0, 0.0, 3.0), 1.0, kdSpan::TypeReservedArc);
    std::unique_ptr<kdSpan> first, second;
    ASSERT_TRUE(arc.Split(0.3, first, second));
    ASSERT_TRUE(first && second);
    const auto& a = dynamic_cast<const kdArcSpan&>(*first);
    const auto& b = dynamic_cast<const kdArcSpan&>(*second);
    EXPECT_EQ(a.GetTypeCode(), kdSpan::TypeReservedArc);
    EXPECT_EQ(b.GetTypeCode(), kdSpan::TypeReservedArc);
    const gePoint2 at = arc.GetPointAt(0.3);
    // The new point takes the start's height of 1, not the 1.6 that interpolating towards 3 would
    // give.
    EXPECT_XYZ_NEAR(a.GetEnd(), at.x, at.y, 1.0, 1e-15);
    // Compared exactly, as the two halves must share one point and leave no gap.
    EXPECT_EQ(b.GetStart(), a.GetEnd());
    EXPECT_EQ(a.GetStart(), arc.GetStart());
    EXPECT_EQ(b.GetEnd(), arc.GetEnd());
    gePoint3 ca, cb;
    EXPECT_NEAR(a.GetCentre(ca), 10.0, 1e-9);
    EXPECT_NEAR(b.GetCentre(cb), 10.0, 1e-9);
    EXPECT_XY_NEAR(ca, 0.0, 0.0, 1e-9);
    EXPECT_XY_NEAR(cb, 0.0, 0.0, 1e-9);
    // At 0.3 the first half sweeps 2 atan(0.3 / 0.7) = 46.4 degrees and the second the remaining
    // 133.6.
    EXPECT_NEAR(a.GetSweep() + b.GetSweep(), kPi, 1e-12);
    EXPECT_GT(a.GetBulge(), 0.0);
    EXPECT_GT(b.GetBulge(), 0.0);

    // Splitting at the end gives the whole arc back as the first part. The second pointer still
    // holds a span from the call above, so Split has to clear it.
    ASSERT_TRUE(arc.Split(1.0, first, second));
    EXPECT_FALSE(second);
    EXPECT_EQ(dynamic_cast<const kdArcSpan&>(*first).GetBulge(), 1.0);
    EXPECT_EQ(first->GetTypeCode(), kdSpan::TypeReservedArc);
}

TEST(kdArcSpan, SnapPoints)
{
    const kdArcSpan arc = TopSemicircle();
    ASSERT_EQ(arc.GetSnapPointCount(), 2);
    kdSnapPoint mid, centre, none;
    arc.GetSnapPoint(0, mid);
    arc.GetSnapPoint(1, centre);
    // An index past the count is answered with the kind None and coordinates of DBL_MAX.
    arc.GetSnapPoint(2, none);
    EXPECT_EQ(mid.kind, kdSnapPoint::MidPoint);
    EXPECT_NEAR(mid.x, 0.0, 1e-15);
    EXPECT_NEAR(mid.y, 1.0, 1e-15);
    EXPECT_EQ(centre.kind, kdSnapPoint::Centre);
    EXPECT_NEAR(centre.x, 0.0, 1e-15);
    EXPECT_NEAR(centre.y, 0.0, 1e-15);
    EXPECT_EQ(none.kind, kdSnapPoint::None);
    EXPECT_TRUE(none.x == DBL_MAX);
}

TEST(kdArcSpan, CircleMeetsTheArcOnlyWithinItsSweep)
{
    const kdArcSpan top(gePoint3(1.0, 0.0, 2.0), gePoint3(-1.0, 0.0, 2.0), 1.0);
    // Two unit circles whose centres are 1 apart meet halfway between them, at 0.5 along and
    // sqrt(1 - 0.25) = 0.866 to either side.
    const double h = std::sqrt(0.75);
    struct Case {
        gePoint2 centre;
        double radius;
        int count;
        gePoint2 first, second;
    };
    const Case cases[] = {
        {gePoint2(0.0, 1.0), 1.0, 2, gePoint2(-h, 0.5), gePoint2(h, 0.5)},
        {gePoint2(1.0, 0.0), 1.0, 1, gePoint2(0.5, h), gePoint2()}, // the other point is below
        {gePoint2(0.0, -1.0), 1.0, 0, gePoint2(), gePoint2()},      // meets the missing half
        {gePoint2(5.0, 5.0), 1.0, 0, gePoint2(), gePoint2()},       // too far away
    };
    for (const Case& c : cases) {
        // Both outputs start with a value that is neither unset nor an answer, so an output
        // without a crossing must have been reset by the call. Found points take the arc's height
        // of 2.
        gePoint3 first(7.0, 7.0, 7.0), second(7.0, 7.0, 7.0);
        ASSERT_EQ(IntersectCircleWithArc(top, c.centre, c.radius, first, second), c.count) << c.centre.x;
        EXPECT_TRUE(c.count >= 1 ? spantest::NearXYZ(first, c.first.x, c.first.y, 2.0, 1e-12)
                                 : ::testing::AssertionResult(first.isUnset()));
        EXPECT_TRUE(c.count == 2 ? spantest::NearXYZ(second, c.second.x, c.second.y, 2.0, 1e-12)
                                 : ::testing::AssertionResult(second.isUnset()));
    }
}

TEST(BulgeFunctions, MeasureAndMakeArcs)
{
    const gePoint3 a(0.0, 0.0, 0.0), b(2.0, 0.0, 0.0);
    const double quarter = std::tan(kPi / 8.0); // a quarter circle over a chord of 2: radius sqrt 2
    // The radius is chord (1 + b^2) / (4 b), signed like the bulge: for a chord of 2 and b = 1
    // that is 4 / 4 = 1. A straight chord is answered with 0.
    EXPECT_NEAR(RadiusFromBulge(a, b, 1.0), 1.0, 1e-14);
    EXPECT_NEAR(RadiusFromBulge(a, b, -quarter), -std::sqrt(2.0), 1e-14);
    EXPECT_EQ(RadiusFromBulge(a, b, 0.0), 0.0);
    // The height of the arc over its chord is the bulge times half the chord, so with a half chord
    // of 1 it equals the bulge.
    EXPECT_NEAR(SagittaFromBulge(a, b, 1.0), 1.0, 1e-14);
    EXPECT_NEAR(SagittaFromBulge(a, b, -quarter), -(std::sqrt(2.0) - 1.0), 1e-14);
    EXPECT_EQ(SagittaFromBulge(a, b, 0.0), 0.0);
    // Two arcs of this radius fit the chord, one of 90 degrees and one of 270; the shorter is
    // taken.
    EXPECT_NEAR(BulgeFromRadius(a, b, std::sqrt(2.0)), quarter, 1e-14);
    EXPECT_NEAR(BulgeFromRadius(a, b, -1.0), -1.0, 1e-14);
    EXPECT_NEAR(BulgeFromHeight(a, b, std::sqrt(2.0) - 1.0), quarter, 1e-14);
    EXPECT_EQ(BulgeFromHeight(a, b, 0.0), 0.0);

    EXPECT_NEAR(BulgeFromMidPoint(a, b, gePoint2(1.0, -0.5)), 0.5, 1e-14);
    EXPECT_EQ(BulgeFromMidPoint(a, b, gePoint2(1.0, -3.0)), 1.0);
    // The raw form keeps the plain quotient 3 / 1, where the one above cuts it to a half circle.
    EXPECT_NEAR(BulgeFromMidPointRaw(a, b, gePoint2(1.0, -3.0)), 3.0, 1e-14);
    // Coinciding ends leave no chord to divide by and give a bulge of 0.
    EXPECT_EQ(BulgeFromMidPoint(a, a, gePoint2(1.0, -3.0)), 0.0);

    EXPECT_XY_NEAR(MidArcPointFromBulge(a, b, 1.0), 1.0, -1.0, 1e-14);
    // A chord of 1e-10 is too short to give a direction, so the point comes back unset.
    EXPECT_TRUE(MidArcPointFromBulge(a, gePoint3(1e-10, 0.0, 0.0), 1.0).isUnset());

    gePoint3 centre;
    // The radius returned here is positive even for a clockwise arc, unlike that of
    // RadiusFromBulge. The arc rises above the chord, so its centre lies below.
    EXPECT_NEAR(ArcCentreFromBulge(a, b, -quarter, centre), std::sqrt(2.0), 1e-14);
    EXPECT_XY_NEAR(centre, 1.0, -1.0, 1e-14);
    // A straight span gives the radius 0 and the middle of the chord as its centre.
    EXPECT_EQ(ArcCentreFromBulge(a, b, 0.0, centre), 0.0);
    EXPECT_XY_NEAR(centre, 1.0, 0.0, 0.0);
}

TEST(BulgeFunctions, FromRadiusAndCentre)
{
    const gePoint3 start(1.0, 0.0, 5.0), end(0.0, 1.0, 5.0);
    const gePoint2 origin(0.0, 0.0);
    // Anticlockwise the short way round, clockwise the long way (beyond a half circle).
    const gePoint3 shortWay = ArcMidPointFromCentre(start, end, 1.0, origin);
    // The sign of the radius picks the direction of travel: clockwise from (1, 0) to (0, 1) is 270
    // degrees, and its middle lies opposite that of the short way.
    const gePoint3 longWay = ArcMidPointFromCentre(start, end, -1.0, origin);
    EXPECT_XY_NEAR(shortWay, std::sqrt(0.5), std::sqrt(0.5), 1e-15);
    EXPECT_XY_NEAR(longWay, -std::sqrt(0.5), -std::sqrt(0.5), 1e-15);
    EXPECT_EQ(shortWay.z, 5.0);
    // Ends opposite each other about the centre leave no single middle direction, so the result is
    // unset.
    EXPECT_TRUE(ArcMidPointFromCentre(gePoint3(1.0, 0.0, 0.0), gePoint3(-1.0, 0.0, 0.0), 1.0, origin).isUnset());

    EXPECT_NEAR(BulgeFromRadiusAndCentre(start, end, 1.0, origin), std::tan(kPi / 8.0), 1e-15);
    // The long way of 270 degrees has the bulge -tan(67.5 degrees) = -2.41, which is cut to -1;
    // the raw form below keeps it.
    EXPECT_EQ(BulgeFromRadiusAndCentre(start, end, -1.0, origin), -1.0);
    EXPECT_NEAR(BulgeFromRadiusAndCentreRaw(start, end, -1.0, origin), -std::tan(3.0 * kPi / 8.0), 1e-12);
    // A radius this close to zero counts as none and gives a straight span.
    EXPECT_EQ(BulgeFromRadiusAndCentre(start, end, 1e-25, origin), 0.0);
    const gePoint3 left(-1.0, 0.0, 0.0), right(1.0, 0.0, 0.0);
    // Ends opposite each other, for which ArcMidPointFromCentre finds no middle, still get a bulge
    // here: a half circle on the side given by the radius's sign.
    EXPECT_EQ(BulgeFromRadiusAndCentre(left, right, -1.0, origin), -1.0);
    EXPECT_EQ(BulgeFromRadiusAndCentre(left, right, 1.0, origin), 1.0);
}

} // namespace
