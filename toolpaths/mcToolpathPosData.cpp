/*
 * Holds a toolpath's travel heights and home point in one unit and brings them into the job's unit
 * when they come from settings, an archive or the shared default. Those conversions go through
 * SetUnits, which relies on m_inMM describing the numbers beside it, so both loading paths set
 * flag and lengths first and convert last. The gaps stay relative to the material surface and are
 * turned into job Z at each request, so they follow a change of the material block.
 */
#include "toolpaths/mcToolpathPosData.h"

#include <cmath>
#include <memory>

#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utSettingsWalk.h"
#include "tools/mcMaterialBlock.h"

CALVORA_IMPLEMENT_SERIAL(mcToolpathPosData, SerialObject, 1)

namespace {
constexpr int32_t kVersion = 2;

double ZFromSurface(double level)
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    return block ? block->ZFromSurface(level) : level;
}

std::unique_ptr<mcToolpathPosData>& DefaultRecord()
{
    // Held by pointer so that FreeDefault can drop it; the next use then builds a new one with the
    // defaults of the job's unit at that time.
    static std::unique_ptr<mcToolpathPosData> record;
    return record;
}
} // namespace

mcToolpathPosData::mcToolpathPosData()
{
    m_inMM = IsMetric();
    if (!m_inMM) {
        m_safeZGap = 0.2;
        m_startZGap = 0.2;
        m_homeZ = 0.8f;
    }
}

void mcToolpathPosData::SetHome(float x, float y, float z, float a)
{
    m_homeX = x;
    m_homeY = y;
    m_homeZ = z;
    m_homeA = a;
}

double mcToolpathPosData::GetSafeZ() const { return ZFromSurface(m_safeZGap); }

// The sign of depth does not matter: with a start gap of 6, a depth of 10 or -10 gives the level
// -4, which is 4 below the surface.
double mcToolpathPosData::GetStartZ(double depth) const { return ZFromSurface(m_startZGap - std::fabs(depth)); }

void mcToolpathPosData::SetUnits(bool inMM)
{
    // Without this test a repeated call would scale the lengths again.
    if (inMM == m_inMM)
        return;
    const float factor = inMM ? kMillimetresPerInchFloat : kInchesPerMillimetreFloat;
    m_safeZGap *= factor;
    m_startZGap *= factor;
    m_homeX *= factor;
    m_homeY *= factor;
    m_homeZ *= factor;
    m_inMM = inMM;
}

void mcToolpathPosData::SetSafeZGap(double value)
{
    m_safeZGap = std::fabs(value);
    // Both setters keep the start gap from exceeding the safe gap, so raising both means setting
    // the safe gap first. From 6 and 6, SetStartZGap(10) alone leaves the start gap at 6.
    if (m_startZGap > m_safeZGap)
        m_startZGap = m_safeZGap;
}

void mcToolpathPosData::SetStartZGap(double value)
{
    m_startZGap = std::fabs(value);
    if (m_startZGap > m_safeZGap)
        m_startZGap = m_safeZGap;
}

void mcToolpathPosData::Validate()
{
    if (m_safeZGap <= 0.0) {
        SetSafeZGap(m_inMM ? 5.0 : 0.2);
        return;
    }
    const mcMaterialBlock* block = GetJobMaterialBlock();
    // Home Z is in job coordinates, so the block's origin depth is added to the gap first: a gap
    // of 6 and an origin depth of 18 raise a home Z of 20 to 24.
    const double safe = m_safeZGap + (block ? block->GetZOriginDepth() : 0.0);
    if (m_homeZ < safe)
        m_homeZ = static_cast<float>(safe);
}

bool mcToolpathPosData::Equals(const mcToolpathPosData& other, double tolerance) const
{
    if (m_inMM != other.m_inMM || std::fabs(m_safeZGap - other.m_safeZGap) > tolerance ||
        std::fabs(m_startZGap - other.m_startZGap) > tolerance || std::fabs(m_homeA - other.m_homeA) > 0.001)
        return false;
    const double dx = m_homeX - other.m_homeX, dy = m_homeY - other.m_homeY, dz = m_homeZ - other.m_homeZ;
    return dx * dx + dy * dy + dz * dz <= tolerance * tolerance;
}

// The heights and home position remembered under a form's section, in the order they are written.
template <class Self, class Walk> void mcToolpathPosData::WalkSettings(Self& self, Walk& walk)
{
    walk.Bool("InMM", self.m_inMM);
    walk.Double("SafeZGap", self.m_safeZGap);
    walk.Double("StartZGap", self.m_startZGap);
    walk.Float("HomeX", self.m_homeX);
    walk.Float("HomeY", self.m_homeY);
    walk.Float("HomeZ", self.m_homeZ);
    walk.Float("HomeA", self.m_homeA);
}

void mcToolpathPosData::WriteSettings(std::string_view section) const
{
    utSettingsSave walk(section);
    WalkSettings(*this, walk);
}

void mcToolpathPosData::ReadSettings(std::string_view section)
{
    utSettingsLoad walk(section);
    WalkSettings(*this, walk);
    SetUnits(IsMetric());
}

mcToolpathPosData* mcToolpathPosData::GetDefaultInstance()
{
    auto& record = DefaultRecord();
    if (!record)
        record = std::make_unique<mcToolpathPosData>();
    return record.get();
}

void mcToolpathPosData::GetDefault(mcToolpathPosData& target)
{
    mcToolpathPosData* record = GetDefaultInstance();
    // The job's unit may have changed since the record was made or last used. The shared record
    // itself is converted, not just the copy.
    record->SetUnits(IsMetric());
    target = *record;
}

void mcToolpathPosData::FreeDefault() { DefaultRecord().reset(); }

void mcToolpathPosData::ReadProgramDefaults() { GetDefaultInstance()->ReadSettings("Material"); }

void mcToolpathPosData::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << kVersion << m_inMM << m_safeZGap << m_startZGap << m_homeX << m_homeY << m_homeZ << m_homeA;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kVersion, "mcToolpathPosData");
    bool inMM = true;
    double safe = 0.0, start = 0.0;
    float x = 0.0f, y = 0.0f, z = 0.0f, a = 0.0f;
    ar >> inMM >> safe >> start >> x >> y >> z;
    if (version >= 2)
        ar >> a;
    // The members change only after the whole record has been read, so an exception during reading
    // leaves them as they were. A version 1 record has no home A and gets 0.
    m_inMM = inMM;
    m_safeZGap = safe;
    m_startZGap = start;
    SetHome(x, y, z, a);
    SetUnits(IsMetric());
}
