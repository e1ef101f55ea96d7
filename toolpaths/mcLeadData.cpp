#include "toolpaths/mcLeadData.h"

#include "foundation/params/utParameterObject.h"
#include "foundation/settings/utProfile.h"
#include "toolpaths/mcUnitsFactor.h"

namespace {
constexpr int32_t kVersion = 1;
} // namespace

mcLeadData::mcLeadData() : m_leadLength(IsMetric() ? 25.0 : 1.0), m_circularRadius(IsMetric() ? 50.0 : 2.0) {}

bool mcLeadData::IsPresent(const utParameterObject* list)
{
    return list && list->HasParameter("_mcldVersion", utParameter::Int);
}

void mcLeadData::ConvertLengths(double factor)
{
    if (factor == 1.0)
        return;
    m_leadLength *= factor;
    m_circularRadius *= factor;
    m_overcutDistance *= factor;
}

bool mcLeadData::Write(utParameterObject* target) const
{
    if (!target)
        return false;
    target->SetInt("_mcldVersion", kVersion);
    target->SetBool("_mcldInMM", IsMetric());
    target->SetBool("_mcldDoRamping", m_doLeadIn);
    target->SetBool("_mcldDoLeadOut", m_doLeadOut);
    target->SetInt("_mcldLeadType", m_leadType);
    target->SetDouble("_mcldLeadLength", m_leadLength);
    target->SetDouble("_mcldLinearAngle", m_linearAngle);
    target->SetDouble("_mcldCircularRadius", m_circularRadius);
    target->SetDouble("_mcldOvercutDistance", m_overcutDistance);
    return true;
}

bool mcLeadData::Read(utParameterObject* source)
{
    if (!IsPresent(source))
        return false;
    m_newerVersion = source->GetInt("_mcldVersion", 999, false) > kVersion;
    m_doLeadIn = source->GetBool("_mcldDoRamping", m_doLeadIn, true);
    m_doLeadOut = source->GetBool("_mcldDoLeadOut", m_doLeadOut, true);
    m_leadType = source->GetInt("_mcldLeadType", m_leadType, true);
    m_leadLength = source->GetDouble("_mcldLeadLength", m_leadLength, true);
    m_linearAngle = source->GetDouble("_mcldLinearAngle", m_linearAngle, true);
    m_circularRadius = source->GetDouble("_mcldCircularRadius", m_circularRadius, true);
    m_overcutDistance = source->GetDouble("_mcldOvercutDistance", m_overcutDistance, true);
    ConvertLengths(mcStoredUnitsFactor(source->GetBool("_mcldInMM", IsMetric(), false)));
    return true;
}

void mcLeadData::WriteToProfile(std::string_view section) const
{
    if (section.empty())
        return;
    ProfileSetInt(section, "leadsVersion", kVersion);
    ProfileSetBool(section, "leadsInMM", IsMetric());
    ProfileSetBool(section, "_mcldDoRamping", m_doLeadIn);
    ProfileSetBool(section, "_mcldDoLeadOut", m_doLeadOut);
    ProfileSetInt(section, "_mcldLeadType", m_leadType);
    ProfileSetDouble(section, "_mcldLeadLength", m_leadLength);
    ProfileSetDouble(section, "_mcldLinearAngle", m_linearAngle);
    ProfileSetDouble(section, "_mcldCircularRadius", m_circularRadius);
    ProfileSetDouble(section, "_mcldOvercutDistance", m_overcutDistance);
}

void mcLeadData::ReadFromProfile(std::string_view section)
{
    if (section.empty())
        return;
    ProfileGetInt(section, "leadsVersion", kVersion);
    m_doLeadIn = ProfileGetBool(section, "_mcldDoRamping", m_doLeadIn);
    m_doLeadOut = ProfileGetBool(section, "_mcldDoLeadOut", m_doLeadOut);
    m_leadType = ProfileGetInt(section, "_mcldLeadType", m_leadType);
    m_leadLength = ProfileGetDouble(section, "_mcldLeadLength", m_leadLength);
    m_linearAngle = ProfileGetDouble(section, "_mcldLinearAngle", m_linearAngle);
    m_circularRadius = ProfileGetDouble(section, "_mcldCircularRadius", m_circularRadius);
    m_overcutDistance = ProfileGetDouble(section, "_mcldOvercutDistance", m_overcutDistance);
    ConvertLengths(mcStoredUnitsFactor(ProfileGetBool(section, "leadsInMM", IsMetric())));
}
