// mcDrillBankToolpath: finding and grouping the holes, the drill-bank groups of the moves, the
// walk's spindle moves, the simulation and the stored settings.
#include "calc/creation/mcDrillBankToolpath.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <new>
#include <utility>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/kcCadToolpathPreviewDrillBank.h"
#include "components/cmMeshModel.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "toolpaths/mcDrillParameterData.h"
#include "toolpaths/mcDrillingToolpath.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "tools/mcMaterialBlock.h"

CALVORA_IMPLEMENT_SERIAL(mcDrillBankToolpath, mcToolpath, 1)

namespace {

// The contours of the source vectors are made at this tolerance before the circles are picked.
constexpr double kContourTolerance = 0.1;
// Spindle numbers index the 32 bits of a group's set.
constexpr int32_t kSetBits = 32;

std::unique_ptr<mcDrillBankTemplate> CloneTemplate(const mcDrillBankTemplate& head)
{
    return std::unique_ptr<mcDrillBankTemplate>(
        static_cast<mcDrillBankTemplate*>(head.Clone(head.IsMetric()).release()));
}

std::unique_ptr<mcTool> CloneTool(const mcTool* tool) { return tool ? tool->Clone(tool->IsMetric()) : nullptr; }

// By x ascending; holes whose x lie closer than the tolerance (taken along the run from its first
// hole, so that the order is a strict one) by y descending.
void SortHoles(std::vector<mcDrillBankHole>& holes, double tolerance)
{
    std::sort(holes.begin(), holes.end(), [](const mcDrillBankHole& a, const mcDrillBankHole& b) { return a.x < b.x; });
    for (size_t first = 0; first < holes.size();) {
        size_t last = first + 1;
        while (last < holes.size() && holes[last].x - holes[first].x < tolerance)
            ++last;
        std::sort(holes.begin() + std::ptrdiff_t(first), holes.begin() + std::ptrdiff_t(last),
                  [](const mcDrillBankHole& a, const mcDrillBankHole& b) { return a.y > b.y; });
        first = last;
    }
}

// A spindle usable in a group: its number fits the set and names a record of the list.
bool IsSetSpindle(const mcDrillBankSpindle& spindle, size_t listSize)
{
    return spindle.Number >= 0 && spindle.Number < kSetBits && size_t(spindle.Number) < listSize;
}

// A writer's record at a 64-bit offset: the size pass may add up beyond what an int32 holds and
// then writes nothing.
int64_t At(int64_t offset, const uint8_t* buffer) { return buffer ? offset : 0; }

} // namespace

mcDrillBankToolpath::mcDrillBankToolpath() = default;

mcDrillBankToolpath::mcDrillBankToolpath(const mcDrillParameterData& record, const mcTool* tool,
                                         const mcToolpathPosData& posData, std::unique_ptr<keEntityGroup> sourceVectors,
                                         const mcDrillBankTemplate& head)
    : mcToolpath(record.m_toolpathName, CloneTool(tool), posData, std::move(sourceVectors)),
      m_template(CloneTemplate(head))
{
}

mcDrillBankToolpath::~mcDrillBankToolpath() = default;

mcTool* mcDrillBankToolpath::GetTool() const { return m_template.get(); }

// ---- holes ----------------------------------------------------------------------------------

