#pragma once
// Small contours the contour tests build their cases from.

#include <initializer_list>
#include <memory>

#include "foundation/ge/gePoint.h"
#include "geometry/kdContour.h"

namespace shapes {

// The polyline through the points, closed back to the first one when asked.
inline std::unique_ptr<kdContour> Polyline(std::initializer_list<gePoint3> points, bool closed = false,
                                           double tolerance = 0.001)
{
    auto c = std::make_unique<kdContour>(tolerance);
    bool first = true;
    for (const gePoint3& p : points) {
        if (first)
            c->MoveTo(p);
        else
            c->LineTo(p);
        first = false;
    }
    if (closed)
        c->LineTo(*points.begin());
    return c;
}

// The anticlockwise square with its lower left corner at the origin.
inline std::unique_ptr<kdContour> Square(double side, double tolerance = 0.001)
{
    return Polyline({{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}}, true, tolerance);
}

} // namespace shapes
