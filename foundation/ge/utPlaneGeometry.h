#pragma once
// Plane geometry shared by the span, contour and polyline code: angles at vertices, lines as
// a x + b y + c = 0, line and segment intersections, the circle through three points, and
// circle-circle and line-sphere intersections. An unset result point holds DBL_MAX.

#include "foundation/ge/gePoint.h"

// The anticlockwise angle in [0, 2 pi) at P2 from the direction of P1 to that of P3; 0 when the
// cross and dot products are both 0.
double AngleAtVertex(double x1, double y1, double x2, double y2, double x3, double y3);

// The line a x + b y + c = 0 through p and q; a = b = c = 1 when p equals q.
void LineCoefficients(const gePoint2& p, const gePoint2& q, double& a, double& b, double& c);

// 1 with the meeting point; 0 for parallel lines, 2 for the same line, -1 or -2 when the first or
// second line has a and b both 0. The point is (0, 0) for every status but 1.
int IntersectLines(double a1, double b1, double c1, double a2, double b2, double c2, gePoint2& point);

// The meeting point of the segments p1-p2 and q1-q2, or of their lines when infinite is set.
// Unset when a segment is shorter than 1e-8, the lines are parallel or the same, or (segments)
// the point lies outside either segment's box widened by 1e-8.
gePoint2 IntersectSegments(const gePoint2& p1, const gePoint2& p2, const gePoint2& q1, const gePoint2& q2,
                           bool infinite);

// The radius of the circle through the three points, with its centre; 0 with the centre
// unchanged when the points are (nearly) collinear.
double CircleFromThreePoints(const gePoint2& p1, const gePoint2& p2, const gePoint2& p3, gePoint2& centre);

// The meeting points of two circles (a and b coincide where they touch); false when they do not
// meet or share their centre.
bool IntersectCircles(double x1, double y1, double r1, double x2, double y2, double r2, gePoint2& a, gePoint2& b);

// The points where the line through p1 and p2 meets the sphere: 0, 1 or 2, in first and then
// second; outputs not produced are unset. A line of zero length meets nothing.
int IntersectLineSphere(const gePoint3& p1, const gePoint3& p2, const gePoint3& centre, double radius, gePoint3& first,
                        gePoint3& second);
