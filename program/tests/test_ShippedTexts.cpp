// Every text the program names by id is in the shipped English table, so that no window shows
// "UNKNOWN STRING REQUESTED" or an empty caption: the captions, tooltips and rows of every form
// template the start-up registers, the menus' texts, the toolboxes' group captions and the start
// page's commands, and the ids the sources hand to the text lookups and message boxes (a number, or
// a constant the source or a header it includes defines).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/KorvaneToolboxGroups.h"
#include "app/qt/QtMenuData.h"
#include "foundation/services/utDialogTemplate.h"
#include "program/ProgramClasses.h"

namespace {

namespace fs = std::filesystem;

const fs::path& SourceRoot()
{
    static const fs::path root = fs::path(CALVORA_TESTDATA).parent_path();
    return root;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<unsigned> ShippedTextIds()
{
    std::set<unsigned> ids;
    std::istringstream in(ReadFile(SourceRoot() / "resources" / "strings" / "ENU.tsv"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#')
            ids.insert(static_cast<unsigned>(std::stoul(line.substr(0, line.find('\t')))));
    return ids;
}

// The ids of a resource folder's files (resources/menus/128 ...).
std::vector<int> ResourceIds(const char* kind)
{
    std::vector<int> ids;
    for (const fs::directory_entry& entry : fs::directory_iterator(SourceRoot() / "resources" / kind)) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isdigit(c); }))
            ids.push_back(std::stoi(name));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// What names a text, and the ids it names that the table lacks.
using Missing = std::map<std::string, std::set<unsigned>>;

std::string Report(const Missing& missing)
{
    std::string report;
    for (const auto& [where, ids] : missing) {
        report += where + ":";
        for (unsigned id : ids)
            report += " " + std::to_string(id);
        report += "\n";
    }
    return report;
}

TEST(ShippedTexts, EveryFormTemplateNamesOnlyShippedTexts)
{
    RegisterProgramClasses();
    const std::set<unsigned> texts = ShippedTextIds();
    ASSERT_FALSE(texts.empty());
    Missing missing;
    for (int templateId : RegisteredDialogTemplates()) {
        const utDialogTemplate& dialog = *FindDialogTemplate(templateId);
        const std::string where = "template " + std::to_string(templateId);
        for (const utDialogControl& control : dialog.controls) {
            std::vector<unsigned> named = control.items;
            named.push_back(control.textId);
            named.push_back(control.toolTipId);
            for (unsigned id : named)
                if (id != 0 && !texts.count(id))
                    missing[where].insert(id);
        }
    }
    EXPECT_TRUE(missing.empty()) << Report(missing);
}

void CollectMenuTexts(const std::vector<QtMenuEntry>& entries, std::set<unsigned>& textIds)
{
    for (const QtMenuEntry& entry : entries) {
        if (entry.kind == QtMenuEntry::Kind::Popup || entry.kind == QtMenuEntry::Kind::Item)
            textIds.insert(static_cast<unsigned>(entry.textId));
        CollectMenuTexts(entry.children, textIds);
    }
}

// The start page's table: its items are captioned with their commands' texts.
constexpr int kStartPageTable = 154;

// The menus' popups and items show their texts by id; the toolboxes' groups their captions, and the
// start page's items the texts of their commands. (A toolbar button shows its menu item's text.)
TEST(ShippedTexts, EveryMenuAndToolboxNamesOnlyShippedTexts)
{
    const std::set<unsigned> texts = ShippedTextIds();
    Missing missing;
    const std::vector<int> menus = ResourceIds("menus");
    ASSERT_FALSE(menus.empty());
    for (int id : menus) {
        const std::string where = "menu " + std::to_string(id);
        const std::optional<std::vector<QtMenuEntry>> entries =
            ParseMenuData(ReadFile(SourceRoot() / "resources" / "menus" / std::to_string(id)));
        ASSERT_TRUE(entries) << where;
        std::set<unsigned> named;
        CollectMenuTexts(*entries, named);
        for (unsigned text : named)
            if (!texts.count(text))
                missing[where].insert(text);
    }
    const std::vector<int> toolboxes = ResourceIds("toolboxes");
    ASSERT_FALSE(toolboxes.empty());
    for (int id : toolboxes) {
        const std::string where = "toolbox " + std::to_string(id);
        const std::optional<std::vector<KorvaneToolboxRow>> rows =
            KorvaneToolboxGroups::Parse(ReadFile(SourceRoot() / "resources" / "toolboxes" / std::to_string(id)));
        ASSERT_TRUE(rows) << where;
        for (const KorvaneToolboxRow& row : *rows) {
            if (row.kind != KorvaneToolboxRow::Group)
                continue;
            std::vector<unsigned> named{static_cast<unsigned>(row.groupId)};
            if (id == kStartPageTable)
                named.insert(named.end(), row.commands.begin(), row.commands.end());
            for (unsigned text : named)
                if (text != 0 && !texts.count(text))
                    missing[where].insert(text);
        }
    }
    EXPECT_TRUE(missing.empty()) << Report(missing);
}

// -- the sources' text lookups

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The argument at index (from 0) of the call whose "(" is at open: its text up to the comma or
// closing bracket at its own depth.
std::string Argument(std::string_view text, std::size_t open, int index)
{
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '{' || c == '[')
            ++depth;
        else if ((c == ')' || c == '}' || c == ']') && depth > 0)
            --depth;
        else if ((c == ',' && depth == 0) || c == ')' || c == ';') {
            if (index == 0)
                return std::string(text.substr(start, i - start));
            if (c != ',')
                return {};
            --index;
            start = i + 1;
        }
    }
    return {};
}

