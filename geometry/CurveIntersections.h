#pragma once
// Where a Bezier span meets a straight line: the parameters along the span, and the points there
// that fall on a segment. Outputs are written from index 0 and the results are counts written.

class kdBezierSpan;
struct gePoint2;

// The parameters in [0, 1] at which the span's curve meets the infinite line through a and b
// (params holds 3), in the order of SolveCubic. 0 for a missing span or output, or an unset point.
int BezierLineParams(const kdBezierSpan* span, const gePoint2& a, const gePoint2& b, double* params);

// For each of the count parameters in turn, the span's point there projected onto the segment
// from a to b; written (as its foot on the segment) only when the foot lies within the segment.
int BezierSegmentPoints(const kdBezierSpan* span, const double* params, int count, const gePoint2& a, const gePoint2& b,
                        gePoint2* points);
