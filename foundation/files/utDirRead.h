#pragma once
// A folder lister: a list of folders (a root, optionally with every folder below it) and the
// entries in them that match a wildcard pattern, with sorting of both. It reports nothing to the
// user: a folder that cannot be read adds nothing, and a listing that fails part way answers
// false and keeps what it found before. Entries of one folder come in name order without case,
// the order the platform's own search gives on its usual file system.

#include <cstdint>
#include <string>
#include <vector>

class utDirRead {
public:
    // Attribute bits of an entry, with the platform's values.
    enum : uint32_t { AttrReadOnly = 0x1, AttrHidden = 0x2, AttrFolder = 0x10, AttrNormal = 0x80 };

    struct Entry {
        std::string path; // folder, separator, name
        bool isFolder = false;
        uint32_t attributes = 0;
        uint64_t creationTime = 0; // 100 ns steps since 1601-01-01 UTC; the last write when unknown
        uint64_t lastWriteTime = 0;
        uint64_t size = 0; // bytes; 0 for a folder
    };

    enum SortKey { SortByPath = 1, SortByLastWrite = 2, SortBySize = 3 };

    // Takes path, without trailing separators, as the root; with recursive set first appends every
    // folder below it (AddSubFolders), then the root itself. Always true.
    bool SetFolder(const std::string& path, bool recursive);
    // Appends every folder below path, each after all of its own sub-folders, siblings in name
    // order. Folders reached through a symbolic link are not entered. False when listing failed
    // part way; true otherwise, also for a folder that cannot be opened.
    static bool AddSubFolders(std::vector<std::string>& folders, const std::string& path);

    // Appends the matching entries of every non-empty folder of the folder list, in order; false
    // as soon as one folder fails.
    bool ReadFiles(const std::string& pattern, bool includeFiles = true, bool includeFolders = false);
    // Appends the entries of one folder: folders when includeFolders is set, files when
    // includeFiles is set and MatchesPattern accepts them.
    bool ReadFolder(const std::string& folder, const std::string& pattern, bool includeFiles, bool includeFolders);
    // Appends the paths of the files ReadFolder(folder, pattern, true, false) takes, in its
    // order, without their sizes, times and attributes: an entry the listing already names as a
    // plain file or a folder is not looked up on its own (links and entries of unknown kind are).
    // The answer is ReadFolder's.
    static bool ListFiles(const std::string& folder, const std::string& pattern, std::vector<std::string>& paths);
    // The check behind every file taken: false for an empty name or pattern; true when either
    // has no "." or the pattern's extension holds a "*"; else true when both extensions (from the
    // last ".") have the same length, so "*.pp" does not take "x.ppx".
    static bool MatchesPattern(const std::string& name, const std::string& pattern);

    // Sorts the entries by key (path without case, last write, size); another key changes
    // nothing. Equal keys keep no particular order. Always true.
    bool Sort(int key, bool descending);
    // Sorts the folder list by path without case. Always true.
    bool SortFolders();

    void ClearFolders() { m_folders.clear(); }
    void ClearFiles() { m_files.clear(); }

    const std::string& GetRootFolder() const { return m_root; }
    const std::vector<std::string>& GetFolders() const { return m_folders; }
    const std::vector<Entry>& GetFiles() const { return m_files; }

private:
    std::vector<std::string> m_folders;
    std::vector<Entry> m_files;
    std::string m_root;
};
