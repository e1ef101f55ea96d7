/*
 * Keeps named settings in sections, held whole in memory and mirrored in one text file that people
 * can edit. The public methods lock the mutex and hand over to State, whose own methods take no
 * lock and rely on the caller holding it. A read first compares the file's stamp with the one last
 * seen and parses the file again if it changed. A set does the same, changes the value in memory,
 * then renders all values and replaces the file, or leaves that to the end of an open batch. While
 * dirty is set, memory counts as newer than the file and is not reloaded.
 */
#include "platform/ProfileStore.h"

#include <charconv>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unordered_map>
#include <variant>

#include "platform/AtomicFile.h"
#include "platform/FileArchiveStream.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

using Value = std::variant<int, std::string, std::vector<uint8_t>>;

// The name keeps the spelling it was first stored with; later sets that differ only in case change
// the value alone.
struct Entry {
    std::string name;
    Value value;
};

// Names are found through hash maps keyed by their case-folded form, so a profile of many values
// loads in linear time; the vectors keep the file's order for writing.
using NameIndex = std::unordered_map<std::string, size_t>;

// For each entry, index must hold its folded name with its position in entries, so both change
// together in Put and Remove.
struct Section {
    std::string name;
    std::vector<Entry> entries;
    NameIndex index; // folded name -> position in entries

    // The pointer leads into the vector and holds only until an entry is added or removed.
    Entry* Find(std::string_view entryName)
    {
        auto it = index.find(FoldCaseKey(entryName));
        return it == index.end() ? nullptr : &entries[it->second];
    }
    // True when the value is new or differs from the one held.
    bool Put(std::string_view entryName, Value value)
    {
        // entries.size() is the place the new entry is about to take; for a known name try_emplace
        // changes nothing and gives the position already held.
        auto [it, added] = index.try_emplace(FoldCaseKey(entryName), entries.size());
        if (added) {
            entries.push_back(Entry{std::string(entryName), std::move(value)});
            return true;
        }
        Value& held = entries[it->second].value;
        // Variants are equal only when the type matches too, so replacing the number 5 by the text
        // "5" counts as a change.
        if (held == value)
            return false;
        held = std::move(value);
        return true;
    }
    bool Remove(std::string_view entryName)
    {
        auto it = index.find(FoldCaseKey(entryName));
        if (it == index.end())
            return false;
        // Copied out because the iterator is dead after the erase. Positions behind the gap then
        // move down by one: with entries at 0, 1 and 2, removing 1 makes 2 into 1.
        const size_t at = it->second;
        index.erase(it);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& [key, position] : index)
            if (position > at)
                --position;
        return true;
    }
};

// What identifies one version of the file on disk: a replaced file has a new inode.
struct Stamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    // Two stamps of a missing file are equal, so its absence does not cause a reload at every
    // access.
    bool operator==(const Stamp&) const = default;
};

Stamp StampOf(const fs::path& file)
{
    Stamp stamp;
    struct stat st {};
    // stat follows a symbolic link, so the stamp describes the file the values really come from.
    // Any failure counts as a missing file.
    if (::stat(file.c_str(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    // Nanoseconds let two writes within the same second be told apart where the file system
    // records them.
    stamp.mtimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return stamp;
}

const char kHex[] = "0123456789abcdef";

// Escapes line ends and other control characters, so that a value stays on one line, which Load
// depends on as it splits the file at each '\n'.
void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        // char may be signed; as a negative number a byte from 0x80 up would pass for a control
        // character below instead of being copied unchanged.
        unsigned char u = static_cast<unsigned char>(c);
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20 || u == 0x7F) {
                out += "\\x";
                // High half first: 0x1B becomes \x1b.
                out += kHex[u >> 4];
                out += kHex[u & 15];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the closing quote.
// An unknown escape keeps its backslash, so a hand-written path such as "C:\temp" survives.
std::optional<std::string> ReadQuoted(std::string_view text, size_t& pos)
{
    std::string out;
    for (size_t i = pos + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            // pos moves only on success; without a closing quote the caller's position stays where
            // it was.
            pos = i + 1;
            return out;
        }
        // A backslash at the very end has nothing to escape and is kept as a plain character.
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        char e = text[++i];
        switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x':
            // Both digits must be there and valid: \x1b gives 1 * 16 + 11 = 27. Otherwise the
            // backslash and the x are kept as text.
            if (i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 && HexDigitValue(text[i + 2]) >= 0) {
                out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
                i += 2;
                break;
            }
            [[fallthrough]];
        default: out += '\\'; out += e;
        }
    }
    return std::nullopt;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// True for names that would not read back as written: outer blanks are trimmed, a leading ';' or
// '#' starts a comment, '=' ends a name and '[' opens a header. An empty name is written as "".
bool NeedsQuotes(std::string_view name)
{
    if (name.empty() || IsBlank(name.front()) || IsBlank(name.back()) || name.front() == ';' || name.front() == '#')
        return true;
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '=' || c == '"' || c == '[' || c == ']' || c == '\\')
            return true;
    }
    return false;
}

