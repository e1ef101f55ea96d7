/*
 * Holds the point a rotation turns about and passes its changes on to the attached monitors.
 * SetCentre and TransformCentre send CentreSet, DragTo sends CentreMoved and NotifyRotation sends
 * Rotated. The link between a handle and a monitor is stored on both sides, so attaching,
 * detaching and either destructor edit both lists, and neither side keeps a pointer to a destroyed
 * partner.
 */
#include "cad/kcCentreOfRotationHandle.h"

#include <algorithm>

#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdContour.h"

kcRotationHandleMonitor::~kcRotationHandleMonitor()
{
    // RemoveMonitor edits m_handles through the friend access; walk a copy.
    const std::vector<kcCentreOfRotationHandle*> handles = m_handles;
    for (kcCentreOfRotationHandle* handle : handles)
        handle->RemoveMonitor(this);
}

bool kcRotationHandleMonitor::Watch(kcCentreOfRotationHandle* handle) { return handle && handle->AddMonitor(this); }

kcCentreOfRotationHandle::~kcCentreOfRotationHandle()
{
    // Monitors are not told; they only forget this handle so that their destructor cannot reach it.
    for (kcRotationHandleMonitor* monitor : m_monitors)
        std::erase(monitor->m_handles, this);
    m_monitors.clear();
}

void kcCentreOfRotationHandle::Reset()
{
    m_dragging = 0;
    m_option1 = 1;
    m_option2 = 1;
    m_visible = 0;
    m_startPoint = gePoint2();
    m_centre = gePoint2();
}

// Reset also ends a running drag and hides the marker, so SetVisible has to follow if the new
// centre is to be drawn.
void kcCentreOfRotationHandle::SetCentre(const gePoint2& point)
{
    Reset();
    m_startPoint = point;
    m_centre = point;
    for (kcRotationHandleMonitor* monitor : m_monitors)
        monitor->CentreSet(m_centre);
}

void kcCentreOfRotationHandle::BeginDrag(IKorvaneGraphicsView*, const gePoint2&, uint32_t) { BeginDrag(); }

void kcCentreOfRotationHandle::BeginDrag() { m_dragging = 1; }

// Only the flag changes: the centre stays where the last DragTo put it, while m_startPoint keeps
// the point given to SetCentre.
bool kcCentreOfRotationHandle::CancelDrag()
{
    m_dragging = 0;
    return true;
}

void kcCentreOfRotationHandle::DragTo(const gePoint2& point, IKorvaneGraphicsView*)
{
    if (point.isUnset() || !m_dragging)
        return;
    m_centre = point;
    for (kcRotationHandleMonitor* monitor : m_monitors)
        monitor->CentreMoved(m_centre);
}

void kcCentreOfRotationHandle::EndDrag(const gePoint2& point, IKorvaneGraphicsView* view)
{
    if (m_dragging)
        m_centre = point;
    m_dragging = 0;
    if (view)
        view->Redraw();
}

// The start point is left alone, so after a transform it still names the place where SetCentre put
// the centre.
void kcCentreOfRotationHandle::TransformCentre(const geMatrix3& m)
{
    if (!HasCentre())
        return;
    m_centre = m * m_centre;
    for (kcRotationHandleMonitor* monitor : m_monitors)
        monitor->CentreSet(m_centre);
}

void kcCentreOfRotationHandle::NotifyRotation(double degrees)
{
    if (!HasCentre())
        return;
    for (kcRotationHandleMonitor* monitor : m_monitors)
        monitor->Rotated(degrees);
}

void kcCentreOfRotationHandle::Draw(IKorvaneGraphicsView* view, bool crossOnly)
{
    // While dragging nothing is drawn here, even for a visible marker.
    if (!view || m_dragging || !m_visible)
        return;
    const uint32_t penColour = view->GetPenColour();
    const bool penDotted = view->IsPenDotted();
    const double x = m_centre.x;
    const double y = m_centre.y;
    if (crossOnly) {
        // Sizes are converted from pixels so the marker looks the same at every zoom: the arms
        // reach 5 pixels each way, giving a cross 10 pixels across.
        const double c = view->PixelsToWorld(5);
        view->SetPen(0x00147878, false, false); // RGB(120, 120, 20)
        const gePoint2 upright[2] = {{x, y + c}, {x, y - c}};
        const gePoint2 across[2] = {{x + c, y}, {x - c, y}};
        view->DrawPolyline(upright, 2, false);
        view->DrawPolyline(across, 2, false);
    } else {
        view->SetPen(0, false, false);
        std::vector<gePoint2>& buffer = view->GetPointBuffer();
        // A fifth of the pick tolerance is the flattening tolerance for the two circles, whose
        // radii are 3 and 6 pixels.
        const double tolerance = view->GetPickTolerance() / 5.0;
        for (int radius : {3, 6}) {
            std::unique_ptr<kdContour> circle =
                CreateCircleContour(x, y, view->PixelsToWorld(radius), GetJobBaseTolerance(), 0.0);
            if (!circle)
                continue;
            const int count = circle->GetPolyline(buffer, tolerance);
            view->DrawPointArray(buffer, count, false);
        }
    }
    view->SetPen(penColour, penDotted, false);
}

// A monitor is held once per handle, otherwise it would hear each change twice. Both lists grow
// together, which the two destructors rely on.
bool kcCentreOfRotationHandle::AddMonitor(kcRotationHandleMonitor* monitor)
{
    if (!monitor || std::find(m_monitors.begin(), m_monitors.end(), monitor) != m_monitors.end())
        return false;
    m_monitors.push_back(monitor);
    monitor->m_handles.push_back(this);
    return true;
}

bool kcCentreOfRotationHandle::RemoveMonitor(kcRotationHandleMonitor* monitor)
{
    auto it = std::find(m_monitors.begin(), m_monitors.end(), monitor);
    if (it == m_monitors.end())
        return false;
    m_monitors.erase(it);
    std::erase(monitor->m_handles, this);
    return true;
}

bool UsesSecondHandlePoint(int handleCode) { return handleCode >= 6 && handleCode <= 13; }
