// mcToolpath: construction, identity, parameters, the stored form, lengths and machining time.
#include "toolpaths/mcToolpath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include "cad/keEntityGroup.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/k3dDisplayList.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpathDrawer.h"
#include "toolpaths/mcToolpathSettings.h"
#include "tools/mcTool.h"

CALVORA_IMPLEMENT_SERIAL(mcToolpath, k3dDrawable, 1)

namespace {

constexpr const char* kNotesKey = "ToolpathNotes";
constexpr const char* kActiveSheetKey = "_ActiveSheetWhenCalculated";
constexpr const char* kRotaryKey = "IsRotaryToolpath";
// A stream that cannot tell its size is read in pieces into a buffer that grows as they arrive, so
// that a damaged length fails at the end of the stream, not in one huge allocation.
constexpr size_t kReadPiece = 1 << 16;

std::unique_ptr<uint8_t[]> AllocateMoves(size_t size)
{
    std::unique_ptr<uint8_t[]> moves(new (std::nothrow) uint8_t[size]);
    if (!moves)
        ThrowOutOfMemory("mcToolpath::Serialize");
    return moves;
}

std::unique_ptr<uint8_t[]> ReadMoveBytes(Archive& ar, int32_t length)
{
    const size_t total = static_cast<size_t>(length);
    if (const std::optional<size_t> remaining = ar.Remaining()) {
        if (total > *remaining)
            throw ArchiveError(ArchiveError::EndOfFile, "unexpected end of archive");
        std::unique_ptr<uint8_t[]> moves = AllocateMoves(total);
        ar.Read(moves.get(), total);
        return moves;
    }
    // Doubling, and the last step exactly to the length: the bytes are copied about once more in
    // all, and the buffer read last is the toolpath's own.
    size_t capacity = std::min(kReadPiece, total);
    std::unique_ptr<uint8_t[]> moves = AllocateMoves(capacity);
    size_t done = 0;
    while (done < total) {
        if (done == capacity) {
            capacity = std::min(2 * capacity, total);
            std::unique_ptr<uint8_t[]> grown = AllocateMoves(capacity);
            std::memcpy(grown.get(), moves.get(), done);
            moves = std::move(grown);
        }
        const size_t piece = std::min(kReadPiece, capacity - done);
        ar.Read(moves.get() + done, piece);
        done += piece;
    }
    return moves;
}

} // namespace

mcToolpath::mcToolpath() : m_id(GUID::Create()) {}

mcToolpath::mcToolpath(const std::string& name, std::unique_ptr<mcTool> tool, const mcToolpathPosData& posData,
                       std::unique_ptr<keEntityGroup> sourceVectors)
    : m_id(GUID::Create()), m_name(name), m_tool(std::move(tool)), m_posData(posData),
      m_sourceVectors(std::move(sourceVectors))
{
}

mcToolpath::~mcToolpath() = default;

void mcToolpath::MovesChanged()
{
    InvalidateBounds();
    m_lengths.valid = 0;
}

void mcToolpath::SetName(const std::string& name)
{
    if (!name.empty())
        m_name = name;
}

void mcToolpath::SetEntityGroup(std::unique_ptr<keEntityGroup> group) { m_sourceVectors = std::move(group); }

bool mcToolpath::SetToolCopy(const mcTool* tool)
{
    if (!tool)
        return false;
    std::unique_ptr<mcTool> copy = tool->Clone(tool->IsMetric());
    if (!copy)
        return false;
    m_tool = std::move(copy);
    return true;
}

bool mcToolpath::CopySettingsFrom(const mcToolpath& other, bool sourceVectors, bool parameters, bool merge, bool ids)
{
    if (sourceVectors)
        m_sourceVectors = other.m_sourceVectors ? other.m_sourceVectors->Clone() : nullptr;
    if (parameters) {
        if (merge)
            MergeParameters(other, true, true);
        else
            CopyParameters(other);
    }
    if (ids) {
        m_id = other.m_id;
        m_groupId = other.m_groupId;
    }
    return sourceVectors || parameters || ids;
}

void mcToolpath::GetStartPoint(float point[3]) const { std::copy(m_startPoint, m_startPoint + 3, point); }

bool mcToolpath::IsVisible() const { return k3dDisplayList::Get().IsShown(this); }

bool mcToolpath::Draw(IKorvaneGraphicsView* view)
{
    bool ok = true;
    if (m_showMoves && !DrawMoves(view, nullptr))
        ok = false;
    if (m_showRuns && !DrawRuns(view))
        ok = false;
    return ok;
}

bool mcToolpath::DrawMoves(IKorvaneGraphicsView* view, gePoint3* carry)
{
    return mcDrawToolpathMoves(*this, view, carry);
}

bool mcToolpath::DrawRuns(IKorvaneGraphicsView* view) { return mcDrawToolpathRuns(*this, view); }

void mcToolpath::SelectSourceVectors() {}

std::string mcToolpath::GetNotes() { return std::string(GetString(kNotesKey, "", false)); }

void mcToolpath::SetNotes(const std::string& notes) { SetString(kNotesKey, notes); }

void mcToolpath::SetActiveSheet(int n)
{
    if (n >= 0)
        SetInt(kActiveSheetKey, n);
}

bool mcToolpath::HasActiveSheet() const { return HasParameter(kActiveSheetKey, utParameter::Int); }

int mcToolpath::GetActiveSheet() { return GetInt(kActiveSheetKey, 0, false); }

void mcToolpath::RemoveActiveSheet() { RemoveParameter(kActiveSheetKey, utParameter::Int); }

bool mcToolpath::IsRotaryToolpath() const
{
    const utParameter* p = GetParameters().Find(kRotaryKey, utParameter::Bool);
    return p && p->GetBool();
}

