/*
 * Builds, combines and inverts 2D homogeneous transforms held as three rows. The arithmetic goes
 * row by row through gePoint3, and the free operators copy a matrix operand and reuse the compound
 * forms. scaleAbout and mirrorAbout move their fixed point to the origin, transform there and move
 * back, replacing whatever the matrix held.
 */
#include "foundation/ge/geMatrix3.h"

#include "foundation/ge/geMatrixInverse.h"

geMatrix3::geMatrix3(const double* v, bool columns)
{
    // In column order the translation is read from v[6] and v[7], in row order from v[2] and v[5].
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_row[i][j] = columns ? v[3 * j + i] : v[3 * i + j];
}

geMatrix3::geMatrix3(const float* v, bool columns)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m_row[i][j] = columns ? v[3 * j + i] : v[3 * i + j];
}

geMatrix3& geMatrix3::operator+=(const geMatrix3& m)
{
    for (int i = 0; i < 3; ++i)
        m_row[i] += m.m_row[i];
    return *this;
}

geMatrix3& geMatrix3::operator-=(const geMatrix3& m)
{
    for (int i = 0; i < 3; ++i)
        m_row[i] -= m.m_row[i];
    return *this;
}

geMatrix3& geMatrix3::operator*=(double f)
{
    for (auto& r : m_row)
        r *= f;
    return *this;
}

geMatrix3 operator+(const geMatrix3& a, const geMatrix3& b)
{
    geMatrix3 r = a;
    return r += b;
}
geMatrix3 operator-(const geMatrix3& a, const geMatrix3& b)
{
    geMatrix3 r = a;
    return r -= b;
}
geMatrix3 operator*(const geMatrix3& m, double f)
{
    geMatrix3 r = m;
    return r *= f;
}
geMatrix3 operator*(double f, const geMatrix3& m)
{
    geMatrix3 r = m;
    return r *= f;
}
geMatrix3 operator/(const geMatrix3& m, double f)
{
    // The compound form multiplies by 1 / f, so f = 0 turns zero elements into NaN and others into
    // infinities.
    geMatrix3 r = m;
    return r /= f;
}

bool operator==(const geMatrix3& a, const geMatrix3& b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

geMatrix3 geMatrix3::transpose() const
{
    return {{m_row[0].x, m_row[1].x, m_row[2].x},
            {m_row[0].y, m_row[1].y, m_row[2].y},
            {m_row[0].z, m_row[1].z, m_row[2].z}};
}

bool geMatrix3::isIdentity(double tol) const
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (!(std::fabs(m_row[i][j] - (i == j ? 1.0 : 0.0)) <= tol)) // NaN is never within tol
                return false;
    return true;
}

geMatrix3 geMatrix3::inverse() const
{
    return geGaussJordanInverse<geMatrix3, 3>(*this, "geMatrix3::inverse: singular matrix; can't invert\n");
}

geMatrix3 geMatrix3::identity() { return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }

geMatrix3 geMatrix3::translation(const gePoint2& t) { return {{1, 0, t.x}, {0, 1, t.y}, {0, 0, 1}}; }

geMatrix3 geMatrix3::rotation(double degrees, const gePoint2& c)
{
    double a = degrees * geDegToRad;
    double cs = std::cos(a), sn = std::sin(a);
    // The last column is c minus the rotated c, which keeps c fixed. For 90 degrees about (1, 0)
    // it is (1, -1) up to rounding, and (2, 0) goes to (1, 1).
    return {{cs, -sn, (1.0 - cs) * c.x + sn * c.y}, {sn, cs, (1.0 - cs) * c.y - sn * c.x}, {0, 0, 1}};
}

// A zero factor makes the matrix singular, which inverse then reports.
geMatrix3 geMatrix3::scaling(const gePoint2& s) { return {{s.x, 0, 0}, {0, s.y, 0}, {0, 0, 1}}; }

void geMatrix3::scaleAbout(const gePoint2& c, const gePoint2& s)
{
    *this = translation(c) * scaling(s) * translation(-c);
}

void geMatrix3::mirrorAbout(const gePoint2& a, const gePoint2& b)
{
    // The points must differ: equal ones give a zero vector, and normalising it fills the matrix
    // with NaNs.
    gePoint2 u = b - a;
    u.normalize();
    // Twice the projection onto u minus the identity: the part along u stays and the part across
    // it changes sign. For u = (1, 0) the diagonal is 1, -1, 1.
    geMatrix3 reflect{
        {2.0 * u.x * u.x - 1.0, 2.0 * u.x * u.y, 0}, {2.0 * u.x * u.y, 2.0 * u.y * u.y - 1.0, 0}, {0, 0, 1}};
    *this = translation(a) * reflect * translation(-a);
}