void AppendName(std::string& out, std::string_view name)
{
    if (NeedsQuotes(name))
        AppendQuoted(out, name);
    else
        out += name;
}

// The form decides the type: a quote starts a text, "hex:" starts bytes, a whole number in range
// is an int, and anything else is taken as text without quotes. A broken quoted text or hex block
// gives nothing, and Load then passes over the line.
std::optional<Value> ParseValue(std::string_view text)
{
    if (!text.empty() && text.front() == '"') {
        size_t pos = 0;
        auto quoted = ReadQuoted(text, pos);
        // Only blanks may follow the closing quote.
        if (!quoted || !Trim(text.substr(pos)).empty())
            return std::nullopt;
        return Value(std::move(*quoted));
    }
    if (text.substr(0, 4) == "hex:") {
        std::string_view digits = text.substr(4);
        // A byte takes two digits, so an odd count cannot be read; no digits at all give an empty
        // block.
        if (digits.size() % 2 != 0)
            return std::nullopt;
        std::vector<uint8_t> bytes;
        bytes.reserve(digits.size() / 2);
        for (size_t i = 0; i < digits.size(); i += 2) {
            int hi = HexDigitValue(digits[i]), lo = HexDigitValue(digits[i + 1]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
        }
        return Value(std::move(bytes));
    }
    std::string_view digits = text;
    // from_chars does not take a leading '+'.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    // Wide enough to test the range before narrowing: 4294967295 is accepted and held as -1, while
    // 4294967296 is out of range and stays a text.
    long long number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A 32-bit value either way round, as the registry's double word holds it.
    if (!digits.empty() && ec == std::errc() && end == digits.data() + digits.size() && number >= -2147483648LL &&
        number <= 4294967295LL)
        return Value(static_cast<int>(static_cast<uint32_t>(number)));
    return Value(std::string(text));
}

// Reads "name" or a quoted name up to the given delimiter; pos ends at the delimiter.
std::optional<std::string> ParseName(std::string_view line, size_t& pos, char delimiter)
{
    size_t start = pos;
    while (start < line.size() && IsBlank(line[start]))
        ++start;
    // Inside quotes the delimiter is part of the name, so the search for it starts after the
    // closing quote.
    if (start < line.size() && line[start] == '"') {
        size_t after = start;
        auto name = ReadQuoted(line, after);
        while (name && after < line.size() && IsBlank(line[after]))
            ++after;
        if (!name || after >= line.size() || line[after] != delimiter)
            return std::nullopt;
        pos = after;
        return name;
    }
    // The first delimiter ends a plain name: a=b=c is the name a with the value b=c.
    size_t end = line.find(delimiter, start);
    if (end == std::string_view::npos)
        return std::nullopt;
    pos = end;
    return std::string(Trim(line.substr(start, end - start)));
}

} // namespace

