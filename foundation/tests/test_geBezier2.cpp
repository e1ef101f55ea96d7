#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "foundation/ge/geBezier2.h"
#include "foundation/tests/geExpect.h"
#include "testsupport/TestEnvironment.h"

namespace {
const gePoint2 kArch[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
const gePoint2 kWave[4] = {{0, 0}, {1, 2}, {2, -2}, {3, 0}};
} // namespace

TEST(geBezier2, FlatnessMeasuresInnerPointsAgainstTheChord)
{
    struct Case {
        geBezier2 curve;
        double tolSq;
        double flatness;
    } cases[] = {
        {{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, 1e-20, 0.0},
        {{{0, 0}, {1, 1}, {2, 1}, {3, 0}}, 0.25, 1.0}, // both inner points 1 from the chord
        {{{0, 0}, {1, 1}, {2, 1}, {3, 0}}, 1.5, 0.0},
        {{{0, 0}, {1, 1}, {2, 1}, {3, 0}}, 1.0, 1.0}, // not strictly within
        {{{0, 0}, {1, 2}, {2, -3}, {3, 0}}, 0.25, 9.0},
        {{{1, 1}, {0, 4}, {1, 4}, {2, 5}}, 0.1, 49.0 / 17}, // slanted chord
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve.flatness(c.tolSq), c.flatness, 1e-14) << c.tolSq;
    // A closed curve has no chord direction and never counts as flat.
    EXPECT_TRUE(std::isnan(geBezier2({0, 0}, {1, 1}, {2, 1}, {0, 0}).flatness(1e9)));
}

TEST(geBezier2, SplitHalvesShareTheMidpoint)
{
    geBezier2 curve(kArch[0], kArch[1], kArch[2], kArch[3]);
    geBezier2 left, right;
    curve.split(left, right);
    EXPECT_EQ(left.p[3], gePoint2(0.5, 0.75));
    EXPECT_EQ(right.p[0], gePoint2(0.5, 0.75));
    EXPECT_EQ(left.p[0], kArch[0]);
    EXPECT_EQ(right.p[3], kArch[3]);
    EXPECT_EQ(left.p[1], gePoint2(0, 0.5));
    EXPECT_EQ(right.p[2], gePoint2(1, 0.5));
    // Each half retraces its half of the curve.
    EXPECT_TRUE(Near(BezierPointAt(left.p, 0.5), BezierPointAt(kArch, 0.25)));
    EXPECT_TRUE(Near(BezierPointAt(right.p, 0.5), BezierPointAt(kArch, 0.75)));
    // Splitting into itself keeps the original ends.
    curve.split(curve, right);
    EXPECT_EQ(curve.p[3], gePoint2(0.5, 0.75));
    EXPECT_EQ(right.p[3], kArch[3]);
}

TEST(geBezier2, EvaluationClampsAndSplitsAnywhere)
{
    EXPECT_EQ(BezierPointAt(kWave, 2), kWave[3]);
    EXPECT_EQ(BezierPointAt(kWave, -1), kWave[0]);
    EXPECT_TRUE(Near(BezierPointAt(kWave, 0.5), {1.5, 0}));

    gePoint2 left[4], right[4];
    EXPECT_TRUE(BezierSplitAt(kWave, 0.3, left, right));
    gePoint2 at = BezierEvaluate(kWave, 3, 0.3, nullptr, nullptr);
    EXPECT_EQ(left[0], kWave[0]);
    EXPECT_EQ(left[3], at);
    EXPECT_EQ(right[0], at);
    EXPECT_EQ(right[3], kWave[3]);
    EXPECT_TRUE(Near(BezierPointAt(left, 0.5), BezierPointAt(kWave, 0.15)));
    EXPECT_TRUE(Near(BezierPointAt(right, 0.5), BezierPointAt(kWave, 0.65)));

    // Lower degrees work on the same triangle; degrees beyond 5 are refused.
    const gePoint2 line[2] = {{0, 0}, {4, 2}};
    EXPECT_EQ(BezierEvaluate(line, 1, 0.25, nullptr, nullptr), gePoint2(1, 0.5));
    EXPECT_TRUE(BezierEvaluate(kWave, 6, 0.5, nullptr, nullptr).isUnset());
}

TEST(geBezier2, NearestPointOnCurve)
{
    struct Case {
        const gePoint2* curve;
        gePoint2 p;
        double t; // expected parameter, or -1 to compare with a dense sampling only
    } cases[] = {
        {kArch, BezierPointAt(kArch, 0.3), 0.3}, // a point on the curve
        {kArch, {0.5, 2}, 0.5},                  // above the apex
        {kArch, {0.5, 0.6}, 0.5},                // under the apex, inside its curvature
        {kArch, {0.5, 0.2}, -1},                 // lower down, nearer to the legs
        {kArch, {2, -1}, 1.0},                   // beyond the end
        {kArch, {-1, -1}, 0.0},                  // before the start
        {kWave, BezierPointAt(kWave, 0.8), 0.8},
        {kWave, {1.5, 0.1}, -1},
        {kWave, {0.2, 1.9}, -1},
        {kWave, {2.9, -3}, -1},
    };
    for (const Case& c : cases) {
        double t = -1;
        gePoint2 nearest = NearestPointOnCurve(c.p, c.curve, &t);
        EXPECT_TRUE(Near(nearest, BezierPointAt(c.curve, t), 1e-15)) << PrintToString(c.p);
        if (c.t >= 0) {
            EXPECT_NEAR(t, c.t, 1e-9) << PrintToString(c.p);
        }
        double sampled = 1e300;
        for (int i = 0; i <= 100000; ++i)
            sampled = std::min(sampled, (BezierPointAt(c.curve, i / 100000.0) - c.p).length());
        double found = (nearest - c.p).length();
        EXPECT_LE(found, sampled + 1e-9) << PrintToString(c.p);
        EXPECT_GE(found, sampled - 1e-6) << PrintToString(c.p);
    }
    double t = -1;
    EXPECT_EQ(NearestPointOnCurve({2, -1}, kArch, &t), kArch[3]);
    EXPECT_EQ(t, 1.0);
}

TEST(geBezier2, ParamsParallelToADirection)
{
    const gePoint2 straight[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    const gePoint2 falling[4] = {{0, 0}, {1, -1}, {2, -2}, {3, -4}}; // never level
    const double r = std::sqrt(96.0) / 24.0;
    struct Case {
        const gePoint2* curve;
        gePoint2 direction;
        int count;
        double t0, t1;
    } cases[] = {
        {kArch, {1, 0}, 1, 0.5, -1}, // the quadratic's leading term vanishes
        {kArch, {0, 1}, 2, 0.0, 1.0},
        {kArch, {1, 1}, 1, 1 - std::sqrt(0.5), -1}, // the second root lies beyond 1
        {kWave, {1, 1}, 2, 0.5 - r, 0.5 + r},
        {kWave, {1, 3}, 0, -1, -1},    // both roots outside [0, 1]
        {falling, {1, 0}, 0, -1, -1},  // no real root
        {straight, {0, 1}, 0, -1, -1}, // no quadratic at all
    };
    for (const Case& c : cases) {
        double t[2] = {-1, -1};
        ASSERT_EQ(BezierParamsParallelTo(c.curve, c.direction, t), c.count) << PrintToString(c.direction);
        EXPECT_NEAR(t[0], c.t0, 1e-15) << PrintToString(c.direction);
        EXPECT_NEAR(t[1], c.t1, 1e-15) << PrintToString(c.direction);
    }
    double t[2];
    EXPECT_EQ(BezierParamsParallelTo(nullptr, {1, 0}, t), 0);
    EXPECT_EQ(BezierParamsParallelTo(kArch, {1, 0}, nullptr), 0);
}
