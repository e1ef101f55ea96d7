#pragma once
// mcToolpathProgressMonitor: the progress window, live redraw and tool drawing of a simulation
// run. The cutting tool reports every stamp and band it cuts; the monitor gathers their area in a
// dirty box and has the relief redraw that part of the view at most once per refresh interval
// (0: not live, the view is left alone until the end). The simulation reports its progress; the
// window's messages are pumped and Cancel is tested only when the shown percentage changes.
// While it lives the application is busy and the view's overlay picture is off.
//
// Times come from a millisecond tick clock that tests may replace (SetTickClock).
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/ge/geBox.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "output/mcSimulationPostProcessor.h"
#include "tools/mcIToolpathProgressMonitor.h"

class cmMeshModel;
class k3dIGraphicsView;
class mcTool;
class utProgressWindow;
class utWorkingFlag;

using mcTickClock = std::function<int64_t()>;
// Replaces the clock (empty: the steady clock in milliseconds) and returns the old one.
mcTickClock SetTickClock(mcTickClock clock);
int64_t GetTickCount();

class mcToolpathProgressMonitor : public mcIToolpathProgressMonitor {
public:
    // relief and view may be none (nothing is drawn); a total of 0 or less counts as 1.
    mcToolpathProgressMonitor(mcTool* tool, cmMeshModel* relief, float reliefTopZ, k3dIGraphicsView* view,
                              int refreshInterval, const std::string& windowText, double total, int unused,
                              bool progressWindowFlag);
    ~mcToolpathProgressMonitor() override;

    bool OnSegment(const gePoint3& from, const gePoint3& to, float radius) override;
    bool OnPoint(const gePoint3& tip, float radius) override;
    void Flush() override;
    bool SetProgress(double value) override;
    double GetProgress() const override { return m_progress; }
    void EraseTool() override;
    void DrawTool(const gePoint3& point) override;
    bool IsLive() const override { return m_refreshInterval != 0; }
    void SetRefreshInterval(int milliseconds) override;

    double GetTotal() const { return m_total; }
    int GetToolDrawInterval() const { return m_toolDrawInterval; }
    const geBox3& GetDirtyBox() const { return m_dirtyBox; }
    bool HasToolRect() const { return m_toolRect.right != -1; }

private:
    // Pumps the window, redraws the dirty box when the interval has passed; true when it redrew.
    bool Refresh();
    // Copies the picture buffer over the drawn tool and forgets its rectangle.
    void RestoreUnderTool(bool present);
    utPixelRect WholeView() const;

    std::unique_ptr<utWorkingFlag> m_busy;
    cmMeshModel* m_relief;
    k3dIGraphicsView* m_view;
    mcTool* m_tool;
    int64_t m_nextRefresh = 0;
    int m_refreshInterval;
    geBox3 m_dirtyBox;
    float m_reliefTopZ;
    utPixelRect m_toolRect{0, 0, -1, 0};
    int64_t m_nextToolDraw = 0;
    int m_toolDrawInterval;
    bool m_firstRefresh = true;
    std::unique_ptr<utProgressWindow> m_progressWindow;
    double m_total;
    double m_progress = 0.0;
    int m_lastPercent = -1;
};

// The program's monitor for a simulation output's request.
std::unique_ptr<mcIToolpathProgressMonitor> MakeToolpathProgressMonitor(const mcSimulationMonitorRequest& request);
