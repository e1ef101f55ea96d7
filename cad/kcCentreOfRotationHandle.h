#pragma once
// The select tool's draggable marker of the centre of rotation, and the monitors (the rotate and
// circular-copy forms) that follow it. A handle is reset (no centre, not dragging, hidden), then
// centred by SetCentre, dragged between BeginDrag and EndDrag or CancelDrag. Monitors are told in
// the order they were attached. The handle outlives its monitors: a monitor leaves every handle
// it watches when destroyed, and a handle that dies first forgets its monitors without telling
// them.

#include <cstdint>
#include <vector>

#include "foundation/ge/gePoint.h"

class IKorvaneGraphicsView;
class geMatrix3;
class kcCentreOfRotationHandle;

class kcRotationHandleMonitor {
public:
    kcRotationHandleMonitor() = default;
    kcRotationHandleMonitor(const kcRotationHandleMonitor&) = delete;
    kcRotationHandleMonitor& operator=(const kcRotationHandleMonitor&) = delete;
    // Leaves every handle it watches.
    virtual ~kcRotationHandleMonitor();
    virtual void CentreSet(const gePoint2&) {}
    virtual void CentreMoved(const gePoint2&) {}
    // A notification no handle sends; kept for the monitors that implement it.
    virtual void CentreNotified(const gePoint2&) {}
    // The angle of a rotation about the centre, in degrees.
    virtual void Rotated(double) {}

    // False for none or when the handle already has this monitor.
    bool Watch(kcCentreOfRotationHandle* handle);
    const std::vector<kcCentreOfRotationHandle*>& GetHandles() const { return m_handles; }

private:
    friend class kcCentreOfRotationHandle;
    std::vector<kcCentreOfRotationHandle*> m_handles;
};

class kcCentreOfRotationHandle {
public:
    kcCentreOfRotationHandle() = default;
    kcCentreOfRotationHandle(const kcCentreOfRotationHandle&) = delete;
    kcCentreOfRotationHandle& operator=(const kcCentreOfRotationHandle&) = delete;
    virtual ~kcCentreOfRotationHandle();

    // Not dragging, hidden, both points unset; the monitors stay.
    void Reset();
    // Reset, then the centre and the start point are the point; every monitor hears CentreSet.
    void SetCentre(const gePoint2& point);
    const gePoint2& GetCentre() const { return m_centre; }
    const gePoint2& GetStartPoint() const { return m_startPoint; }
    bool HasCentre() const { return !m_centre.isUnset(); }

    // The drag begins; the select tool's arguments are not used.
    virtual void BeginDrag(IKorvaneGraphicsView* view, const gePoint2& point, uint32_t flags);
    void BeginDrag();
    bool CancelDrag();
    bool IsDragging() const { return m_dragging != 0; }
    // While dragging, a set point becomes the centre and every monitor hears CentreMoved.
    void DragTo(const gePoint2& point, IKorvaneGraphicsView* view);
    // A drag ends at the point (nothing moves when there was no drag); the view redraws either way.
    void EndDrag(const gePoint2& point, IKorvaneGraphicsView* view);
    // A set centre moves through m and every monitor hears CentreSet.
    void TransformCentre(const geMatrix3& m);
    // With a centre, every monitor hears Rotated.
    void NotifyRotation(double degrees);

    bool IsVisible() const { return m_visible != 0; }
    void SetVisible(bool on) { m_visible = on ? 1 : 0; }
    // The marker: a small cross (crossOnly) or two circles about the centre; nothing while
    // dragging or hidden. The view's pen is put back afterwards.
    void Draw(IKorvaneGraphicsView* view, bool crossOnly);

    // False for none or a monitor already present.
    bool AddMonitor(kcRotationHandleMonitor* monitor);
    // False when the monitor is not attached.
    bool RemoveMonitor(kcRotationHandleMonitor* monitor);
    const std::vector<kcRotationHandleMonitor*>& GetMonitors() const { return m_monitors; }

private:
    uint8_t m_dragging = 0;
    uint8_t m_option1 = 1; // set by construction and Reset, not read by the handle
    uint8_t m_option2 = 1;
    uint8_t m_visible = 0;
    gePoint2 m_startPoint;
    gePoint2 m_centre;
    std::vector<kcRotationHandleMonitor*> m_monitors;
};

// Handle codes 6 to 13 of the select tool take a drag's reference point from the second point
// of their hit test.
bool UsesSecondHandlePoint(int handleCode);
