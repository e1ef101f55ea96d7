#pragma once
// Real roots of quadratics and cubics in closed form, and the parameters at which a segment meets
// a circle. Every output array is written from index 0 and the result is the number of values
// written; a missing output array gives 0. Nothing here reports an error.

#include "foundation/ge/gePoint.h"

// The real roots of a x^2 + b x + c (roots holds 2). Below 1e-14, a counts as 0 and the equation
// as linear (no root when b is 0 too). Two roots, (sqrt(D) - b) / 2a first, whenever the
// discriminant D is not negative: a double root comes twice.
int SolveQuadratic(double a, double b, double c, double* roots);

// The real cube root, negative for negative x.
double SignedCubeRoot(double x);

// The real roots of a x^3 + b x^2 + c x + d (roots holds 3); a below 1e-14 leaves the quadratic
// of b, c and d. With one real root it comes alone; otherwise three roots come from the
// trigonometric form in descending order, a double root twice.
int SolveCubic(double a, double b, double c, double d, double* roots);

// The parameters in [0, 1] at which the segment from start to end meets the circle (params holds
// 2), in the order SolveQuadratic gives them. None when a point is unset or the segment is
// shorter than the job's base tolerance.
int SegmentCircleParams(const gePoint2& centre, double radius, const gePoint2& start, const gePoint2& end,
                        double* params);
