#include "foundation/settings/utRandomValue.h"

#include <algorithm>
#include <string>

#include "foundation/params/utParameterObject.h"
#include "foundation/settings/utProfile.h"
#include "platform/RunTimeRandom.h"

CALVORA_IMPLEMENT_SERIAL(utRandomValue, SerialObject, 1)

namespace {

std::string Key(std::string_view name, const char* suffix) { return std::string(name) + suffix; }

} // namespace

void utRandomValue::SetRatios(double a, double b)
{
    m_minRatio = std::min(a, b);
    m_maxRatio = std::max(a, b);
}

void utRandomValue::Set(double value, double a, double b)
{
    m_value = value;
    SetRatios(a, b);
}

double utRandomValue::GetValue() const
{
    if (m_value == 0.0)
        return 0.0;
    const double low = m_value * m_minRatio;
    const double high = m_value * m_maxRatio;
    if (high <= low)
        return low;
    return low + (RunTimeRand() / 32767.0) * (high - low);
}

void utRandomValue::SaveToProfile(std::string_view section, std::string_view name) const
{
    if (section.empty() || name.empty())
        return;
    ProfileSetDouble(section, Key(name, "_Value"), m_value);
    ProfileSetDouble(section, Key(name, "_MinRatio"), m_minRatio);
    ProfileSetDouble(section, Key(name, "_MaxRatio"), m_maxRatio);
}

void utRandomValue::LoadFromProfile(std::string_view section, std::string_view name)
{
    if (section.empty() || name.empty())
        return;
    m_value = ProfileGetDouble(section, Key(name, "_Value"), m_value);
    m_minRatio = ProfileGetDouble(section, Key(name, "_MinRatio"), m_minRatio);
    m_maxRatio = ProfileGetDouble(section, Key(name, "_MaxRatio"), m_maxRatio);
}

void utRandomValue::SaveToParameters(utParameterObject* object, std::string_view name) const
{
    if (!object || name.empty())
        return;
    object->SetDouble(Key(name, "_Value"), m_value);
    object->SetDouble(Key(name, "_MinRatio"), m_minRatio);
    object->SetDouble(Key(name, "_MaxRatio"), m_maxRatio);
}

void utRandomValue::LoadFromParameters(utParameterObject* object, std::string_view name)
{
    if (!object || name.empty())
        return;
    m_value = object->GetDouble(Key(name, "_Value"), m_value, true);
    m_minRatio = object->GetDouble(Key(name, "_MinRatio"), m_minRatio, true);
    m_maxRatio = object->GetDouble(Key(name, "_MaxRatio"), m_maxRatio, true);
}

void utRandomValue::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_value << m_minRatio << m_maxRatio;
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version > 1)
        ThrowWrongVersion("utRandomValue::Serialize");
    ar >> m_value >> m_minRatio >> m_maxRatio;
}
