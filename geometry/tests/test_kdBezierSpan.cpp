/*
 * Checks a planar cubic Bezier span whose ends carry a z while its two handles have just x and y.
 * Tests build their spans from literal control points or from S() and compare results with values
 * worked out by hand or with GetPointAt, which serves as the reference for splitting, reversing
 * and flattening. For flattening, Collect gathers the polygon's vertices together with their
 * position and piece type, and the tests then measure the distance from sampled curve points to
 * the chords. No state passes from one test to another, so they may run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geMatrix4.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/tests/SpanTestUtil.h"

using spantest::Collect;
using spantest::DistanceToSegment;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// An S-shaped curve with its ends at different heights.
kdBezierSpan S()
{
    // The control points are symmetric about (5, 0), so the curve passes through that point at t =
    // 0.5: x = (0 + 3*3 + 3*7 + 10) / 8 = 5 and y = (3*6 - 3*6) / 8 = 0. Many expected numbers
    // below follow from these four points, and changing one means working them out again.
    return kdBezierSpan(gePoint3(0.0, 0.0, 1.0), gePoint3(10.0, 0.0, 3.0), gePoint2(3.0, 6.0), gePoint2(7.0, -6.0));
}

// The constructor repairs handles that would leave the span unusable. With a chord of length 10, a
// handle on its own end moves a hundredth of the chord inwards, to 0.1 or 9.9, while one with a
// NaN or infinite coordinate is replaced at three tenths, 3.0 or 7.0. A finite handle off its end
// is kept.
TEST(kdBezierSpan, ControlPointRule)
{
    const gePoint3 a(0.0, 0.0, 0.0), b(10.0, 0.0, 0.0);
    // The inputs end, c1 and c2 go to the constructor together with the start a; fixed1 and fixed2
    // are the handles the span must then report.
    struct Case {
        const char* what;
        gePoint3 end;
        gePoint2 c1, c2;
        gePoint2 fixed1, fixed2;
    };
    // One bad coordinate discards the whole handle: (NaN, 1.0) becomes (3.0, 0.0) and its y of 1.0
    // is lost. When the ends coincide there is no chord to place a handle along, so both handles
    // land on the common point.
    const Case cases[] = {
        {"on their ends", b, gePoint2(0.0, 0.0), gePoint2(10.0, 0.0), gePoint2(0.1, 0.0), gePoint2(9.9, 0.0)},
        {"nan", b, gePoint2(kNaN, 1.0), gePoint2(2.0, kNaN), gePoint2(3.0, 0.0), gePoint2(7.0, 0.0)},
        {"infinite", b, gePoint2(kInf, 0.0), gePoint2(0.0, -kInf), gePoint2(3.0, 0.0), gePoint2(7.0, 0.0)},
        {"unset", b, gePoint2(), gePoint2(5.0, DBL_MAX), gePoint2(0.1, 0.0), gePoint2(9.9, 0.0)},
        {"good", b, gePoint2(2.0, 3.0), gePoint2(8.0, 3.0), gePoint2(2.0, 3.0), gePoint2(8.0, 3.0)},
        {"ends coincide", a, gePoint2(kNaN, 0.0), gePoint2(kInf, 0.0), gePoint2(0.0, 0.0), gePoint2(0.0, 0.0)},
        {"ends coincide, on them", a, gePoint2(0.0, 0.0), gePoint2(0.0, 0.0), gePoint2(0.0, 0.0), gePoint2(0.0, 0.0)},
    };
    for (const Case& c : cases) {
        const kdBezierSpan span(a, c.end, c.c1, c.c2);
        EXPECT_EQ(span.GetTypeCode(), kdSpan::TypeBezier) << c.what;
        EXPECT_XY_NEAR(span.GetControlPoint(0), c.fixed1.x, c.fixed1.y, 1e-15) << c.what;
        EXPECT_XY_NEAR(span.GetControlPoint(1), c.fixed2.x, c.fixed2.y, 1e-15) << c.what;
    }
}

TEST(kdBezierSpan, ControlPointsAndTangents)
{
    kdBezierSpan span = S();
    EXPECT_EQ(span.GetControlPointCount(), 2);
    EXPECT_EQ(span.GetControlPoint(0), gePoint2(3.0, 6.0));
    // Reading is lenient where writing is strict: index 7 yields the second handle, whereas
    // setting index 2 below returns false and must leave both handles as they were.
    EXPECT_EQ(span.GetControlPoint(7), gePoint2(7.0, -6.0));
    EXPECT_TRUE(span.IsTangentHandle(0));
    EXPECT_TRUE(span.IsTangentHandle(5));
    EXPECT_FALSE(span.SetControlPoint(2, gePoint2(1.0, 1.0)));
    EXPECT_EQ(span.GetControlPoint(0), gePoint2(3.0, 6.0));
    EXPECT_EQ(span.GetControlPoint(1), gePoint2(7.0, -6.0));

    EXPECT_EQ(span.GetStartTangent(false), gePoint2(3.0, 6.0));
    // The flag asks for a unit vector. The end tangent runs from the second handle to the end,
    // (10, 0) - (7, -6) = (3, 6), and dividing by its length 3 * sqrt(5) gives (1, 2) / sqrt(5).
    // The start tangent above is the same vector left at full length.
    EXPECT_XY_NEAR(span.GetEndTangent(true), 1.0 / std::sqrt(5.0), 2.0 / std::sqrt(5.0), 1e-15);

    // A handle dragged onto its end is moved off it again, so the tangent stays defined.
    EXPECT_TRUE(span.SetControlPoint(1, gePoint2(10.0, 0.0)));
    EXPECT_XY_NEAR(span.GetControlPoint(1), 9.9, 0.0, 1e-15);
    EXPECT_XY_NEAR(span.GetEndTangent(true), 1.0, 0.0, 1e-15);

    // Here the ends and both handles are one point, so no direction can be derived from them, and
    // the tangent falls back to the x axis instead of a zero vector.
    const kdBezierSpan closed(gePoint3(1.0, 1.0, 0.0), gePoint3(1.0, 1.0, 0.0), gePoint2(1.0, 1.0), gePoint2(1.0, 1.0));
    EXPECT_EQ(closed.GetStartTangent(false), gePoint2(1.0, 0.0));
}

TEST(kdBezierSpan, PointAtClampsItsParameter)
{
    const kdBezierSpan span = S();
    EXPECT_EQ(span.GetPointAt(-1.0), gePoint2(0.0, 0.0));
    EXPECT_EQ(span.GetPointAt(1.5), gePoint2(10.0, 0.0));
    EXPECT_XY_NEAR(span.GetPointAt(0.5), 5.0, 0.0, 1e-15);
    // (1-t)^3 P0 + 3 (1-t)^2 t P1 + 3 (1-t) t^2 P2 + t^3 P3 at t = 0.25
    EXPECT_XY_NEAR(span.GetPointAt(0.25), 3 * 0.5625 * 0.25 * 3 + 3 * 0.75 * 0.0625 * 7 + 0.015625 * 10,
                   3 * 0.5625 * 0.25 * 6 - 3 * 0.75 * 0.0625 * 6, 1e-14);
}

TEST(kdBezierSpan, StraightCurveFlattensToItsEnds)
{
    // The handles sit on the chord between its ends, so the first flatness check passes and no
    // halving takes place, leaving the start and one vertex marked as the last.
    const kdBezierSpan straight(gePoint3(0.0, 0.0, 0.0), gePoint3(3.0, 0.0, 0.0), gePoint2(1.0, 0.0),
                                gePoint2(2.0, 0.0));
    const auto polygon = Collect(straight, false, 0.01);
    ASSERT_TRUE(polygon.ok);
    ASSERT_EQ(polygon.points.size(), 2u);
    EXPECT_EQ(polygon.points[1].point, gePoint3(3.0, 0.0, 0.0));
    EXPECT_EQ(polygon.points[1].position, kdSpan::PositionLast);
    EXPECT_EQ(polygon.points[1].pieceType, kdSpan::TypeLine);

    // A curve that fits inside the tolerance around its start is just its two ends.
    const kdBezierSpan tiny(gePoint3(0.0, 0.0, 0.0), gePoint3(0.001, 0.002, 0.0), gePoint2(0.003, 0.0),
                            gePoint2(0.0, 0.004));
    EXPECT_EQ(Collect(tiny, false, 0.01).points.size(), 2u);
}

TEST(kdBezierSpan, FlatteningKeepsWithinTheTolerance)
{
    const kdBezierSpan span = S();
    for (const double tolerance : {0.5, 0.05, 0.001}) {
        const auto polygon = Collect(span, true, tolerance); // ends only does not apply to curves
        ASSERT_TRUE(polygon.ok);
        ASSERT_GT(polygon.points.size(), 2u);
        // Heights are not interpolated along the curve: the first vertex keeps the start's z of
        // 1.0 and each later one takes the end's z of 3.0.
        EXPECT_EQ(polygon.points.front().point.z, 1.0);
        for (size_t i = 1; i < polygon.points.size(); ++i) {
            EXPECT_EQ(polygon.points[i].point.z, 3.0);
            EXPECT_EQ(polygon.points[i].position,
                      i + 1 == polygon.points.size() ? kdSpan::PositionLast : kdSpan::PositionMiddle);
        }
        // Every point of the curve lies within the tolerance of the polygon.
        std::vector<gePoint2> flat;
        for (const auto& d : polygon.points)
            flat.emplace_back(d.point.x, d.point.y);
        double worst = 0.0;
        // The 2001 samples are each compared with the nearest chord anywhere in the polygon. That
        // is a loose check, since a sample may be near a chord belonging to another part of the
        // curve; the next test ties samples to their own chord.
        for (int k = 0; k <= 2000; ++k) {
            const gePoint2 p = span.GetPointAt(k / 2000.0);
            double nearest = DBL_MAX;
            for (size_t i = 1; i < flat.size(); ++i)
                nearest = std::min(nearest, DistanceToSegment(p, flat[i - 1], flat[i]));
            worst = std::max(worst, nearest);
        }
        EXPECT_LE(worst, tolerance) << tolerance;
    }
}

// Measuring flatness from the chord's line let a half whose handles run past the chord's end
// pass, and the polygon strayed up to 2.6 times the tolerance; measured from the chord segment,
// every piece of the curve stays within the tolerance of its own chord.
TEST(kdBezierSpan, PolygonStaysWithinTheToleranceOfEveryCurve)
{
    struct Case {
        const char* what;
        gePoint2 p0, p1, p2, p3;
    };
    // In "straight, running past the end" x(t) = 30t - 20t^3, which peaks at about 14.14 near t =
    // 0.707 before returning to 10. The distance to the chord's line is zero throughout, yet the
    // curve leaves the chord segment by about 4.14, so just the segment distance reveals that it
    // must be halved.
    const Case cases[] = {
        {"S", {0, 0}, {3, 6}, {7, -6}, {10, 0}},
        {"large S", {0, 0}, {30, 60}, {70, -60}, {100, 0}},
        {"loop", {0, 0}, {15, 10}, {-5, 10}, {10, 0}},
        {"cusp", {0, 0}, {10, 10}, {0, 10}, {10, 0}},
        {"handles past both ends", {0, 0}, {-6, 4}, {16, 4}, {10, 0}},
        {"overshooting the end", {0, 0}, {18, 1}, {18, -1}, {10, 0}},
        {"handle behind the start", {0, 0}, {-10, -2}, {12, 3}, {10, 0}},
        {"handles turned back", {0, 0}, {-2, 8}, {20, -5}, {10, 0}},
        {"straight, doubling back", {0, 0}, {-5, 0}, {15, 0}, {10, 0}},
        {"straight, running past the end", {0, 0}, {10, 0}, {20, 0}, {10, 0}},
        {"ends coincide", {2, 1}, {12, 11}, {-8, 11}, {2, 1}},
        {"handles coincide", {0, 0}, {5, 5}, {5, 5}, {10, 0}},
        {"straight", {0, 0}, {1, 0}, {2, 0}, {3, 0}},
        {"tiny", {0, 0}, {2e-5, 0}, {0, 3e-5}, {1e-5, 1e-5}},
    };
    constexpr int finest = 1024; // every vertex lies at a parameter k / 1024
    for (const Case& c : cases) {
        const kdBezierSpan span(gePoint3(c.p0, 0.0), gePoint3(c.p3, 0.0), c.p1, c.p2);
        // The largest distance of a control point from the start scales the matching threshold, so
        // the same relative rounding error is allowed for the tiny curve as for the large one.
        const double size = std::max({(c.p1 - c.p0).length(), (c.p2 - c.p0).length(), (c.p3 - c.p0).length()});
        for (const double tolerance : {1.0, 0.3, 0.1, 0.01, 1e-3, 1e-4}) {
            SCOPED_TRACE(::testing::Message() << c.what << " at tolerance " << tolerance);
            const auto polygon = Collect(span, false, tolerance);
            ASSERT_TRUE(polygon.ok);
            ASSERT_GE(polygon.points.size(), 2u);
            EXPECT_EQ(polygon.points.back().position, kdSpan::PositionLast);
            gePoint2 last = span.GetPointAt(0.0);
            ASSERT_EQ(gePoint2(polygon.points[0].point.x, polygon.points[0].point.y), last);
            // k holds the parameter index of the latest matched vertex and moves forward only, so
            // the vertices must follow the curve in order. A repeated or out-of-order vertex fails
            // one of the assertions in the loop, and the last one has to arrive at k = 1024.
            int k = 0;
            double worst = 0.0;
            for (size_t i = 1; i < polygon.points.size(); ++i) {
                const gePoint2 vertex(polygon.points[i].point.x, polygon.points[i].point.y);
                // The vertex is the curve's point at the next parameter k / 1024 that matches it.
                const int from = k;
                while (k < finest && (span.GetPointAt(double(k) / finest) - vertex).length() > 1e-12 * size)
                    ++k;
                ASSERT_LE((span.GetPointAt(double(k) / finest) - vertex).length(), 1e-12 * size) << "vertex " << i;
                ASSERT_GT(k, from) << "vertex " << i;
                // The curve between the two vertices, sampled densely, lies near their chord.
                constexpr int samples = 64;
                for (int j = 1; j < samples; ++j) {
                    // Maps j onto the stretch of parameter between the two vertices: from 512 to
                    // 1024, j = 32 gives (512 + 512 * 32 / 64) / 1024 = 0.75. The ends are skipped
                    // because they are the vertices themselves.
                    const double t = (from + double(k - from) * j / samples) / finest;
                    worst = std::max(worst, DistanceToSegment(span.GetPointAt(t), last, vertex));
                }
                last = vertex;
            }
            EXPECT_EQ(k, finest);
            EXPECT_LE(worst, tolerance);
        }
    }
}

TEST(kdBezierSpan, HalvingStopsAfterTenLevels)
{
    // This tolerance is too fine to be met, so the depth limit ends the halving: ten levels give
    // 2^10 = 1024 chords, hence 1025 vertices. The limit bounds the work, and the result still
    // counts as a success.
    const auto polygon = Collect(S(), false, 1e-9);
    ASSERT_TRUE(polygon.ok);
    ASSERT_EQ(polygon.points.size(), 1025u);
    EXPECT_EQ(polygon.points.back().position, kdSpan::PositionLast);
    EXPECT_EQ(polygon.points[1024].point, gePoint3(10.0, 0.0, 3.0));
    EXPECT_EQ(polygon.points[512].position, kdSpan::PositionMiddle);
}

TEST(kdBezierSpan, LoopWithCoincidentEndsIsStillFlattened)
{
    // With both ends at the origin the chord has no length or direction, and a check that merely
    // looked at the chord would drop the whole loop. The height at t = 0.5 is (3*10 + 3*10) / 8 =
    // 7.5.
    const kdBezierSpan loop(gePoint3(0.0, 0.0, 0.0), gePoint3(0.0, 0.0, 0.0), gePoint2(10.0, 10.0),
                            gePoint2(-10.0, 10.0));
    const auto polygon = Collect(loop, false, 0.01);
    ASSERT_TRUE(polygon.ok);
    ASSERT_GT(polygon.points.size(), 10u);
    EXPECT_EQ(polygon.points.back().position, kdSpan::PositionLast);
    double highest = 0.0;
    for (const auto& d : polygon.points)
        highest = std::max(highest, d.point.y);
    EXPECT_NEAR(highest, 7.5, 0.01); // the top of the loop at t = 0.5
}

TEST(kdBezierSpan, PolygonisingRefusalsAndBadTolerance)
{
    const kdBezierSpan span = S();
    EXPECT_FALSE(Collect(span, false, 0.0).ok);
    EXPECT_TRUE(Collect(span, false, -1.0).points.empty());
    int calls = 0;
    // The callback's false return stops the run at once and becomes the result. Refusing the
    // fourth vertex leaves the count at 4, and refusing the first, below, leaves it at 1.
    EXPECT_FALSE(span.PolygonizeWith([&](const gePoint3&, int, int) { return ++calls < 4; }, false, 0.01));
    EXPECT_EQ(calls, 4);
    calls = 0;
    EXPECT_FALSE(span.PolygonizeWith([&](const gePoint3&, int, int) { return ++calls > 1; }, false, 0.01));
    EXPECT_EQ(calls, 1);
}

TEST(kdBezierSpan, LengthOfAStraightCurve)
{
    // The handles lie at a fifth and four fifths of the chord, so the curve is its own chord. The
    // length is measured in the plane, sqrt(9 + 16) = 5, and the height difference of 9 does not
    // enter.
    const kdBezierSpan straight(gePoint3(0.0, 0.0, 0.0), gePoint3(3.0, 4.0, 9.0), gePoint2(0.6, 0.8),
                                gePoint2(2.4, 3.2));
    EXPECT_DOUBLE_EQ(straight.GetLength(0.0), 5.0);
}

TEST(kdBezierSpan, ReverseRunsTheCurveBackwards)
{
    const kdBezierSpan span = S();
    kdBezierSpan reversed = span;
    // Reversing swaps the ends together with the handles, so the point at t moves to 1 - t. Doing
    // it twice must restore the values exactly, which is why the later comparisons allow no
    // rounding.
    EXPECT_TRUE(reversed.Reverse());
    EXPECT_EQ(reversed.GetStart(), span.GetEnd());
    EXPECT_EQ(reversed.GetControlPoint(0), span.GetControlPoint(1));
    for (const double t : {0.1, 0.3, 0.5, 0.8}) {
        const gePoint2 back = reversed.GetPointAt(1.0 - t);
        EXPECT_XY_NEAR(back, span.GetPointAt(t).x, span.GetPointAt(t).y, 1e-13);
    }
    reversed.Reverse();
    EXPECT_EQ(reversed.GetStart(), span.GetStart());
    EXPECT_EQ(reversed.GetEnd(), span.GetEnd());
    EXPECT_EQ(reversed.GetControlPoint(0), span.GetControlPoint(0));
    EXPECT_EQ(reversed.GetControlPoint(1), span.GetControlPoint(1));
}

TEST(kdBezierSpan, SplitAtAParameter)
{
    const kdBezierSpan span = S();
    std::unique_ptr<kdSpan> first, second;
    for (const double t : {0.5, 0.2}) {
        ASSERT_TRUE(span.Split(t, first, second));
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->GetTypeCode(), kdSpan::TypeBezier);
        EXPECT_EQ(second->GetTypeCode(), kdSpan::TypeBezier);
        const gePoint2 at = span.GetPointAt(t);
        // The joint takes its x and y from the curve but its z from the start, 1.0, and both
        // pieces share that point exactly.
        EXPECT_XYZ_NEAR(first->GetEnd(), at.x, at.y, 1.0, 1e-14);
        EXPECT_EQ(second->GetStart(), first->GetEnd());
        EXPECT_EQ(first->GetStart(), span.GetStart());
        // The outer end keeps its own z, so the contour stays joined to the next span.
        EXPECT_EQ(second->GetEnd(), span.GetEnd());
        // The pieces trace the same curve.
        for (const double u : {0.25, 0.5, 0.75}) {
            const gePoint2 inFirst = first->GetPointAt(u);
            const gePoint2 inSecond = second->GetPointAt(u);
            // A piece's own parameter u maps to t * u in the first and t + (1 - t) * u in the
            // second. For t = 0.2 and u = 0.5 these are 0.1 and 0.6 on the whole curve.
            EXPECT_XY_NEAR(inFirst, span.GetPointAt(t * u).x, span.GetPointAt(t * u).y, 1e-13);
            EXPECT_XY_NEAR(inSecond, span.GetPointAt(t + (1 - t) * u).x, span.GetPointAt(t + (1 - t) * u).y, 1e-13);
        }
    }
    // A split at the very start still succeeds, but there is just one piece. The first pointer
    // held a span from the loop above, so this also shows that it is emptied.
    ASSERT_TRUE(span.Split(0.0, first, second));
    EXPECT_FALSE(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetControlPoint(0), span.GetControlPoint(0));
}

TEST(kdBezierSpan, ClosestPoint)
{
    const kdBezierSpan span = S();
    double t = -1.0;
    gePoint2 closest;
    const gePoint2 on = span.GetPointAt(0.3);
    // The return value is the squared distance, so a bound of 1e-16 here corresponds to the 1e-8
    // allowed for the point itself. For (13, 4) below, the nearest point is the end (10, 0),
    // giving 3^2 + 4^2 = 25.
    EXPECT_NEAR(span.ClosestPoint(on, &t, &closest, 0.0), 0.0, 1e-16);
    EXPECT_NEAR(t, 0.3, 1e-8);
    EXPECT_XY_NEAR(closest, on.x, on.y, 1e-8);

    EXPECT_DOUBLE_EQ(span.ClosestPoint(gePoint2(13.0, 4.0), &t, &closest, 0.0), 25.0);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(closest, gePoint2(10.0, 0.0));
}

TEST(kdBezierSpan, TransformsMoveTheControlPoints)
{
    kdBezierSpan span = S();
    // A quarter turn, with the angle in degrees, sends (x, y) to (-y, x): the handle (3, 6) goes
    // to (-6, 3) and (7, -6) to (6, 7). The planar transform leaves z at 3.
    EXPECT_TRUE(span.Transform2D(geMatrix3::rotation(90.0, gePoint2(0.0, 0.0))));
    EXPECT_XYZ_NEAR(span.GetEnd(), 0.0, 10.0, 3.0, 1e-14);
    EXPECT_XY_NEAR(span.GetControlPoint(0), -6.0, 3.0, 1e-14);
    EXPECT_XY_NEAR(span.GetControlPoint(1), 6.0, 7.0, 1e-14);

    kdBezierSpan moved = S();
    // The 3D transform does change the ends' z, here from 1 to 4, while the handles follow in x
    // and y.
    EXPECT_TRUE(moved.Transform(geMatrix4::translation(gePoint3(1.0, 2.0, 3.0))));
    EXPECT_EQ(moved.GetStart(), gePoint3(1.0, 2.0, 4.0));
    EXPECT_EQ(moved.GetControlPoint(0), gePoint2(4.0, 8.0));
    EXPECT_EQ(moved.GetControlPoint(1), gePoint2(8.0, -4.0));
    EXPECT_XY_NEAR(moved.GetPointAt(0.3), S().GetPointAt(0.3).x + 1.0, S().GetPointAt(0.3).y + 2.0, 1e-13);
}

TEST(kdBezierSpan, CloneAndSnapPoint)
{
    const kdBezierSpan span = S();
    const auto copy = span.Clone();
    ASSERT_TRUE(copy);
    // Clone returns the base type, so the run-time class is checked to make sure the copy is still
    // a Bezier span.
    EXPECT_TRUE(copy->IsKindOf(CALVORA_CLASS(kdBezierSpan)));
    EXPECT_EQ(copy->GetStart(), span.GetStart());
    EXPECT_EQ(copy->GetEnd(), span.GetEnd());
    EXPECT_EQ(copy->GetControlPoint(0), span.GetControlPoint(0));
    EXPECT_EQ(copy->GetControlPoint(1), span.GetControlPoint(1));

    // The single snap point is the curve's point at t = 0.5, which for S() is (5, 0).
    ASSERT_EQ(span.GetSnapPointCount(), 1);
    kdSnapPoint snap;
    span.GetSnapPoint(0, snap);
    EXPECT_EQ(snap.kind, kdSnapPoint::MidPoint);
    EXPECT_NEAR(snap.x, 5.0, 1e-15);
    EXPECT_NEAR(snap.y, 0.0, 1e-15);
}

} // namespace
