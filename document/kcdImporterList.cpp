// The importer list and the shell's default look-ups over the program's list.
#include "document/kcdImporterList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "document/KorvaneAppShell.h"
#include "foundation/text/utStringTable.h"
#include "platform/At3dxLibrary.h"

namespace {

// Keeps one program-wide list of importable file kinds and answers look-ups over it.
// BuildImporterList empties and refills the list from a fixed table, then puts a combined entry at
// its head; the shell's FindImporter and GetImporterFilters read that same list. While it is
// empty, the search finds nothing and the filter is a lone "|". A search compares an extension
// with each entry's patterns and can resume after an earlier match, so a caller can go through
// several readers of one extension.
constexpr unsigned TextAllImportableKinds = 661;

// Lowers byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which bytes above 127 can have as plain char.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

// Expects the extension with its dot: ".dwg" becomes "*.dwg" and is compared without regard to
// case. With patterns "*.dxf; *.DWG", the first piece fails, the second loses its leading space,
// is lowered and matches.
bool ioFileImporterType::ClaimsExtension(std::string_view dottedExtension) const
{
    std::string wanted(1, '*');
    wanted.append(Lower(dottedExtension));
    // Each pattern is compared whole: a search for "d" must not find "*.dxf".
    size_t start = 0;
    // The last piece has no ';' after it, so its end becomes the size and start then moves to size
    // + 1, which ends the loop. Empty pieces never match, since the wanted text begins with '*'.
    while (start <= patterns.size()) {
        size_t end = patterns.find(';', start);
        if (end == std::string::npos)
            end = patterns.size();
        std::string_view pattern(patterns.data() + start, end - start);
        while (!pattern.empty() && pattern.front() == ' ')
            pattern.remove_prefix(1);
        while (!pattern.empty() && pattern.back() == ' ')
            pattern.remove_suffix(1);
        if (Lower(pattern) == wanted)
            return true;
        start = end + 1;
    }
    return false;
}

// Each entry is allocated on its own, so its address holds when the vector grows or a combined
// entry is inserted at the head. FindForExtension relies on this for its after pointer.
void ioFileImporterList::AddOwnKind(const std::string& description, const std::string& patterns, int value)
{
    m_entries.push_back(std::make_unique<ioFileImporterType>(
        ioFileImporterType{ioFileImporterType::Own, value, description, patterns}));
}

void ioFileImporterList::AddReaderKind(int value, const std::string& description, const std::string& patterns)
{
    m_entries.push_back(std::make_unique<ioFileImporterType>(
        ioFileImporterType{ioFileImporterType::Reader, value, description, patterns}));
}

void ioFileImporterList::AddCombinedKind(const std::string& description, bool includeOwn, bool includeReader,
                                         bool atHead)
{
    std::string joined;
    for (const auto& entry : m_entries) {
        const bool wanted = (entry->kind == ioFileImporterType::Own && includeOwn) ||
                            (entry->kind == ioFileImporterType::Reader && includeReader);
        // Combined entries are never joined into another one, and skipping empty patterns avoids a
        // doubled ';'.
        if (!wanted || entry->patterns.empty())
            continue;
        if (!joined.empty())
            joined += ';';
        joined += entry->patterns;
    }
    if (joined.empty())
        return;
    auto combined = std::make_unique<ioFileImporterType>(
        ioFileImporterType{ioFileImporterType::Combined, -1, description, std::move(joined)});
    if (atHead)
        m_entries.insert(m_entries.begin(), std::move(combined));
    else
        m_entries.push_back(std::move(combined));
}

// One STL entry gives "STL Files (*.stl)|*.stl||": each text ends in '|', and one more closes the
// list.
std::string ioFileImporterList::FilterText() const
{
    std::string text;
    for (const auto& entry : m_entries)
        text += entry->description + "|" + entry->patterns + "|";
    return text + "|";
}

std::string ioFileImporterList::FirstPatterns() const
{
    return m_entries.empty() ? std::string() : m_entries.front()->patterns;
}

const ioFileImporterType* ioFileImporterList::FindForExtension(std::string_view extension,
                                                               const ioFileImporterType* after) const
{
    if (extension.empty())
        return nullptr;
    std::string dotted;
    if (extension.front() != '.')
        dotted.push_back('.');
    dotted.append(extension);
    auto it = m_entries.begin();
    // The earlier match is found by address, and the search goes on behind it. A pointer that is
    // not in the list ends the search with null instead of starting over.
    if (after) {
        it = std::find_if(m_entries.begin(), m_entries.end(),
                          [after](const auto& entry) { return entry.get() == after; });
        if (it == m_entries.end())
            return nullptr;
        ++it;
    }
    // Combined entries claim the same extensions but name no single reader, so they are passed
    // over. Among the rest, list order decides which comes first.
    for (; it != m_entries.end(); ++it)
        if ((*it)->kind != ioFileImporterType::Combined && (*it)->ClaimsExtension(dotted))
            return it->get();
    return nullptr;
}

ioFileImporterList& GetImporterList()
{
    static ioFileImporterList list;
    return list;
}

void BuildImporterList()
{
    ioFileImporterList& list = GetImporterList();
    list.DeleteFileImporterTypes();
    // Every kind offered, with the reader that reads it: the program's own by its code, else the
    // outside reader by the kind it has for the extension. A kind nothing here reads (VRML) is
    // not offered, nor an extension the outside reader would have to guess the format of.
    constexpr int kOutsideReader = -1;
    // The row order is both the order of the filter texts and the order in which readers are
    // tried.
    static const struct {
        const char* description;
        const char* extension;
        int ownCode;
    } kinds[] = {
        {"Calvora Files (*.kjb3d)", "kjb3d", kImportJob}, {"3d Clipart Files (*.3dClip)", "3dClip", kImportClipart},
        {"STL Files (*.stl)", "stl", kImportStl},         {"Devari Did 3E Files (*.k3m)", "k3m", kImportK3m},
        {"Rhino 3DM Files (*.3dm)", "3dm", kImport3dm},   {"Object File Format (*.off)", "off", kImportOtherMesh},
        {"3D Studio (*.3ds)", "3ds", kOutsideReader},     {"3D Manufacturing Format (*.3mf)", "3mf", kOutsideReader},
        {"Collada (*.dae)", "dae", kOutsideReader},       {"DirectX (*.x)", "x", kOutsideReader},
        {"DXF (*.dxf)", "dxf", kOutsideReader},           {"FBX (*.fbx)", "fbx", kOutsideReader},
        {"glTF (*.gltf)", "gltf", kOutsideReader},        {"glTF Binary (*.glb)", "glb", kOutsideReader},
        {"LightWave (*.lwo)", "lwo", kOutsideReader},     {"Wavefront (*.obj)", "obj", kOutsideReader},
    };
    for (const auto& kind : kinds) {
        const std::string pattern = std::string("*.") + kind.extension;
        if (kind.ownCode != kOutsideReader) {
            list.AddOwnKind(kind.description, pattern, kind.ownCode);
            continue;
        }
        const std::vector<int> codes = At3dxKindsForPath(pattern);
        if (!codes.empty())
            list.AddReaderKind(codes.front(), kind.description, pattern);
    }
    // Must come after the loop, because it joins only the entries already present. Placed at the
    // head, its patterns are what FirstPatterns returns.
    list.AddCombinedKind(LoadStringId(TextAllImportableKinds), true, true, true);
}

const ioFileImporterType* IKorvaneAppShell::FindImporter(const std::string& path, const ioFileImporterType* after)
{
    if (path.empty())
        return nullptr;
    // Only the last extension counts: "part.v2.STL" gives ".STL", then ".stl". A name without one
    // gives an empty text, for which the search returns null.
    const std::string extension = std::filesystem::path(path).extension().string();
    return GetImporterList().FindForExtension(Lower(extension), after);
}

void IKorvaneAppShell::GetImporterFilters(std::string& filter, std::string& firstPatterns)
{
    filter = GetImporterList().FilterText();
    firstPatterns = GetImporterList().FirstPatterns();
}
