/*
 * Turns pointer positions into an orientation, as if the pointer rolled a ball in the middle of
 * the window. Resize has to supply a size before BeginDrag and Drag do anything. Each Drag then
 * multiplies in the rotation from the last position to the present one, and EndDrag derives the
 * matrix and the object axes from the result. While no drag is on, a constrained mode makes Drag
 * choose the axis that the next drag will keep to.
 */
#include "view3d/CBallController.h"

#include <algorithm>
#include <cmath>

namespace {

const bcVector3 kAxisX(1, 0, 0);

} // namespace

CBallController::CBallController(float radius, const bcUnitQuaternion& orientation)
    : m_orientation(orientation), m_radius(std::clamp(radius, 0.1f, 1.0f))
{
    bcIdentity(m_rotationMatrix);
    bcIdentity(m_frameMatrix);
    ResetAxes();
}

void CBallController::ResetAxes()
{
    for (bcVector3* axes : {m_cameraAxes, m_objectAxes}) {
        axes[0] = bcVector3(1, 0, 0);
        axes[1] = bcVector3(0, 1, 0);
        axes[2] = bcVector3(0, 0, 1);
    }
}

void CBallController::Resize(const utPixelRect& client)
{
    m_windowWidth = float(client.right - client.left);
    m_windowHeight = float(client.bottom - client.top);
}

void CBallController::GetMatrix(float m[16]) const { m_orientation.ToMatrix(m); }

void CBallController::BeginDrag(const utPixelPoint& point)
{
    // Without a size the position would be 0 / 0 and poison the orientation.
    if (!HasSize())
        return;
    m_lastX = NormalisedX(point.x);
    m_lastY = NormalisedY(point.y);
    m_dragStartOrientation = m_orientation;
    m_dragging = true;
}

// Near the centre the point lies on the sphere, farther out on a hyperbolic sheet, so any pointer
// position has a height. The two meet at e = d / 2: with r = 1 both give about 0.707.
bcVector3 CBallController::BallPoint(float x, float y, float r)
{
    const float d = r * r, e = x * x + y * y;
    const float z = e < d / 2.0f ? std::sqrt(d - e) : d / (2.0f * std::sqrt(e));
    return {x, y, z};
}

bcVector3 CBallController::ProjectOnPlane(const bcVector3& v, const bcVector3& axis)
{
    bcVector3 p = v - axis * v.Dot(axis);
    const float length = p.Length();
    // A vector along the axis leaves nothing to normalise, so a fixed direction in the plane is
    // used instead.
    if (length > 0.0f) {
        if (p.z < 0.0f)
            p = -p;
        return p * (1.0f / length);
    }
    if (axis.z != 1.0f)
        return bcVector3(-axis.y, axis.x, 0).Normalised();
    return kAxisX;
}

bcUnitQuaternion CBallController::Rotation(const bcVector3& start, const bcVector3& current, float r)
{
    const bcVector3 axis = current.Cross(start).OrIfZero(kAxisX);
    // A chord spans an angle of 2 asin(chord / 2r). The clamp is needed because points off the
    // sphere can lie more than 2r apart, where asin has no value.
    const float t = std::clamp((start - current).Length() / (2.0f * r), -1.0f, 1.0f);
    return bcUnitQuaternion(2.0f * std::asin(t), axis);
}

bcVector3 CBallController::Framed(const bcVector3& v) const
{
    const float* m = m_frameMatrix;
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

void CBallController::Drag(const utPixelPoint& point)
{
    if (!HasSize())
        return;
    const float cx = NormalisedX(point.x), cy = NormalisedY(point.y);
    if (m_dragging) {
        bcVector3 s = Framed(BallPoint(m_lastX, m_lastY, m_radius));
        bcVector3 c = Framed(BallPoint(cx, cy, m_radius));
        if (m_constraintMode == CameraAxes || m_constraintMode == ObjectAxes) {
            const bcVector3& axis = ConstraintAxes()[m_constraintAxis];
            s = ProjectOnPlane(s, axis);
            c = ProjectOnPlane(c, axis);
        }
        m_orientation.Multiply(Rotation(s, c, m_radius));
        // The position moves on with each step, so the next rotation covers only the new movement.
        m_lastX = cx;
        m_lastY = cy;
    } else if (m_constraintMode != Free) {
        const bcVector3 c = BallPoint(cx, cy, m_radius);
        const bcVector3* axes = ConstraintAxes();
        float best = -1e30f;
        for (int i = 0; i < 3; ++i) {
            // The projection has unit length, so the dot product is largest for the axis whose
            // plane lies closest to the pointer's point.
            const float dot = ProjectOnPlane(c, axes[i]).Dot(c);
            if (dot > best) {
                best = dot;
                m_constraintAxis = i;
            }
        }
    }
}

void CBallController::EndDrag()
{
    m_lastX = m_lastY = 0.0f;
    m_dragging = false;
    m_orientation.ToMatrix(m_rotationMatrix);
    const float* m = m_rotationMatrix;
    m_objectAxes[0] = bcVector3(m[0], m[1], m[2]);
    m_objectAxes[1] = bcVector3(m[4], m[5], m[6]);
    m_objectAxes[2] = bcVector3(m[8], m[9], m[10]);
}

void CBallController::Reset(const bcUnitQuaternion& orientation)
{
    m_dragging = false;
    m_lastX = m_lastY = 0.0f;
    m_constraintMode = Free;
    m_constraintAxis = 0;
    ResetAxes();
    bcIdentity(m_rotationMatrix);
    m_dragStartOrientation = bcUnitQuaternion();
    m_orientation = orientation;
}
