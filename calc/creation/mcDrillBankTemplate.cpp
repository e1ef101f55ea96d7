// The drill bank head: its stored form, the spindle geometry and the spindle tools.
#include "calc/creation/mcDrillBankTemplate.h"

#include <cmath>
#include <new>

#include "components/cmMeshModel.h"
#include "foundation/ge/geUnits.h"
#include "tools/mcToolKinds.h"
#include "tools/mcToolShape.h"

CALVORA_IMPLEMENT_SERIAL(mcDrillBankData, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(mcDrillBankTemplate, mcTool, 1)

namespace {

bool IsRowCount(int32_t n) { return n >= 0 && n <= mcDrillBankData::kMaxRowSpindles; }

// The share of a spindle's diameter that its tool takes for a stepping the head leaves at 0.
constexpr double kSteppingShare = 0.3;

// The pitches from one row index to another; stored indices may be any int32, so the difference
// is taken in double.
double Steps(int32_t to, int32_t from) { return double(to) - double(from); }

} // namespace

// ---- head data ------------------------------------------------------------------------------

mcDrillBankData::~mcDrillBankData() = default;

int32_t mcDrillBankData::GetRecordCount() const
{
    const int64_t n = int64_t(SpindlesX) + SpindlesY - 1;
    return n < 1 ? 0 : static_cast<int32_t>(n);
}

void mcDrillBankData::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // The list carries no count, so only a list the row counts describe reads back.
        if (!IsRowCount(SpindlesX) || !IsRowCount(SpindlesY))
            throw SerializeError("mcDrillBankData::Serialize - bad count");
        if (Spindles.size() != static_cast<size_t>(GetRecordCount()))
            throw SerializeError("mcDrillBankData::Serialize - bad list");
        ar << ArchiveVersion << SpindlesX << SpindlesY << Pitch << Length2 << CornerIndexX << CornerIndexY
           << ReferenceSpindle << DiameterTolerance << Flag1 << Stepdown << Flag2;
        for (const mcDrillBankSpindle& s : Spindles)
            ar << s.Number << s.Diameter << s.IndexX << s.IndexY << s.InRowX << s.InRowY << s.OutputValue;
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version > ArchiveVersion)
        ThrowWrongVersion("mcDrillBankData::Serialize");
    ar >> SpindlesX >> SpindlesY;
    if (!IsRowCount(SpindlesX) || !IsRowCount(SpindlesY))
        throw SerializeError("mcDrillBankData::Serialize - bad count");
    ar >> Pitch >> Length2 >> CornerIndexX >> CornerIndexY >> ReferenceSpindle >> DiameterTolerance >> Flag1 >>
        Stepdown >> Flag2;
    Spindles.clear();
    const int32_t n = GetRecordCount();
    for (int32_t i = 0; i < n; ++i) {
        mcDrillBankSpindle s;
        ar >> s.Number >> s.Diameter >> s.IndexX >> s.IndexY >> s.InRowX >> s.InRowY >> s.OutputValue;
        Spindles.push_back(s);
    }
}

// ---- template -------------------------------------------------------------------------------

mcDrillBankTemplate::mcDrillBankTemplate() { m_kind = DrillBankTemplate; }

mcDrillBankTemplate::mcDrillBankTemplate(const mcDrillBankData& head, const mcToolData& data)
    : mcTool(DrillBankTemplate, data), m_head(head)
{
    m_data.m_diameter = 0.0;
}

mcDrillBankTemplate::~mcDrillBankTemplate() = default;

void mcDrillBankTemplate::Serialize(Archive& ar)
{
    mcTool::Serialize(ar);
    m_head.Serialize(ar);
    if (ar.IsLoading()) {
        m_prepared = false;
        // The spindle tools are not stored; without them a template read back could not be
        // simulated until its toolpath was calculated again.
        BuildSpindleTools();
    }
}

std::unique_ptr<mcTool> mcDrillBankTemplate::Clone(bool) const
{
    auto copy = std::make_unique<mcDrillBankTemplate>(m_head, m_data);
    copy->m_id = m_id;
    copy->m_radius = m_radius;
    copy->m_height = m_height;
    for (const std::unique_ptr<mcTool>& tool : m_spindleTools) {
        std::unique_ptr<mcTool> spindle = tool->Clone(tool->IsMetric());
        if (!spindle) {
            // A spindle tool without a profile (a drill of no diameter) has no copy: the copy's
            // own are built from the same head instead.
            copy->BuildSpindleTools();
            break;
        }
        copy->m_spindleTools.push_back(std::move(spindle));
    }
    return copy;
}

int mcDrillBankTemplate::GetToolType() const { return Drill; }

float mcDrillBankTemplate::GetStepdown(bool metric) const
{
    const float stepdown = static_cast<float>(m_head.Stepdown);
    if (metric == m_data.m_inMM)
        return stepdown;
    return metric ? stepdown * kMillimetresPerInchFloat : stepdown / kMillimetresPerInchFloat;
}

