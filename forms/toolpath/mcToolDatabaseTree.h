#pragma once
// The tool database editor's model: the tree it shows over the flat list of tools and group
// markers, and the edits of that list (insert, detach, copy, move, drop, new group, import and
// export). Plain code on the list, so that the rules hold without a window; the tree widget only
// mirrors the rows built here.
//
// Group walks count depth and never leave the list: a begin marker without its end owns every
// later entry, an end marker without its begin is ignored.

#include <optional>
#include <string>
#include <vector>

#include "tools/mcToolDatabase.h"

// One tree item: its nesting depth (0 at the root), the entry, and its look.
struct mcToolTreeRow {
    int depth = 0;
    const mcTool* entry = nullptr;
    bool bold = false;     // a group's node
    bool dimmed = false;   // a tool of a kind that may not be chosen
    bool expanded = false; // a group's node shows its children
    bool visible = true;   // every group around it is expanded

    bool operator==(const mcToolTreeRow&) const = default;
};

// Index of the end marker matching the begin marker at begin; none when it has none.
std::optional<size_t> FindGroupEnd(const mcToolList& list, size_t begin);
// Index of the begin marker matching the end marker at end; none when it has none.
std::optional<size_t> FindGroupBegin(const mcToolList& list, size_t end);
// Every begin marker has its end and every end marker its begin.
bool MarkersBalance(const mcToolList& list);
// Index of entry in list; none when it is not there.
std::optional<size_t> IndexOfEntry(const mcToolList& list, const mcTool* entry);
// Whether an entry may be chosen: groups always; tools when their kind is allowed (every kind
// when the list of allowed kinds is empty).
bool IsKindAllowed(const mcTool& entry, const std::vector<int>& allowed);

// The tree items in list order (end markers have none).
std::vector<mcToolTreeRow> BuildToolTreeRows(const mcToolList& list, const std::vector<int>& allowed);

// Moves entries into list before target (after it with after set; at the front with no target or
// an empty list). Refused, leaving entries with the caller, when target is not in list or an entry
// already is. Answers the index of the first inserted entry.
std::optional<size_t> InsertEntries(mcToolList& list, const mcTool* target, bool after, mcToolList& entries);
// Removes a tool, or a group from its begin marker to its end marker, and gives it back in order.
// An end marker, or an entry not in list, gives nothing.
mcToolList DetachEntry(mcToolList& list, const mcTool* entry);
// Clones of a tool, or of a group from begin to end marker, each with a new id and unlocked (a
// drill bank template locked); nothing for an entry not in list or an end marker.
mcToolList CloneEntries(const mcToolList& list, const mcTool* entry);
// Copy: a tool's clone goes right after it; a group's go inside it first when it is expanded,
// else before it. Answers the index of the first copy.
std::optional<size_t> CopyEntry(mcToolList& list, const mcTool* entry);
// The up/down control: swaps the entry at index with the next (step > 0) or previous entry.
// Refused when there is none, or when the swap would put a group's end marker before its begin.
// Answers the entry's new index.
std::optional<size_t> StepEntry(mcToolList& list, size_t index, int step);
// A drop of dragged onto target, before it or (lowerHalf) after it. Refused for no target, the
// dragged entry itself, or (a group) its own content; a group dropped after a collapsed group goes
// after that group's end marker, a tool there goes first inside it. Answers the new index.
std::optional<size_t> DropEntry(mcToolList& list, const mcTool* dragged, const mcTool* target, bool lowerHalf);
// New group at the selection: after the selected entry; before a collapsed group that has
// content; first inside an empty or expanded group. Answers the begin marker's index.
std::optional<size_t> InsertNewGroup(mcToolList& list, const mcTool* selected, bool metric);

// Import of a list read from a tool file. Refused, with the load error naming path and nothing
// inserted, when its markers do not balance. Every entry gets a new id and is unlocked; loose
// tools (the first entry is not a group) go into a new group; all go right after the selected
// entry (at the front with none). Answers the index of the first entry inserted (the new group's
// begin marker when one was made).
std::optional<size_t> ImportEntries(mcToolList& list, const mcTool* selected, mcToolList read, bool metric,
                                    const std::string& path);

// The entry to show when the editor opens: the first entry with the preselected tool's id that
// is the same tool (0 when none is); without one, the first entry of an allowed kind (0 when none
// is). None for an empty list.
std::optional<size_t> InitialEntry(const mcToolList& list, const mcTool* preselected, const std::vector<int>& allowed);

// Whether the database was refused on loading: the file exists but could not be read whole, or
// was written by a later version. Saving over it would destroy what could not be read.
bool DatabaseLoadRefused(const std::filesystem::path& path, bool loaded);
