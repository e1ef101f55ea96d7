#pragma once
// Points and vectors of the plane and of space, and the 4D homogeneous row type of geMatrix4.
// A point and a vector are the same type. A coordinate holding DBL_MAX is unset, and a
// default-constructed point is unset in every coordinate. Nothing here reports an error:
// dividing by zero, a zero z or w in a homogeneous conversion and normalising a zero vector
// leave infinities or NaNs, which callers test for where they can arise. Comparison is exact;
// near-equality takes an explicit tolerance and is strict on squared distances. Division by a
// scalar multiplies by the reciprocal.

#include <cfloat>
#include <cmath>

struct gePoint3;
struct gePoint4;

// The value of an unset coordinate.
inline constexpr double geUnset = DBL_MAX;
inline constexpr double gePi = 3.141592653589793;
// Angles of transforms are given in degrees.
inline constexpr double geDegToRad = gePi / 180.0;

// A point or vector of the plane.
struct gePoint2 {
    double x = geUnset;
    double y = geUnset;

    constexpr gePoint2() = default;
    constexpr gePoint2(double px, double py) : x(px), y(py) {}
    constexpr explicit gePoint2(double v) : x(v), y(v) {}
    // Homogeneous division (h.x / h.z, h.y / h.z).
    inline explicit gePoint2(const gePoint3& h);
    // Drops one axis: 0 gives (y, z), 1 gives (x, z), any other value (x, y).
    inline gePoint2(const gePoint3& p, int axis);

    bool isUnset() const { return x == geUnset || y == geUnset; }

    gePoint2& operator+=(const gePoint2& v)
    {
        x += v.x;
        y += v.y;
        return *this;
    }
    gePoint2& operator-=(const gePoint2& v)
    {
        x -= v.x;
        y -= v.y;
        return *this;
    }
    gePoint2& operator*=(double f)
    {
        x *= f;
        y *= f;
        return *this;
    }
    gePoint2& operator/=(double f) { return *this *= 1.0 / f; }
    gePoint2 operator-() const { return {-x, -y}; }

    double lengthSquared() const { return x * x + y * y; }
    double length() const { return std::sqrt(lengthSquared()); }
    // No guard: a zero vector becomes non-finite.
    void normalize() { *this *= 1.0 / length(); }
    // The vector turned clockwise by a quarter turn, (y, -x).
    void perpendicular(gePoint2& out) const { out = {y, -x}; }

    static double dot(const gePoint2& a, const gePoint2& b) { return a.x * b.x + a.y * b.y; }
    static gePoint2 min(const gePoint2& a, const gePoint2& b) { return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y}; }
    static gePoint2 max(const gePoint2& a, const gePoint2& b) { return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y}; }
    static gePoint2 scale(const gePoint2& a, const gePoint2& b) { return {a.x * b.x, a.y * b.y}; }
    // a + (b - a) * t per coordinate: a at 0, b at 1, beyond them outside [0, 1].
    static gePoint2 interpolate(const gePoint2& a, const gePoint2& b, double t)
    {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    // (0, 0, a.x b.y - a.y b.x); its z is the signed area of the parallelogram.
    static inline gePoint3 cross(const gePoint2& a, const gePoint2& b);

    // The anticlockwise angle in [0, 2 pi) from -u to v: at a vertex with incoming edge u and
    // outgoing edge v, pi straight on, 3 pi / 2 for a left quarter turn, 0 straight back.
    static double angleBetween(const gePoint2& u, const gePoint2& v)
    {
        double sn = u.y * v.x - u.x * v.y;
        double cs = -(u.x * v.x + u.y * v.y);
        if (sn == 0.0 && cs == 0.0)
            return 0.0;
        double a = std::atan2(sn, cs);
        return a < 0.0 ? a + 6.283185307179586 : a;
    }
    // 1 when p lies left of the directed line a to b, -1 right, 0 when the cross product's
    // magnitude is below 1e-14.
    static int sideOf(const gePoint2& p, const gePoint2& a, const gePoint2& b)
    {
        double c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (std::fabs(c) < 1e-14)
            return 0;
        return c > 0.0 ? 1 : -1;
    }
    // Strictly closer than tol; false for tol 0 even for equal points.
    static bool isNear(const gePoint2& a, const gePoint2& b, double tol)
    {
        double dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy < tol * tol;
    }
    // The projection parameter of p on the segment a to b clamped to [0, 1]; 0 for a
    // zero-length segment.
    static double segmentParam(const gePoint2& p, const gePoint2& a, const gePoint2& b)
    {
        gePoint2 v{b.x - a.x, b.y - a.y};
        double c = (p.x - a.x) * v.x + (p.y - a.y) * v.y;
        if (c <= 0.0)
            return 0.0;
        double l = v.lengthSquared();
        if (c >= l)
            return 1.0;
        return c / l;
    }
    // True when p projects onto [a, b) (the end b and a zero-length segment fail); then the
    // parameter goes to t when given.
    static bool projectsOntoSegment(const gePoint2& p, const gePoint2& a, const gePoint2& b, double* t = nullptr)
    {
        gePoint2 v{b.x - a.x, b.y - a.y};
        double c = (p.x - a.x) * v.x + (p.y - a.y) * v.y;
        double l = v.lengthSquared();
        if (c < 0.0 || c >= l)
            return false;
        if (t)
            *t = c / l;
        return true;
    }
    // The vector from p to the nearest point of the segment, or of the whole line when
    // infinite is set (parameter 0 for a zero-length line); the parameter goes to t when given.
    static gePoint2 vectorToSegment(const gePoint2& p, const gePoint2& a, const gePoint2& b, bool infinite,
                                    double* t = nullptr)
    {
        gePoint2 v{b.x - a.x, b.y - a.y};
        double param;
        if (infinite) {
            double l = v.lengthSquared();
            param = l == 0.0 ? 0.0 : ((p.x - a.x) * v.x + (p.y - a.y) * v.y) / l;
        } else {
            param = segmentParam(p, a, b);
        }
        if (t)
            *t = param;
        return {a.x + param * v.x - p.x, a.y + param * v.y - p.y};
    }
};

