#pragma once
// Private to text/: the polygon walks over character outlines that measuring, drawing and the
// box test share.

#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/gePoint.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdSpan.h"
#include "geometry/kdSpanWalk.h"

namespace txt {

// Calls visit(points, count) for each contour of the group polygonised at the tolerance into the
// buffer, the points mapped by m when given; stops when visit answers false (then false).
template <class Visit> bool ForEachPolygon(const kdContourGroup& group, double tolerance, const geMatrix3* m,
                                           std::vector<gePoint2>& buffer, Visit visit)
{
    for (const kdContour* contour : group.GetContourList()) {
        const int count = contour->GetPolyline(buffer, tolerance);
        if (count <= 0)
            continue;
        if (m)
            for (int i = 0; i < count; ++i)
                buffer[i] = *m * buffer[i];
        if (!visit(buffer.data(), count))
            return false;
    }
    return true;
}

// The box of the group's polygons at the tolerance, mapped by m when given; unset when empty.
inline geBox2 PolygonBox(const kdContourGroup& group, double tolerance, const geMatrix3* m)
{
    static thread_local std::vector<gePoint2> buffer;
    geBox2 box;
    ForEachPolygon(group, tolerance, m, buffer, [&box](const gePoint2* points, int count) {
        for (int i = 0; i < count; ++i)
            box.extend(points[i]);
        return true;
    });
    return box;
}

// The x range of the group's polygons at the tolerance, as PolygonBox gives it, without
// polygonising the curves that cannot widen it: every polygon point lies on its span, and a Bezier
// lies within the range of its end and control points, so a Bezier whose control points lie
// within the range of all span ends adds nothing. False for a group without points.
inline bool PolygonXRange(const kdContourGroup& group, double tolerance, double& low, double& high)
{
    low = geUnset;
    high = -geUnset;
    // Point contours have no polygon.
    for (const kdContour* contour : group.GetContourList())
        for (const kdSpan* span : contour->GetSpanList()) {
            if (contour->IsPoint())
                break;
            for (double x : {span->GetStart().x, span->GetEnd().x}) {
                low = x < low ? x : low;
                high = x > high ? x : high;
            }
        }
    if (low > high)
        return false;
    for (const kdContour* contour : group.GetContourList())
        for (const kdSpan* span : contour->GetSpanList()) {
            if (contour->IsPoint())
                break;
            if (span->GetWalkKind() == kdSpan::WalkLine)
                continue;
            if (span->GetType() == kdSpan::TypeBezier) {
                const double c1 = span->GetControlPoint(0).x, c2 = span->GetControlPoint(1).x;
                if (c1 >= low && c1 <= high && c2 >= low && c2 <= high)
                    continue;
            }
            span_walk::Polygonize(
                *span,
                [&](const gePoint3& p, int, int) {
                    low = p.x < low ? p.x : low;
                    high = p.x > high ? p.x : high;
                    return true;
                },
                false, tolerance);
        }
    return true;
}

} // namespace txt
