#include "toolpaths/mcToolpathParameterData.h"

#include "foundation/services/AppJobUnits.h"

namespace {
constexpr int32_t kBaseVersion = 2;
// 0.01 mm, the program's standard calculation tolerance.
constexpr double kStandardToleranceInches = 0.00039370078740000005;
} // namespace

mcToolpathParameterData::mcToolpathParameterData()
    : m_tolerance(IsMetric() ? kStandardToleranceInches * 25.4 : kStandardToleranceInches)
{
}

mcToolpathParameterData::mcToolpathParameterData(const mcToolpathParameterData& other) : utParameterObject()
{
    CopyFields(other);
}

mcToolpathParameterData& mcToolpathParameterData::operator=(const mcToolpathParameterData& other)
{
    if (this != &other)
        CopyFields(other);
    return *this;
}

void mcToolpathParameterData::CopyFields(const mcToolpathParameterData& other)
{
    m_toolpathName = other.m_toolpathName;
    m_objectId = other.m_objectId;
    m_startDepth = other.m_startDepth;
    m_startDepthFormula = other.m_startDepthFormula;
    m_cutDepth = other.m_cutDepth;
    m_cutDepthFormula = other.m_cutDepthFormula;
    m_cutDirection = other.m_cutDirection;
    m_profileType = other.m_profileType;
    m_allowance = other.m_allowance;
    m_allowanceFormula = other.m_allowanceFormula;
    m_tolerance = other.m_tolerance;
    m_preserveArcs = other.m_preserveArcs;
    m_secondFlag = other.m_secondFlag;
    m_displayValue1 = other.m_displayValue1;
    m_displayInt1 = other.m_displayInt1;
    m_displayInt2 = other.m_displayInt2;
    m_displayValue2 = other.m_displayValue2;
    m_displayInt3 = other.m_displayInt3;
    m_displayColour = other.m_displayColour;
    m_showAdvancedOptions = other.m_showAdvancedOptions;
    m_thirdFlag = other.m_thirdFlag;
    MergeParameters(other, true, false);
}

bool mcToolpathParameterData::WriteKeys(utParameterObject* target, std::string_view prefix) const
{
    if (!target || prefix.empty())
        return false;
    SetIntWithPrefix("BaseTPD_Version", prefix, target, kBaseVersion);
    SetBoolWithPrefix("InMM", prefix, target, IsMetric());
    SetStringWithPrefix("ToolpathName", prefix, target, m_toolpathName);
    SetDoubleWithPrefix("StartDepth", prefix, target, m_startDepth);
    SetStringWithPrefix("StartDepthFormula", prefix, target, m_startDepthFormula);
    SetDoubleWithPrefix("CutDepth", prefix, target, m_cutDepth);
    SetStringWithPrefix("CutDepthFormula", prefix, target, m_cutDepthFormula);
    SetIntWithPrefix("CutDirection", prefix, target, m_cutDirection);
    SetIntWithPrefix("ProfileType", prefix, target, m_profileType);
    SetDoubleWithPrefix("Allowance", prefix, target, m_allowance);
    SetStringWithPrefix("AllowanceFormula", prefix, target, m_allowanceFormula);
    SetDoubleWithPrefix("Tolerance", prefix, target, m_tolerance);
    SetBoolWithPrefix("PreserveArcs", prefix, target, m_preserveArcs);
    SetBoolWithPrefix("ShowAdvancedOptions", prefix, target, m_showAdvancedOptions);
    return true;
}

bool mcToolpathParameterData::ReadKeys(utParameterObject* source, std::string_view prefix, bool& inMM, double& factor)
{
    if (!source || prefix.empty())
        return false;
    const int32_t version = HasParameterWithPrefix("BaseTPD_Version", prefix, source, utParameter::Int)
                                ? GetIntWithPrefix("BaseTPD_Version", prefix, source, 1, false)
                                : 1;
    auto readText = [&](std::string_view key, std::string& field) {
        field = std::string(GetStringWithPrefix(key, prefix, source, field, true));
    };
    inMM = GetBoolWithPrefix("InMM", prefix, source, true, true);
    if (m_toolpathName.empty())
        readText("ToolpathName", m_toolpathName);
    m_startDepth = GetDoubleWithPrefix("StartDepth", prefix, source, m_startDepth, true);
    m_cutDepth = GetDoubleWithPrefix("CutDepth", prefix, source, m_cutDepth, true);
    m_cutDirection = GetIntWithPrefix("CutDirection", prefix, source, m_cutDirection, true);
    m_profileType = GetIntWithPrefix("ProfileType", prefix, source, m_profileType, true);
    m_allowance = GetDoubleWithPrefix("Allowance", prefix, source, m_allowance, true);
    m_tolerance = GetDoubleWithPrefix("Tolerance", prefix, source, m_tolerance, true);
    m_preserveArcs = GetBoolWithPrefix("PreserveArcs", prefix, source, m_preserveArcs, true);
    auto readFormula = [&](std::string_view key, std::string& field) {
        if (version > 1 || HasParameterWithPrefix(key, prefix, source, utParameter::String))
            readText(key, field);
    };
    readFormula("StartDepthFormula", m_startDepthFormula);
    readFormula("CutDepthFormula", m_cutDepthFormula);
    readFormula("AllowanceFormula", m_allowanceFormula);
    if (version > 1)
        m_showAdvancedOptions = GetBoolWithPrefix("ShowAdvancedOptions", prefix, source, m_showAdvancedOptions, true);
    factor = 1.0;
    if (inMM != IsMetric()) {
        factor = inMM ? kInchesPerMillimetre : 25.4;
        m_startDepth *= factor;
        m_cutDepth *= factor;
        m_allowance *= factor;
        m_tolerance *= factor;
    }
    return true;
}

bool mcToolpathParameterData::Read(utParameterObject*) { return false; }

bool mcToolpathParameterData::Write(utParameterObject*) const { return false; }
