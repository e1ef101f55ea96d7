#pragma once
// Control-polygon arithmetic of Bezier curves in the plane: the cubic segment geBezier2 with its
// flatness test and halving, and free functions over polygons given as arrays of degree + 1
// points (four for a cubic). Parameters run from 0 at the first control point to 1 at the last.
// Nothing reports an error; a chord or direction of zero length gives non-finite values.

#include "foundation/ge/gePoint.h"

// A cubic segment by its four control points P0 to P3.
struct geBezier2 {
    gePoint2 p[4];

    geBezier2() = default;
    geBezier2(const gePoint2& p0, const gePoint2& p1, const gePoint2& p2, const gePoint2& p3) : p{p0, p1, p2, p3} {}

    // 0 when both inner points lie within the squared distance tolSq of the chord line, else the
    // larger squared distance. A curve that ends where it starts measures NaN: never flat.
    double flatness(double tolSq) const;
    // The halves at t = 0.5.
    void split(geBezier2& left, geBezier2& right) const;
};

// Largest polygon degree the evaluation works on (the nearest-point search uses degree 5).
inline constexpr int geBezierMaxDegree = 5;

// The point at t by de Casteljau; left and right, when given, receive the degree + 1 control
// points of the parts before and after t. A degree outside 0 to 5 gives an unset point.
gePoint2 BezierEvaluate(const gePoint2* polygon, int degree, double t, gePoint2* left, gePoint2* right);
// The cubic split at t into left and right (four points each); always true.
bool BezierSplitAt(const gePoint2* cubic, double t, gePoint2* left, gePoint2* right);
// The point of the cubic at t clamped to [0, 1].
gePoint2 BezierPointAt(const gePoint2* cubic, double t);
// The point of the cubic nearest to p, with its parameter in t when given.
gePoint2 NearestPointOnCurve(const gePoint2& p, const gePoint2* cubic, double* t);
// The parameters in [0, 1] at which the cubic's tangent is parallel to direction, written to
// t[0] and t[1]; returns their count (0 to 2; a double root counts twice). 0 when cubic or t is null.
int BezierParamsParallelTo(const gePoint2* cubic, const gePoint2& direction, double* t);