// The names and numbers of an expression, but members (".text", "->id") and qualified names.
std::vector<std::string> Tokens(std::string_view text)
{
    std::vector<std::string> tokens;
    for (std::size_t i = 0; i < text.size();) {
        if (!IsNameChar(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsNameChar(text[end]))
            ++end;
        const bool member = i > 0 && (text[i - 1] == '.' || text[i - 1] == '>' || text[i - 1] == ':');
        if (!member)
            tokens.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return tokens;
}

// What an argument chooses its id from: both branches of a choice ("metric ? kMm : kInches"),
// not the condition; else the whole argument.
std::string Branches(const std::string& argument)
{
    int depth = 0;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        const char c = argument[i];
        if (c == '(' || c == '{' || c == '[')
            ++depth;
        else if (c == ')' || c == '}' || c == ']')
            --depth;
        else if (c == '?' && depth == 0)
            return argument.substr(i + 1);
    }
    return argument;
}

// A number, with or without its unsigned suffix ("128", "128u").
bool IsNumber(const std::string& token)
{
    const std::size_t digits = token.find_first_not_of("0123456789");
    return digits != 0 && !token.empty() &&
           (digits == std::string::npos ||
            (digits + 1 == token.size() && (token.back() == 'u' || token.back() == 'U')));
}

// The whole word name at each place it stands in text.
std::vector<std::size_t> WordPlaces(std::string_view text, std::string_view name)
{
    std::vector<std::size_t> places;
    for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1))
        if ((at == 0 || !IsNameChar(text[at - 1])) &&
            (at + name.size() >= text.size() || !IsNameChar(text[at + name.size()])))
            places.push_back(at);
    return places;
}

std::size_t SkipSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    return at;
}

