#include "toolpaths/mcRampingData.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/params/utParameterObject.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcRecordFields.h"

namespace {
constexpr int32_t kVersion = 1;

// The same names in the form's profile section behind "ramping", which heads its version and
// units keys too.
using R = mcRampingData;
constexpr mcRecordField<R> kFields[] = {
    {"DoRamping", &R::m_doRamping},
    {"RampingType", &R::m_rampingType},
    {"RampingConstraint", &R::m_rampingConstraint},
    {"RampingDistance", &R::m_rampingDistance, 1, mcLength},
    {"RampingAngle", &R::m_rampingAngle},
    {"RampingAngleMaxDistance", &R::m_rampingAngleMaxDistance, 1, mcLength},
    {"RampOnLeadIn", &R::m_rampOnLeadIn},
};
constexpr mcRecordTable<R> kTable{"_mcrd", kVersion, kFields};
constexpr const char* kProfilePrefix = "ramping";

// One ramp point: skipped when the tool is there already, else a plunge to it.
int32_t RampTo(const gePoint3& point, mcMoveWriteCursor& cursor, uint8_t* buffer, int32_t offset)
{
    const double dx = point.x - cursor.x;
    const double dy = point.y - cursor.y;
    const double dz = point.z - cursor.z;
    // Ramp points carry the cursor's A, so only the distance can tell them apart.
    if (std::sqrt(dx * dx + dy * dy + dz * dz) < LinkTolerance())
        return offset;
    const float x = static_cast<float>(point.x);
    const float y = static_cast<float>(point.y);
    const float z = static_cast<float>(point.z);
    offset += WriteLineRecord(mrPlunge, cursor.x, cursor.y, cursor.z, x, y, z, buffer, offset);
    cursor.x = x;
    cursor.y = y;
    cursor.z = z;
    return offset;
}
} // namespace

mcRampingData::mcRampingData()
    : m_rampingDistance(IsMetric() ? 100.0 : 4.0), m_rampingAngleMaxDistance(IsMetric() ? 100.0 : 4.0)
{
}

mcRampingData& mcRampingData::operator=(const mcRampingData& other)
{
    m_doRamping = other.m_doRamping;
    m_rampingType = other.m_rampingType;
    m_rampingConstraint = other.m_rampingConstraint;
    m_rampingDistance = other.m_rampingDistance;
    m_rampingAngle = other.m_rampingAngle;
    m_rampingAngleMaxDistance = other.m_rampingAngleMaxDistance;
    m_rampOnLeadIn = other.m_rampOnLeadIn;
    return *this;
}

bool mcRampingData::IsPresent(const utParameterObject* list)
{
    return list && list->HasParameter("_mcrdVersion", utParameter::Int);
}

bool mcRampingData::Write(utParameterObject* target) const { return kTable.WriteWithUnits(*this, target); }

bool mcRampingData::Read(utParameterObject* source) { return kTable.ReadWithUnits(*this, source, m_newerVersion); }

void mcRampingData::WriteToProfile(std::string_view section) const
{
    kTable.WriteToProfile(*this, section, kProfilePrefix, kProfilePrefix);
}

void mcRampingData::ReadFromProfile(std::string_view section)
{
    kTable.ReadFromProfile(*this, section, kProfilePrefix, kProfilePrefix);
}

bool mcRampingData::IsWholeContourRamp() const
{
    if (!m_doRamping)
        return false;
    return m_rampingType == Spiral ||
           (m_rampingType == OneWay && m_rampingConstraint == ByDistance && m_rampingDistance <= 0.0);
}

double mcRampingData::ClampedAngleTangent()
{
    if (m_rampingAngle < 0.0 || m_rampingAngle > 89.0)
        m_rampingAngle = 45.0;
    return std::tan(m_rampingAngle * std::numbers::pi / 180.0);
}

