/*
 * Carries the arcball's rotations: an axis and an angle become a quaternion, products compose the
 * steps and the result is written out as a matrix. Both ToMatrix methods share FillMatrix and
 * differ in the factor they hand it. The unit class normalises after a conversion, an assignment
 * from a plain quaternion and a product, which lets it use the constant factor 2.
 */
#include "view3d/bcQuaternion.h"

#include <cmath>

float bcVector3::Length() const { return std::sqrt(x * x + y * y + z * z); }

float bcVector3::Normalise()
{
    const float length = Length();
    if (length > 0.0f) {
        x /= length;
        y /= length;
        z /= length;
    }
    return length;
}

bcVector3 bcVector3::Normalised() const
{
    bcVector3 v = *this;
    v.Normalise();
    return v;
}

bcVector3 bcVector3::OrIfZero(const bcVector3& fallback) const
{
    constexpr float tiny = 1e-7f;
    return std::fabs(x) < tiny && std::fabs(y) < tiny && std::fabs(z) < tiny ? fallback : *this;
}

void bcIdentity(float m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

void bcCopy(float to[16], const float from[16])
{
    for (int i = 0; i < 16; ++i)
        to[i] = from[i];
}

namespace {

// The rotation matrix with s in place of 2 / |q|^2.
void FillMatrix(float m[16], float w, float x, float y, float z, float s)
{
    // A quarter turn about z (w = z = 0.7071, s = 2) gives m[0] = 0, m[1] = -1 and m[4] = 1.
    m[0] = 1.0f - s * (y * y + z * z);
    m[1] = s * (x * y - z * w);
    m[2] = s * (x * z + y * w);
    m[4] = s * (x * y + z * w);
    m[5] = 1.0f - s * (x * x + z * z);
    m[6] = s * (y * z - x * w);
    m[8] = s * (x * z - y * w);
    m[9] = s * (y * z + x * w);
    m[10] = 1.0f - s * (x * x + y * y);
    m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

} // namespace

void bcQuaternion::ToMatrix(float m[16]) const
{
    const float norm = w * w + x * x + y * y + z * z;
    // The local norm is the squared length, so the factor cancels any scale: (2, 0, 0, 2) has 8, s
    // is 0.25 and m[0] is 1 - 0.25 * 4 = 0, as at unit length.
    FillMatrix(m, w, x, y, z, norm > 0.0f ? 2.0f / norm : 0.0f);
}

void bcQuaternion::Multiply(const bcQuaternion& q)
{
    const bcVector3 pv(x, y, z), qv(q.x, q.y, q.z);
    const float pw = w;
    w = pw * q.w - pv.Dot(qv);
    const bcVector3 v = qv * pw + pv * q.w + pv.Cross(qv);
    x = v.x;
    y = v.y;
    z = v.z;
}

float bcQuaternion::Norm() const { return std::sqrt(w * w + x * x + y * y + z * z); }

bcUnitQuaternion::bcUnitQuaternion(float angle, const bcVector3& axis)
{
    const bcVector3 unit = axis.Normalised();
    const float s = std::sin(angle / 2.0f);
    w = std::cos(angle / 2.0f);
    x = s * unit.x;
    y = s * unit.y;
    z = s * unit.z;
}

bcUnitQuaternion::bcUnitQuaternion(const bcQuaternion& q) : bcQuaternion(q.w, q.x, q.y, q.z) { Normalise(); }

bcUnitQuaternion& bcUnitQuaternion::operator=(const bcQuaternion& q)
{
    w = q.w;
    x = q.x;
    y = q.y;
    z = q.z;
    Normalise();
    return *this;
}

float bcUnitQuaternion::Normalise()
{
    const float length = Norm();
    if (length > 0.0f) {
        w /= length;
        x /= length;
        y /= length;
        z /= length;
    }
    return length;
}

// Holds only at unit length, so components written directly need a Normalise before this.
void bcUnitQuaternion::ToMatrix(float m[16]) const { FillMatrix(m, w, x, y, z, 2.0f); }

void bcUnitQuaternion::Multiply(const bcQuaternion& q)
{
    // Rounding would otherwise let the length drift over a long run of drag steps.
    bcQuaternion::Multiply(q);
    Normalise();
}