int mcDrillBankToolpath::FindHoleGroups()
{
    m_holeGroups.clear();
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    keEntityGroup* source = GetEntityGroup();
    if (!document || !source || !m_template)
        return 0;
    kdContourGroup contours(true);
    bool allMarked = false;
    source->AppendContours(document, &contours, kContourTolerance, &allMarked);
    std::vector<mcDrillBankHole> holes;
    for (const kdContour* contour : contours.GetContourList()) {
        double diameter = 0.0;
        gePoint2 centre;
        if (contour && contour->IsCircle(diameter, centre) && m_template->HasDiameter(diameter))
            holes.push_back({diameter, centre.x, centre.y});
    }
    SortHoles(holes, GetJobBaseTolerance());

    const mcDrillBankData& head = m_template->GetHead();
    std::vector<bool> open(holes.size(), true);
    // The holes of h's line still open, and the groups they make; the ratio of holes to groups
    // tells how well the line uses the head.
    struct Line {
        std::vector<size_t> candidates;
        std::vector<mcDrillBankHoleGroup> groups;
        std::vector<bool> covered;
        double ratio = 0.0;
    };
    const auto makeLine = [&](size_t h, bool alongX) {
        Line line;
        if ((alongX ? head.SpindlesX : head.SpindlesY) < 2)
            return line;
        std::vector<mcDrillBankHole> members;
        for (size_t j = 0; j < holes.size(); ++j) {
            if (!open[j])
                continue;
            const bool matches = alongX ? m_template->HasRowXDiameter(holes[j].diameter)
                                        : m_template->HasRowYDiameter(holes[j].diameter);
            const double across = alongX ? holes[j].y - holes[h].y : holes[j].x - holes[h].x;
            if (matches && std::fabs(across) < Tolerance) {
                line.candidates.push_back(j);
                members.push_back(holes[j]);
            }
        }
        line.groups = GroupHolesOnLine(members, alongX, &line.covered);
        if (!line.groups.empty())
            line.ratio = double(line.candidates.size()) / double(line.groups.size());
        return line;
    };
    // Only the holes a head position reaches are taken: the rest stay open for another line.
    const auto take = [&](Line& line) {
        for (size_t k = 0; k < line.candidates.size(); ++k)
            if (line.covered[k])
                open[line.candidates[k]] = false;
        m_holeGroups.insert(m_holeGroups.end(), line.groups.begin(), line.groups.end());
    };

    int unreached = 0;
    for (size_t h = 0; h < holes.size(); ++h) {
        if (!open[h])
            continue;
        Line x = makeLine(h, true);
        Line y = makeLine(h, false);
        const bool alongX = y.ratio < x.ratio;
        take(alongX ? x : y);
        if (open[h]) {
            Line other = makeLine(h, !alongX);
            take(other);
        }
        if (open[h]) {
            open[h] = false;
            ++unreached;
        }
    }
    return unreached;
}

std::vector<mcDrillBankHoleGroup> mcDrillBankToolpath::GroupHolesOnLine(const std::vector<mcDrillBankHole>& holes,
                                                                        bool alongX, std::vector<bool>* covered) const
{
    std::vector<mcDrillBankHoleGroup> groups;
    if (covered)
        covered->assign(holes.size(), false);
    if (holes.empty() || !m_template)
        return groups;
    const std::vector<mcDrillBankSpindle>& spindles = m_template->GetSpindles();
    const double tolerance = Tolerance;
    const double unique = GetJobBaseTolerance();

    // 1. The head positions that drill each hole, one per spindle of the row that fits it.
    struct Offset {
        const mcDrillBankSpindle* spindle;
        double x, y;
    };
    std::vector<Offset> row;
    for (const mcDrillBankSpindle& s : spindles)
        if ((alongX ? s.InRowX : s.InRowY) && IsSetSpindle(s, spindles.size()))
            row.push_back({&s, m_template->GetSpindleOffsetX(s.Number), m_template->GetSpindleOffsetY(s.Number)});
    struct Position {
        double x, y, along;
        int32_t spindle;
    };
    std::vector<std::vector<Position>> holePositions(holes.size());
    std::vector<Position> all;
    for (size_t i = 0; i < holes.size(); ++i) {
        for (const Offset& o : row) {
            if (!(std::fabs(o.spindle->Diameter - holes[i].diameter) < tolerance))
                continue;
            const double x = holes[i].x - o.x, y = holes[i].y - o.y;
            holePositions[i].push_back({x, y, alongX ? x : y, o.spindle->Number});
            all.push_back(holePositions[i].back());
        }
    }

    // 2. Unique positions, along the line.
    std::stable_sort(all.begin(), all.end(), [](const Position& a, const Position& b) { return a.along < b.along; });
    std::vector<Position> positions;
    for (const Position& p : all) {
        bool kept = false;
        for (auto q = positions.rbegin(); q != positions.rend() && p.along - q->along < unique; ++q)
            if (std::hypot(p.x - q->x, p.y - q->y) < unique) {
                kept = true;
                break;
            }
        if (!kept)
            positions.push_back(p);
    }

    // 3. The holes each position reaches, and the positions that reach each hole.
    std::vector<std::vector<size_t>> reached(positions.size());
    std::vector<std::vector<size_t>> reaching(holes.size());
    for (size_t i = 0; i < holes.size(); ++i) {
        for (const Position& p : holePositions[i]) {
            auto u = std::lower_bound(positions.begin(), positions.end(), p.along - tolerance,
                                      [](const Position& q, double along) { return q.along <= along; });
            for (; u != positions.end() && u->along - p.along < tolerance; ++u) {
                const size_t k = size_t(u - positions.begin());
                if (reached[k].empty() || reached[k].back() != i) {
                    reached[k].push_back(i);
                    reaching[i].push_back(k);
                }
            }
        }
    }

    // 4. Each hole not yet covered takes the position that reaches most of the open holes.
    std::vector<size_t> live(positions.size());
    for (size_t k = 0; k < positions.size(); ++k)
        live[k] = reached[k].size();
    std::vector<bool> done(holes.size(), false);
    for (size_t i = 0; i < holes.size(); ++i) {
        if (done[i] || reaching[i].empty())
            continue;
        size_t best = reaching[i].front();
        for (size_t k : reaching[i])
            if (live[k] > live[best] || (live[k] == live[best] && k < best))
                best = k;
        const Position& at = positions[best];
        mcDrillBankHoleGroup group{at.x, at.y, 0};
        for (size_t j : reached[best]) {
            if (done[j])
                continue;
            for (const Position& p : holePositions[j])
                if (std::fabs(p.along - at.along) < tolerance) {
                    group.spindles |= uint32_t(1) << p.spindle;
                    break;
                }
            done[j] = true;
            for (size_t k : reaching[j])
                --live[k];
        }
        groups.push_back(group);
    }
    if (covered)
        *covered = done;
    return groups;
}

