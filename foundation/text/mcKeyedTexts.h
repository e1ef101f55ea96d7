#pragma once
// Texts looked up by their "IDS_" key: the language library's text of the key's numeric string id
// when it has one, else the program's built-in English text (a key with no numeric id is looked
// up by name in the language table). Keys compare exactly, case included; a key the program does
// not know answers "Unknown string!". Every text is returned by value, so lookups are safe from
// any thread.

#include <initializer_list>
#include <string>
#include <string_view>

std::string mcLoadStringByKey(std::string_view key);

// The language library's text of a string id, or english when it has none (or an empty one).
std::string LoadResourceText(unsigned id, std::string_view english);
// LoadResourceText with an empty default.
std::string LoadResourceTextOrEmpty(unsigned id);

// A table text with one integer placeholder: each "%d" becomes the value and "%%" a percent
// sign; any other '%' stays as written, so a translated text cannot make the call read an
// argument it was not given.
std::string FormatTextInt(std::string_view format, int value);

// The string id behind a key, 0 for a key the table does not know or one looked up by name only.
unsigned mcStringIdOfKey(std::string_view key);

// The text with each "%s" replaced by the next argument ("%%" is a percent sign); a "%s" past the
// last argument stays as it is. Texts from language tables go through here, never through printf.
std::string mcFormatText(std::string_view format, std::initializer_list<std::string_view> args);
