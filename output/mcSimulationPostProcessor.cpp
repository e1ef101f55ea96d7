#include "output/mcSimulationPostProcessor.h"

#include <cmath>
#include <map>

#include "components/cmMeshModel.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/text/utStringTable.h"
#include "output/mcToolpathProgressMonitor.h"
#include "toolpaths/RotaryWrapState.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcIToolpathProgressMonitor.h"
#include "tools/mcTool.h"

CALVORA_IMPLEMENT_DYNAMIC(mcSimulationPostProcessor, mcToolpathOutput)

namespace {

constexpr unsigned kWindowTextId = 115;
constexpr double kSamePoint = 0.0001;
constexpr int kAnimatedRefreshMs = 100;

double Length3(const float a[4], const float b[4])
{
    const double dx = double(b[0]) - a[0], dy = double(b[1]) - a[1], dz = double(b[2]) - a[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void SetPoint(float p[4], double x, double y, double z)
{
    p[0] = float(x);
    p[1] = float(y);
    p[2] = float(z);
    p[3] = 0.0f;
}

} // namespace

mcSimulationSettings& GetSimulationSettings()
{
    static mcSimulationSettings settings;
    return settings;
}

int SimulationRepeatCount(int sliderPosition)
{
    if (sliderPosition < 0)
        return SimulationRepeatTable.front();
    if (sliderPosition >= int(SimulationRepeatTable.size()))
        return SimulationRepeatTable.back();
    return SimulationRepeatTable[size_t(sliderPosition)];
}

bool IsSimulationAnimated() { return GetSimulationSettings().animate && !GetRotaryWrapState().IsActive(); }

mcSimulationPostProcessor::mcSimulationPostProcessor(mcToolpath& toolpath, cmMeshModel* relief, k3dIGraphicsView* view,
                                                     const mcTool* replacement, int, bool progressWindowFlag)
{
    Construct(toolpath, relief, view, replacement, progressWindowFlag, {});
}

mcSimulationPostProcessor::mcSimulationPostProcessor(mcToolpath& toolpath, cmMeshModel* relief, k3dIGraphicsView* view,
                                                     const mcTool* replacement, bool progressWindowFlag,
                                                     const mcSimulationMonitorMaker& makeMonitor)
{
    Construct(toolpath, relief, view, replacement, progressWindowFlag, makeMonitor);
}

void mcSimulationPostProcessor::Construct(mcToolpath& toolpath, cmMeshModel* relief, k3dIGraphicsView* view,
                                          const mcTool* replacement, bool progressWindowFlag,
                                          const mcSimulationMonitorMaker& makeMonitor)
{
    m_metric = toolpath.IsInMM();
    const mcTool* source = replacement ? replacement : toolpath.GetTool();
    if (source)
        m_tool = source->Clone(m_metric);
    if (!m_tool) {
        m_failed = true;
        return;
    }
    m_relief = relief;
    m_view = view;
    if (relief) {
        float minimum = 0.0f, maximum = 0.0f;
        if (relief->GetTrueMinMaxZ(minimum, maximum))
            m_reliefTopZ = maximum;
        m_stepLength = relief->GetPixelSize();
    }

    mcMoveLengths lengths;
    toolpath.ComputeMoveLengths(lengths);

    mcSimulationMonitorRequest request;
    request.tool = m_tool.get();
    request.relief = relief;
    request.reliefTopZ = m_reliefTopZ;
    request.view = view;
    request.refreshInterval = IsSimulationAnimated() ? kAnimatedRefreshMs : 0;
    request.windowText = LoadStringId(kWindowTextId);
    request.total = lengths.feed;
    request.progressWindowFlag = progressWindowFlag;
    if (makeMonitor)
        m_monitor = makeMonitor(request);
    else
        m_monitor = MakeToolpathProgressMonitor(request);

    if (relief)
        m_tool->PrepareGridCutting(relief, m_monitor.get(), m_metric, -relief->GetZBase());
    m_cutLength = 0.0;
}

mcSimulationPostProcessor::~mcSimulationPostProcessor()
{
    // An output dropped without End (a failed walk) still unbinds its tool before the monitor goes.
    if (m_tool)
        m_tool->EndGridCutting();
}

bool mcSimulationPostProcessor::Supports(int32_t) { return false; }

bool mcSimulationPostProcessor::Begin(mcToolpathInfo* info, mcToolpath*, utParameterList*)
{
    if (!m_relief)
        return false;
    m_info = info;
    m_lastKind = 9;
    if (info) {
        const mcToolpathPosData& pos = info->m_posData;
        m_lastPoint[0] = pos.GetHomeX();
        m_lastPoint[1] = pos.GetHomeY();
        m_lastPoint[2] = pos.GetHomeZ();
        m_lastPoint[3] = pos.GetHomeA();
    }
    return true;
}

void mcSimulationPostProcessor::CutSegmentStepped(mcTool* tool, const float from[4], const float to[4], bool cutStart)
{
    const double length = Length3(from, to);
    m_cutLength += length;
    const bool metric = m_info ? m_info->m_jobInMM : m_metric;
    const int repeats = GetSimulationSettings().repeatCount;
    if (!m_monitor || repeats < 2 || !IsSimulationAnimated() || !(m_stepLength > 0.0)) {
        tool->CutSegment(from, to, cutStart, m_reliefTopZ, metric, m_relief);
        return;
    }
    // Bounded so that a wild coordinate cannot overflow the count.
    const int steps = int(std::clamp(length / m_stepLength + 0.5, 1.0, 1e8));
    const float step[3] = {(to[0] - from[0]) / float(steps), (to[1] - from[1]) / float(steps),
                           (to[2] - from[2]) / float(steps)};
    float current[4] = {from[0], from[1], from[2], from[3]};
    for (int k = 0; k < steps; ++k) {
        // The last step ends exactly on the move's end, whatever the rounding of the steps.
        float next[4] = {current[0] + step[0], current[1] + step[1], current[2] + step[2], from[3]};
        if (k == steps - 1) {
            next[0] = to[0];
            next[1] = to[1];
            next[2] = to[2];
        }
        for (int r = 0; r < repeats; ++r)
            tool->CutSegment(current, next, true, m_reliefTopZ, metric, m_relief);
        std::copy(next, next + 4, current);
    }
}

bool mcSimulationPostProcessor::ReportProgress() { return !m_monitor || m_monitor->SetProgress(m_cutLength); }

bool mcSimulationPostProcessor::Move(const mcOutputMove& move, bool, const mcTool* extra)
{
    if (!m_tool || !m_relief)
        return false;
    mcTool* tool = m_tool.get();
    if (extra) {
        // A spindle of a drill bank: its own copy, bound to the relief like the output's tool.
        std::unique_ptr<mcTool>& prepared = m_spindleTools[extra];
        if (!prepared) {
            prepared = extra->Clone(m_metric);
            if (prepared)
                prepared->PrepareGridCutting(m_relief, m_monitor.get(), m_metric, -m_relief->GetZBase());
        }
        if (prepared)
            tool = prepared.get();
    }

    float end[4];
    SetPoint(end, move.x, move.y, move.z);
    // Before any known position (no home given) the first move starts where it ends.
    if (m_lastPoint[0] == kUnset)
        std::copy(end, end + 4, m_lastPoint);
    switch (move.kind) {
    case omRapid:
        if (m_reliefTopZ > end[2] || m_reliefTopZ > m_lastPoint[2]) {
            CutSegmentStepped(tool, m_lastPoint, end, true);
            if (!ReportProgress())
                return false;
        }
        break;
    case omFeed:
        CutSegmentStepped(m_tool.get(), m_lastPoint, end, m_lastKind != omFeed);
        if (!ReportProgress())
            return false;
        break;
    case omPlunge:
        if (!(std::fabs(end[0] - m_lastPoint[0]) <= kSamePoint && std::fabs(end[1] - m_lastPoint[1]) <= kSamePoint &&
              std::fabs(end[2] - m_lastPoint[2]) <= kSamePoint))
            CutSegmentStepped(m_tool.get(), m_lastPoint, end, true);
        if (!ReportProgress())
            return false;
        break;
    case omRetract:
        if (m_lastKind != omFeed) {
            CutSegmentStepped(m_tool.get(), m_lastPoint, end, true);
            if (!ReportProgress())
                return false;
        }
        break;
    case omDrillBankSpindle: {
        float top[4];
        SetPoint(top, move.x2, move.y2, move.z2);
        CutSegmentStepped(tool, top, end, true);
        CutSegmentStepped(tool, end, top, true);
        if (IsSimulationAnimated() && m_monitor)
            m_monitor->Flush();
        std::copy(top, top + 4, m_lastPoint);
        m_lastKind = move.kind;
        return true;
    }
    case 9:
    case 10:
    case omDwell: break;
    default: return false;
    }
    std::copy(end, end + 4, m_lastPoint);
    m_lastKind = move.kind;
    return true;
}

bool mcSimulationPostProcessor::End()
{
    if (m_tool)
        m_tool->EndGridCutting();
    for (auto& [source, prepared] : m_spindleTools)
        if (prepared)
            prepared->EndGridCutting();
    m_spindleTools.clear();
    if (IsSimulationAnimated()) {
        if (m_monitor)
            m_monitor->EraseTool();
    } else {
        k3dDisplayList::Get().RedrawAll();
    }
    m_monitor.reset();
    m_tool.reset();
    m_info = nullptr;
    m_relief = nullptr;
    m_view = nullptr;
    return true;
}

void mcSimulationPostProcessor::Flush()
{
    if (m_monitor)
        m_monitor->Flush();
}

void mcSimulationPostProcessor::DrawTool(const gePoint3& point)
{
    if (m_monitor)
        m_monitor->DrawTool(point);
}

void mcSimulationPostProcessor::SetRefreshInterval(int milliseconds)
{
    if (m_monitor)
        m_monitor->SetRefreshInterval(milliseconds);
}

void RegisterSimulationPostProcessor()
{
    InstallSimulationOutputFactory(
        [](mcToolpath& toolpath, cmMeshModel* relief, k3dIGraphicsView* view) -> std::unique_ptr<mcToolpathOutput> {
            auto output = std::make_unique<mcSimulationPostProcessor>(toolpath, relief, view, nullptr, 0, true);
            if (output->Failed())
                return nullptr;
            return output;
        });
}
