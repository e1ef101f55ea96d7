#pragma once
// The 3D homogeneous transform: four gePoint4 rows, element [i][j] component j of row i. A point
// is the column (x, y, z, 1) multiplied on the right, so the translation sits in the last column
// and A * B applies B first. A default matrix is unset (every element DBL_MAX), not the identity.
// Angles are in degrees, anticlockwise about the axis by the right-hand rule. inverse reports a
// singular matrix through ReportError ("Geometry") and returns the non-finite result of carrying on.

#include "foundation/ge/gePoint.h"

// A 3D transform as a value of sixteen doubles.
class geMatrix4 {
public:
    geMatrix4() = default;
    geMatrix4(const gePoint4& r0, const gePoint4& r1, const gePoint4& r2, const gePoint4& r3) : m_row{r0, r1, r2, r3} {}
    explicit geMatrix4(double v) : m_row{gePoint4(v), gePoint4(v), gePoint4(v), gePoint4(v)} {}
    // Sixteen values row by row, or column by column (the order of graphics libraries) with columns set.
    explicit geMatrix4(const double* v, bool columns = false);
    explicit geMatrix4(const float* v, bool columns = false);

    gePoint4& operator[](int i) { return m_row[i]; }
    const gePoint4& operator[](int i) const { return m_row[i]; }

    geMatrix4& operator+=(const geMatrix4& m);
    geMatrix4& operator-=(const geMatrix4& m);
    geMatrix4& operator*=(double f);
    geMatrix4& operator/=(double f) { return *this *= 1.0 / f; }
    geMatrix4 operator-() const { return {-m_row[0], -m_row[1], -m_row[2], -m_row[3]}; }

    geMatrix4 transpose() const;
    bool isIdentity(double tol) const;
    // Gauss-Jordan elimination with partial pivoting; the matrix itself is unchanged.
    geMatrix4 inverse() const;

    static geMatrix4 identity();
    static geMatrix4 translation(const gePoint3& t);
    static geMatrix4 scaling(const gePoint3& s);
    // Normalises axis in place, then builds the rotation about it.
    static geMatrix4 rotation(gePoint3& axis, double degrees);
    // Maps (x, y, z) to (x, y, z, z / d): after division the point lies on the plane z = d.
    static geMatrix4 perspective(double d);
    // In place, S M S with S = diag(1, 1, -1, 1).
    void flipZ();
    // Element [i][j] goes to out[4 j + i].
    void getColumnMajor(double out[16]) const;

    // x, y, z of M (p, 1), without division.
    gePoint3 transformPoint(const gePoint3& p) const
    {
        return {m_row[0].x * p.x + m_row[0].y * p.y + m_row[0].z * p.z + m_row[0].w,
                m_row[1].x * p.x + m_row[1].y * p.y + m_row[1].z * p.z + m_row[1].w,
                m_row[2].x * p.x + m_row[2].y * p.y + m_row[2].z * p.z + m_row[2].w};
    }

private:
    gePoint4 m_row[4];
};

geMatrix4 operator+(const geMatrix4& a, const geMatrix4& b);
geMatrix4 operator-(const geMatrix4& a, const geMatrix4& b);
geMatrix4 operator*(const geMatrix4& m, double f);
geMatrix4 operator*(double f, const geMatrix4& m);
geMatrix4 operator/(const geMatrix4& m, double f);
bool operator==(const geMatrix4& a, const geMatrix4& b);
inline bool operator!=(const geMatrix4& a, const geMatrix4& b) { return !(a == b); }
inline void swap(geMatrix4& a, geMatrix4& b)
{
    geMatrix4 t = a;
    a = b;
    b = t;
}

// The row vector v times m.
inline gePoint4 operator*(const gePoint4& v, const geMatrix4& m)
{
    return {v.x * m[0].x + v.y * m[1].x + v.z * m[2].x + v.w * m[3].x,
            v.x * m[0].y + v.y * m[1].y + v.z * m[2].y + v.w * m[3].y,
            v.x * m[0].z + v.y * m[1].z + v.z * m[2].z + v.w * m[3].z,
            v.x * m[0].w + v.y * m[1].w + v.z * m[2].w + v.w * m[3].w};
}

// The ordinary product: the point is mapped by b first, then by a.
inline geMatrix4 operator*(const geMatrix4& a, const geMatrix4& b) { return {a[0] * b, a[1] * b, a[2] * b, a[3] * b}; }

// M v.
inline gePoint4 operator*(const geMatrix4& m, const gePoint4& v)
{
    return {gePoint4::dot(m[0], v), gePoint4::dot(m[1], v), gePoint4::dot(m[2], v), gePoint4::dot(m[3], v)};
}

// M (p, 1) divided by its w.
inline gePoint3 operator*(const geMatrix4& m, const gePoint3& p) { return gePoint3(m * gePoint4(p)); }

// The row vector (p, 1) times m, divided by its fourth component.
inline gePoint3 operator*(const gePoint3& p, const geMatrix4& m) { return gePoint3(gePoint4(p) * m); }
