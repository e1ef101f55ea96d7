/*
 * Builds, combines and inverts 3D homogeneous transforms held as four rows. The arithmetic goes
 * row by row through gePoint4, and the static builders place their terms for column vectors.
 * Inversion is left to the elimination template, while flipZ and getColumnMajor convert to a
 * mirrored z axis and to a flat column-by-column array.
 */
#include "foundation/ge/geMatrix4.h"

#include "foundation/ge/geMatrixInverse.h"

geMatrix4::geMatrix4(const double* v, bool columns)
{
    // In column order the translation is read from v[12] to v[14], the layout getColumnMajor
    // writes, so the two undo each other.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m_row[i][j] = columns ? v[4 * j + i] : v[4 * i + j];
}

geMatrix4::geMatrix4(const float* v, bool columns)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m_row[i][j] = columns ? v[4 * j + i] : v[4 * i + j];
}

geMatrix4& geMatrix4::operator+=(const geMatrix4& m)
{
    for (int i = 0; i < 4; ++i)
        m_row[i] += m.m_row[i];
    return *this;
}

geMatrix4& geMatrix4::operator-=(const geMatrix4& m)
{
    for (int i = 0; i < 4; ++i)
        m_row[i] -= m.m_row[i];
    return *this;
}

geMatrix4& geMatrix4::operator*=(double f)
{
    for (auto& r : m_row)
        r *= f;
    return *this;
}

geMatrix4 operator+(const geMatrix4& a, const geMatrix4& b)
{
    geMatrix4 r = a;
    return r += b;
}
geMatrix4 operator-(const geMatrix4& a, const geMatrix4& b)
{
    geMatrix4 r = a;
    return r -= b;
}
geMatrix4 operator*(const geMatrix4& m, double f)
{
    geMatrix4 r = m;
    return r *= f;
}
geMatrix4 operator*(double f, const geMatrix4& m)
{
    geMatrix4 r = m;
    return r *= f;
}
geMatrix4 operator/(const geMatrix4& m, double f)
{
    geMatrix4 r = m;
    return r /= f;
}

bool operator==(const geMatrix4& a, const geMatrix4& b)
{
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
}

geMatrix4 geMatrix4::transpose() const
{
    // Starts unset; the loops write all sixteen elements.
    geMatrix4 t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            t[j][i] = m_row[i][j];
    return t;
}

bool geMatrix4::isIdentity(double tol) const
{
    // The bound is inclusive, so a tol of 0 accepts an exact identity.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!(std::fabs(m_row[i][j] - (i == j ? 1.0 : 0.0)) <= tol)) // NaN is never within tol
                return false;
    return true;
}

geMatrix4 geMatrix4::inverse() const
{
    return geGaussJordanInverse<geMatrix4, 4>(*this, "geMatrix4::inverse: singular matrix; can't invert\n");
}

geMatrix4 geMatrix4::identity() { return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}; }

geMatrix4 geMatrix4::translation(const gePoint3& t)
{
    return {{1, 0, 0, t.x}, {0, 1, 0, t.y}, {0, 0, 1, t.z}, {0, 0, 0, 1}};
}

geMatrix4 geMatrix4::scaling(const gePoint3& s)
{
    return {{s.x, 0, 0, 0}, {0, s.y, 0, 0}, {0, 0, s.z, 0}, {0, 0, 0, 1}};
}

geMatrix4 geMatrix4::rotation(gePoint3& axis, double degrees)
{
    // The formula below holds only for a unit axis, so this comes before the components are read.
    // The caller's vector changes too, and a zero axis leaves both it and the matrix non-finite.
    axis.normalize();
    double x = axis.x, y = axis.y, z = axis.z;
    double a = degrees * geDegToRad;
    double c = std::cos(a), s = std::sin(a), e = 1.0 - c;
    // This is c I + e u u^T plus s times the cross-product matrix of u. About +z by 90 degrees,
    // element [1][0] is s = 1, so (1, 0, 0) turns to (0, 1, 0).
    return {{c + e * x * x, e * x * y - s * z, e * x * z + s * y, 0},
            {e * x * y + s * z, c + e * y * y, e * y * z - s * x, 0},
            {e * x * z - s * y, e * y * z + s * x, c + e * z * z, 0},
            {0, 0, 0, 1}};
}

// With d = 2, (4, 2, 4) gets w = 2 and divides to (2, 1, 2). The last column is all zeros, so the
// matrix is singular and inverse reports it.
geMatrix4 geMatrix4::perspective(double d) { return {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1.0 / d, 0}}; }

void geMatrix4::flipZ()
{
    // Negates column z and row z. Element [2][2] lies in both, so its two sign changes cancel and
    // it is left out. A z translation of 5 becomes -5, and a second call restores the matrix.
    m_row[0].z = -m_row[0].z;
    m_row[1].z = -m_row[1].z;
    m_row[3].z = -m_row[3].z;
    m_row[2].x = -m_row[2].x;
    m_row[2].y = -m_row[2].y;
    m_row[2].w = -m_row[2].w;
}

void geMatrix4::getColumnMajor(double out[16]) const
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * j + i] = m_row[i][j];
}
