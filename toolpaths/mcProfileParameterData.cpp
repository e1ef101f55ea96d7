#include "toolpaths/mcProfileParameterData.h"

#include "foundation/services/AppJobUnits.h"
#include "toolpaths/mcRecordFields.h"
#include "toolpaths/mcToolpathSettings.h"

namespace {
constexpr int k2dToleranceKind = 1;

// Behind the shared keys: the profile's own rows, then the engraving rows, which keep the shared
// record's display values.
using R = mcProfileParameterData;
constexpr mcRecordField<R> kProfileFields[] = {
    {"ProfileMode", &R::m_profileMode, 5},
    // The key's spelling is what older jobs hold.
    {"KeepStatrPoints", &R::m_keepStartPoints},
    {"SquareCorners", &R::m_squareCorners},
    {"CornerSharpen", &R::m_cornerSharpen},
    {"UseTabs", &R::m_useTabs},
    {"TabLength", &R::m_tabLength, 1, mcLength},
    {"TabThickness", &R::m_tabThickness, 1, mcLength},
    {"3dTabs", &R::m_tabs3d},
    {"ProjectToolpath", &R::m_projectToolpath, 3},
    {"DoFluting", &R::m_doFluting, 4},
    {"InlayStepDepth", &R::m_inlayStepDepth, 6, mcLength},
    {"InlayStepWidth", &R::m_inlayStepWidth, 6, mcLength},
};
constexpr auto kFields = mcJoinFields(std::to_array(kProfileFields), mcEngravingFields<R>(2));
constexpr mcRecordTable<R> kTable{"_ppd", R::kVersion, kFields};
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

bool mcProfileParameterData::IsPresent(utParameterObject* list) { return kTable.IsPresent(list); }

bool mcProfileParameterData::Write(utParameterObject* target) const { return kTable.WriteKind(*this, target); }

bool mcProfileParameterData::Read(utParameterObject* source)
{
    if (!source)
        return false;
    const bool versioned = HasParameterWithPrefix("Version", kTable.prefix, source, utParameter::Int);
    const int32_t version = mcRecordKeys::ReadVersion(source, kTable.prefix);
    m_thirdFlag = !versioned || version > kVersion;
    MergeParameters(*source, true, false);
    kTable.ReadKindFields(*this, source, version);
    return true;
}
