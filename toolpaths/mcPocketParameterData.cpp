#include "toolpaths/mcPocketParameterData.h"

#include "foundation/services/AppJobUnits.h"
#include "toolpaths/mcRecordKeys.h"
#include "toolpaths/mcToolpathSettings.h"

namespace {
constexpr const char* kPrefix = "_pkpd";
constexpr int k2dToleranceKind = 1;
} // namespace

mcPocketParameterData::mcPocketParameterData() : m_rampDistance(IsMetric() ? 25.0 : 1.0)
{
    m_tolerance = mcToolpathSettings::GetDefaultTolerance(IsMetric(), k2dToleranceKind);
}

bool mcPocketParameterData::IsPresent(utParameterObject* list) { return mcRecordKeys::HasVersion(list, kPrefix); }

bool mcPocketParameterData::Write(utParameterObject* target) const
{
    if (!mcRecordKeys::WriteHead(*this, target, kPrefix, kVersion, false))
        return false;
    WriteKeys(target, kPrefix);
    SetIntWithPrefix("PocketMode", kPrefix, target, m_pocketMode);
    SetBoolWithPrefix("DoRaster", kPrefix, target, m_doRaster);
    SetDoubleWithPrefix("RasterAngle", kPrefix, target, m_rasterAngle);
    SetBoolWithPrefix("Do2ndRaster", kPrefix, target, m_do2ndRaster);
    SetIntWithPrefix("ProfileType", kPrefix, target, m_pocketProfileType);
    SetDoubleWithPrefix("RasterAllowance", kPrefix, target, m_rasterAllowance);
    SetBoolWithPrefix("DoRamping", kPrefix, target, m_doRamping);
    SetDoubleWithPrefix("RampDistance", kPrefix, target, m_rampDistance);
    SetBoolWithPrefix("ProjectToolpath", kPrefix, target, m_projectToolpath);
    SetBoolWithPrefix("UseSelectionOrder", kPrefix, target, m_useSelectionOrder);
    SetBoolWithPrefix("UseAreaClearTool", kPrefix, target, m_useAreaClearTool);
    SetIntWithPrefix("2ndSimColourMode", kPrefix, target, m_secondSimColourMode);
    SetIntWithPrefix("2ndSimColour", kPrefix, target, m_secondSimColour);
    SetBoolWithPrefix("DoEngraving", kPrefix, target, m_secondFlag);
    SetDoubleWithPrefix("EngravingStepover", kPrefix, target, m_displayValue1);
    SetBoolWithPrefix("UseNoseCone", kPrefix, target, m_displayInt1 != 0);
    SetIntWithPrefix("NumNoseConePasses", kPrefix, target, m_displayInt2);
    SetDoubleWithPrefix("NoseConeDepth", kPrefix, target, m_displayValue2);
    SetIntWithPrefix("SimColourMode", kPrefix, target, m_displayInt3);
    SetIntWithPrefix("SimColour", kPrefix, target, static_cast<int32_t>(m_displayColour));
    return true;
}

bool mcPocketParameterData::Read(utParameterObject* source)
{
    int32_t version = 0;
    if (!mcRecordKeys::ReadHead(*this, source, kPrefix, version))
        return false;
    m_thirdFlag = version > kVersion;
    bool inMM = true;
    double factor = 1.0;
    ReadKeys(source, kPrefix, inMM, factor);

    mcRecordKeys keys(source, kPrefix, version);
    keys.Int("PocketMode", m_pocketMode, 6);
    keys.Bool("DoRaster", m_doRaster, 2);
    keys.Double("RasterAngle", m_rasterAngle, 2);
    keys.Bool("Do2ndRaster", m_do2ndRaster, 2);
    keys.Int("ProfileType", m_pocketProfileType, 2);
    if (version >= 2)
        m_profileType = m_pocketProfileType;
    keys.Double("RasterAllowance", m_rasterAllowance, 2, true);
    keys.Bool("DoRamping", m_doRamping, 2);
    keys.Double("RampDistance", m_rampDistance, 2, true);
    keys.Bool("ProjectToolpath", m_projectToolpath, 4);
    keys.Bool("UseSelectionOrder", m_useSelectionOrder, 9);
    keys.Bool("UseAreaClearTool", m_useAreaClearTool, 5);
    keys.Bool("DoEngraving", m_secondFlag, 3);
    keys.Double("EngravingStepover", m_displayValue1, 3, true);
    bool useNoseCone = m_displayInt1 != 0;
    keys.Bool("UseNoseCone", useNoseCone, 3);
    m_displayInt1 = useNoseCone ? 1 : 0;
    keys.Int("NumNoseConePasses", m_displayInt2, 3);
    keys.Double("NoseConeDepth", m_displayValue2, 3, true);
    keys.Int("SimColourMode", m_displayInt3, 7);
    int32_t colour = static_cast<int32_t>(m_displayColour);
    keys.Int("SimColour", colour, 7);
    m_displayColour = static_cast<uint32_t>(colour);
    // A list from before the second colour gives it the first colour's settings.
    if (m_secondSimColourMode == 0) {
        int32_t secondMode = m_displayInt3;
        int32_t secondColour = colour;
        mcRecordKeys second(source, kPrefix, version);
        second.Int("2ndSimColourMode", secondMode, 8);
        second.Int("2ndSimColour", secondColour, 8);
        if (version >= 8) {
            m_secondSimColourMode = secondMode;
            m_secondSimColour = secondColour;
        }
    }
    keys.ConvertLengths(factor);
    return true;
}
