/*
 * Checks the plane helpers for angles, lines, segments and circles, and the meeting of a line with
 * a sphere, through small tables of cases. The functions report failure in different ways: by a
 * status or count, a bool, a radius of 0 or an unset point. Several results that come back through
 * reference arguments start from odd values such as 7 or 9, so that the tests can see whether the
 * function wrote to them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/ge/utPlaneGeometry.h"
#include "foundation/tests/geExpect.h"
#include "testsupport/TestEnvironment.h"

TEST(utPlaneGeometry, AngleAtVertexRunsAnticlockwiseFromTheFirstLeg)
{
    const double pi = 3.141592653589793;
    struct Case {
        double x1, y1, x2, y2, x3, y3;
        double angle;
    } cases[] = {
        {1, 0, 0, 0, 0, 1, pi / 2}, {1, 0, 0, 0, 0, -1, 3 * pi / 2}, {1, 0, 0, 0, -1, 0, pi},
        {5, 5, 5, 5, 5, 5, 0.0},    {2, 1, 1, 1, 2, 1, 0.0}, // both legs the same way
        {3, 2, 1, 1, 0, 3, pi / 2},
    };
    // The middle point is the vertex. A third point straight below gives 3 * pi / 2 and not -pi /
    // 2. In the last case the legs are (2, 1) and (-1, 2), square to each other. Doubles near 3 *
    // pi / 2 lie about 9e-16 apart, so the tolerance allows a single step there.
    for (const Case& c : cases)
        EXPECT_NEAR(AngleAtVertex(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3), c.angle, 1e-15) << c.x1 << " " << c.y3;
}

TEST(utPlaneGeometry, IntersectLinesStatus)
{
    // A line is a * x + b * y + c = 0. Status 1 means one meeting point, 0 parallel, 2 the same
    // line, and -1 or -2 that the first or the second line has a and b both 0 and so no direction.
    struct Case {
        double a1, b1, c1, a2, b2, c2;
        int status;
        gePoint2 point;
    } cases[] = {
        {1, 0, -2, 0, 1, -3, 1, {2, 3}}, // x = 2 and y = 3
        {1, 1, 0, 2, 2, 5, 0, {0, 0}},   // parallel
        {1, 1, -1, 2, 2, -2, 2, {0, 0}}, // the same line
        {0, 1, -1, 0, 3, -3, 2, {0, 0}}, // the same line, compared through b
        {0, 0, 1, 1, 0, 0, -1, {0, 0}},  {1, 0, 0, 0, 0, 1, -2, {0, 0}},
    };
    for (const Case& c : cases) {
        // Starts at 7 so that the comparison shows the point being set to (0, 0) when there is no
        // single meeting point.
        gePoint2 p{7, 7};
        EXPECT_EQ(IntersectLines(c.a1, c.b1, c.c1, c.a2, c.b2, c.c2, p), c.status) << c.a1 << " " << c.c2;
        EXPECT_EQ(p, c.point) << c.a1 << " " << c.c2;
    }
    double a, b, c;
    // From (1, 1) to (3, 2) is a step of (2, 1), and two such steps lead to (5, 3).
    LineCoefficients({1, 1}, {3, 2}, a, b, c);
    EXPECT_EQ(a * 5 + b * 3 + c, 0.0); // (5, 3) lies on it
    LineCoefficients({1, 1}, {1, 1}, a, b, c);
    EXPECT_EQ(a + b + c, 3.0);
}

TEST(utPlaneGeometry, IntersectSegments)
{
    // A default point is unset, and that is the answer when the segments do not meet.
    const gePoint2 unset;
    struct Case {
        gePoint2 p1, p2, q1, q2;
        bool infinite;
        gePoint2 result;
    } cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, false, {1, 1}},
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}, false, unset}, // the lines meet beyond the first segment
        {{0, 0}, {1, 0}, {2, -1}, {2, 1}, true, {2, 0}},
        {{0, 0}, {3, 0}, {1, 0}, {5, 0}, false, unset},    // collinear and overlapping
        {{0, 0}, {1, 1}, {0, 1}, {1, 2}, true, unset},     // parallel
        {{0, 0}, {1e-9, 0}, {0, -1}, {0, 1}, true, unset}, // too short
        {{0, 0}, {2, 0}, {2, 0}, {2, 3}, false, {2, 0}},   // meeting at an end
        {{0, 0}, {4, 4}, {3, 0}, {4, 0.5}, false, unset},  // boxes overlap, the lines meet beyond
        {{0, 0}, {4, 4}, {3, 0}, {4, 0.5}, true, {-3, -3}},
    };
    // The flag extends both segments to full lines. In the last pair y = x meets y = (x - 3) / 2
    // at x = -3, so the same input gives unset without the flag and (-3, -3) with it. Parallel or
    // too short segments have no answer even then.
    for (const Case& c : cases)
        EXPECT_TRUE(Near(IntersectSegments(c.p1, c.p2, c.q1, c.q2, c.infinite), c.result))
            << PrintToString(c.q1) << " " << c.infinite;
}

TEST(utPlaneGeometry, CircleFromThreePoints)
{
    gePoint2 centre{9, 9};
    EXPECT_DOUBLE_EQ(CircleFromThreePoints({0, 0}, {2, 0}, {1, 1}, centre), 1.0);
    EXPECT_TRUE(Near(centre, {1, 0}));
    // The centre (3, 1) is 4 below the first point and level with the other two, 4 away on either
    // side.
    EXPECT_DOUBLE_EQ(CircleFromThreePoints({3, 5}, {-1, 1}, {7, 1}, centre), 4.0);
    EXPECT_TRUE(Near(centre, {3, 1}));

    // Points on one line or a repeated point give radius 0, and the centre keeps the value set
    // here, so a caller must look at the radius first.
    centre = {9, 9};
    EXPECT_EQ(CircleFromThreePoints({0, 0}, {1, 1}, {3, 3}, centre), 0.0);
    EXPECT_EQ(CircleFromThreePoints({0, 0}, {1, 1}, {0, 0}, centre), 0.0);
    EXPECT_EQ(centre, gePoint2(9, 9));
}

TEST(utPlaneGeometry, IntersectCircles)
{
    // Unit circles 1 apart meet halfway, at 0.5, and at a height whose square is 1 - 0.25 = 0.75.
    const double h = std::sqrt(0.75);
    struct Case {
        double x1, y1, r1, x2, y2, r2;
        bool meet;
        gePoint2 a, b;
    } cases[] = {
        {0, 0, 1, 2, 0, 1, true, {1, 0}, {1, 0}}, // touching: one point twice
        {0, 0, 1, 1, 0, 1, true, {0.5, h}, {0.5, -h}},
        {0, 0, 1, 0, 1, 1, true, {-h, 0.5}, {h, 0.5}},
        {0, 0, 3, 1, 0, 2, true, {3, 0}, {3, 0}}, // touching inside
        {0, 0, 1, 3, 0, 1, false, {}, {}},        // apart
        {0, 0, 5, 1, 0, 1, false, {}, {}},        // one inside the other
        {2, 2, 1, 2, 2, 1, false, {}, {}},        // the same circle
        {0.1, 0.7, 0.3, 0.7, 0.1, 0.6, true, {}, {}},
    };
    // Seen from the first centre towards the second, a lies on the left and b on the right: a is
    // the upper point when the second circle is to the right, and the one at -h when it is above.
    for (const Case& c : cases) {
        gePoint2 a, b;
        ASSERT_EQ(IntersectCircles(c.x1, c.y1, c.r1, c.x2, c.y2, c.r2, a, b), c.meet) << c.x2 << " " << c.r1;
        if (!c.meet)
            continue;
        // Both points lie on both circles.
        for (const gePoint2& p : {a, b}) {
            EXPECT_NEAR((p - gePoint2(c.x1, c.y1)).length(), c.r1, 1e-12) << c.x2 << " " << c.r1;
            EXPECT_NEAR((p - gePoint2(c.x2, c.y2)).length(), c.r2, 1e-12) << c.x2 << " " << c.r1;
        }
        // The last case names no points of its own, so the distances to both centres are its whole
        // check.
        if (!c.a.isUnset()) {
            EXPECT_TRUE(Near(a, c.a)) << c.x2 << " " << c.r1;
            EXPECT_TRUE(Near(b, c.b)) << c.x2 << " " << c.r1;
        }
    }
}

TEST(utPlaneGeometry, IntersectLineSphere)
{
    const gePoint3 unset;
    struct Case {
        gePoint3 p1, p2, centre;
        double radius;
        int count;
        gePoint3 first, second;
    } cases[] = {
        {{-2, 0, 0}, {2, 0, 0}, {0, 0, 0}, 1, 2, {1, 0, 0}, {-1, 0, 0}},
        {{2, 0, 0}, {-2, 0, 0}, {0, 0, 0}, 1, 2, {-1, 0, 0}, {1, 0, 0}},
        {{-2, 1, 0}, {2, 1, 0}, {0, 0, 0}, 1, 1, {0, 1, 0}, unset}, // tangent
        {{-2, 2, 0}, {2, 2, 0}, {0, 0, 0}, 1, 0, unset, unset},
        {{5, 5, 0}, {5, 5, 1}, {5, 5, 10}, 2, 2, {5, 5, 12}, {5, 5, 8}}, // beyond the given points
        {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, 1, 0, unset, unset},           // no line
    };
    // The line runs on beyond both given points, and the meeting farther along from p1 to p2 comes
    // first, so swapping the points swaps the results. With the centre at z = 10 and radius 2, a
    // line going up in z gives 12 and then 8.
    for (const Case& c : cases) {
        // Both start at 7, so a result left unwritten differs from one made unset, as the second
        // is for a tangent.
        gePoint3 first{7, 7, 7}, second{7, 7, 7};
        EXPECT_EQ(IntersectLineSphere(c.p1, c.p2, c.centre, c.radius, first, second), c.count) << PrintToString(c.p1);
        EXPECT_TRUE(c.first.isUnset() ? first.isUnset() : Near(first, c.first)) << PrintToString(c.p1);
        EXPECT_TRUE(c.second.isUnset() ? second.isUnset() : Near(second, c.second)) << PrintToString(c.p1);
    }
}