bool mcRampingData::ComputeRamp(const kdContour& contour, double step, double leadTolerance, bool allowOneWayOnOpen,
                                Ramp& ramp)
{
    ramp = Ramp{};
    if (!m_doRamping)
        return false;
    const double length = contour.GetPolylineLength();
    const kdSpan* first = contour.FirstSpan();
    const bool ledIn =
        first && (first->GetType() == kdSpan::TypeLeadInLine || first->GetType() == kdSpan::TypeLeadInArc);
    const bool open = !contour.IsClosed() || ledIn;
    const double unit = IsMetric() ? 1.0 : kInchesPerMillimetre;
    if (length < unit || step < 0.01 * unit)
        return false;

    if (m_rampOnLeadIn) {
        const double leadIn = contour.GetLeadInLength(leadTolerance);
        if (leadIn > 0.0) {
            if (m_rampingType == Zigzag) {
                ramp.rampLength = 0.95 * leadIn;
                ramp.cycles = 1;
                ramp.zigzag = true;
            } else {
                ramp.rampLength = leadIn;
                ramp.onLeadIn = true;
            }
            return true;
        }
    }

    if (m_rampingType == Zigzag || (!allowOneWayOnOpen && open)) {
        ramp.zigzag = true;
        const double distance = m_rampingDistance > 0.0 ? m_rampingDistance : length;
        ramp.cycles = 1;
        if (m_rampingType == Spiral) {
            ramp.rampLength = length;
        } else if (m_rampingConstraint == ByDistance) {
            ramp.rampLength = distance;
        } else {
            const double tangent = ClampedAngleTangent();
            const double leg = 0.5 * step / tangent;
            const double maxLeg = m_rampingAngleMaxDistance;
            if (maxLeg <= 0.0 || leg <= maxLeg) {
                ramp.rampLength = leg;
            } else {
                // Each cycle of two legs of maxLeg descends 2 * tan * maxLeg; a remainder of more
                // than a tenth of a cycle gets a cycle of its own.
                const double perCycle = 2.0 * tangent * maxLeg;
                const int32_t whole = static_cast<int32_t>(step / perCycle);
                ramp.rampLength = maxLeg;
                if (whole >= 1)
                    ramp.cycles = whole + (step - whole * perCycle > 0.1 * perCycle ? 1 : 0);
            }
        }
    } else {
        ramp.zigzag = false;
        ramp.cycles = 0;
        if (IsWholeContourRamp())
            ramp.rampLength = length;
        else if (m_rampingConstraint == ByDistance)
            ramp.rampLength = m_rampingDistance != 0.0 ? m_rampingDistance : length;
        else
            ramp.rampLength = step / ClampedAngleTangent();
    }
    if (ramp.rampLength > length)
        ramp.rampLength = length;
    return true;
}

int32_t mcRampingData::WriteZigzagRamp(const kdContour& piece, double z0, double z1, double rampLength, int32_t cycles,
                                       mcMoveWriteCursor& cursor, uint8_t* buffer, int32_t offset)
{
    if (cycles < 1)
        return offset;
    const double dz = (z0 - z1) / (2.0 * cycles);
    double zc = z0;
    // The share of the leg's descent made after travelling s.
    auto descent = [rampLength](double s) { return rampLength > 0.0 ? std::min(1.0, s / rampLength) : 1.0; };
    const auto& spans = piece.GetSpanList();
    for (int32_t cycle = 0; cycle < cycles; ++cycle) {
        double s = 0.0;
        double px = cursor.x, py = cursor.y;
        for (const kdSpan* span : spans) {
            const gePoint3& end = span->GetEnd();
            s += std::hypot(end.x - px, end.y - py);
            px = end.x;
            py = end.y;
            offset = RampTo({end.x, end.y, std::max(end.z, zc - dz * descent(s))}, cursor, buffer, offset);
        }
        zc -= dz;
        s = 0.0;
        px = cursor.x;
        py = cursor.y;
        for (auto it = spans.rbegin(); it != spans.rend(); ++it) {
            const gePoint3& start = (*it)->GetStart();
            s += std::hypot(start.x - px, start.y - py);
            px = start.x;
            py = start.y;
            offset = RampTo({start.x, start.y, std::max(start.z, zc - dz * descent(s))}, cursor, buffer, offset);
        }
        zc -= dz;
    }
    return offset;
}
