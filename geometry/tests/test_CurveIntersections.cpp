/*
 * Checks the crossing of Bezier spans with lines and the turning of the found parameters into
 * points on a segment. BezierLineParams is compared with a search that shares none of its algebra:
 * Side measures the signed distance from the line, and SearchCrossings brackets its changes of
 * sign and bisects them. The parameters then feed BezierSegmentPoints, which drops the points
 * whose feet fall outside the segment. Both functions answer 0 for null or unset input.
 */
#include "geometry/CurveIntersections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/kdBezierSpan.h"
#include "geometry/tests/SpanTestUtil.h"

namespace {

// The signed distance of the span's point at t from the line through a and b.
double Side(const kdBezierSpan& span, const gePoint2& a, const gePoint2& b, double t)
{
    const gePoint2 p = span.GetPointAt(t), v = b - a;
    // The cross product over the length of v is positive to the left of a towards b: for the line
    // (0, 0) to (2, 0) and the point (1, 3) it is 6 / 2 = 3. The two points must differ, or this
    // divides by zero.
    return (v.x * (p.y - a.y) - v.y * (p.x - a.x)) / v.length();
}

// Parameters in [0, 1] where the curve changes sides of the line, by sampling and bisection.
std::vector<double> SearchCrossings(const kdBezierSpan& span, const gePoint2& a, const gePoint2& b)
{
    std::vector<double> found;
    // Two crossings within one step of 0.0001 cancel out and go unseen, as does a curve that
    // touches the line without changing sides, so the cases must keep clear of both.
    const int steps = 10000;
    for (int i = 0; i < steps; ++i) {
        double lo = double(i) / steps, hi = double(i + 1) / steps;
        double flo = Side(span, a, b, lo);
        // Zero counts as the positive side, so a crossing that falls exactly on a grid point is
        // found in one of its two neighbouring steps, not in both.
        if ((flo < 0.0) == (Side(span, a, b, hi) < 0.0))
            continue;
        // A hundred halvings of a step of 0.0001 go past what a double can resolve, so only
        // rounding is left in the result.
        for (int k = 0; k < 100; ++k) {
            const double mid = 0.5 * (lo + hi), fm = Side(span, a, b, mid);
            // The low end keeps the sign it started with, so the change of side stays between lo
            // and hi.
            if ((fm < 0.0) == (flo < 0.0)) {
                lo = mid;
                flo = fm;
            } else {
                hi = mid;
            }
        }
        found.push_back(0.5 * (lo + hi));
    }
    return found;
}

TEST(CurveIntersections, BezierLineParamsAgreeWithANumericSearch)
{
    struct Case {
        const char* name;
        kdBezierSpan span;
        // Two points that fix an unbounded line: the last case crosses although its points lie
        // well above the arch.
        gePoint2 a, b;
        int count;
    };
    const Case cases[] = {
        {"S-curve across a level line", {{0, 0, 0}, {3, 0, 0}, {1, 2}, {2, -2}}, {0, 0.1}, {5, 0.1}, 2},
        {"S-curve cut three times", {{0, 0, 0}, {3, 0, 0}, {1, 2}, {2, -2}}, {0, 0.05}, {3, -0.03}, 3},
        {"the line given the other way", {{0, 0, 0}, {3, 0, 0}, {1, 2}, {2, -2}}, {3, -0.03}, {0, 0.05}, 3},
        {"a steep line", {{0, 0, 0}, {3, 0, 0}, {1, 2}, {2, -2}}, {1, -5}, {1.2, 5}, 1},
        {"an arch across a slanted line", {{0, 0, 0}, {4, 1, 0}, {1, 3}, {3, 3}}, {-1, 1}, {5, 1.5}, 2},
        {"a line short of the curve", {{0, 0, 0}, {4, 1, 0}, {1, 3}, {3, 3}}, {-1, 10}, {5, 10}, 0},
        {"a line that only its extension crosses", {{0, 0, 0}, {4, 0, 0}, {1, 1}, {3, 1}}, {2, 5}, {2, 6}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // -1 lies outside [0, 1], so an entry that is counted but never written fails the range
        // check.
        double params[3] = {-1, -1, -1};
        const int count = BezierLineParams(&c.span, c.a, c.b, params);
        ASSERT_EQ(count, c.count);
        std::vector<double> found(params, params + count);
        for (double t : found) {
            EXPECT_GE(t, 0.0);
            EXPECT_LE(t, 1.0);
            EXPECT_NEAR(Side(c.span, c.a, c.b, t), 0.0, 1e-9);
        }
        // The search finds its crossings in rising order, while the order of the computed ones is
        // left open, so they are sorted before being paired.
        std::sort(found.begin(), found.end());
        const std::vector<double> searched = SearchCrossings(c.span, c.a, c.b);
        ASSERT_EQ(found.size(), searched.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i], searched[i], 1e-9);
    }
    const kdBezierSpan span({0, 0, 0}, {3, 0, 0}, {1, 2}, {2, -2});
    double params[3];
    EXPECT_EQ(BezierLineParams(nullptr, {0, 0}, {1, 0}, params), 0);
    EXPECT_EQ(BezierLineParams(&span, {0, 0}, {1, 0}, nullptr), 0);
    EXPECT_EQ(BezierLineParams(&span, {geUnset, 0}, {1, 0}, params), 0);
    EXPECT_EQ(BezierLineParams(&span, {0, 0}, {1, geUnset}, params), 0);
}

TEST(CurveIntersections, BezierSegmentPointsKeepTheFeetOnTheSegment)
{
    const kdBezierSpan span({0, 0, 0}, {3, 0, 0}, {1, 2}, {2, -2});
    // This is the line of the case cut three times, ended at x = 2 instead of 3: y falls by 0.08
    // over 3 units.
    const gePoint2 a(0, 0.05), b(2, 0.05 - 0.08 * 2 / 3);
    double params[3];
    const int count = BezierLineParams(&span, a, b, params);
    ASSERT_EQ(count, 3);
    gePoint2 points[3];
    const int kept = BezierSegmentPoints(&span, params, count, a, b, points);
    // Of the three crossings the last lies beyond x = 2.
    std::vector<gePoint2> expected;
    for (int i = 0; i < count; ++i) {
        const gePoint2 p = span.GetPointAt(params[i]);
        if (p.x >= 0.0 && p.x <= 2.0)
            expected.emplace_back(p.x, 0.05 - 0.08 * p.x / 3);
    }
    ASSERT_EQ(kept, 2);
    ASSERT_EQ(expected.size(), 2u);
    for (int i = 0; i < kept; ++i)
        EXPECT_XY_NEAR(points[i], expected[i].x, expected[i].y, 1e-9);

    // Points off the segment's line come back as their feet on it.
    const double mid[] = {0.5};
    // The segment is level at y = -1, so the foot keeps the curve point's x and takes -1 for y.
    gePoint2 foot;
    ASSERT_EQ(BezierSegmentPoints(&span, mid, 1, {0, -1}, {3, -1}, &foot), 1);
    EXPECT_XY_NEAR(foot, span.GetPointAt(0.5).x, -1.0, 1e-12);

    EXPECT_EQ(BezierSegmentPoints(nullptr, params, count, a, b, points), 0);
    EXPECT_EQ(BezierSegmentPoints(&span, nullptr, count, a, b, points), 0);
    EXPECT_EQ(BezierSegmentPoints(&span, params, 0, a, b, points), 0);
    EXPECT_EQ(BezierSegmentPoints(&span, params, count, a, gePoint2(), points), 0);
    EXPECT_EQ(BezierSegmentPoints(&span, params, count, a, b, nullptr), 0);
}

} // namespace
