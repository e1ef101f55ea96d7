#pragma once
// Convex hulls as new closed contours: of points, of one contour's polygon and of the polygons of
// a group's contours. A hull of points is all lines, runs clockwise and is made at the job's
// default tolerance with id -1; two points or three collinear ones give a thin triangle instead,
// first, apex, last, which with its apex right of first to last runs anticlockwise
// (utPointHull.h). Hulls of contours put the contours' arcs and curves back where hull edges
// follow their polygons.

#include <memory>
#include <span>

#include "foundation/ge/gePoint.h"

class kdContour;
class kdContourGroup;

// The hull of the points, which are sorted in place; none for fewer than 2 points, for
// coincident ones or when the contour cannot be built. With a group, runs of hull edges that
// follow the polygon (at five base tolerances) of one of its arcs or curves come back as that
// span; the thin triangle is returned as it is.
std::unique_ptr<kdContour> ConvexHullOfPoints(std::span<gePoint2> points, const kdContourGroup* group = nullptr);

// The hull of the contour polygonised at five base tolerances; none for a missing contour, a
// minimum below 2 or a polygon of fewer points than the minimum.
std::unique_ptr<kdContour> ConvexHullOfContour(const kdContour* contour, int minimum);

// The hull of the points of every contour of the group whose polygon (as above) has at least
// the minimum number of points; none for a missing group, a minimum below 2 or when fewer points
// than the minimum are gathered.
std::unique_ptr<kdContour> ConvexHullOfGroup(const kdContourGroup* group, int minimum);
