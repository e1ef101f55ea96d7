#pragma once
// Texts of the cutting tools by "IDS_" key: the language table's text of the key's string id when
// it has one, else the built-in English text. A key this table does not know answers the key
// itself, so a missing text shows where it is missing instead of an empty box.

#include <initializer_list>
#include <string>
#include <string_view>

std::string mcLoadStringByKey(std::string_view key);

// The string id behind a key, 0 for a key the table does not know.
unsigned mcStringIdOfKey(std::string_view key);

// The text with each "%s" replaced by the next argument ("%%" is a percent sign); a "%s" past the
// last argument stays as it is. Texts from language tables go through here, never through printf.
std::string mcFormatText(std::string_view format, std::initializer_list<std::string_view> args);
