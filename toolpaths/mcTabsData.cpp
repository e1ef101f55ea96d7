#include "toolpaths/mcTabsData.h"

#include "foundation/params/utParameterObject.h"
#include "foundation/settings/utProfile.h"
#include "toolpaths/mcUnitsFactor.h"

mcTabsData::mcTabsData() : m_tabDistance(IsMetric() ? 200.0 : 8.0) {}

void mcTabsData::Write(utParameterObject* target) const
{
    if (!target)
        return;
    target->SetInt("tabsVersion", 1);
    target->SetBool("tabsInMM", IsMetric());
    target->SetInt("tabsAutoType", m_autoType);
    target->SetInt("tabsNumTabs", m_numTabs);
    target->SetInt("tabsMinNumTabs", m_minNumTabs);
    target->SetInt("tabsMaxNumTabs", m_maxNumTabs);
    target->SetDouble("tabsTabDistance", m_tabDistance);
    target->SetBool("tabsTabAtStart", m_tabAtStart);
}

void mcTabsData::Read(utParameterObject* source)
{
    if (!source)
        return;
    // Lists from before the version key read the same way.
    if (source->HasParameter("tabsVersion", utParameter::Int))
        source->GetInt("tabsVersion", 1, false);
    m_autoType = source->GetInt("tabsAutoType", m_autoType, true);
    m_numTabs = source->GetInt("tabsNumTabs", m_numTabs, true);
    m_minNumTabs = source->GetInt("tabsMinNumTabs", m_minNumTabs, true);
    m_maxNumTabs = source->GetInt("tabsMaxNumTabs", m_maxNumTabs, true);
    m_tabDistance = source->GetDouble("tabsTabDistance", m_tabDistance, true);
    m_tabAtStart = source->GetBool("tabsTabAtStart", m_tabAtStart, true);
    m_tabDistance *= mcStoredUnitsFactor(source->GetBool("tabsInMM", IsMetric(), false));
}

void mcTabsData::WriteToProfile(std::string_view section) const
{
    if (section.empty())
        return;
    ProfileSetInt(section, "tabsAutoType", m_autoType);
    ProfileSetInt(section, "tabsNumTabs", m_numTabs);
    ProfileSetInt(section, "tabsMinNumTabs", m_minNumTabs);
    ProfileSetInt(section, "tabsMaxNumTabs", m_maxNumTabs);
    ProfileSetDouble(section, "tabsTabDistance", m_tabDistance);
    ProfileSetBool(section, "tabsTabAtStart", m_tabAtStart);
}

void mcTabsData::ReadFromProfile(std::string_view section)
{
    if (section.empty())
        return;
    m_autoType = ProfileGetInt(section, "tabsAutoType", m_autoType);
    m_numTabs = ProfileGetInt(section, "tabsNumTabs", m_numTabs);
    m_minNumTabs = ProfileGetInt(section, "tabsMinNumTabs", m_minNumTabs);
    m_maxNumTabs = ProfileGetInt(section, "tabsMaxNumTabs", m_maxNumTabs);
    m_tabDistance = ProfileGetDouble(section, "tabsTabDistance", m_tabDistance);
    m_tabAtStart = ProfileGetBool(section, "tabsTabAtStart", m_tabAtStart);
}