// Everything here is guarded by mutex, which the methods of ProfileStore lock before they call in;
// locking it again from a method of State would deadlock.
struct ProfileStore::State {
    mutable std::mutex mutex;
    fs::path file;
    // False forces the next Refresh to load even when the stamps are equal, as for a new path.
    bool loaded = false;
    bool dirty = false;      // holds values that the last write did not get to disk
    bool unreadable = false; // the file exists but could not be read: never write over it
    int batchDepth = 0;      // open batches: sets wait for the outermost one's end
    // The file as last loaded or saved; Refresh compares against it.
    Stamp stamp;
    // In file order; the section "" (the values above the first header) is always first, and
    // written only when it holds values.
    std::vector<Section> sections{Section{}};
    NameIndex sectionIndex{{std::string(), 0}}; // folded name -> position in sections

    void Clear();
    void Refresh();
    void Load();
    bool Save();
    // Saves unless a batch is open; answers whether the file is as the values are (or will be).
    bool SaveUnlessBatched();
    std::string Render() const;
    Section* FindSection(std::string_view name);
    const Value* Find(std::string_view section, std::string_view name);
    // Changes memory only, which is what Load needs; Set adds the refresh before and the save
    // after.
    bool Put(std::string_view section, std::string_view name, Value value);
    bool Set(std::string_view section, std::string_view name, Value value);
};

void ProfileStore::State::Refresh()
{
    // Values that could not be written stay until a write succeeds, rather than being lost to
    // a reload.
    if (dirty)
        return;
    // Costs one stat per access, which is how edits made by other programs are noticed.
    Stamp now = StampOf(file);
    if (!loaded || !(now == stamp))
        Load();
}

void ProfileStore::State::Clear()
{
    // Both are reset together, so that position 0 stays the section "" that the index points to.
    sections.assign(1, Section{});
    sectionIndex = {{std::string(), 0}};
}

void ProfileStore::State::Load()
{
    Clear();
    // Set even if reading fails below, so a bad file is tried again only when its stamp changes.
    loaded = true;
    // Taken before reading: if the file is replaced meanwhile, the next Refresh sees a different
    // stamp and loads again.
    stamp = StampOf(file);
    std::string text;
    unreadable = false;
    FileArchiveStream in;
    if (stamp.exists) {
        try {
            char buffer[8192];
            // A missing file never gets here and stays writable, so the first save can create it.
            unreadable = !in.Open(file, FileArchiveStream::ReadOnly);
            while (!unreadable)
                if (size_t got = in.Read(buffer, sizeof buffer))
                    text.append(buffer, got);
                else
                    break;
        } catch (const ArchiveError&) {
            unreadable = true;
        }
    }
    // The lines read before a read error still count.
    std::string current;   // the section that the following lines belong to
    bool inSection = true; // false after a header that does not read, so its lines are dropped
    std::string_view rest = text;
    while (!rest.empty()) {
        size_t eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        // Files with CR LF line ends read the same as those with LF.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            size_t pos = 1;
            std::optional<std::string> name;
            // A quoted header may hold ']' within its name and must have nothing but blanks after
            // the closing bracket.
            if (line.size() > 1 && line[1] == '"') {
                name = ParseName(line, pos, ']');
                if (name && !Trim(line.substr(pos + 1)).empty())
                    name.reset();
            } else if (line.back() == ']') {
                // Takes all between the first and the last bracket, less outer blanks: "[ Main ]"
                // gives Main.
                name = std::string(Trim(line.substr(1, line.size() - 2)));
            }
            inSection = name.has_value();
            if (inSection)
                current = *name;
            continue;
        }
        if (!inSection)
            continue;
        size_t pos = 0;
        auto name = ParseName(line, pos, '=');
        if (!name)
            continue;
        auto value = ParseValue(Trim(line.substr(pos + 1)));
        if (!value)
            continue;
        // When a name comes twice in a section, the later value wins at the earlier place; a
        // section header that comes again continues the first one. A header without values creates
        // no section.
        Put(current, *name, std::move(*value));
    }
}

