#pragma once
// mcToolDatabase: an ordered list of tools of any kind that it owns, and its file form (the
// program's tool database and the ".tool" and ".tool_db" files the editor imports and exports).
// Groups are marked inside the flat list by a begin marker (kind 11, named after the group)
// before their tools and an end marker (kind 12) after them; groups nest.
//
// File form: int32 version (3 written, 0 to 3 read), int32 count, then each tool as an archive
// object record (class tag, the mcTool record, the kind's record).

#include <filesystem>
#include <memory>
#include <vector>

#include "tools/mcTool.h"

using mcToolList = std::vector<std::unique_ptr<mcTool>>;

class mcToolDatabase {
public:
    static constexpr int32_t kFileVersion = 3;

    mcToolDatabase() = default;
    mcToolDatabase(const mcToolDatabase&) = delete;
    mcToolDatabase& operator=(const mcToolDatabase&) = delete;
    virtual ~mcToolDatabase();

    // Appends the file's tools to list. False, silently, when the file cannot be opened; false
    // with "ERROR: Tooldatabase written by later version of program" for version 4 or more; false
    // with the load error naming the path for broken data, keeping the tools read before it. A
    // successful read rebuilds the group paths of this database's own list.
    bool Load(mcToolList& list, const std::filesystem::path& path);
    // Empties the own list, then Load into it.
    bool LoadFile(const std::filesystem::path& path);
    // Writes the list through a temporary file that replaces the old file only when the whole
    // write succeeded. False with the save error naming the path when the file cannot be made or
    // written; the old file then stays as it was.
    bool Save(const mcToolList& list, const std::filesystem::path& path);
    // Save of the own list.
    bool SaveFile(const std::filesystem::path& path);
    // Gives every tool that is not a marker the names of the groups around it, outermost first,
    // joined by " | "; an end marker without a begin is ignored.
    void AssignGroupPaths();

    // The file form on an archive, for the readers above and for streams that are not files.
    // Read throws what the archive or a tool throws; a newer version is reported by the answer
    // false with nothing read past the version.
    static void WriteTools(Archive& ar, const mcToolList& list);
    static bool ReadTools(Archive& ar, mcToolList& list);

    mcToolList& GetTools() { return m_tools; }
    const mcToolList& GetTools() const { return m_tools; }

private:
    mcToolList m_tools;
};
