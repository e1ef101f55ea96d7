#include "toolpaths/mcFlutingParameterData.h"

#include "toolpaths/mcRecordFields.h"

namespace {
using R = mcFlutingParameterData;
constexpr mcRecordField<R> kOwnFields[] = {
    {"FluteType", &R::m_fluteType},
    {"RampType", &R::m_rampType},
    {"UseRampRatio", &R::m_useRampRatio},
    {"RampRatio", &R::m_rampRatio},
    {"RampLength", &R::m_rampLength, 1, mcLength},
    {"ProjectToolpath", &R::m_projectToolpath},
    {"UseSelectionOrder", &R::m_useSelectionOrder, 2},
};
constexpr auto kFields = mcJoinFields(mcDepthFields<R>(3), std::to_array(kOwnFields));
constexpr mcRecordTable<R> kTable{"_mcfpd", R::kVersion, kFields};
} // namespace

bool mcFlutingParameterData::IsPresent(utParameterObject* list) { return kTable.IsPresent(list); }

bool mcFlutingParameterData::Write(utParameterObject* target) const { return kTable.Write(*this, target); }

bool mcFlutingParameterData::Read(utParameterObject* source) { return kTable.Read(*this, source, m_newerVersion); }
