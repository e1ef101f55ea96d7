#include "toolpaths/mcBevelCarveParameterData.h"

#include "toolpaths/mcRecordFields.h"

namespace {
using R = mcBevelCarveParameterData;
constexpr mcRecordField<R> kOwnFields[] = {
    {"CutDirection", &R::m_cutDirection},
    {"UseSelectionOrder", &R::m_useSelectionOrder, 2},
};
constexpr auto kFields = mcJoinFields(mcDepthFields<R>(3), std::to_array(kOwnFields));
constexpr mcRecordTable<R> kTable{"_bcpd", R::kVersion, kFields};
} // namespace

bool mcBevelCarveParameterData::IsPresent(utParameterObject* list) { return kTable.IsPresent(list); }

bool mcBevelCarveParameterData::Write(utParameterObject* target) const { return kTable.Write(*this, target); }

bool mcBevelCarveParameterData::Read(utParameterObject* source) { return kTable.Read(*this, source, m_newerVersion); }
