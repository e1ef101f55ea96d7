#include "toolpaths/mcToolpathOutput.h"

#include <cmath>
#include <memory>

#include "foundation/services/AppJobUnits.h"
#include "tools/mcTool.h"

CALVORA_IMPLEMENT_DYNAMIC(mcToolpathOutput, SerialObject)

mcToolpathInfo::mcToolpathInfo() : m_size(static_cast<int32_t>(sizeof(mcToolpathInfo))) {}

bool mcToolpathInfo::SetFromToolpath(const mcToolpathWalkSource* toolpath)
{
    return toolpath && toolpath->SetOutputInfo(*this);
}

bool mcToolpathInfo::SetFrom(std::string_view name, std::string_view notes, const mcToolpathPosData& pos,
                             const mcTool* tool)
{
    if (!tool)
        return false;
    m_toolpathName = std::string(name);
    m_notes = std::string(notes);
    m_jobInMM = IsMetric();
    m_posData = pos;
    m_toolData = tool->GetData();
    const mcMaterialBlock* block = GetJobMaterialBlock();
    m_materialBlock = block ? *block : mcMaterialBlock();
    const geBox3& box = m_materialBlock.GetBox();
    const bool unset = box.isUnset();
    m_materialMin[0] = unset ? 0.0 : box.min.x;
    m_materialMin[1] = unset ? 0.0 : box.min.y;
    m_materialMin[2] = unset ? 0.0 : box.min.z;
    m_materialMax[0] = unset ? 0.0 : box.max.x;
    m_materialMax[1] = unset ? 0.0 : box.max.y;
    m_materialMax[2] = unset ? 0.0 : box.max.z;
    return true;
}

void mcToolpathInfo::CopyFrom(const mcToolpathInfo& other)
{
    if (this == &other)
        return;
    m_size = other.m_size;
    if (other.m_fileName)
        m_fileName = other.m_fileName;
    if (other.m_toolpathName)
        m_toolpathName = other.m_toolpathName;
    if (other.m_notes)
        m_notes = other.m_notes;
    m_jobInMM = other.m_jobInMM;
    m_posData = other.m_posData;
    m_toolData = other.m_toolData;
    for (int i = 0; i < 3; ++i) {
        m_materialMin[i] = other.m_materialMin[i];
        m_materialMax[i] = other.m_materialMax[i];
    }
    m_wrapDiameter = other.m_wrapDiameter;
    m_wrapZOffset = other.m_wrapZOffset;
    m_materialBlock = other.m_materialBlock;
}

double mcToolpathOutput::ConvertRate(double rate) const
{
    if (!m_info)
        return rate;
    return ::ConvertRate(rate, m_info->m_toolData.m_rateUnits, m_outputInMM ? RateMMPerMin : RateInchesPerMin);
}

mcToolpathOutputState::mcToolpathOutputState(mcToolpathWalkSource* toolpath, mcToolpathOutput* output,
                                             const mcToolpathInfo* info)
    : m_toolpath(toolpath), m_output(output)
{
    if (!toolpath || !output) {
        m_failed = true;
        return;
    }
    if (info)
        m_info.CopyFrom(*info);
    else if (!m_info.SetFromToolpath(toolpath))
        m_failed = true;
    m_current = toolpath->GetWalkMoves();
    m_takesArcs = output->Supports(ofArcs);
    m_takesRotary = output->Supports(ofRotary);
    m_rapidPlungeToStartZ = output->Supports(ofRapidPlungeToStartZ);
    m_tapeSplitting = output->Supports(ofTapeSplitting);
    m_rotaryToolpath = toolpath->IsRotaryWalk();
    if (m_rotaryToolpath && !m_takesRotary)
        m_failed = true;
}

namespace {

bool IsRapid(int32_t type) { return type == mrRapid || type == mrRotaryRapid; }

// A plunge from the safe height to below the start height becomes a rapid down to the start
// height and a plunge from there, for outputs that ask for it.
void OutputPlunge(const mcToolpathPosData& pos, mcToolpathOutput* output, mcToolpathOutputState* cursor,
                  const mcMovePoint4& start, const mcMovePoint4& end, double depth, bool& goOn)
{
    mcOutputMove& move = cursor->m_move;
    const float startHeight = static_cast<float>(pos.GetStartZ(depth));
    const float safeHeight = static_cast<float>(pos.GetSafeZ());
    const bool vertical = std::fabs(start.x - end.x) <= 0.00001f && std::fabs(start.y - end.y) <= 0.00001f &&
                          std::fabs(start.a - end.a) <= 0.001f;
    if (cursor->m_rapidPlungeToStartZ && safeHeight > startHeight && vertical && startHeight < start.z) {
        // A plunge that ends above the start height is a rapid to its own end, not beyond it.
        move.z = startHeight > end.z ? startHeight : end.z;
        move.kind = omRapid;
        goOn = output->Move(move, cursor->m_firstRapid, nullptr);
        cursor->m_firstRapid = false;
        if (goOn && startHeight > end.z) {
            move.z = end.z;
            move.kind = omPlunge;
            goOn = output->Move(move, false, nullptr);
        }
        return;
    }
    move.kind = omPlunge;
    goOn = output->Move(move, false, nullptr);
}

} // namespace

