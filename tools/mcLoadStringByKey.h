#pragma once
// Texts of the cutting tools by "IDS_" key: the language table's text of the key's string id when
// it has one, else the built-in English text. A key this table does not know answers the key
// itself, so a missing text shows where it is missing instead of an empty box.

#include <string>
#include <string_view>

std::string mcLoadStringByKey(std::string_view key);

// The string id behind a key, 0 for a key the table does not know.
unsigned mcStringIdOfKey(std::string_view key);
