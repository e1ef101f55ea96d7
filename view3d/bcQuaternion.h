#pragma once
// Single-precision 3-vectors and quaternions of the arcball. A unit quaternion is kept at unit
// length; its matrix is 16 floats in the order OpenGL multiplies by.

struct bcVector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    bcVector3() = default;
    bcVector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    bcVector3 operator+(const bcVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    bcVector3 operator-(const bcVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    bcVector3 operator-() const { return {-x, -y, -z}; }
    bcVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    float Dot(const bcVector3& v) const { return x * v.x + y * v.y + z * v.z; }
    bcVector3 Cross(const bcVector3& v) const { return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x}; }
    float Length() const;
    // Divides by the length (nothing for the zero vector) and answers the length.
    float Normalise();
    bcVector3 Normalised() const;
    // The fallback when every component is below 1e-7 in magnitude, else the vector.
    bcVector3 OrIfZero(const bcVector3& fallback) const;
};

// A 4 x 4 float identity, and a copy of 16 floats.
void bcIdentity(float m[16]);
void bcCopy(float to[16], const float from[16]);

class bcQuaternion {
public:
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;

    bcQuaternion() = default;
    bcQuaternion(float w_, float x_, float y_, float z_) : w(w_), x(x_), y(y_), z(z_) {}
    bcQuaternion(const bcQuaternion&) = default;
    bcQuaternion& operator=(const bcQuaternion&) = default;
    virtual ~bcQuaternion() = default;

    // The rotation matrix of a quaternion of any length (the zero quaternion gives the identity).
    virtual void ToMatrix(float m[16]) const;
    // this = this x q (the Hamilton product).
    void Multiply(const bcQuaternion& q);
    float Norm() const;
};

class bcUnitQuaternion : public bcQuaternion {
public:
    bcUnitQuaternion() = default;
    // The rotation by angle (radians) about the axis.
    bcUnitQuaternion(float angle, const bcVector3& axis);
    // A copy of any quaternion, normalised.
    bcUnitQuaternion(const bcQuaternion& q);
    bcUnitQuaternion(const bcUnitQuaternion&) = default;
    bcUnitQuaternion& operator=(const bcUnitQuaternion&) = default;
    bcUnitQuaternion& operator=(const bcQuaternion& q);

    // Divides the four components by the length and answers it (nothing for the zero quaternion).
    float Normalise();
    void ToMatrix(float m[16]) const override;
    // this = this x q, kept at unit length.
    void Multiply(const bcQuaternion& q);
};
