#pragma once
// mcTabsData: the automatic placement of holding tabs on profile passes. The same "tabs" keys
// serve a toolpath's parameter list and the editing form's profile section; only the list holds
// a version and the units, so only a list's tab distance is converted.

#include <cstdint>
#include <string_view>

class utParameterObject;

class mcTabsData {
public:
    // A tab distance of 200 mm, or 8 inches, by the job's units at construction.
    mcTabsData();

    // "tabsVersion" (1), "tabsInMM", then the six fields; nothing for a null target.
    void Write(utParameterObject* target) const;
    // Reads the six fields whether or not a version is stored (missing keys are appended with
    // the current values); the distance is converted when "tabsInMM" differs from the job's units.
    void Read(utParameterObject* source);

    // The six fields alone; nothing for an empty section.
    void WriteToProfile(std::string_view section) const;
    void ReadFromProfile(std::string_view section);

    int32_t m_autoType = 0;
    int32_t m_numTabs = 1;
    double m_tabDistance;
    int32_t m_minNumTabs = 1;
    int32_t m_maxNumTabs = 10;
    bool m_tabAtStart = true;
};
