#pragma once
// Axis-aligned bounding boxes of the plane and of space, and the clipping of lines against them.
// A box is unset exactly when its min x holds DBL_MAX; it grows by extension, so a box built
// point by point starts unset and becomes the first point added. No operation reports an
// error: on an unset box they leave it unset or treat its extents as 0. Extending by a point
// with DBL_MAX coordinates is not guarded and gives a box that reads as unset.

#include <array>

#include "foundation/ge/gePoint.h"

class geMatrix3;
class geMatrix4;

// One axis of a line clip: the line's start coordinate s and direction coordinate d against the
// slab [lo, hi], narrowing the running parameter interval [t0, t1].
enum class geClipResult { Miss, NoRestriction, Narrowed };

inline geClipResult geClipInterval(double s, double d, double lo, double hi, double eps, double& t0, double& t1)
{
    if (std::fabs(d) < eps)
        return lo <= s && s <= hi ? geClipResult::NoRestriction : geClipResult::Miss;
    double nearSide = d < 0.0 ? hi : lo;
    double farSide = d < 0.0 ? lo : hi;
    double tEnter = (nearSide - s) / d;
    double tExit = (farSide - s) / d;
    if (t0 > tExit || tEnter > t1)
        return geClipResult::Miss;
    if (t0 >= tEnter && t1 <= tExit)
        return geClipResult::NoRestriction;
    if (t0 < tEnter)
        t0 = tEnter;
    if (t1 > tExit)
        t1 = tExit;
    return geClipResult::Narrowed;
}

// Slab epsilon of the line clips: directions shorter than this along an axis run parallel to it.
inline constexpr double geClipEpsilon = 1e-14;

// The extent of plane geometry; unset until extended.
class geBox2 {
public:
    gePoint2 min; // stored min x, min y, max x, max y
    gePoint2 max;

    geBox2() = default;
    // The corners may come in any order.
    geBox2(const gePoint2& a, const gePoint2& b)
    {
        extend(a);
        extend(b);
    }

    void reset() { *this = geBox2(); }
    bool isUnset() const { return min.x == geUnset; }

    void extend(double x, double y)
    {
        if (isUnset()) {
            min = max = {x, y};
            return;
        }
        if (x < min.x)
            min.x = x;
        if (y < min.y)
            min.y = y;
        if (x > max.x)
            max.x = x;
        if (y > max.y)
            max.y = y;
    }
    void extend(const gePoint2& p) { extend(p.x, p.y); }
    // Nothing for an unset box.
    void extend(const geBox2& b)
    {
        if (b.isUnset())
            return;
        extend(b.min);
        extend(b.max);
    }

    // Extents; 0 for an unset box.
    double width() const { return isUnset() ? 0.0 : max.x - min.x; }
    double height() const { return isUnset() ? 0.0 : max.y - min.y; }
    double maxSize() const
    {
        double w = width(), h = height();
        return w > h ? w : h;
    }
    double GetArea() const { return width() * height(); }

    // Every side moves outwards by d (inwards for negative d); an unset box stays unset and
    // answers false.
    bool inflate(double d)
    {
        if (isUnset())
            return false;
        min.x -= d;
        min.y -= d;
        max.x += d;
        max.y += d;
        return true;
    }

    // Strictly inside the box grown by tol on every side.
    bool isInside(const gePoint2& p, double tol) const
    {
        return min.x - tol < p.x && p.x < max.x + tol && min.y - tol < p.y && p.y < max.y + tol;
    }
    // Inside or on the border of the box grown by tol.
    bool isInsideOrOn(const gePoint2& p, double tol) const
    {
        return min.x - tol <= p.x && p.x <= max.x + tol && min.y - tol <= p.y && p.y <= max.y + tol;
    }
    // Both boxes grown by tol against each other; with touching set, boxes that only touch overlap.
    bool overlaps(const geBox2& o, bool touching, double tol) const
    {
        if (touching)
            return !(o.max.x + tol < min.x || o.min.x - tol > max.x || o.max.y + tol < min.y || o.min.y - tol > max.y);
        return !(o.max.x + tol <= min.x || o.min.x - tol >= max.x || o.max.y + tol <= min.y || o.min.y - tol >= max.y);
    }
    // The other box lies inside this one, borders included.
    bool contains(const geBox2& o) const
    {
        return min.x <= o.min.x && max.x >= o.max.x && min.y <= o.min.y && max.y >= o.max.y;
    }

    // Anticlockwise from the min corner.
    std::array<gePoint2, 4> corners() const { return {min, gePoint2{max.x, min.y}, max, gePoint2{min.x, max.y}}; }

    // The bounds of the four corners mapped projectively; nothing for an unset box.
    void transform(const geMatrix3& m);

    // Clips start + t direction, t in [0, 1], to the box. Returns 1 with the clipped ends in a
    // and b; 0, leaving a and b alone, when the line misses the box and also when it lies wholly
    // inside (nothing was clipped: callers test the ends with isInside first when that matters).
    int clipLine(const gePoint2& start, const gePoint2& direction, gePoint2& a, gePoint2& b) const
    {
        double t0 = 0.0, t1 = 1.0;
        geClipResult rx = geClipInterval(start.x, direction.x, min.x, max.x, geClipEpsilon, t0, t1);
        if (rx == geClipResult::Miss)
            return 0;
        geClipResult ry = geClipInterval(start.y, direction.y, min.y, max.y, geClipEpsilon, t0, t1);
        if (ry == geClipResult::Miss)
            return 0;
        if (rx != geClipResult::Narrowed && ry != geClipResult::Narrowed)
            return 0;
        a = start + t0 * direction;
        b = start + t1 * direction;
        return 1;
    }
    // clipLine from p1 towards p2; 0 for a segment shorter than 1e-10.
    int clipSegment(const gePoint2& p1, const gePoint2& p2, gePoint2& a, gePoint2& b) const
    {
        if (gePoint2::isNear(p1, p2, 1e-10))
            return 0;
        return clipLine(p1, p2 - p1, a, b);
    }
};

