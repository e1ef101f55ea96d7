#pragma once
// mcChamfrelParameterData: the settings a V-bit carving toolpath was calculated from, kept in its
// parameter list under "_chpd" keys (version 4). Lengths are in the job's units; a list written
// in the other units is converted when read. Plain parameters travel with the record.

#include <cstdint>
#include <string>

#include "foundation/params/utParameterObject.h"
#include "platform/Guid.h"

class mcChamfrelParameterData : public utParameterObject {
public:
    static constexpr int32_t kVersion = 4;

    // The tolerance is the V-bit carving default in the job's units.
    mcChamfrelParameterData();

    static bool IsPresent(utParameterObject* list); // holds the int key "_chpdVersion"
    bool Write(utParameterObject* target) const;    // false only for a null target
    // False for a null source or one without "_chpdVersion"; otherwise as the drilling record.
    bool Read(utParameterObject* source);

    std::string m_toolpathName;
    bool m_doFlatBottom = false;
    double m_flatDepth = 0.0;
    std::string m_flatDepthFormula;
    bool m_useAreaClearTool = false;
    double m_tolerance;
    double m_startDepth = 0.0;
    std::string m_startDepthFormula;
    bool m_preserveArcs = true;
    bool m_projectToolpath = false;
    bool m_useSelectionOrder = false;
    // The edited toolpath and its calculation group (with a flat bottom, its area clearance);
    // never stored.
    GUID m_toolpathId = GUID::Null();
    GUID m_calculationGroupId = GUID::Null();
    bool m_newerVersion = false;
};
