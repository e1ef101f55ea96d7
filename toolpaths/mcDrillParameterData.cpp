#include "toolpaths/mcDrillParameterData.h"

#include "toolpaths/mcRecordKeys.h"

namespace {
constexpr const char* kPrefix = "_dpd";
} // namespace

bool mcDrillParameterData::IsPresent(utParameterObject* list) { return mcRecordKeys::HasVersion(list, kPrefix); }

bool mcDrillParameterData::Write(utParameterObject* target) const
{
    if (!mcRecordKeys::WriteHead(*this, target, kPrefix, kVersion, true))
        return false;
    mcRecordKeys::WriteDepthKeys(target, kPrefix, m_toolpathName, m_startDepth, m_startDepthFormula, m_cutDepth,
                                 m_cutDepthFormula);
    SetBoolWithPrefix("PeckDrill", kPrefix, target, m_peckDrill);
    SetDoubleWithPrefix("RetractGap", kPrefix, target, m_retractGap);
    SetBoolWithPrefix("ProjectToolpath", kPrefix, target, m_projectToolpath);
    SetBoolWithPrefix("UseSelectionOrder", kPrefix, target, m_useSelectionOrder);
    SetBoolWithPrefix("RetractAboveModel", kPrefix, target, m_retractAboveModel);
    SetBoolWithPrefix("UseDwell", kPrefix, target, m_useDwell);
    SetDoubleWithPrefix("DwellTime", kPrefix, target, m_dwellTime);
    return true;
}

bool mcDrillParameterData::Read(utParameterObject* source)
{
    int32_t version = 0;
    if (!mcRecordKeys::ReadHead(*this, source, kPrefix, version))
        return false;
    m_newerVersion = version > kVersion;
    mcRecordKeys keys(source, kPrefix, version);
    keys.DepthKeys(m_toolpathName, m_startDepth, m_startDepthFormula, m_cutDepth, m_cutDepthFormula, 4);
    keys.Bool("PeckDrill", m_peckDrill);
    keys.Double("RetractGap", m_retractGap, 1, true);
    keys.Bool("ProjectToolpath", m_projectToolpath, 2);
    keys.Bool("UseSelectionOrder", m_useSelectionOrder, 3);
    keys.Bool("RetractAboveModel", m_retractAboveModel, 5);
    keys.Bool("UseDwell", m_useDwell, 5);
    keys.Double("DwellTime", m_dwellTime, 5);
    keys.ConvertFromStoredUnits();
    return true;
}
