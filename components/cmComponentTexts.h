#pragma once
// The program's texts of component names by string id, with a built-in English text where the
// string table has none, so that names never come out empty.

#include <string>

std::string cmComponentText(unsigned id);
// The numbered default name (text 780) with its "%d" replaced by n.
std::string cmNumberedComponentName(int n);
