#include "toolpaths/mcRoughMachineData.h"

#include "toolpaths/mcRecordFields.h"

namespace {
// Behind the shared keys; every row is read at any version.
using R = mcRoughMachineData;
constexpr mcRecordField<R> kFields[] = {
    {"RoughingAllowance", &R::m_roughingAllowance, 1, mcLength},
    {"DoZLevelRoughing", &R::m_doZLevelRoughing},
    {"ZLevelStrategy", &R::m_zLevelStrategy},
    {"ZLevelProfile", &R::m_zLevelProfile},
    {"RoughingRasterAngle", &R::m_roughingRasterAngle},
    {"DoRamping", &R::m_doRamping},
    {"RampDistance", &R::m_rampDistance, 1, mcLength},
};
constexpr mcRecordTable<R> kTable{"_pkpd", R::kVersion, kFields};
} // namespace

bool mcRoughMachineData::Write(utParameterObject* target) const { return kTable.WriteKind(*this, target); }

bool mcRoughMachineData::Read(utParameterObject* source) { return kTable.ReadKind(*this, source).has_value(); }
