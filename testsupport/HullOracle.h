#pragma once
// A convex hull found the slow way, to check the hull routines against: a point is a corner of
// the hull when it lies in no closed triangle of three other points and on no segment between two
// others (so points on an edge are not corners). Quartic in the count: meant for a few dozen
// points.

#include <algorithm>
#include <vector>

#include "foundation/ge/gePoint.h"

namespace testsupport {

// Twice the signed area of the triangle a, b, c: positive when c lies left of a to b.
inline double Turn(const gePoint2& a, const gePoint2& b, const gePoint2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

inline bool OnSegment(const gePoint2& p, const gePoint2& a, const gePoint2& b)
{
    return Turn(a, b, p) == 0.0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
           std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y);
}

inline bool InClosedTriangle(const gePoint2& p, const gePoint2& a, const gePoint2& b, const gePoint2& c)
{
    const double t1 = Turn(a, b, p), t2 = Turn(b, c, p), t3 = Turn(c, a, p);
    const bool anyNegative = t1 < 0.0 || t2 < 0.0 || t3 < 0.0;
    const bool anyPositive = t1 > 0.0 || t2 > 0.0 || t3 > 0.0;
    return !(anyNegative && anyPositive);
}

// The distinct corners of the hull, in no particular order.
inline std::vector<gePoint2> BruteForceHullCorners(const std::vector<gePoint2>& given)
{
    std::vector<gePoint2> points;
    for (const gePoint2& p : given) {
        if (std::none_of(points.begin(), points.end(), [&](const gePoint2& q) { return q.x == p.x && q.y == p.y; }))
            points.push_back(p);
    }
    const size_t n = points.size();
    std::vector<gePoint2> corners;
    for (size_t i = 0; i < n; ++i) {
        bool inside = false;
        for (size_t a = 0; a < n && !inside; ++a) {
            for (size_t b = a + 1; b < n && !inside; ++b) {
                if (a == i || b == i)
                    continue;
                if (OnSegment(points[i], points[a], points[b])) {
                    inside = true;
                    break;
                }
                for (size_t c = b + 1; c < n && !inside; ++c) {
                    if (c != i && Turn(points[a], points[b], points[c]) != 0.0 &&
                        InClosedTriangle(points[i], points[a], points[b], points[c]))
                        inside = true;
                }
            }
        }
        if (!inside)
            corners.push_back(points[i]);
    }
    return corners;
}

} // namespace testsupport