// ---- moves ----------------------------------------------------------------------------------

std::vector<double> mcDrillBankToolpath::PassLevels() const
{
    const double depth = StartZ - FinalZ;
    const int n = PassDepth > 0.0 ? mcDrillingToolpath::PeckCount(depth, PassDepth) : 1;
    const double step = depth / n;
    std::vector<double> levels;
    levels.reserve(size_t(n));
    for (int i = 1; i < n; ++i)
        levels.push_back(StartZ - i * step);
    levels.push_back(FinalZ);
    return levels;
}

int64_t mcDrillBankToolpath::WriteDrillBankGroup(mcMoveWriteCursor& cursor, const mcDrillBankHoleGroup& group,
                                                 uint8_t* buffer, int64_t offset) const
{
    const std::vector<double> levels = PassLevels();
    const int32_t count = std::popcount(group.spindles);
    int64_t code = 0;
    for (int32_t s = 0; s < kSetBits; ++s)
        if (group.spindles & (uint32_t(1) << s))
            code += m_template->GetSpindleOutputValue(s);
    const float gx = static_cast<float>(group.x), gy = static_cast<float>(group.y);
    const float safeZ = static_cast<float>(GetPosData().GetSafeZ());
    float passStart = static_cast<float>(StartZ);
    for (size_t k = 0; k < levels.size(); ++k) {
        const double level = levels[k];
        const float bottom = static_cast<float>(level);
        const float retract = k + 1 == levels.size() ? safeZ
                              : RetractAboveModel    ? static_cast<float>(StartZ + RetractGap)
                                                     : static_cast<float>(level + RetractGap);
        offset += WriteDrillBankBegin(gx, gy, passStart, gx, gy, retract, gx, gy, bottom, count,
                                      static_cast<int32_t>(code), int32_t(At(offset, buffer)), buffer);
        float last[3] = {gx, gy, retract};
        for (int32_t s = 0; s < kSetBits; ++s) {
            if (!(group.spindles & (uint32_t(1) << s)))
                continue;
            double diameter = 0.0;
            const gePoint2 p = m_template->GetSpindlePosition(s, {group.x, group.y}, diameter);
            const float sx = static_cast<float>(p.x), sy = static_cast<float>(p.y);
            offset += WriteDrillBankSpindle(sx, sy, passStart, sx, sy, retract, sx, sy, bottom, diameter, s,
                                            int32_t(At(offset, buffer)), buffer);
            last[0] = sx;
            last[1] = sy;
        }
        offset += WriteDrillBankEnd(last[0], last[1], last[2], gx, gy, retract, int32_t(At(offset, buffer)), buffer);
        cursor = {gx, gy, retract, 0.0f};
        passStart = retract;
    }
    return offset;
}

