#pragma once
// mcDrillParameterData: the settings a drilling toolpath was calculated from, kept in its
// parameter list under "_dpd" keys (version 5). Lengths are in the job's units; a list written in
// the other units is converted when read. Plain parameters ("_"-less names) travel with the record.

#include <cstdint>
#include <string>

#include "foundation/params/utParameterObject.h"
#include "platform/Guid.h"

class mcDrillParameterData : public utParameterObject {
public:
    static constexpr int32_t kVersion = 5;

    mcDrillParameterData() = default;

    // True when list holds the int key "_dpdVersion".
    static bool IsPresent(utParameterObject* list);
    // False only for a null target.
    bool Write(utParameterObject* target) const;
    // False for a null source or one without "_dpdVersion". Keys are read by the version that
    // first wrote them, missing ones appended with the record's values; the name only into an
    // empty one.
    bool Read(utParameterObject* source);

    std::string m_toolpathName;
    GUID m_toolpathId = GUID::Null(); // the toolpath being edited; never stored
    double m_startDepth = 0.0;
    std::string m_startDepthFormula;
    double m_cutDepth = 0.0;
    std::string m_cutDepthFormula;
    bool m_peckDrill = false;
    double m_retractGap = 0.0;
    bool m_projectToolpath = false;
    bool m_useSelectionOrder = false;
    bool m_retractAboveModel = false;
    bool m_useDwell = false;
    double m_dwellTime = 0.0; // seconds
    bool m_newerVersion = false;
};
