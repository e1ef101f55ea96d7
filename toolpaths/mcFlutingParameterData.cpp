#include "toolpaths/mcFlutingParameterData.h"

#include "toolpaths/mcRecordKeys.h"

namespace {
constexpr const char* kPrefix = "_mcfpd";
} // namespace

bool mcFlutingParameterData::IsPresent(utParameterObject* list) { return mcRecordKeys::HasVersion(list, kPrefix); }

bool mcFlutingParameterData::Write(utParameterObject* target) const
{
    if (!mcRecordKeys::WriteHead(*this, target, kPrefix, kVersion, true))
        return false;
    mcRecordKeys::WriteDepthKeys(target, kPrefix, m_toolpathName, m_startDepth, m_startDepthFormula, m_cutDepth,
                                 m_cutDepthFormula);
    SetIntWithPrefix("FluteType", kPrefix, target, m_fluteType);
    SetIntWithPrefix("RampType", kPrefix, target, m_rampType);
    SetBoolWithPrefix("UseRampRatio", kPrefix, target, m_useRampRatio);
    SetDoubleWithPrefix("RampRatio", kPrefix, target, m_rampRatio);
    SetDoubleWithPrefix("RampLength", kPrefix, target, m_rampLength);
    SetBoolWithPrefix("ProjectToolpath", kPrefix, target, m_projectToolpath);
    SetBoolWithPrefix("UseSelectionOrder", kPrefix, target, m_useSelectionOrder);
    return true;
}

bool mcFlutingParameterData::Read(utParameterObject* source)
{
    int32_t version = 0;
    if (!mcRecordKeys::ReadHead(*this, source, kPrefix, version))
        return false;
    m_newerVersion = version > kVersion;
    mcRecordKeys keys(source, kPrefix, version);
    keys.DepthKeys(m_toolpathName, m_startDepth, m_startDepthFormula, m_cutDepth, m_cutDepthFormula, 3);
    keys.Int("FluteType", m_fluteType);
    keys.Int("RampType", m_rampType);
    keys.Bool("UseRampRatio", m_useRampRatio);
    keys.Double("RampRatio", m_rampRatio);
    keys.Double("RampLength", m_rampLength, 1, true);
    keys.Bool("ProjectToolpath", m_projectToolpath);
    keys.Bool("UseSelectionOrder", m_useSelectionOrder, 2);
    keys.ConvertFromStoredUnits();
    return true;
}
