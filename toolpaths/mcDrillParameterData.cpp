#include "toolpaths/mcDrillParameterData.h"

#include "toolpaths/mcRecordFields.h"

namespace {
using R = mcDrillParameterData;
constexpr mcRecordField<R> kOwnFields[] = {
    {"PeckDrill", &R::m_peckDrill},
    {"RetractGap", &R::m_retractGap, 1, mcLength},
    {"ProjectToolpath", &R::m_projectToolpath, 2},
    {"UseSelectionOrder", &R::m_useSelectionOrder, 3},
    {"RetractAboveModel", &R::m_retractAboveModel, 5},
    {"UseDwell", &R::m_useDwell, 5},
    {"DwellTime", &R::m_dwellTime, 5},
};
constexpr auto kFields = mcJoinFields(mcDepthFields<R>(4), std::to_array(kOwnFields));
constexpr mcRecordTable<R> kTable{"_dpd", R::kVersion, kFields};
} // namespace

bool mcDrillParameterData::IsPresent(utParameterObject* list) { return kTable.IsPresent(list); }

bool mcDrillParameterData::Write(utParameterObject* target) const { return kTable.Write(*this, target); }

bool mcDrillParameterData::Read(utParameterObject* source) { return kTable.Read(*this, source, m_newerVersion); }
