/*
 * Gives the span tests tolerant point comparisons and a record of what a span emits. The two
 * macros wrap predicates that return an AssertionResult, so a failure prints the actual and wanted
 * coordinates at the line that used the macro. Collect keeps the delivered points in order, while
 * ExpectClosestPoints runs a table of queries against one span and compares through
 * EXPECT_XY_NEAR.
 */
#pragma once
// What the span tests share: the points a span delivers when it is polygonised.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "geometry/kdSpan.h"

#define EXPECT_XY_NEAR(actual, ex, ey, tol) EXPECT_TRUE(spantest::NearXY((actual), (ex), (ey), (tol)))
#define EXPECT_XYZ_NEAR(actual, ex, ey, ez, tol) EXPECT_TRUE(spantest::NearXYZ((actual), (ex), (ey), (ez), (tol)))

namespace spantest {

template <class Point>::testing::AssertionResult NearXY(const Point& p, double x, double y, double tol)
{
    // The bounds are inclusive, so a tol of 0.0 demands equal coordinates; a NaN coordinate fails,
    // as its comparison is false.
    if (std::fabs(p.x - x) <= tol && std::fabs(p.y - y) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ") is not within " << tol << " of (" << x
                                         << ", " << y << ")";
}

inline ::testing::AssertionResult NearXYZ(const gePoint3& p, double x, double y, double z, double tol)
{
    if (std::fabs(p.x - x) <= tol && std::fabs(p.y - y) <= tol && std::fabs(p.z - z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.x << ", " << p.y << ", " << p.z << ") is not within " << tol
                                         << " of (" << x << ", " << y << ", " << z << ")";
}

// The distance from p to the segment a-b (to a when the segment has no length).
inline double DistanceToSegment(const gePoint2& p, const gePoint2& a, const gePoint2& b)
{
    const gePoint2 v = b - a;
    const double lengthSq = v.lengthSquared();
    // Projects p onto the line through a and b as a fraction of the segment. For p (3, 1), a (0,
    // 0) and b (2, 0), t is 6 / 4 = 1.5, is clamped to 1, and the distance is the one to b, about
    // 1.414.
    double t = lengthSq > 0.0 ? ((p.x - a.x) * v.x + (p.y - a.y) * v.y) / lengthSq : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return (a + v * t - p).length();
}

struct Delivered {
    gePoint3 point;
    int position;
    int pieceType;
};

struct Polygon {
    bool ok = false;
    std::vector<Delivered> points;
};

inline Polygon Collect(const kdSpan& span, bool endsOnly, double tolerance)
{
    Polygon result;
    // The call's own result is kept apart from the points, so a test can check either one alone.
    result.ok = span.PolygonizeWith(
        [&](const gePoint3& p, int position, int pieceType) {
            result.points.push_back({p, position, pieceType});
            return true;
        },
        endsOnly, tolerance);
    return result;
}

// A point, the parameter and point of the span closest to it, and their squared distance.
struct ClosestCase {
    gePoint2 p;
    double t;
    gePoint2 closest;
    double distanceSq;
};

inline void ExpectClosestPoints(const kdSpan& span, std::initializer_list<ClosestCase> cases, double tol)
{
    for (const ClosestCase& c : cases) {
        // Starting from -1 makes an output left unwritten fail for an expected parameter from 0 to
        // 1.
        double t = -1.0;
        gePoint2 closest;
        EXPECT_NEAR(span.ClosestPoint(c.p, &t, &closest, 0.0), c.distanceSq, tol) << c.p.x << "," << c.p.y;
        EXPECT_NEAR(t, c.t, 1e-6) << c.p.x << "," << c.p.y;
        EXPECT_XY_NEAR(closest, c.closest.x, c.closest.y, tol);
        // The outputs are optional.
        EXPECT_NEAR(span.ClosestPoint(c.p, nullptr, nullptr, 0.0), c.distanceSq, tol);
    }
}

} // namespace spantest
