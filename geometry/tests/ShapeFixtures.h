#pragma once
// Small contours the clean-up, tab, depth and carriage tests build their cases from.

#include <initializer_list>
#include <memory>

#include "geometry/tests/ContourFixtures.h"

namespace shapes {

// The polyline through the points, closed back to the first one when asked.
inline std::unique_ptr<kdContour> Polyline(std::initializer_list<gePoint3> points, bool closed = false,
                                           double tolerance = 0.001)
{
    return contourtest::Polyline3D(points, closed, tolerance);
}

// The anticlockwise square with its lower left corner at the origin.
inline std::unique_ptr<kdContour> Square(double side, double tolerance = 0.001)
{
    return Polyline({{0, 0, 0}, {side, 0, 0}, {side, side, 0}, {0, side, 0}}, true, tolerance);
}

} // namespace shapes
