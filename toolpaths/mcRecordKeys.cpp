#include "toolpaths/mcRecordKeys.h"

#include "foundation/settings/utRandomValue.h"
#include "toolpaths/mcUnitsFactor.h"

void mcRecordKeys::Bool(std::string_view name, bool& field, int32_t from)
{
    if (Reads(from))
        field = utParameterObject::GetBoolWithPrefix(name, m_prefix, m_list, field, true);
}

void mcRecordKeys::Int(std::string_view name, int32_t& field, int32_t from)
{
    if (Reads(from))
        field = utParameterObject::GetIntWithPrefix(name, m_prefix, m_list, field, true);
}

void mcRecordKeys::Double(std::string_view name, double& field, int32_t from, bool converted)
{
    if (!Reads(from))
        return;
    field = utParameterObject::GetDoubleWithPrefix(name, m_prefix, m_list, field, true);
    if (converted)
        m_lengths.push_back(&field);
}

void mcRecordKeys::String(std::string_view name, std::string& field, int32_t from)
{
    if (Reads(from))
        field = std::string(utParameterObject::GetStringWithPrefix(name, m_prefix, m_list, field, true));
}

void mcRecordKeys::Random(std::string_view name, utRandomValue& field, int32_t from, bool converted)
{
    if (!Reads(from))
        return;
    field.LoadFromParameters(m_list, m_prefix + std::string(name));
    if (converted)
        m_randomLengths.push_back(&field);
}

void mcRecordKeys::ConvertLengths(double factor)
{
    if (factor == 1.0)
        return;
    for (double* length : m_lengths)
        *length *= factor;
    // Only the value is a length; the ratios apply to it whatever the units.
    for (utRandomValue* value : m_randomLengths)
        value->SetValue(value->GetBaseValue() * factor);
}

bool mcRecordKeys::HasVersion(utParameterObject* list, std::string_view prefix)
{
    if (!utParameterObject::HasParameterWithPrefix("Version", prefix, list, utParameter::Int))
        return false;
    ReadVersion(list, prefix);
    return true;
}

int32_t mcRecordKeys::ReadVersion(utParameterObject* list, std::string_view prefix)
{
    return utParameterObject::GetIntWithPrefix("Version", prefix, list, 999, true);
}

void mcRecordKeys::ConvertFromStoredUnits()
{
    ConvertLengths(
        mcStoredUnitsFactor(utParameterObject::GetBoolWithPrefix("InMM", m_prefix, m_list, IsMetric(), true)));
}

bool mcRecordKeys::WriteHead(const utParameterObject& record, utParameterObject* target, std::string_view prefix,
                             int32_t version, bool units)
{
    if (!target)
        return false;
    target->MergeParameters(record, true, false);
    utParameterObject::SetIntWithPrefix("Version", prefix, target, version);
    if (units)
        utParameterObject::SetBoolWithPrefix("InMM", prefix, target, IsMetric());
    return true;
}

bool mcRecordKeys::ReadHead(utParameterObject& record, utParameterObject* source, std::string_view prefix,
                            int32_t& version)
{
    if (!HasVersion(source, prefix))
        return false;
    version = ReadVersion(source, prefix);
    record.MergeParameters(*source, true, false);
    return true;
}