// The numbers a name stands for in scope: "name = 12", "name{12}", an array "name[] = {1, 2}"; or,
// in source, the variable of a loop over such an array ("for (unsigned name : array)").
std::vector<unsigned> Values(std::string_view source, std::string_view scope, const std::string& name)
{
    std::vector<unsigned> values;
    for (std::size_t at : WordPlaces(scope, name)) {
        std::string_view text = scope;
        std::size_t i = SkipSpace(text, at + name.size());
        if (i < text.size() && text[i] == '[') {
            const std::size_t close = text.find(']', i);
            if (close == std::string_view::npos)
                continue;
            i = SkipSpace(text, close + 1);
        }
        bool list = false;
        if (i < text.size() && text[i] == '=')
            i = SkipSpace(text, i + 1);
        if (i < text.size() && text[i] == '{') {
            list = true;
            i = SkipSpace(text, i + 1);
        }
        if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            const std::size_t end = text.find_first_of(list ? "};" : ";,)}", i);
            for (const std::string& token : Tokens(text.substr(i, end - i)))
                if (IsNumber(token))
                    values.push_back(static_cast<unsigned>(std::stoul(token)));
                else
                    break;
        }
    }
    for (std::size_t at : WordPlaces(source, name)) {
        const std::size_t i = SkipSpace(source, at + name.size());
        if (i >= source.size() || source[i] != ':' || source.substr(i, 2) == "::")
            continue;
        const std::size_t end = source.find(')', i);
        const std::vector<std::string> range = Tokens(source.substr(i + 1, end - i - 1));
        if (range.size() == 1 && range.front() != name)
            for (unsigned value : Values({}, scope, range.front()))
                values.push_back(value);
    }
    return values;
}

// A source with the headers of the tree it includes, where its constants are defined.
std::string WithOwnHeaders(const fs::path& source, const std::string& text)
{
    std::string all = text;
    for (std::size_t at = text.find("#include \""); at != std::string::npos; at = text.find("#include \"", at + 1)) {
        const std::size_t start = at + 10;
        const fs::path header = SourceRoot() / text.substr(start, text.find('"', start) - start);
        if (header != source && fs::exists(header))
            all += "\n" + ReadFile(header);
    }
    return all;
}

// The table's ids start here: smaller numbers in a lookup's argument are not texts (indices, counts).
constexpr unsigned kFirstTextId = 100;

TEST(ShippedTexts, EveryTextIdTheSourcesLookUpIsShipped)
{
    // Each lookup with the index of its text id's argument. The message boxes show the text itself;
    // the others show it in a window, a file dialog's filter or a name.
    const std::vector<std::pair<std::string, int>> lookups = {
        {"ShowMessageId", 0},   {"ShowMessageIdFor", 1},     {"LoadStringId", 0},         {"LookupString", 0},
        {"FormatMessageId", 0}, {"mcToolpathText", 0},       {"mcFormatToolpathText", 0}, {"mcShowToolpathMessage", 0},
        {"cmComponentText", 0}, {"ShowComponentMessage", 0},
    };
    const std::set<unsigned> texts = ShippedTextIds();
    Missing missing;
    int calls = 0;
    for (auto it = fs::recursive_directory_iterator(SourceRoot()); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory()) {
            // Tests name texts of tables of their own; the build, the examples and the benchmarks
            // are not the program.
            if (name == "tests" || name == "build" || name == "examples" || name == "bench" || name == "fuzz" ||
                name.starts_with("."))
                it.disable_recursion_pending();
            continue;
        }
        if (!name.ends_with(".cpp") && !name.ends_with(".h"))
            continue;
        const std::string text = ReadFile(it->path());
        std::string scope; // the source with its headers, read when first needed
        const std::string where = fs::relative(it->path(), SourceRoot()).string();
        for (const auto& [function, index] : lookups) {
            for (std::size_t at : WordPlaces(text, function)) {
                const std::size_t open = SkipSpace(text, at + function.size());
                if (open >= text.size() || text[open] != '(')
                    continue;
                // Declarations and definitions of the lookups themselves name a parameter.
                const std::string argument = Branches(Argument(text, open, index));
                ++calls;
                for (const std::string& token : Tokens(argument)) {
                    std::vector<unsigned> ids;
                    if (IsNumber(token)) {
                        ids.push_back(static_cast<unsigned>(std::stoul(token)));
                    } else {
                        if (scope.empty())
                            scope = WithOwnHeaders(it->path(), text);
                        ids = Values(text, scope, token);
                    }
                    for (unsigned id : ids)
                        if (id >= kFirstTextId && !texts.count(id))
                            missing[where + " " + function + " " + token].insert(id);
                }
            }
        }
    }
    EXPECT_GT(calls, 100); // the walk found the sources
    EXPECT_TRUE(missing.empty()) << Report(missing);
}

} // namespace
