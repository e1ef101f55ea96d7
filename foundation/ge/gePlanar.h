#pragma once
// Plain helpers of the plane over gePoint2 and gePoint3: the x and y of a point of space, a
// direction as end tangents give it, and the closest point of a chord. Nothing here fails.

#include "foundation/ge/gePoint.h"

namespace ge_planar {

// The x and y of a 3D point. (The gePoint2 constructor from a gePoint3 divides by z.)
inline gePoint2 XY(const gePoint3& p) { return gePoint2(p.x, p.y); }

// A direction as the end tangents give it: (1, 0) for a vector too short to have a direction.
inline gePoint2 TangentOf(gePoint2 v, bool normalise)
{
    if (v.lengthSquared() < 1e-19)
        return gePoint2(1.0, 0.0);
    if (normalise)
        v.normalize();
    return v;
}

// The closest point of the 2D chord from start to end, as the line span answers it: returns the
// squared distance and writes the clamped parameter and the point when asked.
inline double ClosestOnChord(const gePoint2& start, const gePoint2& end, const gePoint2& p, double* t,
                             gePoint2* closest)
{
    const double at = gePoint2::segmentParam(p, start, end);
    const gePoint2 point = start + (end - start) * at;
    if (t)
        *t = at;
    if (closest)
        *closest = point;
    return (point - p).lengthSquared();
}

} // namespace ge_planar
