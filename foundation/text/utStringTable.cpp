/*
 * Keeps the program's texts in one process-wide table that maps ids and keys to strings. Lookups
 * lock it, let EnsureFilled load the ENU file if nothing has filled it yet, and copy the text out.
 * SetStringTable and LoadStringTableFile replace the contents under the same mutex and set filled,
 * which stops the default from being loaded later.
 */
#include "foundation/text/utStringTable.h"

#include <fstream>
#include <mutex>
#include <vector>

#include "foundation/files/utDataFolders.h"
#include "foundation/files/utResource.h"
#include "platform/Number.h"

namespace {

struct StringTable {
    std::mutex mutex;
    bool filled = false;
    std::unordered_map<unsigned, std::string> byId;
    std::unordered_map<std::string, std::string> byKey;
};

// Built on first use, so a lookup made while other static objects are being initialised still
// finds a constructed table.
StringTable& Table()
{
    static StringTable table;
    return table;
}

std::string Unescape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case '\\': out += '\\'; break;
        default: // not an escape: kept as written
            out += '\\';
            out += text[i];
        }
    }
    return out;
}

bool ParseTableFile(const std::filesystem::path& file, std::unordered_map<unsigned, std::string>& byId,
                    std::unordered_map<std::string, std::string>& byKey, std::string& error)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open " + file.string();
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The file is opened in binary mode, so a CRLF line still carries its '\r' here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab1 = line.find('\t');
        const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        int id = -1;
        // For "12<TAB>IDS_OK<TAB>OK" tab1 is 2 and tab2 is 9, so the key is the 6 characters from
        // 3 and the text starts at 10. Further tabs belong to the text. Id 0 is accepted, a
        // negative one is not.
        if (tab2 == std::string::npos || !ParseInt(std::string_view(line).substr(0, tab1), id) || id < 0) {
            error = file.string() + ":" + std::to_string(number) + ": not \"id<TAB>key<TAB>text\"";
            return false;
        }
        std::string text = Unescape(std::string_view(line).substr(tab2 + 1));
        const std::string key = line.substr(tab1 + 1, tab2 - tab1 - 1);
        // The key's copy has to be made before text is moved into byId. A repeated id or key takes
        // the text of the later line.
        if (!key.empty())
            byKey[key] = text;
        byId[static_cast<unsigned>(id)] = std::move(text);
    }
    // getline stops in the same way at the end and on a read error; bad() tells them apart.
    if (in.bad()) {
        error = "cannot read " + file.string();
        return false;
    }
    return true;
}

// Fills the table from the first table file found, once, unless someone filled it already.
void EnsureFilled(StringTable& table)
{
    // The caller must hold table.mutex, since filled and both maps are changed here.
    if (table.filled)
        return;
    // Set before the search, so when no file can be used the table stays empty and later lookups
    // do not search the disk again.
    table.filled = true;
    std::error_code ec;
    for (const auto& candidate : StringTableCandidates("ENU")) {
        if (!std::filesystem::is_regular_file(candidate, ec))
            continue;
        std::string error;
        if (ParseTableFile(candidate, table.byId, table.byKey, error))
            return;
        // A file that fails halfway has already left entries, which must not mix with those of the
        // next candidate.
        table.byId.clear();
        table.byKey.clear();
    }
}

} // namespace

std::vector<std::filesystem::path> StringTableCandidates(std::string_view language)
{
    const std::string name = std::string(language) + ".tsv";
    std::vector<std::filesystem::path> candidates;
    for (const std::filesystem::path& folder : ProgramResourceFolders())
        candidates.push_back(folder / "strings" / name);
    return candidates;
}

bool LookupString(unsigned id, std::string& out)
{
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    EnsureFilled(table);
    auto it = table.byId.find(id);
    if (it == table.byId.end())
        return false;
    // Copied while the lock is held, because another thread may replace the maps as soon as it is
    // released.
    out = it->second;
    return true;
}

std::string LoadStringId(unsigned id)
{
    std::string text;
    LookupString(id, text);
    return text;
}

bool LookupStringKey(std::string_view key, std::string& out)
{
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    EnsureFilled(table);
    auto it = table.byKey.find(std::string(key));
    if (it == table.byKey.end())
        return false;
    out = it->second;
    return true;
}

void SetStringTable(std::unordered_map<unsigned, std::string> texts)
{
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    table.byId = std::move(texts);
    // These texts come without keys, so the old keys must go, or they would still answer with the
    // former table's texts.
    table.byKey.clear();
    table.filled = true;
}

bool LoadStringTableFile(const std::filesystem::path& file, std::string* error)
{
    // Parsed into local maps without the lock: a bad file leaves the table as it was, and lookups
    // need not wait for the disk.
    std::unordered_map<unsigned, std::string> byId;
    std::unordered_map<std::string, std::string> byKey;
    std::string message;
    if (!ParseTableFile(file, byId, byKey, message)) {
        if (error)
            *error = message;
        return false;
    }
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    table.byId = std::move(byId);
    table.byKey = std::move(byKey);
    table.filled = true;
    return true;
}
