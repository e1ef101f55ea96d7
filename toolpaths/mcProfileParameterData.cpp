#include "toolpaths/mcProfileParameterData.h"

#include "foundation/services/AppJobUnits.h"
#include "toolpaths/mcRecordKeys.h"
#include "toolpaths/mcToolpathSettings.h"

namespace {
constexpr const char* kPrefix = "_ppd";
constexpr int k2dToleranceKind = 1;
} // namespace

mcProfileParameterData::mcProfileParameterData()
    : m_tabLength(IsMetric() ? 12.0 : 0.5), m_tabThickness(IsMetric() ? 3.0 : 0.125)
{
    m_tolerance = mcToolpathSettings::GetDefaultTolerance(IsMetric(), k2dToleranceKind);
}

mcProfileParameterData& mcProfileParameterData::operator=(const mcProfileParameterData& other)
{
    if (this == &other)
        return *this;
    const bool newer = m_thirdFlag;
    mcToolpathParameterData::operator=(other);
    m_thirdFlag = newer;
    m_profileMode = other.m_profileMode;
    m_keepStartPoints = other.m_keepStartPoints;
    m_squareCorners = other.m_squareCorners;
    m_cornerSharpen = other.m_cornerSharpen;
    m_useTabs = other.m_useTabs;
    m_tabLength = other.m_tabLength;
    m_tabThickness = other.m_tabThickness;
    m_tabs3d = other.m_tabs3d;
    m_projectToolpath = other.m_projectToolpath;
    m_doFluting = other.m_doFluting;
    m_inlayStepDepth = other.m_inlayStepDepth;
    m_inlayStepWidth = other.m_inlayStepWidth;
    return *this;
}

bool mcProfileParameterData::IsPresent(utParameterObject* list) { return mcRecordKeys::HasVersion(list, kPrefix); }

bool mcProfileParameterData::Write(utParameterObject* target) const
{
    if (!mcRecordKeys::WriteHead(*this, target, kPrefix, kVersion, false))
        return false;
    WriteKeys(target, kPrefix);
    SetIntWithPrefix("ProfileMode", kPrefix, target, m_profileMode);
    // The key's spelling is what older jobs hold.
    SetBoolWithPrefix("KeepStatrPoints", kPrefix, target, m_keepStartPoints);
    SetBoolWithPrefix("SquareCorners", kPrefix, target, m_squareCorners);
    SetBoolWithPrefix("CornerSharpen", kPrefix, target, m_cornerSharpen);
    SetBoolWithPrefix("UseTabs", kPrefix, target, m_useTabs);
    SetDoubleWithPrefix("TabLength", kPrefix, target, m_tabLength);
    SetDoubleWithPrefix("TabThickness", kPrefix, target, m_tabThickness);
    SetBoolWithPrefix("3dTabs", kPrefix, target, m_tabs3d);
    SetBoolWithPrefix("ProjectToolpath", kPrefix, target, m_projectToolpath);
    SetBoolWithPrefix("DoFluting", kPrefix, target, m_doFluting);
    SetDoubleWithPrefix("InlayStepDepth", kPrefix, target, m_inlayStepDepth);
    SetDoubleWithPrefix("InlayStepWidth", kPrefix, target, m_inlayStepWidth);
    SetBoolWithPrefix("DoEngraving", kPrefix, target, m_secondFlag);
    SetDoubleWithPrefix("EngravingStepover", kPrefix, target, m_displayValue1);
    SetBoolWithPrefix("UseNoseCone", kPrefix, target, m_displayInt1 != 0);
    SetIntWithPrefix("NumNoseConePasses", kPrefix, target, m_displayInt2);
    SetDoubleWithPrefix("NoseConeDepth", kPrefix, target, m_displayValue2);
    return true;
}

bool mcProfileParameterData::Read(utParameterObject* source)
{
    if (!source)
        return false;
    const bool versioned = HasParameterWithPrefix("Version", kPrefix, source, utParameter::Int);
    const int32_t version = mcRecordKeys::ReadVersion(source, kPrefix);
    m_thirdFlag = !versioned || version > kVersion;
    MergeParameters(*source, true, false);
    bool inMM = true;
    double factor = 1.0;
    ReadKeys(source, kPrefix, inMM, factor);

    mcRecordKeys keys(source, kPrefix, version);
    keys.Int("ProfileMode", m_profileMode, 5);
    keys.Bool("KeepStatrPoints", m_keepStartPoints);
    keys.Bool("SquareCorners", m_squareCorners);
    keys.Bool("CornerSharpen", m_cornerSharpen);
    keys.Bool("UseTabs", m_useTabs);
    keys.Double("TabLength", m_tabLength, 1, true);
    keys.Double("TabThickness", m_tabThickness, 1, true);
    keys.Bool("3dTabs", m_tabs3d);
    keys.Bool("ProjectToolpath", m_projectToolpath, 3);
    keys.Bool("DoFluting", m_doFluting, 4);
    keys.Double("InlayStepDepth", m_inlayStepDepth, 6, true);
    keys.Double("InlayStepWidth", m_inlayStepWidth, 6, true);
    keys.Bool("DoEngraving", m_secondFlag, 2);
    keys.Double("EngravingStepover", m_displayValue1, 2, true);
    bool useNoseCone = m_displayInt1 != 0;
    keys.Bool("UseNoseCone", useNoseCone, 2);
    m_displayInt1 = useNoseCone ? 1 : 0;
    keys.Int("NumNoseConePasses", m_displayInt2, 2);
    keys.Double("NoseConeDepth", m_displayValue2, 2, true);
    keys.ConvertLengths(factor);
    return true;
}
