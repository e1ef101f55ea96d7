#pragma once
// The tool database the program comes with, so that a new user has tools to cut with: end mills
// of 3, 6 and 12 mm, ball noses of 3 and 6 mm, V-bits of 60 and 90 degrees and a 6 mm drill in a
// group "Metric", and the same set in inches (1/8, 1/4 and 1/2 in) in a group "Imperial", each
// with feeds, speeds, stepdown and stepover for wood. The build writes it through mcToolDatabase
// into the program's resources (ToolDatabase/tools.tool_db); a user without a tool database gets
// a copy of it.

#include <filesystem>

#include "tools/mcToolDatabase.h"

// The starter tools in database order, each group bracketed by its markers.
mcToolList MakeStarterTools();

// The shipped starter database among the program's resources; empty when none is there.
std::filesystem::path FindShippedToolDatabase();

// Makes the folder of target when it is missing and, when no file is at target, writes the
// shipped starter database there (read and written through mcToolDatabase, the new file put in
// place whole). A file already at target, readable or not, is never touched. False when the
// folder cannot be made or the starter cannot be read or written.
bool CopyShippedToolDatabase(const std::filesystem::path& target);
