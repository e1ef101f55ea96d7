#pragma once
// The program's texts by numeric string id and by "IDS_" key. A language library fills the
// table (SetStringTable, LoadStringTableFile); until anything has, the first lookup loads
// "resources/strings/ENU.tsv" from the program folder, else from the source tree's resources.
// Lookups of a missing id or key answer false (or an empty text) and never fail otherwise.
//
// Table files hold one text a line: "id<TAB>IDS_KEY<TAB>text", where the key may be empty
// and the text may use \n, \t, \r and \\ for the characters a line cannot hold. Empty lines
// and lines starting with '#' are skipped.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

bool LookupString(unsigned id, std::string& out);
// The text of an id, or an empty text when the id is missing.
std::string LoadStringId(unsigned id);
bool LookupStringKey(std::string_view key, std::string& out);

// Replaces the table (and its keys) with these texts.
void SetStringTable(std::unordered_map<unsigned, std::string> texts);
// Replaces the table with a table file's texts. False, with the table unchanged and *error
// naming the line, when the file cannot be read or a line is not of the form above.
bool LoadStringTableFile(const std::filesystem::path& file, std::string* error = nullptr);
// Where the first lookup looks for a table file of that language ("ENU"), in order.
std::vector<std::filesystem::path> StringTableCandidates(std::string_view language);
