/*
 * Finds where a Bezier curve meets a line by solving a cubic, then turns the parameters found into
 * points on a segment. The two functions are meant to run in that order: the first treats the line
 * as infinite, and the second drops what falls beyond the segment's ends.
 */
#include "geometry/CurveIntersections.h"

#include <cmath>

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/utRoots.h"
#include "geometry/kdBezierSpan.h"

int BezierLineParams(const kdBezierSpan* span, const gePoint2& a, const gePoint2& b, double* params)
{
    if (!span || !params || a.isUnset() || b.isUnset())
        return 0;
    // Turn the line onto the x axis: the curve meets it where its y is 0.
    const gePoint2 along = b - a;
    const double degrees = std::atan2(along.y, along.x) / geDegToRad;
    // The right-hand matrix acts first: a moves to the origin, then the line is turned level.
    const geMatrix3 m = geMatrix3::rotation(-degrees, gePoint2(0.0, 0.0)) * geMatrix3::translation(-a);
    const double y0 = (m * gePoint2(span->GetStart().x, span->GetStart().y)).y;
    const double y1 = (m * span->GetControlPoint(0)).y;
    const double y2 = (m * span->GetControlPoint(1)).y;
    const double y3 = (m * gePoint2(span->GetEnd().x, span->GetEnd().y)).y;
    double roots[3];
    // The Bezier heights are regrouped by powers of t. Heights -1, -1, 1, 1 give -4, 6, 0, -1,
    // with a root at 0.5.
    const int found = SolveCubic(y3 - y0 + 3.0 * (y1 - y2), 3.0 * (y0 - 2.0 * y1 + y2), 3.0 * (y1 - y0), y0, roots);
    int count = 0;
    for (int i = 0; i < found; ++i) {
        if (roots[i] >= 0.0 && roots[i] <= 1.0)
            params[count++] = roots[i];
    }
    return count;
}

int BezierSegmentPoints(const kdBezierSpan* span, const double* params, int count, const gePoint2& a, const gePoint2& b,
                        gePoint2* points)
{
    if (!span || !params || !points || count <= 0 || a.isUnset() || b.isUnset())
        return 0;
    const gePoint2 along = b - a;
    const double lengthSquared = along.lengthSquared();
    int written = 0;
    for (int i = 0; i < count; ++i) {
        // When a and b coincide this is 0 / 0, and the NaN fails both tests below, so nothing is
        // written.
        const double s = gePoint2::dot(span->GetPointAt(params[i]) - a, along) / lengthSquared;
        if (s >= 0.0 && s <= 1.0)
            points[written++] = a + s * along;
    }
    return written;
}
