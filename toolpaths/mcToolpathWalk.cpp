// mcToolpath: the walk of its moves into outputs and the simulation.
#include <memory>
#include <utility>

#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "toolpaths/mcToolpath.h"

namespace {
mcSimulationOutputFactory& SimulationFactory()
{
    static mcSimulationOutputFactory factory;
    return factory;
}
} // namespace

mcSimulationOutputFactory InstallSimulationOutputFactory(mcSimulationOutputFactory factory)
{
    return std::exchange(SimulationFactory(), std::move(factory));
}

const mcSimulationOutputFactory& GetSimulationOutputFactory() { return SimulationFactory(); }

bool mcToolpath::IsRotaryWalk() const { return IsRotaryToolpath(); }

bool mcToolpath::SetOutputInfo(mcToolpathInfo& info) const
{
    const utParameter* notes = GetParameters().Find("ToolpathNotes", utParameter::String);
    return info.SetFrom(m_name, notes ? notes->GetString() : std::string_view(), m_posData, m_tool.get());
}

bool mcToolpath::Output(mcToolpathOutput* output, bool, mcToolpathOutputState* cursor)
{
    return mcWalkToolpath(*this, output, cursor);
}

bool mcToolpath::Simulate(cmMeshModel* relief, k3dIGraphicsView* view, mcToolpathOutput* output,
                          mcToolpathOutputState* cursor, int flags)
{
    if (!m_tool || !m_moves)
        return false;
    if (flags & kSimulateEnableToolbox)
        EnableToolpathToolbox(true);
    utWorkingFlag busy;

    std::unique_ptr<mcToolpathOutput> ownedOutput;
    if (!output) {
        if (SimulationFactory())
            ownedOutput = SimulationFactory()(*this, relief, view);
        if (!ownedOutput)
            return false;
        output = ownedOutput.get();
    }
    std::unique_ptr<mcToolpathOutputState> ownedCursor;
    if (!cursor) {
        ownedCursor = std::make_unique<mcToolpathOutputState>(this, output, nullptr);
        cursor = ownedCursor.get();
    }
    if (cursor->m_failed)
        return false;
    if (cursor->m_status == mcToolpathOutputState::NotBegun && !output->Begin(&cursor->m_info, this, nullptr))
        return false;
    // The simulation cuts every spindle of a drill bank.
    cursor->m_takesDrillBank = true;
    const bool walked = mcWalkToolpath(*this, output, cursor);
    if (ownedOutput)
        output->End();
    return walked;
}
