/*
 * Moves the shared part of a toolpath's record between member fields and a prefixed parameter
 * list, with one field table serving both directions so that writing and reading agree on keys and
 * versions. WriteKeys puts the version and the unit flag in front of the table's fields; ReadKeys
 * fetches those two before converting, since the version governs the reading and the unit gives
 * the length factor. Copying does not use the table, because the class holds members that have no
 * row in it.
 */
#include "toolpaths/mcToolpathParameterData.h"

#include <algorithm>

#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "toolpaths/mcRecordFields.h"
#include "toolpaths/mcUnitsFactor.h"

namespace {
constexpr int32_t kBaseVersion = 2;
// 0.01 mm, the program's standard calculation tolerance.
constexpr double kStandardToleranceInches = 0.00039370078740000005;

// Behind "BaseTPD_Version" and "InMM". The formulas and the advanced flag came with version 2;
// a formula is read from an older list too when it holds one.
using R = mcToolpathParameterData;
constexpr mcRecordField<R> kFields[] = {
    {"ToolpathName", &R::m_toolpathName, 1, mcIntoEmpty},
    {"StartDepth", &R::m_startDepth, 1, mcLength},
    {"StartDepthFormula", &R::m_startDepthFormula, 2, mcWhenStored | mcLater},
    {"CutDepth", &R::m_cutDepth, 1, mcLength},
    {"CutDepthFormula", &R::m_cutDepthFormula, 2, mcWhenStored | mcLater},
    {"CutDirection", &R::m_cutDirection},
    {"ProfileType", &R::m_profileType},
    {"Allowance", &R::m_allowance, 1, mcLength},
    {"AllowanceFormula", &R::m_allowanceFormula, 2, mcWhenStored | mcLater},
    {"Tolerance", &R::m_tolerance, 1, mcLength},
    {"PreserveArcs", &R::m_preserveArcs},
    {"ShowAdvancedOptions", &R::m_showAdvancedOptions, 2, mcLater},
};
constexpr mcRecordTable<R> kTable{{}, kBaseVersion, kFields};
} // namespace

// The tolerance is set here because its default depends on the job's unit: 0.00039370 inch times
// 25.4 gives 0.01 in a millimetre job.
mcToolpathParameterData::mcToolpathParameterData()
    : m_tolerance(IsMetric() ? kStandardToleranceInches * kMillimetresPerInch : kStandardToleranceInches)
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

// Both copy operations rely on this list. A member added to the class has to be added here too, or
// a copy silently keeps its default or former value.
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
    // Lengths are stored as they stand, in the job's unit, so this flag is what lets a job in the
    // other unit convert them.
    SetBoolWithPrefix("InMM", prefix, target, IsMetric());
    kTable.WriteFields(*this, target, prefix);
    return true;
}

bool mcToolpathParameterData::ReadKeys(utParameterObject* source, std::string_view prefix, bool& inMM, double& factor)
{
    if (!source || prefix.empty())
        return false;
    // A list without a version key counts as version 1.
    const int32_t version = HasParameterWithPrefix("BaseTPD_Version", prefix, source, utParameter::Int)
                                ? GetIntWithPrefix("BaseTPD_Version", prefix, source, 1, false)
                                : 1;
    inMM = GetBoolWithPrefix("InMM", prefix, source, true, true);
    // A list of any version holds the first version's keys.
    mcRecordKeys keys(source, prefix, std::max(version, 1));
    kTable.ReadFields(*this, keys);
    kTable.ReadFields(*this, keys, mcFieldPass::Later);
    factor = mcStoredUnitsFactor(inMM);
    // Conversion waits until both passes are done, so it covers the lengths read in either. A
    // CutDepth stored as 10 in millimetres ends up as about 0.3937 in an inch job.
    keys.ConvertLengths(factor);
    return true;
}

bool mcToolpathParameterData::Read(utParameterObject*) { return false; }

bool mcToolpathParameterData::Write(utParameterObject*) const { return false; }