inline bool operator==(const geBox2& a, const geBox2& b) { return a.min == b.min && a.max == b.max; }
inline bool operator!=(const geBox2& a, const geBox2& b) { return !(a == b); }

// The extent of solid geometry; unset until extended. inflate refuses to turn a box inside out.
class geBox3 {
public:
    gePoint3 min; // stored min x, min y, min z, max x, max y, max z
    gePoint3 max;

    geBox3() = default;
    geBox3(const gePoint3& a, const gePoint3& b)
    {
        extend(a);
        extend(b);
    }

    void reset() { *this = geBox3(); }
    bool isUnset() const { return min.x == geUnset; }

    void extend(double x, double y, double z)
    {
        if (isUnset()) {
            min = max = {x, y, z};
            return;
        }
        if (x < min.x)
            min.x = x;
        if (y < min.y)
            min.y = y;
        if (z < min.z)
            min.z = z;
        if (x > max.x)
            max.x = x;
        if (y > max.y)
            max.y = y;
        if (z > max.z)
            max.z = z;
    }
    void extend(const gePoint3& p) { extend(p.x, p.y, p.z); }
    void extend(const geBox3& b)
    {
        if (b.isUnset())
            return;
        extend(b.min);
        extend(b.max);
    }

    // Extents along each axis; 0 for an unset box.
    double sizeX() const { return isUnset() ? 0.0 : max.x - min.x; }
    double sizeY() const { return isUnset() ? 0.0 : max.y - min.y; }
    double sizeZ() const { return isUnset() ? 0.0 : max.z - min.z; }
    // The midpoint of the two corners; unset for an unset box.
    gePoint3 centre() const
    {
        if (isUnset())
            return {};
        return {(min.x + max.x) / 2.0, (min.y + max.y) / 2.0, (min.z + max.z) / 2.0};
    }
    // The x-y extent; unset for an unset box.
    void toBox2(geBox2& out) const
    {
        out.reset();
        if (isUnset())
            return;
        out.extend(min.x, min.y);
        out.extend(max.x, max.y);
    }

    // False for an unset box, and false with the box unchanged when a negative distance would
    // take more than an axis's extent (a box may shrink to zero extent).
    bool inflate(double d) { return inflate(d, d, d); }
    bool inflate(double dx, double dy, double dz)
    {
        if (isUnset())
            return false;
        if ((dx < 0.0 && max.x - min.x < -2.0 * dx) || (dy < 0.0 && max.y - min.y < -2.0 * dy) ||
            (dz < 0.0 && max.z - min.z < -2.0 * dz))
            return false;
        min.x -= dx;
        min.y -= dy;
        min.z -= dz;
        max.x += dx;
        max.y += dy;
        max.z += dz;
        return true;
    }

    bool isInside(const gePoint3& p, double tol) const
    {
        return min.x - tol < p.x && p.x < max.x + tol && min.y - tol < p.y && p.y < max.y + tol && min.z - tol < p.z &&
               p.z < max.z + tol;
    }
    bool isInsideOrOn(const gePoint3& p, double tol) const
    {
        return min.x - tol <= p.x && p.x <= max.x + tol && min.y - tol <= p.y && p.y <= max.y + tol &&
               min.z - tol <= p.z && p.z <= max.z + tol;
    }
    bool overlaps(const geBox3& o, bool touching, double tol) const
    {
        if (touching)
            return !(o.max.x + tol < min.x || o.min.x - tol > max.x || o.max.y + tol < min.y || o.min.y - tol > max.y ||
                     o.max.z + tol < min.z || o.min.z - tol > max.z);
        return !(o.max.x + tol <= min.x || o.min.x - tol >= max.x || o.max.y + tol <= min.y || o.min.y - tol >= max.y ||
                 o.max.z + tol <= min.z || o.min.z - tol >= max.z);
    }

    // The bottom face (min z) anticlockwise from the min corner, then the top face likewise.
    std::array<gePoint3, 8> corners() const
    {
        return {min,
                gePoint3{max.x, min.y, min.z},
                gePoint3{max.x, max.y, min.z},
                gePoint3{min.x, max.y, min.z},
                gePoint3{min.x, min.y, max.z},
                gePoint3{max.x, min.y, max.z},
                max,
                gePoint3{min.x, max.y, max.z}};
    }

    // The bounds of the eight corners, each mapped through m and divided by its w; nothing for
    // an unset box.
    void transform(const geMatrix4& m);

    // As geBox2::clipLine, over three axes.
    int clipLine(const gePoint3& start, const gePoint3& direction, gePoint3& a, gePoint3& b) const
    {
        double t0 = 0.0, t1 = 1.0;
        bool narrowed = false;
        for (int axis = 0; axis < 3; ++axis) {
            geClipResult r = geClipInterval(start[axis], direction[axis], min[axis], max[axis], geClipEpsilon, t0, t1);
            if (r == geClipResult::Miss)
                return 0;
            narrowed |= r == geClipResult::Narrowed;
        }
        if (!narrowed)
            return 0;
        a = start + t0 * direction;
        b = start + t1 * direction;
        return 1;
    }
};

inline bool operator==(const geBox3& a, const geBox3& b) { return a.min == b.min && a.max == b.max; }
inline bool operator!=(const geBox3& a, const geBox3& b) { return !(a == b); }
