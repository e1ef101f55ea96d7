#pragma once
// Private to text/: the polygon walks over character outlines that measuring, drawing and the
// box test share.

#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/gePoint.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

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

} // namespace txt