bool mcDrillBankTemplate::PrepareForProjection(cmMeshModel* grid, mcIToolpathProgressMonitor* monitor, bool metric,
                                               float outsideValue)
{
    m_prepared = false;
    if (m_spindleTools.empty())
        return false;
    for (const std::unique_ptr<mcTool>& tool : m_spindleTools)
        tool->PrepareForProjection(grid, monitor, metric, outsideValue);

    // The head's own binding, as a plain tool's but without a shape: it never cuts itself.
    mcToolProjectionState& state = GetProjectionState();
    state.shape.reset();
    state.outsideValue = outsideValue;
    if (!grid)
        return false;
    float low = 0.0f, high = 0.0f, cachedLow = 0.0f, cachedHigh = 0.0f;
    if (!grid->GetTrueMinMaxZ(low, high))
        return false;
    grid->GetMinMaxZ(cachedLow, cachedHigh);
    state.grid = grid;
    state.monitor = monitor;
    state.cellSize = grid->GetPixelSize();
    state.stepDistance = state.cellSize;
    m_gridHigh = cachedHigh + grid->GetZBase();
    m_gridLow = low + grid->GetZBase();
    m_prepared = true;
    return true;
}

bool mcDrillBankTemplate::ReleaseProjectionData()
{
    if (!mcTool::ReleaseProjectionData())
        return false;
    for (const std::unique_ptr<mcTool>& tool : m_spindleTools)
        if (!tool->ReleaseProjectionData())
            return false;
    m_prepared = false;
    return true;
}

mcDrillBankSpindleRow mcDrillBankTemplate::FindSpindle(int32_t number) const
{
    mcDrillBankSpindleRow row;
    for (const mcDrillBankSpindle& s : m_head.Spindles) {
        if (s.Number != number)
            continue;
        if (s.InRowX)
            row = {true, true, s.IndexX};
        else if (s.InRowY)
            row = {true, false, s.IndexY};
        else
            row = {};
    }
    return row;
}

double mcDrillBankTemplate::GetSpindleOffsetX(int32_t number) const
{
    const mcDrillBankSpindleRow r = FindSpindle(m_head.ReferenceSpindle);
    const mcDrillBankSpindleRow s = FindSpindle(number);
    double offset = 0.0;
    if (r.found && r.inX)
        offset += Steps(m_head.CornerIndexX, r.index) * m_head.Pitch;
    if (s.found && s.inX)
        offset += Steps(s.index, m_head.CornerIndexX) * m_head.Pitch;
    return offset;
}

double mcDrillBankTemplate::GetSpindleOffsetY(int32_t number) const
{
    const mcDrillBankSpindleRow r = FindSpindle(m_head.ReferenceSpindle);
    const mcDrillBankSpindleRow s = FindSpindle(number);
    double offset = 0.0;
    if (r.found && !r.inX)
        offset += Steps(m_head.CornerIndexY, r.index) * m_head.Pitch;
    if (s.found && !s.inX)
        offset += Steps(s.index, m_head.CornerIndexY) * m_head.Pitch;
    // The Y row runs towards -Y.
    return -offset;
}

gePoint2 mcDrillBankTemplate::GetSpindlePosition(int32_t number, const gePoint2& head, double& diameter) const
{
    diameter = number >= 0 && size_t(number) < m_head.Spindles.size() ? m_head.Spindles[size_t(number)].Diameter : 0.0;
    return {head.x + GetSpindleOffsetX(number), head.y + GetSpindleOffsetY(number)};
}

bool mcDrillBankTemplate::HasRowXDiameter(double d) const
{
    for (const mcDrillBankSpindle& s : m_head.Spindles)
        if (s.InRowX && std::fabs(d - s.Diameter) < m_head.DiameterTolerance)
            return true;
    return false;
}

bool mcDrillBankTemplate::HasRowYDiameter(double d) const
{
    for (const mcDrillBankSpindle& s : m_head.Spindles)
        if (s.InRowY && std::fabs(d - s.Diameter) < m_head.DiameterTolerance)
            return true;
    return false;
}

bool mcDrillBankTemplate::HasDiameter(double d) const { return HasRowXDiameter(d) || HasRowYDiameter(d); }

bool mcDrillBankTemplate::IsValid() const
{
    return m_head.SpindlesX <= mcDrillBankData::kMaxRowSpindles &&
           m_head.SpindlesY <= mcDrillBankData::kMaxRowSpindles &&
           int64_t(m_spindleTools.size()) == int64_t(m_head.SpindlesX) + m_head.SpindlesY - 1;
}

bool mcDrillBankTemplate::BuildSpindleTools()
{
    while (!m_spindleTools.empty())
        m_spindleTools.pop_back();
    const size_t count = static_cast<size_t>(m_head.GetRecordCount());
    if (m_head.Spindles.size() < count)
        return false;
    try {
        for (size_t i = 0; i < count; ++i) {
            // Each spindle starts from the head's own data, so that one spindle's stepping never
            // carries over to the next.
            mcToolData data(m_data);
            const double d = m_head.Spindles[i].Diameter;
            data.m_diameter = d;
            if (data.m_stepdown == 0.0)
                data.m_stepdown = kSteppingShare * d;
            if (data.m_stepover == 0.0)
                data.m_stepover = kSteppingShare * d;
            if (data.m_clearStepover == 0.0)
                data.m_clearStepover = kSteppingShare * d;
            m_spindleTools.push_back(std::make_unique<mcEndMillTool>(data));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

mcTool* mcDrillBankTemplate::GetSpindleTool(int position) const
{
    return position >= 0 && size_t(position) < m_spindleTools.size() ? m_spindleTools[size_t(position)].get() : nullptr;
}
