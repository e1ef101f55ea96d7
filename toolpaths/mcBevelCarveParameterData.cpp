#include "toolpaths/mcBevelCarveParameterData.h"

#include "toolpaths/mcRecordKeys.h"

namespace {
constexpr const char* kPrefix = "_bcpd";
} // namespace

bool mcBevelCarveParameterData::IsPresent(utParameterObject* list) { return mcRecordKeys::HasVersion(list, kPrefix); }

bool mcBevelCarveParameterData::Write(utParameterObject* target) const
{
    if (!mcRecordKeys::WriteHead(*this, target, kPrefix, kVersion, true))
        return false;
    SetStringWithPrefix("ToolpathName", kPrefix, target, m_toolpathName);
    SetDoubleWithPrefix("StartDepth", kPrefix, target, m_startDepth);
    SetStringWithPrefix("StartDepthFormula", kPrefix, target, m_startDepthFormula);
    SetDoubleWithPrefix("CutDepth", kPrefix, target, m_cutDepth);
    SetStringWithPrefix("CutDepthFormula", kPrefix, target, m_cutDepthFormula);
    SetIntWithPrefix("CutDirection", kPrefix, target, m_cutDirection);
    SetBoolWithPrefix("UseSelectionOrder", kPrefix, target, m_useSelectionOrder);
    return true;
}

bool mcBevelCarveParameterData::Read(utParameterObject* source)
{
    int32_t version = 0;
    if (!mcRecordKeys::ReadHead(*this, source, kPrefix, version))
        return false;
    m_newerVersion = version > kVersion;
    mcRecordKeys keys(source, kPrefix, version);
    if (m_toolpathName.empty())
        keys.String("ToolpathName", m_toolpathName);
    keys.Double("StartDepth", m_startDepth, 1, true);
    keys.String("StartDepthFormula", m_startDepthFormula, 3);
    keys.Double("CutDepth", m_cutDepth, 1, true);
    keys.String("CutDepthFormula", m_cutDepthFormula, 3);
    keys.Int("CutDirection", m_cutDirection);
    keys.Bool("UseSelectionOrder", m_useSelectionOrder, 2);
    keys.ConvertFromStoredUnits();
    return true;
}
