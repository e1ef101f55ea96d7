#pragma once
// mcToolpathParameterData: the fields every kind's parameter record shares (name, depths,
// direction, allowance, tolerance and the formulas behind them), kept as keys in a toolpath's
// parameter list behind a prefix the kind chooses ("_ppd" and "CutDepth" give "_ppdCutDepth").
// Lengths are in the job's units; a record written in other units is converted when read.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/params/utParameterObject.h"
#include "platform/Guid.h"

class mcToolpathParameterData : public utParameterObject {
public:
    // Empty texts, zero depths and allowance, the standard 3D tolerance in the job's units,
    // preserve arcs and show advanced options on.
    mcToolpathParameterData();
    // Every field, then the other's own parameters merged in (replacing, "_" keys left out).
    mcToolpathParameterData(const mcToolpathParameterData& other);
    mcToolpathParameterData& operator=(const mcToolpathParameterData& other);
    ~mcToolpathParameterData() override = default;

    // Writes "BaseTPD_Version" (2), "InMM" and the shared fields in their stored order; false
    // when target is null or the prefix empty.
    bool WriteKeys(utParameterObject* target, std::string_view prefix) const;
    // Reads the keys written above; a missing key is added to source with the current value. The
    // name is taken only while the record's own is empty; the formulas only from version 2 on or
    // when present; "ShowAdvancedOptions" only from version 2 on. When the stored units differ
    // from the job's, the lengths are converted and factor is the factor used (else 1). False
    // only for a null source or an empty prefix.
    bool ReadKeys(utParameterObject* source, std::string_view prefix, bool& inMM, double& factor);

    // A kind's whole record, so that creation and recalculation can reach it through the base.
    // This base record is no kind of its own and answers false to both.
    virtual bool Read(utParameterObject* source);
    virtual bool Write(utParameterObject* target) const;

    std::string m_toolpathName;
    GUID m_objectId = GUID::Null(); // nil: a new toolpath, not an edit
    double m_startDepth = 0.0;
    std::string m_startDepthFormula;
    double m_cutDepth = 0.0;
    std::string m_cutDepthFormula;
    int32_t m_cutDirection = 0;
    int32_t m_profileType = 0;
    double m_allowance = 0.0;
    std::string m_allowanceFormula;
    double m_tolerance = 0.0;
    bool m_preserveArcs = true;
    bool m_secondFlag = false;
    // Values the kinds keep with the record, stored under the kinds' own keys, not the base's:
    // m_secondFlag does engraving, m_displayValue1 the engraving stepover, m_displayInt1 uses a
    // nose cone (0 or 1), m_displayInt2 the nose-cone passes, m_displayValue2 the nose-cone
    // depth, m_displayInt3 the simulation colour mode, m_displayColour the simulation colour and
    // m_thirdFlag marks a record read from a newer version.
    double m_displayValue1 = 0.0;
    int32_t m_displayInt1 = 0;
    int32_t m_displayInt2 = 1;
    double m_displayValue2 = 0.0;
    int32_t m_displayInt3 = 0;
    uint32_t m_displayColour = 0x20100;
    bool m_showAdvancedOptions = true;
    bool m_thirdFlag = false;

private:
    void CopyFields(const mcToolpathParameterData& other);
};