// A point or vector of space, and the homogeneous form (x, y, 1) of a plane point.
struct gePoint3 {
    double x = geUnset;
    double y = geUnset;
    double z = geUnset;

    constexpr gePoint3() = default;
    constexpr gePoint3(double px, double py, double pz) : x(px), y(py), z(pz) {}
    constexpr explicit gePoint3(double v) : x(v), y(v), z(v) {}
    // Homogeneous form (p.x, p.y, 1).
    constexpr explicit gePoint3(const gePoint2& p) : x(p.x), y(p.y), z(1.0) {}
    constexpr gePoint3(const gePoint2& p, double pz) : x(p.x), y(p.y), z(pz) {}
    // Homogeneous division (h.x / h.w, h.y / h.w, h.z / h.w).
    inline explicit gePoint3(const gePoint4& h);
    // Drops one axis: 0 gives (y, z, w), 1 (x, z, w), 2 (x, y, w), any other value (x, y, z).
    inline gePoint3(const gePoint4& h, int axis);

    bool isUnset() const { return x == geUnset || y == geUnset || z == geUnset; }
    // Coordinate by index 0 to 2 (x, y, z); the element [i][j] of a geMatrix3 is row i's [j].
    double& operator[](int i) { return i == 0 ? x : i == 1 ? y : z; }
    double operator[](int i) const { return i == 0 ? x : i == 1 ? y : z; }

