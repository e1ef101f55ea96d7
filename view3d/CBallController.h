#pragma once
// The arcball: the window is a trackball of a radius in normalised window units, and each drag step
// maps the previous and the current mouse position onto the ball and composes the rotation between
// them into the orientation. A rotation may be kept to one axis of the camera or of the object
// (the object's axes follow the orientation at the end of each drag). While the window has no size
// a drag does nothing.

#include "foundation/services/IKorvaneGraphicsView.h"
#include "view3d/bcQuaternion.h"

class CBallController {
public:
    enum ConstraintMode { Free = 0, CameraAxes = 1, ObjectAxes = 2 };

    // The radius is kept to [0.1, 1].
    explicit CBallController(float radius = 0.8f, const bcUnitQuaternion& orientation = bcUnitQuaternion());
    virtual ~CBallController() = default;

    void Resize(const utPixelRect& client);
    // The matrix of the current orientation.
    void GetMatrix(float m[16]) const;
    void BeginDrag(const utPixelPoint& point);
    // Composes the step from the last position; without a drag, in a constraint mode, chooses the
    // axis the next drag will turn about.
    void Drag(const utPixelPoint& point);
    void EndDrag();
    // Forgets the drag, the constraint and the object axes, and takes the orientation.
    void Reset(const bcUnitQuaternion& orientation);

    bool IsDragging() const { return m_dragging; }
    float GetRadius() const { return m_radius; }
    const bcUnitQuaternion& GetOrientation() const { return m_orientation; }
    void SetOrientation(const bcUnitQuaternion& orientation) { m_orientation = orientation; }
    const bcUnitQuaternion& GetDragStartOrientation() const { return m_dragStartOrientation; }
    // The matrix at the end of the last drag.
    const float* GetRotationMatrix() const { return m_rotationMatrix; }
    // The upper-left 3 x 3 part turns the ball vectors before a rotation is computed.
    void SetFrameMatrix(const float m[16]) { bcCopy(m_frameMatrix, m); }
    int GetConstraintMode() const { return m_constraintMode; }
    void SetConstraintMode(int mode) { m_constraintMode = mode; }
    int GetConstraintAxis() const { return m_constraintAxis; }
    void SetConstraintAxis(int axis) { m_constraintAxis = axis >= 0 && axis <= 2 ? axis : 0; }
    const bcVector3& GetObjectAxis(int i) const { return m_objectAxes[i]; }
    const bcVector3& GetCameraAxis(int i) const { return m_cameraAxes[i]; }
    float GetLastX() const { return m_lastX; }
    float GetLastY() const { return m_lastY; }

    // The point of the ball of radius r over the normalised window position (x, y): a sphere near
    // the centre, a hyperbolic sheet beyond.
    static bcVector3 BallPoint(float x, float y, float r);
    // The unit vector of v in the plane across the axis, turned to face the viewer.
    static bcVector3 ProjectOnPlane(const bcVector3& v, const bcVector3& axis);
    // The rotation taking the ball vector current to start on a ball of radius r.
    static bcUnitQuaternion Rotation(const bcVector3& start, const bcVector3& current, float r);

private:
    bool HasSize() const { return m_windowWidth > 0.0f && m_windowHeight > 0.0f; }
    float NormalisedX(int x) const { return (2.0f * float(x) - m_windowWidth) / m_windowWidth; }
    float NormalisedY(int y) const { return (m_windowHeight - 2.0f * float(y)) / m_windowHeight; }
    bcVector3 Framed(const bcVector3& v) const;
    const bcVector3* ConstraintAxes() const { return m_constraintMode == CameraAxes ? m_cameraAxes : m_objectAxes; }
    void ResetAxes();

    float m_rotationMatrix[16];
    float m_frameMatrix[16];
    bool m_dragging = false;
    bcUnitQuaternion m_orientation;
    bcUnitQuaternion m_dragStartOrientation;
    float m_radius = 0.8f;
    float m_windowWidth = 0.0f;
    float m_windowHeight = 0.0f;
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
    int m_constraintMode = Free;
    int m_constraintAxis = 0;
    bcVector3 m_cameraAxes[3];
    bcVector3 m_objectAxes[3];
};
