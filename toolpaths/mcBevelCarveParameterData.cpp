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
    mcRecordKeys::WriteDepthKeys(target, kPrefix, m_toolpathName, m_startDepth, m_startDepthFormula, m_cutDepth,
                                 m_cutDepthFormula);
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
    keys.DepthKeys(m_toolpathName, m_startDepth, m_startDepthFormula, m_cutDepth, m_cutDepthFormula, 3);
    keys.Int("CutDirection", m_cutDirection);
    keys.Bool("UseSelectionOrder", m_useSelectionOrder, 2);
    keys.ConvertFromStoredUnits();
    return true;
}
