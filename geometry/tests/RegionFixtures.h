#pragma once
// Shapes for the Boolean and boundary tests, and ways of reading a result as a region (by the
// even-odd rule over its contours) without depending on the order or direction of its vertices.

#include <cmath>
#include <memory>
#include <utility>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/tests/ContourFixtures.h"

namespace regiontest {

constexpr double kTolerance = 0.001;

// The axis-parallel square with its lower left corner at (x, y), anticlockwise.
inline std::unique_ptr<kdContour> Square(double x, double y, double side)
{
    return contourtest::PolylineThrough({{x, y, 0}, {x + side, y, 0}, {x + side, y + side, 0}, {x, y + side, 0}}, true,
                                        kTolerance);
}

// A circle of four arcs.
inline std::unique_ptr<kdContour> Circle(double cx, double cy, double radius)
{
    return CreateCircleContour(cx, cy, radius, kTolerance, 0.0);
}

template <class... Contours> std::unique_ptr<kdContourGroup> GroupOf(std::unique_ptr<Contours>... contours)
{
    auto group = std::make_unique<kdContourGroup>(true);
    (group->AddContour(std::unique_ptr<kdContour>(std::move(contours))), ...);
    return group;
}

// Whether the point lies in the region the contours bound by the even-odd rule.
inline bool InRegion(const kdContourGroup& group, const gePoint2& point)
{
    bool inside = false;
    for (const kdContour* contour : group.GetContourList())
        inside ^= contour->IsPointInside(point);
    return inside;
}

// The area of that region, for contours that do not cross one another: each contour counts
// positively when an even number of the others hold it, negatively otherwise.
inline double RegionArea(const kdContourGroup& group)
{
    double area = 0.0;
    for (const kdContour* contour : group.GetContourList()) {
        const gePoint3& start = contour->StartPoint();
        int holders = 0;
        for (const kdContour* other : group.GetContourList())
            holders += other != contour && other->IsPointInside(gePoint2(start.x, start.y)) ? 1 : 0;
        area += (holders % 2 == 0 ? 1.0 : -1.0) * contour->GetArea();
    }
    return area;
}

inline int ArcCount(const kdContourGroup& group)
{
    int arcs = 0;
    for (const kdContour* contour : group.GetContourList())
        for (const kdSpan* span : contour->GetSpanList())
            arcs += span->IsArc() ? 1 : 0;
    return arcs;
}

} // namespace regiontest
