#pragma once
// mcRoughMachineData: the settings a 3D roughing toolpath was calculated from. It shares the
// pocket record's "_pkpd" prefix and version key (it writes version 1); the toolpath's editing
// form says which of the two reads a list.

#include <cstdint>

#include "toolpaths/mcToolpathParameterData.h"

class mcRoughMachineData : public mcToolpathParameterData {
public:
    static constexpr int32_t kVersion = 1;

    mcRoughMachineData() = default;

    bool Write(utParameterObject* target) const override; // false only for a null target
    // False for a null source or one without "_pkpdVersion"; every own key is read at any
    // version and converted with the base lengths.
    bool Read(utParameterObject* source) override;

    bool NewerVersion() const { return m_thirdFlag; }

    double m_roughingAllowance = 0.0;
    bool m_doZLevelRoughing = true;
    int32_t m_zLevelStrategy = 0;
    int32_t m_zLevelProfile = 1;
    double m_roughingRasterAngle = 0.0; // degrees
    bool m_doRamping = false;
    double m_rampDistance = 0.0;
};