int64_t mcDrillBankToolpath::WriteDrillBankMoves(uint8_t* buffer) const
{
    const mcToolpathPosData& pos = GetPosData();
    const float safeZ = static_cast<float>(pos.GetSafeZ());
    mcMoveWriteCursor cursor{pos.GetHomeX(), pos.GetHomeY(), pos.GetHomeZ(), pos.GetHomeA()};
    int64_t offset = WritePointRecord(mrStart, cursor.x, cursor.y, cursor.z, buffer, 0);
    for (const mcDrillBankHoleGroup& group : m_holeGroups) {
        const float gx = static_cast<float>(group.x), gy = static_cast<float>(group.y);
        const int32_t from = int32_t(At(offset, buffer));
        offset += WriteLinkMoves(cursor, {gx, gy, safeZ, 0.0f}, buffer, from) - from;
        offset += WritePointRecord(mrRunStart, gx, gy, safeZ, buffer, int32_t(At(offset, buffer)));
        cursor = {gx, gy, safeZ, 0.0f};
        offset = WriteDrillBankGroup(cursor, group, buffer, offset);
        offset += WritePointRecord(mrRunEnd, cursor.x, cursor.y, cursor.z, buffer, int32_t(At(offset, buffer)));
    }
    offset +=
        WritePointRecord(mrEnd, pos.GetHomeX(), pos.GetHomeY(), pos.GetHomeZ(), buffer, int32_t(At(offset, buffer)));
    return offset;
}

// ---- walk and simulation --------------------------------------------------------------------

void mcDrillBankToolpath::OutputMove(mcToolpathOutput* output, mcToolpathOutputState* cursor, const mcMovePoint4& start,
                                     const mcMovePoint4& end, bool& goOn, double depth, bool& updatePosition)
{
    const uint8_t* record = cursor->m_current;
    switch (GetRecordType(record)) {
    case mrRunStart:
    case mrRunEnd:
    case mrEnd:
    case mrRotaryRunStart:
    case mrRotaryRunEnd:
    case mrRotaryEnd:
    case mrRapid:
    case mrRotaryRapid:
    case mrFeed:
    case mrRotaryFeed:
        // As every toolpath hands them over.
        mcToolpath::OutputMove(output, cursor, start, end, goOn, depth, updatePosition);
        return;
    case mrDrillBankSpindle: {
        // A walk that does not take groups steps over one group per step, so the passes after
        // the first still bring their spindles here: they are not its moves. A spindle without a
        // usable tool (none, or a diameter of 0) cuts nothing rather than cutting with the head.
        if (!cursor->m_takesDrillBank)
            return;
        const mcTool* tool = m_template
                                 ? m_template->GetSpindleTool(ReadMoveField<int32_t>(record, mcMoveField::SpindleIndex))
                                 : nullptr;
        if (!tool || !tool->IsUsable())
            return;
        mcOutputMove& move = cursor->m_move;
        move.kind = omDrillBankSpindle;
        move.x = ReadMoveField<float>(record, mcMoveField::SpindleThird);
        move.y = ReadMoveField<float>(record, mcMoveField::SpindleThird + 4);
        move.z = ReadMoveField<float>(record, mcMoveField::SpindleThird + 8);
        move.x2 = start.x;
        move.y2 = start.y;
        move.z2 = start.z;
        goOn = output->Move(move, false, tool);
        return;
    }
    default: return; // start records, plunges, retracts, dwells, group heads and tails
    }
}

bool mcDrillBankToolpath::Simulate(cmMeshModel* relief, k3dIGraphicsView* view, mcToolpathOutput* output,
                                   mcToolpathOutputState* cursor, int flags)
{
    if (!m_template)
        return false;
    std::unique_ptr<mcToolpathOutput> owned;
    if (!output) {
        const mcSimulationOutputFactory& factory = GetSimulationOutputFactory();
        if (factory)
            owned = factory(*this, relief, view);
        if (!owned)
            return false;
        output = owned.get();
    }
    if (!m_template->IsPrepared()) {
        mcIToolpathProgressMonitor* monitor = output->GetProgressMonitor();
        if (!relief || !m_template->PrepareForProjection(relief, monitor, IsInMM(), -relief->GetZBase())) {
            if (owned)
                owned->End();
            return false;
        }
    }
    const bool simulated = mcToolpath::Simulate(relief, view, output, cursor, flags);
    if (owned) {
        m_template->ReleaseProjectionData();
        owned->End();
    }
    return simulated;
}

