/*
 * Builds convex hulls in three layers: the contour and group forms turn contours into polygon
 * points and hand them to the point form, which makes a closed line contour from the hull outline.
 * The point form then offers that contour to kdCurveRestorer, with the source contours as the
 * pattern. Polygonising and restoring share one tolerance, five times the job's base tolerance, so
 * that hull edges match the polygons they came from; change both together.
 */
#include "geometry/ConvexHulls.h"

#include <vector>

#include "foundation/ge/utPointHull.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdCurveRestorer.h"

namespace {

// The contour's polygon at the tolerance hulls polygonise at; empty when it cannot be made.
std::vector<gePoint2> HullPolygonOf(const kdContour& contour)
{
    std::vector<gePoint2> points;
    points.resize(static_cast<size_t>(contour.GetPolyline(points, 5.0 * GetJobBaseTolerance())));
    return points;
}

} // namespace

std::unique_ptr<kdContour> ConvexHullOfPoints(std::span<gePoint2> points, const kdContourGroup* group)
{
    const utHullOutline outline = ConvexHullOutline(points);
    if (outline.points.empty())
        return nullptr;
    auto hull = std::make_unique<kdContour>(-1, 0.0);
    if (!hull->MoveTo2D(outline.points.front()))
        return nullptr;
    for (size_t i = 1; i < outline.points.size(); ++i) {
        if (!hull->LineTo2D(outline.points[i]))
            return nullptr;
    }
    // When nothing is restored the straight-edged hull stays as the result, so a null from the
    // restorer is not a failure.
    if (group && !outline.thin) {
        if (std::unique_ptr<kdContour> restored =
                kdCurveRestorer(*group).RestoreCurves(hull.get(), 5.0 * GetJobBaseTolerance()))
            hull = std::move(restored);
    }
    return hull;
}

std::unique_ptr<kdContour> ConvexHullOfContour(const kdContour* contour, int minimum)
{
    if (!contour || minimum < 2)
        return nullptr;
    std::vector<gePoint2> points = HullPolygonOf(*contour);
    if (points.size() < static_cast<size_t>(minimum))
        return nullptr;
    // The restorer only reads the group.
    kdContourGroup reference(false);
    // The group is made with false, so it borrows the contour and does not delete it at the end of
    // the scope.
    reference.AddContour(const_cast<kdContour*>(contour));
    return ConvexHullOfPoints(points, &reference);
}

std::unique_ptr<kdContour> ConvexHullOfGroup(const kdContourGroup* group, int minimum)
{
    if (!group || minimum < 2)
        return nullptr;
    std::vector<gePoint2> gathered;
    for (const kdContour* contour : group->GetContourList()) {
        std::vector<gePoint2> points = HullPolygonOf(*contour);
        // The minimum applies per contour first: with a minimum of 3, two contours of 2 points
        // each add nothing, although together they have 4.
        if (points.size() >= static_cast<size_t>(minimum))
            gathered.insert(gathered.end(), points.begin(), points.end());
    }
    if (gathered.size() < static_cast<size_t>(minimum))
        return nullptr;
    return ConvexHullOfPoints(gathered, group);
}
