#pragma once
// Texts asked for by their "IDS_" key from code that has no string id of its own: the language
// table's text when it holds the key, else the built-in English text of the keys the libraries
// use, else the key itself, so a message never comes out empty.

#include <string>
#include <string_view>

std::string mcLoadStringByKey(std::string_view key);

// The keyed text with its first "%d" replaced by the value. Only that one placeholder is
// filled: a table text with other "%" sequences keeps them as they stand, never reads an
// argument that was not passed.
std::string FormatKeyedText(std::string_view key, int value);
