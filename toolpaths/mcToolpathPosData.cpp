#include "toolpaths/mcToolpathPosData.h"

#include <cmath>
#include <memory>

#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/settings/utProfile.h"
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

double mcToolpathPosData::GetStartZ(double depth) const { return ZFromSurface(m_startZGap - std::fabs(depth)); }

void mcToolpathPosData::SetUnits(bool inMM)
{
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

void mcToolpathPosData::WriteSettings(std::string_view section) const
{
    ProfileSetBool(section, "InMM", m_inMM);
    ProfileSetDouble(section, "SafeZGap", m_safeZGap);
    ProfileSetDouble(section, "StartZGap", m_startZGap);
    ProfileSetDouble(section, "HomeX", m_homeX);
    ProfileSetDouble(section, "HomeY", m_homeY);
    ProfileSetDouble(section, "HomeZ", m_homeZ);
    ProfileSetDouble(section, "HomeA", m_homeA);
}

void mcToolpathPosData::ReadSettings(std::string_view section)
{
    m_inMM = ProfileGetBool(section, "InMM", m_inMM);
    m_safeZGap = ProfileGetDouble(section, "SafeZGap", m_safeZGap);
    m_startZGap = ProfileGetDouble(section, "StartZGap", m_startZGap);
    m_homeX = static_cast<float>(ProfileGetDouble(section, "HomeX", m_homeX));
    m_homeY = static_cast<float>(ProfileGetDouble(section, "HomeY", m_homeY));
    m_homeZ = static_cast<float>(ProfileGetDouble(section, "HomeZ", m_homeZ));
    m_homeA = static_cast<float>(ProfileGetDouble(section, "HomeA", m_homeA));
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
    m_inMM = inMM;
    m_safeZGap = safe;
    m_startZGap = start;
    SetHome(x, y, z, a);
    SetUnits(IsMetric());
}
