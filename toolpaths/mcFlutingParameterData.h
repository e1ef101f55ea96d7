#pragma once
// mcFlutingParameterData: the settings a fluting toolpath was calculated from, kept in its
// parameter list under "_mcfpd" keys (version 3). Lengths are in the job's units; a list written
// in the other units is converted when read. Plain parameters travel with the record.

#include <cstdint>
#include <string>

#include "foundation/params/utParameterObject.h"
#include "platform/Guid.h"

class mcFlutingParameterData : public utParameterObject {
public:
    static constexpr int32_t kVersion = 3;

    mcFlutingParameterData() = default;

    static bool IsPresent(utParameterObject* list); // holds the int key "_mcfpdVersion"
    bool Write(utParameterObject* target) const;    // false only for a null target
    // False for a null source or one without "_mcfpdVersion"; otherwise as the drilling record.
    bool Read(utParameterObject* source);

    std::string m_toolpathName;
    GUID m_toolpathId = GUID::Null(); // never stored
    double m_startDepth = 0.0;
    std::string m_startDepthFormula;
    double m_cutDepth = 0.0;
    std::string m_cutDepthFormula;
    int32_t m_fluteType = 0;
    int32_t m_rampType = 0;
    bool m_useRampRatio = true;
    double m_rampRatio = 1.0;
    double m_rampLength = 0.0;
    bool m_projectToolpath = false;
    bool m_useSelectionOrder = false;
    bool m_newerVersion = false;
};
