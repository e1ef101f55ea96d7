#include "toolpaths/mcChamfrelParameterData.h"

#include "foundation/services/AppJobUnits.h"
#include "toolpaths/mcRecordFields.h"
#include "toolpaths/mcToolpathSettings.h"

namespace {
constexpr int kChamfrelToleranceKind = 2;

using R = mcChamfrelParameterData;
constexpr mcRecordField<R> kFields[] = {
    {"ToolpathName", &R::m_toolpathName, 1, mcIntoEmpty},
    {"DoFlatBottom", &R::m_doFlatBottom},
    {"FlatDepth", &R::m_flatDepth, 1, mcLength},
    {"FlatDepthFormula", &R::m_flatDepthFormula, 4},
    // The key's spelling is what older jobs hold.
    {"UseAreClearTool", &R::m_useAreaClearTool},
    {"Tolerance", &R::m_tolerance, 1, mcLength},
    {"StartDepth", &R::m_startDepth, 1, mcLength},
    {"StartDepthFormula", &R::m_startDepthFormula, 4},
    {"PreserveArcs", &R::m_preserveArcs},
    {"ProjectToolpath", &R::m_projectToolpath, 2},
    {"UseSelectionOrder", &R::m_useSelectionOrder, 3},
};
constexpr mcRecordTable<R> kTable{"_chpd", R::kVersion, kFields};
} // namespace

mcChamfrelParameterData::mcChamfrelParameterData()
    : m_tolerance(mcToolpathSettings::GetDefaultTolerance(IsMetric(), kChamfrelToleranceKind))
{
}

bool mcChamfrelParameterData::IsPresent(utParameterObject* list) { return kTable.IsPresent(list); }

bool mcChamfrelParameterData::Write(utParameterObject* target) const { return kTable.Write(*this, target); }

bool mcChamfrelParameterData::Read(utParameterObject* source) { return kTable.Read(*this, source, m_newerVersion); }
