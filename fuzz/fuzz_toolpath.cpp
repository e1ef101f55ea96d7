// Move buffers as job files store them: the check a stored buffer passes before anything walks
// it, then every walk and in-place edit over a buffer that passed. The same bytes are also read
// as a stored toolpath object, whose every operation over its moves must then hold, and as the
// job stream "ToolpathData" of the toolpath manager: refused whole, or read and then walked
// through its tiling, renumbered and stored again.
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/geUnits.h"
#include "output/OutputClasses.h"
#include "output/mcMaterialSetup.h"
#include "output/mcSimulationController.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcCompositeToolpath.h"
#include "toolpaths/mcDicedPanelManager.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcMoveBufferEdits.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTPO_Optimiser.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathOutput.h"
#include "toolpaths/mcToolpathPosData.h"

namespace {

class Source : public mcToolpathWalkSource {
public:
    const uint8_t* moves = nullptr;
    bool rotary = false;
    mcToolpathPosData pos;
    const uint8_t* GetWalkMoves() const override { return moves; }
    bool IsRotaryWalk() const override { return rotary; }
    const mcToolpathPosData& GetWalkPosData() const override { return pos; }
    bool SetOutputInfo(mcToolpathInfo&) const override { return true; }
};

class CountingOutput : public mcToolpathOutput {
public:
    bool arcs = false;
    size_t count = 0;
    double sum = 0;
    bool Supports(int32_t feature) override
    {
        return (feature == ofArcs && arcs) || feature == ofRotary || feature == ofRapidPlungeToStartZ;
    }
    bool Begin(mcToolpathInfo*, mcToolpath*, utParameterList*) override { return true; }
    int StartToolpath(mcToolpathInfo*) override { return 0; }
    bool Move(const mcOutputMove& move, bool, const mcTool*) override
    {
        ++count;
        sum += move.x + move.y + move.z + move.a + move.arcRadius;
        return true;
    }
    bool End() override { return true; }
};

void Walks(const uint8_t* buffer)
{
    for (mcMoveAbilities abilities : {mcMoveAbilities{}, mcMoveAbilities{true, true, true}}) {
        size_t n = 0;
        for (const uint8_t* r = buffer; r; r = NextMoveRecord(r, abilities))
            n += GetRecordStart(r).a != 0.0f;
        bool isArc = false;
        int32_t count = 0;
        for (const uint8_t* r = buffer; r; r = NextMoveRecordStep(r, abilities, isArc, count))
            n += isArc;
        (void)n;
    }
    Source source;
    source.moves = buffer;
    for (bool rotary : {false, true})
        for (bool arcs : {false, true})
            for (int mode : {0, 1, 2}) {
                source.rotary = rotary;
                CountingOutput out;
                out.arcs = arcs;
                mcToolpathInfo info;
                mcToolpathOutputState cursor(&source, &out, &info);
                cursor.m_mode = mode;
                cursor.m_takesDrillBank = arcs;
                for (int calls = 0; calls < 100000 && cursor.m_status != mcToolpathOutputState::Finished; ++calls)
                    if (!mcWalkToolpath(source, &out, &cursor))
                        break;
            }
}

// A whole toolpath record: refused with its class's text, or read and then bounded, measured,
// edited, walked and stored again.
void StoredToolpath(const uint8_t* data, size_t size)
{
    std::unique_ptr<mcToolpath> toolpath;
    try {
        MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
        Archive ar(stream, Archive::Load);
        mcToolpath* read = nullptr;
        ar >> read;
        toolpath.reset(read);
    } catch (const std::exception&) {
        return;
    }
    if (!toolpath)
        return;
    toolpath->GetBounds();
    toolpath->GetMoveLengths();
    toolpath->GetMachiningTime(true);
    float point[4];
    toolpath->GetEndPoint(point);
    toolpath->GetFirstCutPoint(point);
    toolpath->Get2DExtent();
    CountingOutput out;
    toolpath->Output(&out, true, nullptr);
    toolpath->Scale(kMillimetresPerInch);
    toolpath->LimitDepth(-2.0);
    toolpath->Transform(geMatrix3::rotation(45, gePoint2(0, 0)));
    mcToolpathPosData moved = toolpath->GetPosData();
    moved.SetSafeZGap(moved.GetSafeZGap() + 1.0);
    toolpath->ApplyPositionData(moved, -0.5);
    // Reordering the runs (or a composite's children) rewrites the moves into a buffer that
    // still walks.
    for (const char* options : {"V1|1|10|", "V1|2|8|6|"}) {
        mcSequencingData sequencing;
        sequencing.ParseOptionText(options);
        if (auto* composite = dynamic_cast<mcCompositeToolpath*>(toolpath.get())) {
            composite->OptimiseOrder(sequencing, mcTPO_Point(), true, true);
        } else {
            mcTPO_Optimiser optimiser(toolpath.get(), sequencing);
            optimiser.OptimiseToolpath(toolpath.get());
        }
        if (toolpath->GetMoves() && !IsValidMoveBuffer(toolpath->GetMoves(), toolpath->GetMovesLength()))
            __builtin_trap();
    }
    if (auto* composite = dynamic_cast<mcCompositeToolpath*>(toolpath.get()))
        composite->Flatten();
    toolpath->JoinRuns();
    if (toolpath->GetMoves() && !IsValidMoveBuffer(toolpath->GetMoves(), toolpath->GetMovesLength()))
        __builtin_trap();
    MemoryArchiveStream again;
    Archive store(again, Archive::Store);
    store.WriteObject(toolpath.get());
}

// The manager's stream: a refused stream leaves no toolpath behind; a read one holds unique slot
// numbers after the next check, walks through every panel of its tiling, and is stored again.
void ManagerStream(const uint8_t* data, size_t size)
{
    mcToolpathManager manager;
    try {
        MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
        Archive ar(stream, Archive::Load);
        manager.Serialize(ar);
    } catch (const std::exception&) {
        if (manager.GetCount() != 0 || manager.GetDicedPanelManager(false))
            __builtin_trap();
        return;
    }
    manager.ValidateSlotNumbers();
    if (!manager.ValidateSlotNumbers() && manager.GetCount() < 255)
        __builtin_trap();
    manager.GetCurrentToolpath();
    if (mcDicedPanelManager* tiling = manager.GetDicedPanelManager(false)) {
        for (int i = 0; i < tiling->GetPanelCount() && i < 16; ++i) {
            mcDicedPanel* panel = tiling->GetPanel(i);
            for (int t = 0; t < manager.GetCount() && t < 4; ++t) {
                CountingOutput out;
                panel->SetOutput(mcDicedPanel::Saving, &out);
                panel->Begin(nullptr, nullptr, nullptr);
                manager.GetToolpath(t)->Output(panel, true, nullptr);
                panel->End();
                panel->SetOutput(mcDicedPanel::Detached, nullptr);
            }
        }
        tiling->FindPanel({0, 0});
        tiling->GetColumnLine(tiling->GetColumnLineCount());
    }
    if (manager.GetCount() > 0)
        manager.MakeUniqueName(manager.GetToolpath(0));
    MemoryArchiveStream again;
    Archive store(again, Archive::Store);
    manager.Serialize(store);
}

// The job's "Simulation" stream: read, or refused with an exception; then stored again.
void SimulationStream(const uint8_t* data, size_t size)
{
    const mcSimulationController::Settings saved = mcSimulationController::GetSettings();
    try {
        MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
        Archive ar(stream, Archive::Load);
        mcSimulationController::Serialize(ar);
    } catch (const std::exception&) {
    }
    MemoryArchiveStream again;
    Archive store(again, Archive::Store);
    mcSimulationController::Serialize(store);
    mcSimulationController::GetSettings() = saved;
}

// The job's "ToolpathPosData" stream: read into the default position data, or refused; then
// stored again.
void PositionStream(const uint8_t* data, size_t size)
{
    mcToolpathPosData& defaults = *mcToolpathPosData::GetDefaultInstance();
    const mcToolpathPosData saved = defaults;
    try {
        MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
        Archive ar(stream, Archive::Load);
        SerializePositionDefaults(ar);
    } catch (const std::exception&) {
    }
    MemoryArchiveStream again;
    Archive store(again, Archive::Store);
    SerializePositionDefaults(store);
    defaults = saved;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The height check of the order optimiser shows a box: recorded here, not printed.
    static RecordingMessageHandler quiet;
    static const bool registered = (RegisterOutputClasses(), InstallMessageHandler(&quiet), true);
    quiet.Clear();
    (void)registered;
    StoredToolpath(data, size);
    ManagerStream(data, size);
    SimulationStream(data, size);
    PositionStream(data, size);
    // A private copy: the walks read only inside it, which the sanitizer checks.
    std::vector<uint8_t> buffer(data, data + size);
    const int32_t length = static_cast<int32_t>(size);
    if (!IsValidMoveBuffer(buffer.empty() ? nullptr : buffer.data(), length) || buffer.empty())
        return 0;
    Walks(buffer.data());
    // The edits change coordinates only: the buffer stays walkable.
    ScaleMoveBuffer(buffer.data(), length, 2.0f);
    LimitMoveBufferDepth(buffer.data(), length, -1.0f);
    OffsetMoveBufferDepths(buffer.data(), length, -0.5f, 6.0f);
    MoveMoveBufferSafeHeight(buffer.data(), length, 6.0f, 8.0f);
    TransformMoveBuffer(buffer.data(), length, geMatrix3::rotation(30, gePoint2(1, 2)));
    if (!IsValidMoveBuffer(buffer.data(), length))
        __builtin_trap();
    Walks(buffer.data());
    return 0;
}
