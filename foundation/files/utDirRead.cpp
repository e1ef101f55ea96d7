/*
 * Collects folders and the entries in them that fit a wildcard pattern. SetFolder fills the folder
 * list, ReadFiles then walks it and ReadFolder appends what it finds; both lists grow until they
 * are cleared. A name first passes the wide SearchMatches, and a file must also pass the narrower
 * MatchesPattern. AddSubFolders and ListFiles work on the caller's vector and leave the object's
 * lists alone.
 */
#include "foundation/files/utDirRead.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/System.h"
#include "platform/Text.h"

namespace fs = std::filesystem;

namespace {

// Folds A to Z only; other bytes, such as those of accented letters in UTF-8, must match exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Wildcard match without case: "*" any run of characters, "?" one character.
bool Glob(std::string_view name, std::string_view pattern)
{
    // Only the latest "*" is ever retried: starP is its place and starN the point in the name up
    // to which it has swallowed. For "abcbc" against "a*bc" the star first takes nothing and "bc"
    // matches too early, with two characters left over; it is then retried from 2 and from 3,
    // where the match reaches the end.
    size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || Lower(pattern[p]) == Lower(name[n]))) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // The name is used up, so what is left of the pattern may only be stars, which match nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// What the platform's own wildcard search reports for a name: the stems must match, a name
// without an extension answers to the stem alone, and an extension may run on past the
// pattern's (its search also meets short names, so "*.pp" reports "x.ppx"). MatchesPattern
// then keeps the extensions to the pattern's length.
bool SearchMatches(std::string_view name, std::string_view pattern)
{
    size_t patternDot = pattern.rfind('.');
    if (patternDot == std::string_view::npos)
        return Glob(name, pattern);
    std::string_view patternStem = pattern.substr(0, patternDot);
    size_t nameDot = name.rfind('.');
    // So "*.pp" reports "readme" here, and MatchesPattern lets it through as well.
    if (nameDot == std::string_view::npos)
        return Glob(name, patternStem);
    // The added star is what lets "ppx" answer to "pp".
    std::string patternExtension(pattern.substr(patternDot + 1));
    patternExtension += '*';
    return Glob(name.substr(0, nameDot), patternStem) && Glob(name.substr(nameDot + 1), patternExtension);
}

std::string WithoutTrailingSeparators(std::string path)
{
    // Stops at one character, so that the root folder "/" is not cut down to nothing.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

std::string Join(const std::string& folder, const std::string& name)
{
    // Joining "/" and "a" gives "/a", not "//a".
    return folder.empty() || folder.back() == '/' ? folder + name : folder + '/' + name;
}

uint64_t ToFileTime(int64_t unixNs)
{
    // From the Unix epoch to 1601-01-01, in 100 ns steps.
    constexpr int64_t EpochShift = 116444736000000000;
    // Dividing before adding keeps the sum within 64 bits. One second after the Unix epoch adds
    // 10000000 steps to the shift.
    const int64_t steps = unixNs / 100 + EpochShift;
    return steps > 0 ? uint64_t(steps) : 0;
}

struct Listed {
    std::string name;
    fs::directory_entry entry;
};

// The entries of one folder in name order. False when the listing failed part way; a folder
// that cannot be opened lists nothing and is no failure.
bool ListFolder(const std::string& folder, std::vector<Listed>& out)
{
    if (folder.empty())
        return true;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return true;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            return false;
        out.push_back({it->path().filename().string(), *it});
    }
    // A failing increment turns the iterator into the end iterator, which stops the loop, so the
    // error has to be looked for here. The entries read so far stay in out, unsorted.
    if (ec)
        return false;
    // Names that differ only in case can stand side by side; the exact comparison gives them a
    // fixed order.
    std::sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) {
        int order = CompareNoCase(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    });
    return true;
}

} // namespace

bool utDirRead::SetFolder(const std::string& path, bool recursive)
{
    m_root = WithoutTrailingSeparators(path);
    // Nothing is cleared first: a second call adds its folders to those already listed, while the
    // root becomes the new one. A failure below the root is not passed on.
    if (recursive)
        AddSubFolders(m_folders, m_root);
    m_folders.push_back(m_root);
    return true;
}

