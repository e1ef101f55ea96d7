#pragma once
// mcProfileParameterData: the settings a profile toolpath was calculated from, kept in its
// parameter list under "_ppd" keys (version 8) beside the base keys under the same prefix.
// Lengths are in the job's units; a list written in the other units is converted when read.

#include <cstdint>

#include "toolpaths/mcToolpathParameterData.h"

class mcProfileParameterData : public mcToolpathParameterData {
public:
    static constexpr int32_t kVersion = 8;

    // The 2D tolerance default and tabs of 12 mm by 3 mm (0.5 by 0.125 inch) in the job's units.
    mcProfileParameterData();
    mcProfileParameterData(const mcProfileParameterData& other) = default;
    // The base record and every own field; the newer-version mark stays the record's own.
    mcProfileParameterData& operator=(const mcProfileParameterData& other);

    static bool IsPresent(utParameterObject* list);       // holds the int key "_ppdVersion"
    bool Write(utParameterObject* target) const override; // false only for a null target
    // False only for a null source. A list without "_ppdVersion" is read as from a newer
    // program: the mark is set, "_ppdVersion" = 999 and every key are appended at their defaults.
    bool Read(utParameterObject* source) override;

    bool NewerVersion() const { return m_thirdFlag; }

    int32_t m_profileMode = 0;
    bool m_keepStartPoints = false;
    bool m_squareCorners = false;
    bool m_cornerSharpen = false;
    bool m_useTabs = false;
    double m_tabLength;
    double m_tabThickness;
    bool m_tabs3d = false;
    bool m_projectToolpath = false;
    bool m_doFluting = false;
    double m_inlayStepDepth = 0.0;
    double m_inlayStepWidth = 0.0;
};
