#pragma once
// Free functions of plane geometry shared by the span, contour and polyline code. They never
// fail loudly: degenerate input gives the neutral answer each one documents.

#include "foundation/ge/gePoint2.h"

// The anticlockwise angle at P2 from the direction of P1 to that of P3, in [0, 2 pi); 0 when
// the cross and the dot product of the two directions are both 0.
double AngleAtVertex(double x1, double y1, double x2, double y2, double x3, double y3);

// The radius of the circle through three points, its centre written to centre; 0 (centre left
// unchanged) when the points are collinear within 1e-6 of the determinant.
double CircleFromThreePoints(const gePoint2& p1, const gePoint2& p2, const gePoint2& p3, gePoint2& centre);