    gePoint3& operator+=(const gePoint3& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    gePoint3& operator-=(const gePoint3& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    gePoint3& operator*=(double f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    gePoint3& operator/=(double f) { return *this *= 1.0 / f; }
    gePoint3 operator-() const { return {-x, -y, -z}; }

    double lengthSquared() const { return x * x + y * y + z * z; }
    double length() const { return std::sqrt(lengthSquared()); }
    void normalize() { *this *= 1.0 / length(); }

    static double dot(const gePoint3& a, const gePoint3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static gePoint3 min(const gePoint3& a, const gePoint3& b)
    {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    static gePoint3 max(const gePoint3& a, const gePoint3& b)
    {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
    static gePoint3 scale(const gePoint3& a, const gePoint3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // a + (b - a) t: a at t = 0, b at t = 1, extrapolated outside [0, 1].
    static gePoint3 interpolate(const gePoint3& a, const gePoint3& b, double t)
    {
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static gePoint3 cross(const gePoint3& a, const gePoint3& b)
    {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static bool isNear(const gePoint3& a, const gePoint3& b, double tol)
    {
        double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return dx * dx + dy * dy + dz * dz < tol * tol;
    }
    // The point of the segment a to b nearest to p; a for a zero-length segment.
    static inline gePoint3 closestOnSegment(const gePoint3& a, const gePoint3& b, const gePoint3& p);
    // The point of the line through a and b nearest to p; unset when a equals b.
    static inline gePoint3 closestOnLine(const gePoint3& a, const gePoint3& b, const gePoint3& p);
};

// A 4D homogeneous vector, the row of a geMatrix4.
struct gePoint4 {
    double x = geUnset;
    double y = geUnset;
    double z = geUnset;
    double w = geUnset;

    constexpr gePoint4() = default;
    constexpr gePoint4(double px, double py, double pz, double pw) : x(px), y(py), z(pz), w(pw) {}
    constexpr explicit gePoint4(double v) : x(v), y(v), z(v), w(v) {}
    constexpr explicit gePoint4(const gePoint3& p) : x(p.x), y(p.y), z(p.z), w(1.0) {}
    constexpr gePoint4(const gePoint3& p, double pw) : x(p.x), y(p.y), z(p.z), w(pw) {}

    bool isUnset() const { return x == geUnset || y == geUnset || z == geUnset || w == geUnset; }
    // Coordinate by index 0 to 3 (x, y, z, w).
    double& operator[](int i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    double operator[](int i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }

    gePoint4& operator+=(const gePoint4& v)
    {
        x += v.x;
        y += v.y;
        z += v.z;
        w += v.w;
        return *this;
    }
    gePoint4& operator-=(const gePoint4& v)
    {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        w -= v.w;
        return *this;
    }
    gePoint4& operator*=(double f)
    {
        x *= f;
        y *= f;
        z *= f;
        w *= f;
        return *this;
    }
    gePoint4& operator/=(double f) { return *this *= 1.0 / f; }
    gePoint4 operator-() const { return {-x, -y, -z, -w}; }

    double lengthSquared() const { return x * x + y * y + z * z + w * w; }
    double length() const { return std::sqrt(lengthSquared()); }
    void normalize() { *this *= 1.0 / length(); }

    static double dot(const gePoint4& a, const gePoint4& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    static gePoint4 min(const gePoint4& a, const gePoint4& b)
    {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, a.w < b.w ? a.w : b.w};
    }
    static gePoint4 max(const gePoint4& a, const gePoint4& b)
    {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, a.w > b.w ? a.w : b.w};
    }
    static gePoint4 scale(const gePoint4& a, const gePoint4& b) { return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w}; }
};

// Arithmetic, coordinate by coordinate.
inline gePoint2 operator+(const gePoint2& a, const gePoint2& b) { return {a.x + b.x, a.y + b.y}; }
inline gePoint2 operator-(const gePoint2& a, const gePoint2& b) { return {a.x - b.x, a.y - b.y}; }
inline gePoint2 operator*(const gePoint2& a, double f) { return {a.x * f, a.y * f}; }
inline gePoint2 operator*(double f, const gePoint2& a) { return {f * a.x, f * a.y}; }
inline gePoint2 operator/(const gePoint2& a, double f) { return a * (1.0 / f); }
inline bool operator==(const gePoint2& a, const gePoint2& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const gePoint2& a, const gePoint2& b) { return !(a == b); }
inline void swap(gePoint2& a, gePoint2& b)
{
    gePoint2 t = a;
    a = b;
    b = t;
}

inline gePoint3 operator+(const gePoint3& a, const gePoint3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline gePoint3 operator-(const gePoint3& a, const gePoint3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline gePoint3 operator*(const gePoint3& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
inline gePoint3 operator*(double f, const gePoint3& a) { return {f * a.x, f * a.y, f * a.z}; }
inline gePoint3 operator/(const gePoint3& a, double f) { return a * (1.0 / f); }
inline bool operator==(const gePoint3& a, const gePoint3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline bool operator!=(const gePoint3& a, const gePoint3& b) { return !(a == b); }
inline void swap(gePoint3& a, gePoint3& b)
{
    gePoint3 t = a;
    a = b;
    b = t;
}

inline gePoint4 operator+(const gePoint4& a, const gePoint4& b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
inline gePoint4 operator-(const gePoint4& a, const gePoint4& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w}; }
inline gePoint4 operator*(const gePoint4& a, double f) { return {a.x * f, a.y * f, a.z * f, a.w * f}; }
inline gePoint4 operator*(double f, const gePoint4& a) { return {f * a.x, f * a.y, f * a.z, f * a.w}; }
inline gePoint4 operator/(const gePoint4& a, double f) { return a * (1.0 / f); }
inline bool operator==(const gePoint4& a, const gePoint4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
inline bool operator!=(const gePoint4& a, const gePoint4& b) { return !(a == b); }
inline void swap(gePoint4& a, gePoint4& b)
{
    gePoint4 t = a;
    a = b;
    b = t;
}

// True exactly when p lies left of the directed line from a to b.
inline bool IsPointLeftOfLine(const gePoint2& p, const gePoint2& a, const gePoint2& b)
{
    return gePoint2::sideOf(p, a, b) == 1;
}

inline gePoint2::gePoint2(const gePoint3& h) : x(h.x / h.z), y(h.y / h.z) {}

inline gePoint2::gePoint2(const gePoint3& p, int axis) : x(axis == 0 ? p.y : p.x), y(axis == 0 || axis == 1 ? p.z : p.y)
{
}

inline gePoint3 gePoint2::cross(const gePoint2& a, const gePoint2& b) { return {0.0, 0.0, a.x * b.y - a.y * b.x}; }

inline gePoint3::gePoint3(const gePoint4& h) : x(h.x / h.w), y(h.y / h.w), z(h.z / h.w) {}

inline gePoint3::gePoint3(const gePoint4& h, int axis)
    : x(axis == 0 ? h.y : h.x), y(axis == 0 || axis == 1 ? h.z : h.y), z(axis >= 0 && axis <= 2 ? h.w : h.z)
{
}

inline gePoint3 gePoint3::closestOnSegment(const gePoint3& a, const gePoint3& b, const gePoint3& p)
{
    gePoint3 v = b - a;
    double c = dot(v, p - a);
    if (c <= 0.0)
        return a;
    double l = v.lengthSquared();
    if (l <= c)
        return b;
    return a + (c / l) * v;
}

inline gePoint3 gePoint3::closestOnLine(const gePoint3& a, const gePoint3& b, const gePoint3& p)
{
    gePoint3 v = b - a;
    double l = v.lengthSquared();
    if (l == 0.0)
        return {};
    return a + (dot(v, p - a) / l) * v;
}
