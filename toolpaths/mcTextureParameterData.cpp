#include "toolpaths/mcTextureParameterData.h"

#include "foundation/services/AppJobUnits.h"
#include "toolpaths/mcRecordFields.h"

namespace {
using R = mcTextureParameterData;
constexpr mcRecordField<R> kFields[] = {
    {"ToolpathName", &R::m_toolpathName, 1, mcIntoEmpty},
    {"StartDepth", &R::m_startDepth, 1, mcLength},
    {"StartDepthFormula", &R::m_startDepthFormula, 4},
    {"BoundaryOffsetDist", &R::m_boundaryOffsetDist, 3, mcLength},
    // The dash length, depth and stepover are lengths like the others: read unconverted they
    // would cut 10-inch dashes in an inch job from a millimetre list.
    {"Length", &R::m_length, 1, mcLength},
    {"Depth", &R::m_depth, 1, mcLength},
    {"Stepover", &R::m_stepover, 1, mcLength},
    {"Overlap", &R::m_overlap},
    {"Angle", &R::m_angle},
    {"LengthFormula", &R::m_lengthFormula, 4},
    {"DepthFormula", &R::m_depthFormula, 4},
    {"StepoverFormula", &R::m_stepoverFormula, 4},
    // The two slider keys' spellings are what older jobs hold.
    {"LengthSlider", &R::m_lengthSlider},
    {"Depthlider", &R::m_depthSlider},
    {"Stepoverlider", &R::m_stepoverSlider},
    {"OverlapSlider", &R::m_overlapSlider},
    {"ProjectToolpath", &R::m_projectToolpath},
    {"SelectionIsPattern", &R::m_selectionIsPattern},
};
constexpr mcRecordTable<R> kTable{"_tpd", R::kVersion, kFields};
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

bool mcTextureParameterData::IsPresent(utParameterObject* list) { return kTable.IsPresent(list); }

bool mcTextureParameterData::Write(utParameterObject* target) const { return kTable.Write(*this, target); }

bool mcTextureParameterData::Read(utParameterObject* source) { return kTable.Read(*this, source, m_newerVersion); }
