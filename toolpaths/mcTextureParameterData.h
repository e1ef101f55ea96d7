#pragma once
// mcTextureParameterData: the settings a texture toolpath was calculated from, kept in its
// parameter list under "_tpd" keys (version 4). The dash length, depth, stepover, overlap and
// angle are random values, each stored as three doubles (name + "_Value", "_MinRatio",
// "_MaxRatio"). Lengths, the random lengths' values among them, are in the job's units and are
// converted when a list written in the other units is read; ratios never are.

#include <cstdint>
#include <string>

#include "foundation/params/utParameterObject.h"
#include "foundation/settings/utRandomValue.h"
#include "platform/Guid.h"

class mcTextureParameterData : public utParameterObject {
public:
    static constexpr int32_t kVersion = 4;

    // Length 10 mm (0.2 to 1), depth 4 mm (0.1 to 1), stepover 3 mm (-0.4 to 0.4), overlap 0.3
    // (0.5 to 1), angle 0; the lengths in inches in an inch job.
    mcTextureParameterData();

    static bool IsPresent(utParameterObject* list); // holds the int key "_tpdVersion"
    bool Write(utParameterObject* target) const;    // false only for a null target
    // False for a null source or one without "_tpdVersion"; otherwise as the drilling record.
    bool Read(utParameterObject* source);

    GUID m_toolpathId = GUID::Null(); // never stored
    std::string m_toolpathName;
    double m_startDepth = 0.0;
    std::string m_startDepthFormula;
    double m_boundaryOffsetDist = 0.0;
    utRandomValue m_length;
    utRandomValue m_depth;
    utRandomValue m_stepover;
    utRandomValue m_overlap;
    utRandomValue m_angle;
    std::string m_lengthFormula;
    std::string m_depthFormula;
    std::string m_stepoverFormula;
    int32_t m_lengthSlider = 50;
    int32_t m_depthSlider = 50;
    int32_t m_stepoverSlider = 50;
    int32_t m_overlapSlider = 50;
    bool m_projectToolpath = false;
    bool m_selectionIsPattern = false;
    bool m_newerVersion = false;
};
