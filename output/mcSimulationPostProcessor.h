#pragma once
// mcSimulationPostProcessor: the output that cuts a toolpath's moves into the simulation relief
// with the toolpath's tool, so the user sees the material the machine would remove. A progress
// monitor shows the run, redraws the changed part of the view as it goes and offers Cancel.
// An animated run (AnimateSimulation on, no rotary wrapping) cuts each move in cell-sized steps,
// each repeated as often as the speed setting says, which paces the animation.
//
// It supports no output feature: arcs come as their feeds, and a rotary toolpath is refused by
// the walk before any move. Move answers false on Cancel and for a kind it does not cut (arcs).
//
// User-interface thread only.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "toolpaths/mcToolpathOutput.h"

class cmMeshModel;
class k3dIGraphicsView;
class mcIToolpathProgressMonitor;
class mcTool;

// The simulation's process-wide settings (the simulation controller owns and stores them).
struct mcSimulationSettings {
    bool animate = true;  // "AnimateSimulation"
    bool drawTool = true; // "DrawTool"
    int repeatCount = 1;  // cuts of each animation step, from the speed slider
};
mcSimulationSettings& GetSimulationSettings();

// The repeat count of each speed slider position, slowest first.
inline constexpr std::array<int, 10> SimulationRepeatTable = {150, 100, 75, 50, 25, 12, 6, 3, 2, 1};
// The table's count for a slider position: below 0 the slowest, above 9 the fastest.
int SimulationRepeatCount(int sliderPosition);

// AnimateSimulation is on and the job is not wrapped around a rotary axis.
bool IsSimulationAnimated();

// What the output hands the monitor it makes.
struct mcSimulationMonitorRequest {
    mcTool* tool = nullptr;
    cmMeshModel* relief = nullptr;
    float reliefTopZ = 0.0f;
    k3dIGraphicsView* view = nullptr;
    int refreshInterval = 0; // milliseconds; 0 for an unanimated run
    std::string windowText;
    double total = 0.0;
    bool progressWindowFlag = false;
};
using mcSimulationMonitorMaker =
    std::function<std::unique_ptr<mcIToolpathProgressMonitor>(const mcSimulationMonitorRequest&)>;

class mcSimulationPostProcessor : public mcToolpathOutput {
    CALVORA_DECLARE_DYNAMIC(mcSimulationPostProcessor)
public:
    static constexpr float kUnset = 3.402823466e+38f;

    // The cutting tool is a copy of replacement (when given) or of the toolpath's tool, in the
    // toolpath's units; without either Failed() is true and the output must not be used. The
    // monitor is the program's progress monitor, or what makeMonitor makes (none is allowed).
    mcSimulationPostProcessor(mcToolpath& toolpath, cmMeshModel* relief, k3dIGraphicsView* view,
                              const mcTool* replacement, int unused, bool progressWindowFlag);
    mcSimulationPostProcessor(mcToolpath& toolpath, cmMeshModel* relief, k3dIGraphicsView* view,
                              const mcTool* replacement, bool progressWindowFlag,
                              const mcSimulationMonitorMaker& makeMonitor);
    ~mcSimulationPostProcessor() override;

    bool Supports(int32_t feature) override;
    // False without a relief; else the tool stands at the home position.
    bool Begin(mcToolpathInfo* info, mcToolpath* toolpath, utParameterList* parameters) override;
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove& move, bool firstRapid, const mcTool* tool) override;
    bool End() override;
    // Redraws what the monitor collected now.
    virtual void Flush();

    void DrawTool(const gePoint3& point);
    void SetRefreshInterval(int milliseconds);

    bool Failed() const { return m_failed; }
    double GetCutLength() const { return m_cutLength; }
    const float* GetLastPoint() const { return m_lastPoint; }
    int GetLastKind() const { return m_lastKind; }
    mcIToolpathProgressMonitor* GetProgressMonitor() const override { return m_monitor.get(); }

private:
    void Construct(mcToolpath& toolpath, cmMeshModel* relief, k3dIGraphicsView* view, const mcTool* replacement,
                   bool progressWindowFlag, const mcSimulationMonitorMaker& makeMonitor);
    // Cuts from -> to with tool, in animation steps when the run is animated.
    void CutSegmentStepped(mcTool* tool, const float from[4], const float to[4], bool cutStart);
    // False on Cancel.
    bool ReportProgress();

    bool m_failed = false;
    std::unique_ptr<mcTool> m_tool;
    cmMeshModel* m_relief = nullptr;
    k3dIGraphicsView* m_view = nullptr;
    double m_stepLength = 0.0;
    float m_reliefTopZ = 0.0f;
    std::unique_ptr<mcIToolpathProgressMonitor> m_monitor;
    double m_cutLength = 0.0;
    float m_lastPoint[4] = {kUnset, kUnset, kUnset, kUnset};
    int m_lastKind = 9;
    bool m_metric = true;
    // Tools handed to Move (a drill bank's spindles), each copied and bound to the relief once.
    std::map<const mcTool*, std::unique_ptr<mcTool>> m_spindleTools;
};

// Installs (into the toolpaths' seam) the factory through which a toolpath's Simulate makes this
// output; RegisterOutputClasses calls it.
void RegisterSimulationPostProcessor();
