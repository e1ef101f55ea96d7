#include "toolpaths/mcTabsData.h"

#include "foundation/params/utParameterObject.h"
#include "toolpaths/mcRecordFields.h"

namespace {
// The same keys in the form's profile section, which holds no version or units.
using R = mcTabsData;
constexpr mcRecordField<R> kFields[] = {
    {"AutoType", &R::m_autoType},
    {"NumTabs", &R::m_numTabs},
    {"MinNumTabs", &R::m_minNumTabs},
    {"MaxNumTabs", &R::m_maxNumTabs},
    {"TabDistance", &R::m_tabDistance, 1, mcLength},
    {"TabAtStart", &R::m_tabAtStart},
};
constexpr mcRecordTable<R> kTable{"tabs", 1, kFields};
} // namespace

mcTabsData::mcTabsData() : m_tabDistance(IsMetric() ? 200.0 : 8.0) {}

void mcTabsData::Write(utParameterObject* target) const { kTable.WriteWithUnits(*this, target); }

// Lists from before the version key read the same way.
void mcTabsData::Read(utParameterObject* source) { kTable.ReadInStoredUnits(*this, source); }

void mcTabsData::WriteToProfile(std::string_view section) const
{
    kTable.WriteToProfile(*this, section, {}, kTable.prefix);
}

void mcTabsData::ReadFromProfile(std::string_view section)
{
    kTable.ReadFromProfile(*this, section, {}, kTable.prefix);
}
