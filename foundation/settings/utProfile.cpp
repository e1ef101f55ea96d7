/*
 * Reads and writes settings in the program's ProfileStore, asking it at each call and keeping
 * nothing in between. Bools are stored as 0 or 1 and doubles as text, so an entry must be read by
 * the function that matches its writer. Setters pass on the store's own answer.
 */
#include "foundation/settings/utProfile.h"

#include "platform/Number.h"
#include "platform/ProfileStore.h"

bool ProfileSetInt(std::string_view section, std::string_view key, int value)
{
    return ProfileStore::Program().SetInt(section, key, value);
}

// A stored 0 is a value like any other and does not give the default.
int ProfileGetInt(std::string_view section, std::string_view key, int defaultValue)
{
    return ProfileStore::Program().GetInt(section, key).value_or(defaultValue);
}

bool ProfileSetBool(std::string_view section, std::string_view key, bool value)
{
    return ProfileSetInt(section, key, value ? 1 : 0);
}

bool ProfileGetBool(std::string_view section, std::string_view key, bool defaultValue)
{
    return ProfileGetInt(section, key, defaultValue ? 1 : 0) != 0;
}

bool ProfileSetString(std::string_view section, std::string_view key, std::string_view value)
{
    return ProfileStore::Program().SetString(section, key, value);
}

std::string ProfileGetString(std::string_view section, std::string_view key, std::string_view defaultValue)
{
    auto text = ProfileStore::Program().GetString(section, key);
    return text ? std::move(*text) : std::string(defaultValue);
}

// Ten decimals are kept: 0.01968503937 is stored as 0.0196850394.
bool ProfileSetDouble(std::string_view section, std::string_view key, double value)
{
    return ProfileSetString(section, key, FormatNumber("%1.10f", value));
}

double ProfileGetDouble(std::string_view section, std::string_view key, double defaultValue)
{
    auto text = ProfileStore::Program().GetString(section, key);
    if (!text)
        return defaultValue;
    double value = defaultValue;
    // The scan's result is not checked: value already holds the default and keeps it if the scan
    // sets nothing.
    ScanDouble(*text, value);
    return value;
}

bool ProfileHasInt(std::string_view section, std::string_view key)
{
    return ProfileStore::Program().GetInt(section, key).has_value();
}

// This is also the test for a double, which is stored as text.
bool ProfileHasString(std::string_view section, std::string_view key)
{
    return ProfileStore::Program().GetString(section, key).has_value();
}

std::optional<std::vector<uint8_t>> ProfileGetBinary(std::string_view subKey, std::string_view valueName)
{
    return ProfileStore::Program().GetBinary(subKey, valueName);
}

bool ProfileSetBinary(std::string_view subKey, std::string_view valueName, const uint8_t* bytes, size_t count)
{
    return ProfileStore::Program().SetBinary(subKey, valueName, bytes, count);
}
