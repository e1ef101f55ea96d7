#pragma once
// What the span tests share: the points a span delivers when it is polygonised.

#include <vector>

#include "geometry/kdSpan.h"

#define EXPECT_XY_NEAR(actual, ex, ey, tol)                                                       \
    do {                                                                                          \
        EXPECT_NEAR((actual).x, (ex), (tol));                                                     \
        EXPECT_NEAR((actual).y, (ey), (tol));                                                     \
    } while (0)

#define EXPECT_XYZ_NEAR(actual, ex, ey, ez, tol)                                                  \
    do {                                                                                          \
        EXPECT_NEAR((actual).x, (ex), (tol));                                                     \
        EXPECT_NEAR((actual).y, (ey), (tol));                                                     \
        EXPECT_NEAR((actual).z, (ez), (tol));                                                     \
    } while (0)

namespace spantest {

struct Delivered {
    gePoint3 point;
    int position;
    int pieceType;
};

struct Polygon {
    bool ok = false;
    std::vector<Delivered> points;
};

inline Polygon Collect(const kdSpan& span, bool endsOnly, double tolerance) {
    Polygon result;
    result.ok = span.PolygonizeWith(
        [&](const gePoint3& p, int position, int pieceType) {
            result.points.push_back({p, position, pieceType});
            return true;
        },
        endsOnly, tolerance);
    return result;
}

} // namespace spantest