// -- Stored form.

void mcToolpath::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << m_id << m_name;
        ar.WriteObject(m_tool.get());
        m_posData.Serialize(ar);
        ar << static_cast<uint8_t>(m_sourceVectors ? 1 : 0);
        if (m_sourceVectors)
            ar.WriteObject(m_sourceVectors.get());
        const int32_t length = m_moves ? m_movesLength : 0;
        ar << length;
        if (length > 0)
            ar.WriteLasting(m_moves.get(), static_cast<size_t>(length)); // a deep copy reads them in place
        ar << static_cast<uint8_t>(m_contourFlag ? 1 : 0);
        ParametersSerialize(ar);
        ar << m_groupId << static_cast<uint8_t>(k3dDrawable::IsFlaggedVisible() ? 1 : 0);
        ar << m_useSimulationColour << m_colour;
        return;
    }

    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "mcToolpath");
    // What an older record does not hold takes its default, whatever the object held before.
    GetParameters().RemoveAll();
    m_groupId = GUID::Null();
    SetVisible(true, false);
    m_useSimulationColour = 0;
    m_colour = kNoColour;
    m_contourFlag = false;
    ar >> m_id >> m_name;
    SerialObject* tool = ar.ReadObject();
    m_tool.reset();
    if (tool && ar.LastReadWasNew()) {
        if (tool->IsKindOf(CALVORA_CLASS(mcTool))) {
            m_tool.reset(static_cast<mcTool*>(tool));
        } else {
            ar.ForgetObject(tool);
            delete tool;
        }
    }
    m_posData.Serialize(ar);
    uint8_t hasVectors = 0;
    ar >> hasVectors;
    m_sourceVectors.reset();
    if (hasVectors) {
        SerialObject* vectors = ar.ReadObject(CALVORA_CLASS(keEntityGroup));
        if (vectors && ar.LastReadWasNew())
            m_sourceVectors.reset(static_cast<keEntityGroup*>(vectors));
    }
    int32_t length = 0;
    ar >> length;
    if (length < 0)
        throw SerializeError("mcToolpath::Serialize - bad move buffer");
    std::unique_ptr<uint8_t[]> moves;
    if (length > 0) {
        moves = ReadMoveBytes(ar, length);
        if (!IsValidMoveBuffer(moves.get(), length))
            throw SerializeError("mcToolpath::Serialize - bad move buffer");
    }
    m_moves = std::move(moves);
    m_movesLength = length;
    if (version >= 2) {
        uint8_t contourFlag = 0;
        ar >> contourFlag;
        m_contourFlag = contourFlag != 0;
    }
    if (version >= 3) {
        ParametersSerialize(ar);
        ar >> m_groupId;
    }
    if (version >= 4) {
        uint8_t visible = 1;
        ar >> visible;
        SetVisible(visible != 0, false);
    }
    if (version >= 5)
        ar >> m_useSimulationColour >> m_colour;
    MovesChanged();
    m_machiningTime = -1;
}

Archive& operator>>(Archive& ar, mcToolpath*& toolpath)
{
    toolpath = ar.ReadObjectAs<mcToolpath>();
    return ar;
}

// -- Lengths and time.

const mcMoveLengths& mcToolpath::GetMoveLengths()
{
    if (!m_lengths.valid) {
        m_lengths = mcMoveLengths{};
        m_lengths.lowestZ = 99999.0;
        ComputeMoveLengths(m_lengths);
        if (m_lengths.lowestZ == 99999.0)
            m_lengths.lowestZ = 0.0;
    }
    return m_lengths;
}

double mcToolpath::RateTime(double length, double rate, int rateUnits) const
{
    if (rate <= 0.0)
        rate = 0.0001;
    if (!IsInMM())
        length *= kMillimetresPerInch;
    double perSecond = rate;
    switch (rateUnits) {
    case 1: perSecond = rate / 60.0; break;
    case 2: perSecond = rate / 60.0 * 1000.0; break;
    case 3: perSecond = rate * kMillimetresPerInch; break;
    case 4: perSecond = rate / 60.0 * kMillimetresPerInch; break;
    case 5: perSecond = rate / 60.0 * 12.0 * kMillimetresPerInch; break;
    default: break;
    }
    return length / perSecond;
}

int mcToolpath::MachiningTime(double rapidRate, int rapidUnits, double scaleFactor)
{
    if (!m_tool)
        return -1;
    const mcMoveLengths& lengths = GetMoveLengths();
    const mcToolData& data = m_tool->GetData();
    const double t1 = RateTime(lengths.feed, data.m_feedRate, data.m_rateUnits) +
                      RateTime(lengths.plunge, data.m_plungeRate, data.m_rateUnits);
    if (rapidRate <= 0.0) {
        rapidRate = 50.0;
        rapidUnits = 0;
    }
    const double t2 = RateTime(lengths.retract, rapidRate, rapidUnits);
    const double a = std::trunc((t1 + t2) * scaleFactor);
    const double total = std::trunc(RateTime(lengths.rapid, rapidRate, rapidUnits) + a + lengths.dwell);
    // A stored tool's rates may be anything: a time beyond the int range is the largest one.
    if (!(total < 2147483647.0))
        return std::numeric_limits<int>::max();
    if (total < -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(total);
}

int mcToolpath::GetMachiningTime(bool recompute)
{
    if (recompute || m_machiningTime == -1)
        m_machiningTime = MachiningTime(mcToolpathSettings::GetRapidRate(), mcToolpathSettings::GetRapidUnits(),
                                        mcToolpathSettings::GetScaleFactor());
    return m_machiningTime;
}