bool utDirRead::AddSubFolders(std::vector<std::string>& folders, const std::string& path)
{
    try {
        std::vector<Listed> listed;
        if (!ListFolder(path, listed))
            return false;
        for (const Listed& item : listed) {
            std::error_code ec;
            // A link to a folder may lead back up the tree; it is not entered.
            if (item.entry.is_symlink(ec) || !item.entry.is_directory(ec))
                continue;
            std::string sub = Join(path, item.name);
            // The recursion appends the deeper folders before this one is pushed: a/b comes before
            // a.
            if (!AddSubFolders(folders, sub))
                return false;
            folders.push_back(std::move(sub));
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool utDirRead::ReadFiles(const std::string& pattern, bool includeFiles, bool includeFolders)
{
    for (const std::string& folder : m_folders) {
        if (!folder.empty() && !ReadFolder(folder, pattern, includeFiles, includeFolders))
            return false;
    }
    return true;
}

bool utDirRead::ReadFolder(const std::string& folder, const std::string& pattern, bool includeFiles,
                           bool includeFolders)
{
    try {
        std::string base = WithoutTrailingSeparators(folder);
        std::vector<Listed> listed;
        // A listing that broke off is still worked through, and the failure is reported only at
        // the end.
        bool complete = ListFolder(base, listed);
        for (const Listed& item : listed) {
            if (!SearchMatches(item.name, pattern))
                continue;
            const std::string path = Join(base, item.name);
            System::PathFacts facts;
            if (!System::GetPathFacts(path, facts)) // a link that leads nowhere
                continue;
            Entry entry;
            entry.isFolder = facts.isFolder;
            // A folder needs only the wide match, a file both: with "*.pp" a folder "x.ppx" can be
            // taken, a file of that name cannot.
            if (entry.isFolder ? !includeFolders : !(includeFiles && MatchesPattern(item.name, pattern)))
                continue;
            entry.path = path;
            entry.attributes = entry.isFolder ? AttrFolder : AttrNormal;
            // The bits are added to the basic one, so a read-only file carries AttrNormal and
            // AttrReadOnly together.
            if (!facts.ownerWritable)
                entry.attributes |= AttrReadOnly;
            if (item.name.front() == '.')
                entry.attributes |= AttrHidden;
            entry.lastWriteTime = ToFileTime(facts.modifiedUnixNs);
            entry.creationTime = entry.lastWriteTime;
            if (!entry.isFolder)
                entry.size = facts.size;
            m_files.push_back(std::move(entry));
        }
        return complete;
    } catch (const std::exception&) {
        return false;
    }
}

bool utDirRead::ListFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& paths)
{
    try {
        std::string base = WithoutTrailingSeparators(folder);
        std::vector<Listed> listed;
        bool complete = ListFolder(base, listed);
        for (const Listed& item : listed) {
            if (!SearchMatches(item.name, pattern) || !MatchesPattern(item.name, pattern))
                continue;
            // The kind the listing gave, else (a link, an unknown kind) what the path leads to;
            // a link that leads nowhere is left out.
            std::error_code ec;
            if (item.entry.is_directory(ec) || ec)
                continue;
            paths.push_back(Join(base, item.name));
        }
        return complete;
    } catch (const std::exception&) {
        return false;
    }
}

bool utDirRead::MatchesPattern(const std::string& name, const std::string& pattern)
{
    if (name.empty() || pattern.empty())
        return false;
    size_t patternDot = pattern.rfind('.');
    size_t nameDot = name.rfind('.');
    if (patternDot == std::string::npos || nameDot == std::string::npos)
        return true;
    if (pattern.find('*', patternDot) != std::string::npos)
        return true;
    // Compares lengths only, dot included: "*.pp" has 3 and "x.ppx" has 4, but "x.qq" would pass.
    // The letters are SearchMatches' business, so callers use both.
    return pattern.size() - patternDot == name.size() - nameDot;
}

bool utDirRead::Sort(int key, bool descending)
{
    auto less = [key](const Entry& a, const Entry& b) {
        switch (key) {
        case SortByPath: return CompareNoCase(a.path, b.path) < 0;
        case SortByLastWrite: return a.lastWriteTime < b.lastWriteTime;
        default: return a.size < b.size;
        }
    };
    // Must come before the sort, since the comparison treats an unknown key as size.
    if (key != SortByPath && key != SortByLastWrite && key != SortBySize)
        return true;
    if (descending)
        std::sort(m_files.begin(), m_files.end(), [&](const Entry& a, const Entry& b) { return less(b, a); });
    else
        std::sort(m_files.begin(), m_files.end(), less);
    return true;
}

bool utDirRead::SortFolders()
{
    // This is also the order in which a later ReadFiles visits the folders.
    std::sort(m_folders.begin(), m_folders.end(),
              [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
    return true;
}
