#include "toolpaths/mcChamfrelParameterData.h"

#include "foundation/services/AppJobUnits.h"
#include "toolpaths/mcRecordKeys.h"
#include "toolpaths/mcToolpathSettings.h"

namespace {
constexpr const char* kPrefix = "_chpd";
constexpr int kChamfrelToleranceKind = 2;
} // namespace

mcChamfrelParameterData::mcChamfrelParameterData()
    : m_tolerance(mcToolpathSettings::GetDefaultTolerance(IsMetric(), kChamfrelToleranceKind))
{
}

bool mcChamfrelParameterData::IsPresent(utParameterObject* list) { return mcRecordKeys::HasVersion(list, kPrefix); }

bool mcChamfrelParameterData::Write(utParameterObject* target) const
{
    if (!mcRecordKeys::WriteHead(*this, target, kPrefix, kVersion, true))
        return false;
    SetStringWithPrefix("ToolpathName", kPrefix, target, m_toolpathName);
    SetBoolWithPrefix("DoFlatBottom", kPrefix, target, m_doFlatBottom);
    SetDoubleWithPrefix("FlatDepth", kPrefix, target, m_flatDepth);
    SetStringWithPrefix("FlatDepthFormula", kPrefix, target, m_flatDepthFormula);
    // The key's spelling is what older jobs hold.
    SetBoolWithPrefix("UseAreClearTool", kPrefix, target, m_useAreaClearTool);
    SetDoubleWithPrefix("Tolerance", kPrefix, target, m_tolerance);
    SetDoubleWithPrefix("StartDepth", kPrefix, target, m_startDepth);
    SetStringWithPrefix("StartDepthFormula", kPrefix, target, m_startDepthFormula);
    SetBoolWithPrefix("PreserveArcs", kPrefix, target, m_preserveArcs);
    SetBoolWithPrefix("ProjectToolpath", kPrefix, target, m_projectToolpath);
    SetBoolWithPrefix("UseSelectionOrder", kPrefix, target, m_useSelectionOrder);
    return true;
}

bool mcChamfrelParameterData::Read(utParameterObject* source)
{
    int32_t version = 0;
    if (!mcRecordKeys::ReadHead(*this, source, kPrefix, version))
        return false;
    m_newerVersion = version > kVersion;
    mcRecordKeys keys(source, kPrefix, version);
    if (m_toolpathName.empty())
        keys.String("ToolpathName", m_toolpathName);
    keys.Bool("DoFlatBottom", m_doFlatBottom);
    keys.Double("FlatDepth", m_flatDepth, 1, true);
    keys.String("FlatDepthFormula", m_flatDepthFormula, 4);
    keys.Bool("UseAreClearTool", m_useAreaClearTool);
    keys.Double("Tolerance", m_tolerance, 1, true);
    keys.Double("StartDepth", m_startDepth, 1, true);
    keys.String("StartDepthFormula", m_startDepthFormula, 4);
    keys.Bool("PreserveArcs", m_preserveArcs);
    keys.Bool("ProjectToolpath", m_projectToolpath, 2);
    keys.Bool("UseSelectionOrder", m_useSelectionOrder, 3);
    keys.ConvertFromStoredUnits();
    return true;
}
