#include "foundation/settings/utSettingsWalk.h"

#include "foundation/settings/utProfile.h"

namespace {

template <class T> T Checked(T value, const T& def, bool (*valid)(T)) { return valid && !valid(value) ? def : value; }

} // namespace

void utSettingsLoad::Bool(std::string_view key, bool& field, utKey<bool> options)
{
    if (options.use == utKeyUse::WriteOnly)
        return;
    const bool def = options.def.value_or(field);
    field = Checked(ProfileGetBool(m_section, key, def), def, options.valid);
}

void utSettingsLoad::Int(std::string_view key, int& field, utKey<int> options)
{
    if (options.use == utKeyUse::WriteOnly)
        return;
    const int def = options.def.value_or(field);
    field = Checked(ProfileGetInt(m_section, key, def), def, options.valid);
}

void utSettingsLoad::Double(std::string_view key, double& field, utKey<double> options)
{
    if (options.use == utKeyUse::WriteOnly)
        return;
    const double def = options.def.value_or(field);
    field = Checked(ProfileGetDouble(m_section, key, def), def, options.valid);
}

void utSettingsLoad::String(std::string_view key, std::string& field, utKey<std::string> options)
{
    if (options.use == utKeyUse::WriteOnly)
        return;
    std::string def = options.def ? std::move(*options.def) : field;
    std::string value = ProfileGetString(m_section, key, def);
    if (options.valid && !options.valid(value))
        value = std::move(def);
    field = std::move(value);
}

void utSettingsSave::Bool(std::string_view key, const bool& field, utKey<bool> options)
{
    if (options.use != utKeyUse::ReadOnly)
        m_written = ProfileSetBool(m_section, key, field) && m_written;
}

void utSettingsSave::Int(std::string_view key, const int& field, utKey<int> options)
{
    if (options.use != utKeyUse::ReadOnly)
        m_written = ProfileSetInt(m_section, key, field) && m_written;
}

void utSettingsSave::Double(std::string_view key, const double& field, utKey<double> options)
{
    if (options.use != utKeyUse::ReadOnly)
        m_written = ProfileSetDouble(m_section, key, field) && m_written;
}

void utSettingsSave::String(std::string_view key, const std::string& field, utKey<std::string> options)
{
    if (options.use != utKeyUse::ReadOnly)
        m_written = ProfileSetString(m_section, key, field) && m_written;
}