// Writes the values held in memory and nothing else, so comments in the old file are not carried
// over.
std::string ProfileStore::State::Render() const
{
    std::string out = "; Calvora settings: integers as 123, texts in double quotes, bytes as hex:\n";
    for (const Section& section : sections) {
        // A section whose last value was removed stays in memory but loses its header here.
        if (section.entries.empty())
            continue;
        if (!section.name.empty()) {
            out += "\n[";
            AppendName(out, section.name);
            out += "]\n";
        }
        for (const Entry& entry : section.entries) {
            AppendName(out, entry.name);
            out += '=';
            if (auto* i = std::get_if<int>(&entry.value)) {
                out += std::to_string(*i);
            } else if (auto* s = std::get_if<std::string>(&entry.value)) {
                // Texts are always quoted, so the text "123" does not come back as a number.
                AppendQuoted(out, *s);
            } else {
                out += "hex:";
                for (uint8_t b : std::get<std::vector<uint8_t>>(entry.value)) {
                    out += kHex[b >> 4];
                    out += kHex[b & 15];
                }
            }
            out += '\n';
        }
    }
    return out;
}

// Leaves dirty to the callers, who set it from the answer.
bool ProfileStore::State::Save()
{
    // An empty path means there is nowhere to write; the values then live in memory only.
    if (file.empty() || unreadable)
        return false;
    std::error_code ec;
    // Writing through a link would replace the link with a file; write where it points instead.
    fs::path target = fs::is_symlink(file, ec) ? fs::canonical(file, ec) : file;
    // A link that cannot be resolved, such as one to a missing file, is written at its own path.
    if (ec)
        target = file;
    if (fs::path folder = target.parent_path(); !folder.empty())
        fs::create_directories(folder, ec);
    const std::string text = Render();
    if (!WriteFileAtomically(target, [&](ArchiveStream& out) { out.Write(text.data(), text.size()); }))
        return false;
    // Without the new stamp the next access would take this write for a foreign change and load
    // the file again.
    stamp = StampOf(file);
    return true;
}

Section* ProfileStore::State::FindSection(std::string_view name)
{
    auto it = sectionIndex.find(FoldCaseKey(name));
    return it == sectionIndex.end() ? nullptr : &sections[it->second];
}

// The pointer leads into State and holds until the next reload or change, so the getters copy the
// value before they unlock.
const Value* ProfileStore::State::Find(std::string_view section, std::string_view name)
{
    Refresh();
    Section* s = FindSection(section);
    const Entry* entry = s ? s->Find(name) : nullptr;
    return entry ? &entry->value : nullptr;
}

bool ProfileStore::State::Put(std::string_view section, std::string_view name, Value value)
{
    // Position for the section about to be added, as in Section::Put; a known section keeps its
    // own.
    auto [it, added] = sectionIndex.try_emplace(FoldCaseKey(section), sections.size());
    if (added)
        sections.push_back(Section{std::string(section), {}, {}});
    return sections[it->second].Put(name, std::move(value));
}

bool ProfileStore::State::SaveUnlessBatched()
{
    // True here means only that the value is held; whether it reached the disk is told by
    // EndBatch.
    if (batchDepth > 0) {
        dirty = true; // written at the batch's end; no reload drops it meanwhile
        return true;
    }
    dirty = !Save();
    return !dirty;
}

bool ProfileStore::State::Set(std::string_view section, std::string_view name, Value value)
{
    // A save rewrites the whole file, so changes made by others must be read in first or they
    // would be overwritten.
    Refresh();
    // A value the file already holds needs no write (and no sync); one held only in memory after
    // a failed write is still dirty and is written.
    if (!Put(section, name, std::move(value)) && !dirty)
        return true;
    return SaveUnlessBatched();
}

// Reads nothing yet; the first get or set loads the file.
ProfileStore::ProfileStore(fs::path file) : m_state(std::make_unique<State>()) { m_state->file = std::move(file); }

// Defined here because unique_ptr needs the complete State to delete it.
ProfileStore::~ProfileStore() = default;

ProfileStore& ProfileStore::Program()
{
    // The path is worked out on the first call; changing the environment later does not move the
    // store.
    static ProfileStore store(DefaultPath());
    return store;
}