// ---- stored form ----------------------------------------------------------------------------

void mcDrillBankToolpath::Serialize(Archive& ar)
{
    mcToolpath::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << RetractGap << StartDepth << PassDepth << RetractAboveModel << Tolerance;
        ar.WriteObject(m_template.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version != ArchiveVersion)
        ThrowWrongVersion("mcDrillBankToolpath::Serialize");
    ar >> RetractGap >> StartDepth >> PassDepth >> RetractAboveModel >> Tolerance;
    auto* head = ar.ReadObjectAs<mcDrillBankTemplate>();
    if (ar.LastReadWasNew())
        m_template.reset(head);
    else
        m_template = head ? CloneTemplate(*head) : nullptr; // a record named twice belongs to its first reader
    m_holeGroups.clear();
}

// ---- creation -------------------------------------------------------------------------------

std::unique_ptr<mcDrillBankToolpath>
BuildDrillBankToolpath(const mcDrillParameterData& record, const mcDrillBankTemplate& head,
                       const keEntityGroup* sourceVectors, const mcToolpathPosData& posData, const mcTool* toolpathTool,
                       bool makePreview, int* unreached)
{
    if (unreached)
        *unreached = 0;
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    if (!document || !sourceVectors || sourceVectors->GetCount() == 0)
        return nullptr;
    std::unique_ptr<mcDrillBankToolpath> toolpath;
    try {
        toolpath = std::make_unique<mcDrillBankToolpath>(record, toolpathTool, posData, sourceVectors->Clone(), head);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!toolpath->GetTemplate())
        return nullptr;
    const bool metric = IsMetric();
    const mcMaterialBlock* block = GetJobMaterialBlock();
    const auto zAt = [block](double depth) { return block ? block->ZFromSurface(-depth) : -depth; };
    toolpath->Tolerance = GetJobBaseTolerance();
    toolpath->StartDepth = record.m_startDepth;
    toolpath->RetractGap = record.m_retractGap;
    toolpath->RetractAboveModel = record.m_retractAboveModel;
    toolpath->StartZ = zAt(record.m_startDepth);
    toolpath->FinalZ = zAt(record.m_cutDepth + record.m_startDepth);
    toolpath->PassDepth = record.m_peckDrill ? double(head.GetStepdown(metric)) : mcDrillBankToolpath::kSinglePass;

    const int missed = toolpath->FindHoleGroups();
    if (unreached)
        *unreached = missed;
    if (toolpath->GetHoleGroups().empty())
        return nullptr;

    // A pass count no buffer can hold (a stepdown far below the depth) makes no toolpath.
    double perPass = 0.0;
    for (const mcDrillBankHoleGroup& group : toolpath->GetHoleGroups())
        perPass += kDrillBankGroupBase + double(kDrillBankSpindleSize) * std::popcount(group.spindles);
    const double depth = toolpath->StartZ - toolpath->FinalZ;
    const double passes = toolpath->PassDepth > 0.0 ? mcDrillingToolpath::PeckCount(depth, toolpath->PassDepth) : 1.0;
    if (passes * perPass > double(INT32_MAX) / 2)
        return nullptr;
    const int64_t length = toolpath->WriteDrillBankMoves(nullptr);
    if (length > INT32_MAX)
        return nullptr;
    std::unique_ptr<uint8_t[]> moves(new (std::nothrow) uint8_t[size_t(length)]);
    if (!moves)
        return nullptr;
    toolpath->WriteDrillBankMoves(moves.get());
    toolpath->SetMoves(std::move(moves), int32_t(length));
    if (!toolpath->GetTemplate()->BuildSpindleTools())
        return nullptr;

    if (makePreview) {
        std::unique_ptr<kcCadToolpathPreviewDrillBank> preview = CreateDrillBankPreview(*toolpath);
        if (preview) {
            if (!record.m_toolpathId.IsNull())
                document->DeleteToolpathPreviews(record.m_toolpathId, true);
            kcCadLayerManager* layers = document->GetLayerManager();
            if (kcCadLayer* layer = layers ? layers->GetToolpathPreviewLayer(true) : nullptr)
                layer->AddObject(std::move(preview), false);
        }
    }
    return toolpath;
}
