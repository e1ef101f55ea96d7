#include "toolpaths/mcLeadData.h"

#include "foundation/params/utParameterObject.h"
#include "toolpaths/mcRecordFields.h"

namespace {
constexpr int32_t kVersion = 1;

// The same keys in the form's profile section, behind "leads" version and units keys.
using R = mcLeadData;
constexpr mcRecordField<R> kFields[] = {
    // Stored under the ramping flag's name, as files have always held it.
    {"DoRamping", &R::m_doLeadIn},
    {"DoLeadOut", &R::m_doLeadOut},
    {"LeadType", &R::m_leadType},
    {"LeadLength", &R::m_leadLength, 1, mcLength},
    {"LinearAngle", &R::m_linearAngle},
    {"CircularRadius", &R::m_circularRadius, 1, mcLength},
    {"OvercutDistance", &R::m_overcutDistance, 1, mcLength},
};
constexpr mcRecordTable<R> kTable{"_mcld", kVersion, kFields};
constexpr const char* kProfileHead = "leads";
} // namespace

mcLeadData::mcLeadData() : m_leadLength(IsMetric() ? 25.0 : 1.0), m_circularRadius(IsMetric() ? 50.0 : 2.0) {}

bool mcLeadData::IsPresent(const utParameterObject* list)
{
    return list && list->HasParameter("_mcldVersion", utParameter::Int);
}

bool mcLeadData::Write(utParameterObject* target) const { return kTable.WriteWithUnits(*this, target); }

bool mcLeadData::Read(utParameterObject* source) { return kTable.ReadWithUnits(*this, source, m_newerVersion); }

void mcLeadData::WriteToProfile(std::string_view section) const
{
    kTable.WriteToProfile(*this, section, kProfileHead, kTable.prefix);
}

void mcLeadData::ReadFromProfile(std::string_view section)
{
    kTable.ReadFromProfile(*this, section, kProfileHead, kTable.prefix);
}
