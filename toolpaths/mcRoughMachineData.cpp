#include "toolpaths/mcRoughMachineData.h"

#include "toolpaths/mcRecordKeys.h"

namespace {
constexpr const char* kPrefix = "_pkpd";
} // namespace

bool mcRoughMachineData::Write(utParameterObject* target) const
{
    if (!mcRecordKeys::WriteHead(*this, target, kPrefix, kVersion, false))
        return false;
    WriteKeys(target, kPrefix);
    SetDoubleWithPrefix("RoughingAllowance", kPrefix, target, m_roughingAllowance);
    SetBoolWithPrefix("DoZLevelRoughing", kPrefix, target, m_doZLevelRoughing);
    SetIntWithPrefix("ZLevelStrategy", kPrefix, target, m_zLevelStrategy);
    SetIntWithPrefix("ZLevelProfile", kPrefix, target, m_zLevelProfile);
    SetDoubleWithPrefix("RoughingRasterAngle", kPrefix, target, m_roughingRasterAngle);
    SetBoolWithPrefix("DoRamping", kPrefix, target, m_doRamping);
    SetDoubleWithPrefix("RampDistance", kPrefix, target, m_rampDistance);
    return true;
}

bool mcRoughMachineData::Read(utParameterObject* source)
{
    int32_t version = 0;
    if (!mcRecordKeys::ReadHead(*this, source, kPrefix, version))
        return false;
    m_thirdFlag = version > kVersion;
    bool inMM = true;
    double factor = 1.0;
    ReadKeys(source, kPrefix, inMM, factor);
    mcRecordKeys keys(source, kPrefix, version);
    keys.Double("RoughingAllowance", m_roughingAllowance, 1, true);
    keys.Bool("DoZLevelRoughing", m_doZLevelRoughing);
    keys.Int("ZLevelStrategy", m_zLevelStrategy);
    keys.Int("ZLevelProfile", m_zLevelProfile);
    keys.Double("RoughingRasterAngle", m_roughingRasterAngle);
    keys.Bool("DoRamping", m_doRamping);
    keys.Double("RampDistance", m_rampDistance, 1, true);
    keys.ConvertLengths(factor);
    return true;
}
