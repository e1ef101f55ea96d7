#pragma once
// A plane: the points p with dot(normal, p) = d. The normal is a unit vector when the plane is
// built from three points and is stored as given otherwise. Three collinear points give an
// invalid plane, marked by normal x = DBL_MAX; the queries do not test the mark, so callers test
// the normal first. Directions closer than 1e-14 to parallel count as parallel.

#include "foundation/ge/gePoint.h"

// origin + t direction, t >= 0 unless a query allows points behind the origin.
struct geRay {
    gePoint3 origin;
    gePoint3 direction;
};

// A plane with its ray and projection queries; see the file comment for the invalid mark.
class gePlane {
public:
    gePoint3 normal{0.0, 0.0, 1.0};
    double d = 0.0;

    gePlane() = default;
    gePlane(const gePoint3& n, const gePoint3& point) : normal(n), d(gePoint3::dot(n, point)) {}
    gePlane(const gePoint3& n, double dist) : normal(n), d(dist) {}
    // Three points that run anticlockwise seen from +z give the normal (0, 0, -1).
    gePlane(const gePoint3& p1, const gePoint3& p2, const gePoint3& p3)
    {
        gePoint3 n = gePoint3::cross(p2 - p1, p3 - p1);
        if (n.lengthSquared() > 1e-14) {
            normal = -n;
            normal.normalize();
            d = gePoint3::dot(normal, p1);
        } else {
            normal = {geUnset, n.y, n.z};
            d = 0.0;
        }
    }

    bool isValid() const { return normal.x != geUnset; }
    double signedDistance(const gePoint3& p) const { return gePoint3::dot(normal, p) - d; }
    // 1 in front, 2 behind, 0 exactly on the plane.
    int side(const gePoint3& p) const
    {
        double s = gePoint3::dot(normal, p) - d;
        return s > 0.0 ? 1 : s < 0.0 ? 2 : 0;
    }
    // The ray parameter of the meeting point; false with t = 0 for a parallel ray.
    bool rayParameter(const geRay& ray, double& t) const
    {
        double a = gePoint3::dot(normal, ray.direction);
        if (std::fabs(a) < 1e-14) {
            t = 0.0;
            return false;
        }
        t = -(gePoint3::dot(normal, ray.origin) - d) / a;
        return true;
    }
    // The meeting point; false for a parallel ray, and for a point behind the origin unless
    // allowBehind is set.
    bool intersectRay(const geRay& ray, gePoint3& point, bool allowBehind) const
    {
        double t;
        if (!rayParameter(ray, t) || (t < 0.0 && !allowBehind))
            return false;
        point = ray.origin + t * ray.direction;
        return true;
    }
    // The orthogonal projection; unset for an unset p or a normal of (near) zero length.
    gePoint3 project(const gePoint3& p) const
    {
        double nn = gePoint3::dot(normal, normal);
        if (p.isUnset() || std::fabs(nn) < 1e-14)
            return {};
        return p - ((gePoint3::dot(normal, p) - d) / nn) * normal;
    }
};
