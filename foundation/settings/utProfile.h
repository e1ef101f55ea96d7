#pragma once
// Typed access to the program's profile (platform/ProfileStore.h): one value per section and key.
// Reads never fail: a missing value, or one of another kind, gives the default. Booleans are
// stored as the integers 1 and 0, doubles as text in the C locale ("%1.10f"), so a profile reads
// the same whatever the user's locale. A set answers false only when the profile file could not
// be written; the value still holds for this run.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ProfileStore.h"

bool ProfileSetInt(std::string_view section, std::string_view key, int value);
int ProfileGetInt(std::string_view section, std::string_view key, int defaultValue);

bool ProfileSetBool(std::string_view section, std::string_view key, bool value);
// True when the stored integer is not 0.
bool ProfileGetBool(std::string_view section, std::string_view key, bool defaultValue);

bool ProfileSetString(std::string_view section, std::string_view key, std::string_view value);
std::string ProfileGetString(std::string_view section, std::string_view key, std::string_view defaultValue);

bool ProfileSetDouble(std::string_view section, std::string_view key, double value);
// The number at the start of the stored text. The default, exactly as given, when the value is
// missing, empty, does not begin with a number, or is not finite.
double ProfileGetDouble(std::string_view section, std::string_view key, double defaultValue);

// True when an integer is stored under the key.
bool ProfileHasInt(std::string_view section, std::string_view key);
// True when a text (or an integer, which reads as text) is stored under the key.
bool ProfileHasString(std::string_view section, std::string_view key);

// The bytes of a binary value of a sub-key of the profile; none when it is missing.
std::optional<std::vector<uint8_t>> ProfileGetBinary(std::string_view subKey, std::string_view valueName);
// Stores the bytes as a binary value; true when they were written.
bool ProfileSetBinary(std::string_view subKey, std::string_view valueName, const uint8_t* bytes, size_t count);

// The scope in which a form saves its settings: the sets inside it write the profile once, at
// the scope's end (ProfileStore::Batch on the program's profile).
class utProfileBatch : public ProfileStore::Batch {
public:
    utProfileBatch() : ProfileStore::Batch(ProfileStore::Program()) {}
};