void mcToolpathWalkSource::OutputMove(mcToolpathOutput* output, mcToolpathOutputState* cursor,
                                      const mcMovePoint4& start, const mcMovePoint4& end, bool& goOn, double depth,
                                      bool& updatePosition)
{
    const uint8_t* record = cursor->m_current;
    mcOutputMove& move = cursor->m_move;
    switch (GetRecordType(record)) {
    case mrRunStart:
    case mrRunEnd:
    case mrEnd:
    case mrRotaryRunStart:
    case mrRotaryRunEnd:
    case mrRotaryEnd: updatePosition = false; return;
    case mrRapid:
    case mrRotaryRapid:
        move.kind = omRapid;
        goOn = output->Move(move, cursor->m_firstRapid, nullptr);
        cursor->m_firstRapid = false;
        return;
    case mrFeed:
    case mrRotaryFeed:
        move.kind = omFeed;
        goOn = output->Move(move, false, nullptr);
        return;
    case mrArc:
        move.arcStartX = start.x;
        move.arcStartY = start.y;
        move.arcMidX = ReadMoveField<float>(record, mcMoveField::ArcMid);
        move.arcMidY = ReadMoveField<float>(record, mcMoveField::ArcMid + 4);
        move.arcCentreX = ReadMoveField<float>(record, mcMoveField::ArcCentre);
        move.arcCentreY = ReadMoveField<float>(record, mcMoveField::ArcCentre + 4);
        move.arcRadius = ReadMoveField<double>(record, mcMoveField::ArcRadius);
        move.arcSweep = ReadMoveField<double>(record, mcMoveField::ArcSweep);
        move.kind = ReadMoveField<double>(record, mcMoveField::ArcBulge) < 0.0 ? omArcClockwise : omArcAntiClockwise;
        goOn = output->Move(move, false, nullptr);
        return;
    case mrPlunge:
    case mrRotaryPlunge: OutputPlunge(GetWalkPosData(), output, cursor, start, end, depth, goOn); return;
    case mrRetract:
    case mrRotaryRetract:
        move.kind = omRetract;
        goOn = output->Move(move, false, nullptr);
        return;
    case mrDwell:
        move.kind = omDwell;
        move.dwell = ReadMoveField<double>(record, mcMoveField::DwellSeconds);
        goOn = output->Move(move, false, nullptr);
        return;
    default: return; // start records, reserved records and drill-bank records: no move, the position counts
    }
}

bool mcWalkToolpath(mcToolpathWalkSource& toolpath, mcToolpathOutput* output, mcToolpathOutputState* cursor)
{
    std::unique_ptr<mcToolpathOutputState> owned;
    if (!cursor) {
        owned = std::make_unique<mcToolpathOutputState>(&toolpath, output, nullptr);
        cursor = owned.get();
    }
    if (cursor->m_failed)
        return false;
    bool goOn = true;
    const mcMoveAbilities abilities = cursor->GetAbilities();
    while (cursor->m_current) {
        const uint8_t* record = cursor->m_current;
        const mcMovePoint4 start = GetRecordStart(record);
        const mcMovePoint4 end = GetRecordEnd(record);
        ++cursor->m_movesWalked;
        cursor->m_move.x = end.x;
        cursor->m_move.y = end.y;
        cursor->m_move.z = end.z;
        cursor->m_move.a = cursor->m_rotaryToolpath ? end.a : 0.0;

        bool updatePosition = true;
        toolpath.OutputMove(output, cursor, start, end, goOn, 0.0, updatePosition);
        if (!goOn)
            break;

        cursor->m_previous = record;
        bool isArc = false;
        if (cursor->m_mode == mcToolpathOutputState::OneMove) {
            cursor->m_current = NextMoveRecordStep(record, abilities, isArc, cursor->m_arcFeedsLeft);
            // An output that takes arcs meets the header as one move, not its count of feeds.
            if (isArc && cursor->m_takesArcs)
                cursor->m_arcFeedsLeft = 0;
        } else {
            cursor->m_current = NextMoveRecord(record, abilities);
            cursor->m_arcFeedsLeft = 0;
        }

        if (updatePosition) {
            cursor->m_last = end;
            if (cursor->m_mode == mcToolpathOutputState::OneMove) {
                const bool stop = isArc || cursor->m_arcFeedsLeft <= 0;
                --cursor->m_arcFeedsLeft;
                if (stop)
                    break;
            }
        } else if (isArc && !cursor->m_takesArcs) {
            // A run marker in front of an arc hands nothing over; the step still starts the
            // arc's count here, so that the step ends on the arc's last feed.
            --cursor->m_arcFeedsLeft;
        }
        if (cursor->m_mode == mcToolpathOutputState::UpToNextRapid && cursor->m_current &&
            IsRapid(GetRecordType(cursor->m_current)) && !IsRapid(GetRecordType(record)) &&
            GetRecordType(record) != mrStart)
            break;
    }
    cursor->m_status = cursor->m_current ? mcToolpathOutputState::Paused : mcToolpathOutputState::Finished;
    if (!goOn)
        cursor->m_status = mcToolpathOutputState::Stopped;
    return goOn;
}
