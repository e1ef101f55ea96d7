#pragma once
// The 2D homogeneous transform: three gePoint3 rows, element [i][j] component j of row i. A point
// is the column (x, y, 1) multiplied on the right, so the translation sits in the last column and
// A * B applies B first. A default matrix is unset (every element DBL_MAX), not the identity.
// Angles are in degrees, anticlockwise for positive. inverse reports a singular matrix through
// ReportError ("Geometry") and returns the non-finite result of carrying on.

#include "foundation/ge/gePoint.h"

// A 2D transform as a value of nine doubles.
class geMatrix3 {
public:
    geMatrix3() = default;
    geMatrix3(const gePoint3& r0, const gePoint3& r1, const gePoint3& r2) : m_row{r0, r1, r2} {}
    explicit geMatrix3(double v) : m_row{gePoint3(v), gePoint3(v), gePoint3(v)} {}
    // Nine values row by row, or column by column (the order of graphics libraries) with columns set.
    explicit geMatrix3(const double* v, bool columns = false);
    explicit geMatrix3(const float* v, bool columns = false);

    gePoint3& operator[](int i) { return m_row[i]; }
    const gePoint3& operator[](int i) const { return m_row[i]; }

    geMatrix3& operator+=(const geMatrix3& m);
    geMatrix3& operator-=(const geMatrix3& m);
    geMatrix3& operator*=(double f);
    geMatrix3& operator/=(double f) { return *this *= 1.0 / f; }
    geMatrix3 operator-() const { return {-m_row[0], -m_row[1], -m_row[2]}; }

    geMatrix3 transpose() const;
    // Every diagonal element within tol of 1 and every other within tol of 0.
    bool isIdentity(double tol) const;
    // Gauss-Jordan elimination with partial pivoting; the matrix itself is unchanged.
    geMatrix3 inverse() const;

    static geMatrix3 identity();
    static geMatrix3 translation(const gePoint2& t);
    // Anticlockwise about the centre c.
    static geMatrix3 rotation(double degrees, const gePoint2& c);
    static geMatrix3 scaling(const gePoint2& s);
    // Sets this to translation(c) * scaling(s) * translation(-c).
    void scaleAbout(const gePoint2& c, const gePoint2& s);
    // Sets this to the reflection across the line through a and b.
    void mirrorAbout(const gePoint2& a, const gePoint2& b);

    // The projective map of (x, y, 1), divided by the third product; boxes transform with it.
    gePoint2 project(const gePoint2& p) const
    {
        double w = m_row[2].x * p.x + m_row[2].y * p.y + m_row[2].z;
        return {(m_row[0].x * p.x + m_row[0].y * p.y + m_row[0].z) / w,
                (m_row[1].x * p.x + m_row[1].y * p.y + m_row[1].z) / w};
    }

private:
    gePoint3 m_row[3];
};

geMatrix3 operator+(const geMatrix3& a, const geMatrix3& b);
geMatrix3 operator-(const geMatrix3& a, const geMatrix3& b);
geMatrix3 operator*(const geMatrix3& m, double f);
geMatrix3 operator*(double f, const geMatrix3& m);
geMatrix3 operator/(const geMatrix3& m, double f);
bool operator==(const geMatrix3& a, const geMatrix3& b);
inline bool operator!=(const geMatrix3& a, const geMatrix3& b) { return !(a == b); }
inline void swap(geMatrix3& a, geMatrix3& b)
{
    geMatrix3 t = a;
    a = b;
    b = t;
}

// The ordinary product: the point is mapped by b first, then by a.
inline geMatrix3 operator*(const geMatrix3& a, const geMatrix3& b)
{
    auto row = [&b](const gePoint3& r) {
        return gePoint3{r.x * b[0].x + r.y * b[1].x + r.z * b[2].x, r.x * b[0].y + r.y * b[1].y + r.z * b[2].y,
                        r.x * b[0].z + r.y * b[1].z + r.z * b[2].z};
    };
    return {row(a[0]), row(a[1]), row(a[2])};
}

// The affine map of (x, y, 1) by the first two rows; the third row is not used.
inline gePoint2 operator*(const geMatrix3& m, const gePoint2& p)
{
    return {m[0].x * p.x + m[0].y * p.y + m[0].z, m[1].x * p.x + m[1].y * p.y + m[1].z};
}

// The three products with (p.x, p.y, 1): the input z is ignored and nothing is divided.
inline gePoint3 operator*(const geMatrix3& m, const gePoint3& p)
{
    return {m[0].x * p.x + m[0].y * p.y + m[0].z, m[1].x * p.x + m[1].y * p.y + m[1].z,
            m[2].x * p.x + m[2].y * p.y + m[2].z};
}

// The row vector (x, y, 1) times m, divided by its third component.
inline gePoint2 operator*(const gePoint2& p, const geMatrix3& m)
{
    double w = p.x * m[0].z + p.y * m[1].z + m[2].z;
    return {(p.x * m[0].x + p.y * m[1].x + m[2].x) / w, (p.x * m[0].y + p.y * m[1].y + m[2].y) / w};
}
