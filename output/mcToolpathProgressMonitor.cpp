#include "output/mcToolpathProgressMonitor.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "components/rlfDrawableRelief.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/k3dIGraphicsView.h"
#include "tools/mcTool.h"

namespace {

mcTickClock& Clock()
{
    static mcTickClock clock;
    return clock;
}

} // namespace

mcTickClock SetTickClock(mcTickClock clock) { return std::exchange(Clock(), std::move(clock)); }

int64_t GetTickCount()
{
    if (Clock())
        return Clock()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

mcToolpathProgressMonitor::mcToolpathProgressMonitor(mcTool* tool, cmMeshModel* relief, float reliefTopZ,
                                                     k3dIGraphicsView* view, int refreshInterval,
                                                     const std::string& windowText, double total, int,
                                                     bool progressWindowFlag)
    : m_busy(std::make_unique<utWorkingFlag>()), m_relief(relief), m_view(view), m_tool(tool),
      m_refreshInterval(refreshInterval), m_reliefTopZ(reliefTopZ), m_toolDrawInterval(refreshInterval / 4),
      m_total(total > 0.0 ? total : 1.0)
{
    m_nextRefresh = m_nextToolDraw = GetTickCount();
    m_progressWindow = CreateProgressWindow(windowText, progressWindowFlag, false, 0);
    if (m_progressWindow)
        m_progressWindow->SetRange(0, 100, 1, false, true);
    if (m_view)
        m_view->SetOverlayPicture(false);
}

mcToolpathProgressMonitor::~mcToolpathProgressMonitor()
{
    m_busy.reset();
    m_progressWindow.reset();
    if (m_view) {
        m_view->SetOverlayPicture(true);
        m_view->RedrawAll();
    }
}

utPixelRect mcToolpathProgressMonitor::WholeView() const
{
    return m_view ? utPixelRect{0, 0, m_view->GetWidth(), m_view->GetHeight()} : utPixelRect{};
}

bool mcToolpathProgressMonitor::Refresh()
{
    if (m_progressWindow)
        m_progressWindow->PumpMessages();
    auto* drawable = dynamic_cast<rlfDrawableRelief*>(m_relief);
    if (m_firstRefresh) {
        if (drawable && m_view)
            drawable->RenderWhole(*m_view);
        m_firstRefresh = false;
        if (m_view)
            m_view->Present(WholeView());
    }
    const int64_t now = GetTickCount();
    if (now < m_nextRefresh)
        return false;
    if (m_view) {
        if (drawable)
            drawable->RedrawBox(*m_view, m_dirtyBox);
        m_view->Present(WholeView());
    }
    m_nextRefresh = now + m_refreshInterval;
    m_dirtyBox.reset();
    return true;
}

bool mcToolpathProgressMonitor::OnSegment(const gePoint3& from, const gePoint3& to, float r)
{
    if (!IsLive())
        return true;
    m_dirtyBox.extend(from.x - r, from.y - r, from.z);
    m_dirtyBox.extend(from.x + r, from.y + r, m_reliefTopZ);
    m_dirtyBox.extend(to.x - r, to.y - r, to.z);
    m_dirtyBox.extend(to.x + r, to.y + r, m_reliefTopZ);
    return Refresh();
}

bool mcToolpathProgressMonitor::OnPoint(const gePoint3& p, float r)
{
    if (!IsLive())
        return true;
    m_dirtyBox.extend(p.x - r, p.y - r, p.z);
    m_dirtyBox.extend(p.x + r, p.y + r, m_reliefTopZ);
    Refresh();
    const int64_t now = GetTickCount();
    if (GetSimulationSettings().drawTool && now >= m_nextToolDraw) {
        DrawTool(p);
        m_nextToolDraw = now + m_toolDrawInterval;
    }
    return true;
}

void mcToolpathProgressMonitor::Flush()
{
    if (!IsLive() || m_dirtyBox.isUnset())
        return;
    m_nextRefresh = GetTickCount();
    Refresh();
    if (GetSimulationSettings().drawTool && HasToolRect())
        RestoreUnderTool(false);
}

bool mcToolpathProgressMonitor::SetProgress(double value)
{
    m_progress = value;
    const int percent = int(value / m_total * 100.0);
    if (percent == m_lastPercent)
        return true;
    m_lastPercent = percent;
    if (!m_progressWindow)
        return true;
    m_progressWindow->SetPosition(percent, true);
    m_progressWindow->PumpMessages();
    if (m_progressWindow->IsCancelled()) {
        Flush();
        return false;
    }
    return true;
}

void mcToolpathProgressMonitor::RestoreUnderTool(bool present)
{
    if (m_view) {
        const utPixelRect rect = WidenAndClip(m_toolRect, m_view->GetWidth(), m_view->GetHeight());
        m_view->CopyPictureBuffer(rect);
        if (present)
            m_view->Present(rect);
    }
    m_toolRect = utPixelRect{0, 0, -1, 0};
}

void mcToolpathProgressMonitor::EraseTool()
{
    if (IsLive() && GetSimulationSettings().drawTool && HasToolRect())
        RestoreUnderTool(false);
}

void mcToolpathProgressMonitor::DrawTool(const gePoint3& point)
{
    if (HasToolRect())
        RestoreUnderTool(true);
    if (!m_view || !m_tool)
        return;
    if (m_tool->GetWireframe(m_tool->IsMetric(), false).empty())
        m_tool->BuildWireframes();
    std::vector<gePoint3> outline = m_tool->GetWireframe(m_tool->IsMetric(), true);
    if (outline.empty())
        return;
    for (gePoint3& p : outline) {
        p.x += point.x;
        p.y += point.y;
        p.z += point.z;
    }
    m_toolRect = m_view->DrawToolOutline(outline);
    if (!m_view->PresentsFrontBufferDrawing())
        m_view->FlushFrontBuffer();
}

void mcToolpathProgressMonitor::SetRefreshInterval(int milliseconds)
{
    m_refreshInterval = milliseconds;
    if (milliseconds != 0)
        m_nextRefresh = m_nextToolDraw = GetTickCount();
}

std::unique_ptr<mcIToolpathProgressMonitor> MakeToolpathProgressMonitor(const mcSimulationMonitorRequest& r)
{
    return std::make_unique<mcToolpathProgressMonitor>(r.tool, r.relief, r.reliefTopZ, r.view, r.refreshInterval,
                                                       r.windowText, r.total, 0, r.progressWindowFlag);
}
