#pragma once
// mcPocketParameterData: the settings a pocket toolpath was calculated from, kept in its
// parameter list under "_pkpd" keys (version 10) beside the base keys under the same prefix.
// Lengths are in the job's units; a list written in the other units is converted when read.

#include <cstdint>
#include <string>

#include "platform/Guid.h"
#include "toolpaths/mcToolpathParameterData.h"

class mcPocketParameterData : public mcToolpathParameterData {
public:
    static constexpr int32_t kVersion = 10;

    // The 2D tolerance default and a ramp distance of 25 mm (1 inch) in the job's units.
    mcPocketParameterData();

    static bool IsPresent(utParameterObject* list); // holds the int key "_pkpdVersion"
    // False only for a null target. The pocket's own profile type is what "_pkpdProfileType"
    // holds, written over the base's.
    bool Write(utParameterObject* target) const override;
    // False for a null source or one without "_pkpdVersion". Keys are read by the version that
    // first wrote them (an older list leaves later fields at their defaults); missing ones are
    // appended with the record's values. "_pkpdProfileType" sets both profile types.
    bool Read(utParameterObject* source) override;

    int32_t m_pocketMode = 0;
    bool m_doRaster = false;
    double m_rasterAngle = 0.0; // degrees
    bool m_do2ndRaster = false;
    int32_t m_pocketProfileType = 2;
    double m_rasterAllowance = 0.0;
    bool m_doRamping = false;
    double m_rampDistance;
    bool m_projectToolpath = false;
    bool m_useSelectionOrder = false;
    bool m_useAreaClearTool = false;
    // Filled by the pocket form from the edited toolpath's group; never stored.
    GUID m_calculationGroupId = GUID::Null();
    std::string m_areaClearNotes;
    int32_t m_secondSimColourMode = 0;
    int32_t m_secondSimColour = 0x20100;
};
