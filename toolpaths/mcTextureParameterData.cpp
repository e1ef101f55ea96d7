#include "toolpaths/mcTextureParameterData.h"

#include "foundation/services/AppJobUnits.h"
#include "toolpaths/mcRecordKeys.h"

namespace {
constexpr const char* kPrefix = "_tpd";

void WriteRandom(utParameterObject* target, std::string_view name, const utRandomValue& value)
{
    value.SaveToParameters(target, std::string(kPrefix) + std::string(name));
}
} // namespace

mcTextureParameterData::mcTextureParameterData()
{
    const double unit = IsMetric() ? 1.0 : kInchesPerMillimetre;
    m_length.Set(10.0 * unit, 0.2, 1.0);
    m_depth.Set(4.0 * unit, 0.1, 1.0);
    m_stepover.Set(3.0 * unit, -0.4, 0.4);
    m_overlap.Set(0.3, 0.5, 1.0);
    m_angle.Set(0.0, 1.0, 1.0);
}

bool mcTextureParameterData::IsPresent(utParameterObject* list) { return mcRecordKeys::HasVersion(list, kPrefix); }

bool mcTextureParameterData::Write(utParameterObject* target) const
{
    if (!mcRecordKeys::WriteHead(*this, target, kPrefix, kVersion, true))
        return false;
    SetStringWithPrefix("ToolpathName", kPrefix, target, m_toolpathName);
    SetDoubleWithPrefix("StartDepth", kPrefix, target, m_startDepth);
    SetStringWithPrefix("StartDepthFormula", kPrefix, target, m_startDepthFormula);
    SetDoubleWithPrefix("BoundaryOffsetDist", kPrefix, target, m_boundaryOffsetDist);
    WriteRandom(target, "Length", m_length);
    WriteRandom(target, "Depth", m_depth);
    WriteRandom(target, "Stepover", m_stepover);
    WriteRandom(target, "Overlap", m_overlap);
    WriteRandom(target, "Angle", m_angle);
    SetStringWithPrefix("LengthFormula", kPrefix, target, m_lengthFormula);
    SetStringWithPrefix("DepthFormula", kPrefix, target, m_depthFormula);
    SetStringWithPrefix("StepoverFormula", kPrefix, target, m_stepoverFormula);
    // The two slider keys' spellings are what older jobs hold.
    SetIntWithPrefix("LengthSlider", kPrefix, target, m_lengthSlider);
    SetIntWithPrefix("Depthlider", kPrefix, target, m_depthSlider);
    SetIntWithPrefix("Stepoverlider", kPrefix, target, m_stepoverSlider);
    SetIntWithPrefix("OverlapSlider", kPrefix, target, m_overlapSlider);
    SetBoolWithPrefix("ProjectToolpath", kPrefix, target, m_projectToolpath);
    SetBoolWithPrefix("SelectionIsPattern", kPrefix, target, m_selectionIsPattern);
    return true;
}

bool mcTextureParameterData::Read(utParameterObject* source)
{
    int32_t version = 0;
    if (!mcRecordKeys::ReadHead(*this, source, kPrefix, version))
        return false;
    m_newerVersion = version > kVersion;
    mcRecordKeys keys(source, kPrefix, version);
    if (m_toolpathName.empty())
        keys.String("ToolpathName", m_toolpathName);
    keys.Double("StartDepth", m_startDepth, 1, true);
    keys.String("StartDepthFormula", m_startDepthFormula, 4);
    keys.Double("BoundaryOffsetDist", m_boundaryOffsetDist, 3, true);
    // The dash length, depth and stepover are lengths like the others: read unconverted they
    // would cut 10-inch dashes in an inch job from a millimetre list.
    keys.Random("Length", m_length, 1, true);
    keys.Random("Depth", m_depth, 1, true);
    keys.Random("Stepover", m_stepover, 1, true);
    keys.Random("Overlap", m_overlap);
    keys.Random("Angle", m_angle);
    keys.String("LengthFormula", m_lengthFormula, 4);
    keys.String("DepthFormula", m_depthFormula, 4);
    keys.String("StepoverFormula", m_stepoverFormula, 4);
    keys.Int("LengthSlider", m_lengthSlider);
    keys.Int("Depthlider", m_depthSlider);
    keys.Int("Stepoverlider", m_stepoverSlider);
    keys.Int("OverlapSlider", m_overlapSlider);
    keys.Bool("ProjectToolpath", m_projectToolpath);
    keys.Bool("SelectionIsPattern", m_selectionIsPattern);
    keys.ConvertFromStoredUnits();
    return true;
}
