/*
 * Tests the 2D, 3D and homogeneous points: construction and conversion, angles, sides, segments,
 * nearness and interpolation. The tests share no state, and most work through small tables or
 * literal points whose results can be checked by hand. Much of the weight lies on the limits:
 * unset coordinates, zero-length segments, zero vectors and values exactly on a tolerance.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "foundation/ge/gePoint.h"
#include "foundation/tests/geExpect.h"
#include "testsupport/TestEnvironment.h"

TEST(gePoint, DefaultPointsAreUnsetInEveryCoordinate)
{
    gePoint2 p2;
    gePoint3 p3;
    gePoint4 p4;
    EXPECT_EQ(p2.x, DBL_MAX);
    EXPECT_EQ(p2.y, DBL_MAX);
    EXPECT_TRUE(p2.isUnset());
    EXPECT_EQ(p3.z, DBL_MAX);
    EXPECT_TRUE(p3.isUnset());
    EXPECT_EQ(p4.w, DBL_MAX);

    // One coordinate at DBL_MAX is enough to make a point unset. The value must match exactly, so
    // a coordinate as large as 1e300 still counts as set.
    EXPECT_TRUE(gePoint2(5.0, DBL_MAX).isUnset());
    EXPECT_TRUE(gePoint3(1.0, 2.0, DBL_MAX).isUnset());
    EXPECT_FALSE(gePoint2(5.0, 1e300).isUnset());
    EXPECT_FALSE(gePoint3(0.0, 0.0, 0.0).isUnset());
}

TEST(gePoint, AngleBetweenIsTheAngleOnTheRightOfThePath)
{
    const double pi = 3.141592653589793;
    // Straight on gives pi, a left turn adds to it and a right turn takes away. From (0, 2) to
    // (-3, 3) the heading goes from 90 to 135 degrees, so the result is 180 + 45 = 225 degrees.
    struct Case {
        gePoint2 u, v;
        double angle;
    } cases[] = {
        {{1, 0}, {1, 0}, pi},          // straight on
        {{1, 0}, {-1, 0}, 0.0},        // straight back
        {{1, 0}, {0, 1}, 3 * pi / 2},  // left quarter turn
        {{1, 0}, {0, -1}, pi / 2},     // right quarter turn
        {{0, 0}, {0, 0}, 0.0},         // both atan2 arguments 0
        {{0, 2}, {-3, 3}, 5 * pi / 4}, // left turn of an eighth
    };
    for (const Case& c : cases) {
        double a = gePoint2::angleBetween(c.u, c.v);
        EXPECT_NEAR(a, c.angle, 1e-15) << PrintToString(c.u) << " " << PrintToString(c.v);
        EXPECT_GE(a, 0.0);
        // The range is half open: turning straight back must come out as 0, not as 2 * pi.
        EXPECT_LT(a, 2 * pi);
    }
}

TEST(gePoint, SideOfTreatsTinyCrossProductsAsOnTheLine)
{
    const gePoint2 a{0, 0}, b{1, 0};
    // The line has length 1 along x, so the cross product is simply y. The tolerance lies between
    // 1e-15 and 1e-13, and (7, 0) shows that the line goes on beyond b.
    struct Case {
        gePoint2 p;
        int side;
    } cases[] = {
        {{0.5, 1e-15}, 0}, {{0.5, -1e-15}, 0}, {{0.5, 1e-13}, 1}, {{0.5, -1e-13}, -1}, {{0.5, -1}, -1}, {{7, 0}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gePoint2::sideOf(c.p, a, b), c.side) << c.p.y;
        EXPECT_EQ(IsPointLeftOfLine(c.p, a, b), c.side == 1) << c.p.y;
    }
}

TEST(gePoint, SegmentParametersClampAndFailAtTheFarEnd)
{
    const gePoint2 a{0, 0}, b{4, 0};
    // segmentParam() clamps to 0..1, whereas projectsOntoSegment() accepts the start and refuses
    // the end. Where one segment ends at the start of the next, their shared point thus belongs to
    // the second alone.
    struct Case {
        gePoint2 p, a, b;
        double param;  // segmentParam
        bool projects; // projectsOntoSegment
    } cases[] = {
        {{1, 3}, a, b, 0.25, true},  {{9, 1}, a, b, 1.0, false},                        // beyond b: exactly 1
        {{-2, 1}, a, b, 0.0, false}, {a, a, b, 0.0, true},       {b, a, b, 1.0, false}, // b itself does not project
        {{1, 1}, a, a, 0.0, false},                                                     // zero-length segment
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gePoint2::segmentParam(c.p, c.a, c.b), c.param) << PrintToString(c.p);
        // The -1 must survive a refusal: t is written only when the point projects.
        double t = -1.0;
        EXPECT_EQ(gePoint2::projectsOntoSegment(c.p, c.a, c.b, &t), c.projects) << PrintToString(c.p);
        EXPECT_EQ(t, c.projects ? c.param : -1.0) << PrintToString(c.p);
    }
}

TEST(gePoint, VectorToSegmentOrToTheWholeLine)
{
    const gePoint2 a{0, 0}, b{2, 0};
    double t = 0.0;
    // The vector runs from the point to the nearest spot: b - (3, 1) = (-1, -1). With the whole
    // line allowed, the foot is (3, 0) at t = 1.5, past b. A zero-length segment falls back to a
    // with t = 0.
    EXPECT_EQ(gePoint2::vectorToSegment({3, 1}, a, b, false, &t), gePoint2(-1, -1));
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(gePoint2::vectorToSegment({3, 1}, a, b, true, &t), gePoint2(0, -1));
    EXPECT_EQ(t, 1.5);
    EXPECT_EQ(gePoint2::vectorToSegment({3, 1}, a, a, true, &t), gePoint2(-3, -1));
    EXPECT_EQ(t, 0.0);
}

TEST(gePoint, HomogeneousAndProjectingConversions)
{
    // Without an index the last coordinate is divided out, so (2, 4, 2) becomes (1, 2). With an
    // index that coordinate is dropped and the others keep their order, undivided.
    EXPECT_EQ(gePoint2(gePoint3(2, 4, 2)), gePoint2(1, 2));
    EXPECT_EQ(gePoint2(gePoint3(1, 2, 3), 0), gePoint2(2, 3));
    EXPECT_EQ(gePoint2(gePoint3(1, 2, 3), 1), gePoint2(1, 3));
    EXPECT_EQ(gePoint2(gePoint3(1, 2, 3), 2), gePoint2(1, 2));
    EXPECT_EQ(gePoint3(gePoint2(1, 2)), gePoint3(1, 2, 1));

    const gePoint4 h{2, 4, 6, 2};
    EXPECT_EQ(gePoint3(h), gePoint3(1, 2, 3));
    EXPECT_EQ(gePoint3(h, 0), gePoint3(4, 6, 2));
    EXPECT_EQ(gePoint3(h, 1), gePoint3(2, 6, 2));
    EXPECT_EQ(gePoint3(h, 2), gePoint3(2, 4, 2));
    EXPECT_EQ(gePoint3(h, 3), gePoint3(2, 4, 6));
    EXPECT_EQ(gePoint4(gePoint3(1, 2, 3)), gePoint4(1, 2, 3, 1));

    gePoint4 v{1, 2, 3, 4};
    v[3] = 9;
    EXPECT_EQ(v.w, 9);
    EXPECT_EQ(v[2], 3);
}

TEST(gePoint, DivisionMultipliesByTheReciprocal)
{
    // 49 * (1 / 49) rounds below 1, where a true division gives exactly 1.
    EXPECT_EQ(gePoint2(49, 49) / 49.0, gePoint2(49 * (1.0 / 49), 49 * (1.0 / 49)));
    EXPECT_NE((gePoint2(49, 49) / 49.0).x, 1.0);
    gePoint3 p{49, 0, 0};
    p /= 49.0;
    EXPECT_NE(p.x, 1.0);

    // A zero vector has no direction, and normalising it yields non-finite coordinates, so callers
    // that may hold one must check its length first.
    gePoint2 zero{0, 0};
    zero.normalize();
    EXPECT_FALSE(std::isfinite(zero.x));
}

TEST(gePoint, NearnessIsStrict)
{
    // The distance has to be less than the tolerance, so with 0.0 even equal points are not near.
    EXPECT_FALSE(gePoint2::isNear({1, 1}, {1, 1}, 0.0));
    EXPECT_FALSE(gePoint2::isNear({0, 0}, {3, 4}, 5.0));
    EXPECT_TRUE(gePoint2::isNear({0, 0}, {3, 4}, 5.000001));
    EXPECT_FALSE(gePoint3::isNear({0, 0, 0}, {0, 3, 4}, 5.0));
    EXPECT_TRUE(gePoint3::isNear({0, 0, 0}, {0, 3, 4}, 5.000001));
}

TEST(gePoint, CrossProducts)
{
    EXPECT_EQ(gePoint2::cross({2, 0}, {0, 3}), gePoint3(0, 0, 6));
    EXPECT_EQ(gePoint2::cross({0, 3}, {2, 0}).z, -6);
    EXPECT_EQ(gePoint3::cross({1, 0, 0}, {0, 1, 0}), gePoint3(0, 0, 1));
    EXPECT_EQ(gePoint3::cross({1, 2, 3}, {4, 5, 6}), gePoint3(-3, 6, -3));
    gePoint2 perp;
    gePoint2(1, 2).perpendicular(perp);
    // (x, y) becomes (y, -x), a quarter turn clockwise.
    EXPECT_EQ(perp, gePoint2(2, -1));
}

TEST(gePoint, ClosestPointsOnSegmentsAndLines)
{
    const gePoint3 a{0, 0, 0}, b{2, 0, 0};
    EXPECT_EQ(gePoint3::closestOnSegment(a, b, {1, 5, 0}), gePoint3(1, 0, 0));
    EXPECT_EQ(gePoint3::closestOnSegment(a, b, {-3, 1, 1}), a);
    EXPECT_EQ(gePoint3::closestOnSegment(a, b, {5, 1, 1}), b);
    EXPECT_EQ(gePoint3::closestOnSegment(a, a, {5, 1, 1}), a);
    EXPECT_EQ(gePoint3::closestOnLine(a, b, {5, 1, 1}), gePoint3(5, 0, 0));
    // A line through two equal points has no direction and gives an unset point, whereas the
    // segment version above still answers with a.
    EXPECT_TRUE(gePoint3::closestOnLine(a, a, {5, 1, 1}).isUnset());
}

TEST(gePoint, InterpolateRunsFromTheFirstPointToTheSecond)
{
    const gePoint2 a(1, -2), b(5, 6);
    EXPECT_EQ(gePoint2::interpolate(a, b, 0), a);
    EXPECT_EQ(gePoint2::interpolate(a, b, 1), b);
    EXPECT_EQ(gePoint2::interpolate(a, b, 0.25), gePoint2(2, 0));
    // The parameter is not clamped: -0.5 steps back half the way from a, giving 1 - 2 = -1 and -2
    // - 4 = -6.
    EXPECT_EQ(gePoint2::interpolate(a, b, -0.5), gePoint2(-1, -6));
    const gePoint3 p(1, -2, 4), q(5, 6, -4);
    EXPECT_EQ(gePoint3::interpolate(p, q, 0), p);
    EXPECT_EQ(gePoint3::interpolate(p, q, 1), q);
    EXPECT_EQ(gePoint3::interpolate(p, q, 0.25), gePoint3(2, 0, 2));
    EXPECT_EQ(gePoint3::interpolate(p, q, -0.5), gePoint3(-1, -6, 8));
}