// CALVORA_PROFILE names the file itself, the other two variables only a base folder: with
// HOME=/home/u that is /home/u/.config. A variable set to an empty text counts as not set. With
// none of them the path is empty and saves answer false.
fs::path ProfileStore::DefaultPath()
{
    if (const char* path = std::getenv("CALVORA_PROFILE"); path && *path)
        return fs::path(path);
    fs::path config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        config = fs::path(home) / ".config";
    else
        return {};
    return config / "Korvane" / "CalvoraV4.ini";
}

fs::path ProfileStore::GetPath() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->file;
}

void ProfileStore::SetPath(fs::path file)
{
    std::lock_guard lock(m_state->mutex);
    m_state->file = std::move(file);
    // The next access loads the new file. dirty has to be cleared as well, or Refresh would skip
    // that load; values not yet written to the old path are dropped.
    m_state->loaded = false;
    m_state->dirty = false;
    m_state->Clear();
}

// Gives a value only if it is held as a number; a quoted "12" is a text and gives nothing.
std::optional<int> ProfileStore::GetInt(std::string_view section, std::string_view name) const
{
    std::lock_guard lock(m_state->mutex);
    const Value* value = m_state->Find(section, name);
    if (auto* i = value ? std::get_if<int>(value) : nullptr)
        return *i;
    return std::nullopt;
}

std::optional<std::string> ProfileStore::GetString(std::string_view section, std::string_view name) const
{
    std::lock_guard lock(m_state->mutex);
    const Value* value = m_state->Find(section, name);
    if (!value)
        return std::nullopt;
    if (auto* s = std::get_if<std::string>(value))
        return *s;
    // An unquoted number in a hand-written file is held as an int, yet callers may want it as
    // text. Its spelling is not kept: 007 comes back as "7".
    if (auto* i = std::get_if<int>(value))
        return std::to_string(*i);
    return std::nullopt;
}

std::optional<std::vector<uint8_t>> ProfileStore::GetBinary(std::string_view section, std::string_view name) const
{
    std::lock_guard lock(m_state->mutex);
    const Value* value = m_state->Find(section, name);
    // Only a "hex:" value or one stored by SetBinary qualifies; texts are not converted.
    if (auto* b = value ? std::get_if<std::vector<uint8_t>>(value) : nullptr)
        return *b;
    return std::nullopt;
}

bool ProfileStore::SetInt(std::string_view section, std::string_view name, int value)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->Set(section, name, Value(value));
}

bool ProfileStore::SetString(std::string_view section, std::string_view name, std::string_view value)
{
    std::lock_guard lock(m_state->mutex);
    return m_state->Set(section, name, Value(std::string(value)));
}

bool ProfileStore::SetBinary(std::string_view section, std::string_view name, const uint8_t* bytes, size_t count)
{
    std::lock_guard lock(m_state->mutex);
    // A null pointer stores an empty block whatever count says.
    std::vector<uint8_t> block(bytes, bytes + (bytes ? count : 0));
    return m_state->Set(section, name, Value(std::move(block)));
}

bool ProfileStore::Remove(std::string_view section, std::string_view name)
{
    std::lock_guard lock(m_state->mutex);
    m_state->Refresh();
    Section* s = m_state->FindSection(section);
    // A value that is not there is already removed, so this succeeds without a write.
    if (!s || !s->Remove(name))
        return true;
    return m_state->SaveUnlessBatched();
}

void ProfileStore::BeginBatch()
{
    std::lock_guard lock(m_state->mutex);
    // Batches nest: sets are written when as many EndBatch calls have been made as BeginBatch
    // calls.
    ++m_state->batchDepth;
}

bool ProfileStore::EndBatch()
{
    std::lock_guard lock(m_state->mutex);
    // The order of the tests matters: zero is checked before counting down, so an extra EndBatch
    // cannot take the depth below zero. With two batches open, the first call goes from 2 to 1 and
    // returns, the second reaches 0 and saves if something changed.
    if (m_state->batchDepth == 0 || --m_state->batchDepth > 0 || !m_state->dirty)
        return true;
    // After a failed write dirty stays set, so the values are kept and the next set tries again.
    m_state->dirty = !m_state->Save();
    return !m_state->dirty;
}
