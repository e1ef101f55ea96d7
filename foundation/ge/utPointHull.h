#pragma once
// Points of the plane as sets: the nearest of an array, a sort order, and the convex hull as an
// outline that the geometry library turns into a closed vector.

#include <span>
#include <vector>

#include "foundation/ge/gePoint.h"

// The index of the point nearest to p, the first of equals; -1 when count <= 0 or none are given.
int NearestPointIndex(const gePoint2* points, int count, const gePoint2& p);

// -1, 0 or 1 ordering two points by x, then by y; 0 when either is missing.
int ComparePointsXY(const gePoint2* a, const gePoint2* b);

// The outline of a convex hull: the closed polygon (its last point repeats its first) and whether
// it is the thin triangle that stands in for collinear points.
struct utHullOutline {
    std::vector<gePoint2> points; // empty for none
    bool thin = false;
};

// The convex hull of the points, which are sorted in place by ComparePointsXY. None for fewer than
// 2 points. Two points, or three collinear ones, give the thin triangle first, apex, last (sorted)
// with the apex ten base tolerances to the right of the middle of first to last; none when first
// and last coincide. Otherwise the monotone chain: the upper hull from the first point to the last,
// then the lower hull back, so that the outline runs clockwise; collinear points are left out.
utHullOutline ConvexHullOutline(std::span<gePoint2> points);
