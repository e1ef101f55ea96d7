/*
 * Treats one flat list of owned entries as a tree, in which begin and end markers bracket the
 * groups. Entries are found by pointer identity, and a group is handled as the range from its
 * begin marker to the matching end. Copies, drops, new groups and imports collect their entries in
 * a separate list and finish in InsertEntries, while StepEntry swaps two neighbours in place. An
 * edit that cannot be done answers nullopt, so callers must test the result before using it as an
 * index.
 */
#include "forms/toolpath/mcToolDatabaseTree.h"

#include <algorithm>
#include <iterator>
#include <system_error>

#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr unsigned kInfoMessage = 128;

bool IsBegin(const mcTool* entry) { return entry && entry->GetToolType() == ToolGroupBegin; }
bool IsEnd(const mcTool* entry) { return entry && entry->GetToolType() == ToolGroupEnd; }

bool IsExpandedGroup(const mcTool* entry)
{
    const auto* marker = dynamic_cast<const mcToolGroupMarker*>(entry);
    return marker && marker->GetToolType() == ToolGroupBegin && marker->IsExpanded();
}

// The range an entry stands for: a tool itself, a group up to its end marker (or the list's end
// when it has none).
size_t RangeEnd(const mcToolList& list, size_t index)
{
    if (!IsBegin(list[index].get()))
        return index + 1;
    const std::optional<size_t> end = FindGroupEnd(list, index);
    return end ? *end + 1 : list.size();
}

// Clearing the lock is part of this: with lockTemplates false even a drill bank template comes out
// unlocked.
void MakeFresh(mcTool& tool, bool lockTemplates)
{
    tool.NewId();
    tool.SetLocked(lockTemplates && tool.GetToolType() == DrillBankTemplate);
}

} // namespace

namespace {

// Walks from a marker towards its match (forward from a begin, back from an end), counting the
// groups opened and closed on the way; never past either end of the list.
std::optional<size_t> FindMatchingMarker(const mcToolList& list, size_t from, bool forward)
{
    const int opens = forward ? ToolGroupBegin : ToolGroupEnd;
    const int closes = forward ? ToolGroupEnd : ToolGroupBegin;
    int depth = 1;
    // Going forward the index is raised before the test, going back it is tested before it is
    // lowered, so the entry at from is never examined itself. For begin, begin, end, end walked
    // forward from 0, depth goes to 2 at index 1, back to 1 at index 2, and index 3 is the match.
    for (size_t i = from; forward ? ++i < list.size() : i-- > 0;) {
        const int kind = list[i]->GetToolType();
        if (kind == opens) {
            ++depth;
        } else if (kind == closes) {
            if (depth == 1)
                return i;
            --depth;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<size_t> FindGroupEnd(const mcToolList& list, size_t begin)
{
    return FindMatchingMarker(list, begin, true);
}

std::optional<size_t> FindGroupBegin(const mcToolList& list, size_t end)
{
    // An end past the list is clamped to its size, so the backward walk starts at the last entry.
    return FindMatchingMarker(list, std::min(end, list.size()), false);
}

bool MarkersBalance(const mcToolList& list)
{
    int depth = 0;
    for (const std::unique_ptr<mcTool>& entry : list) {
        // The sum alone is not enough: an end followed by a begin also adds up to 0, but is
        // refused as soon as depth drops below 0.
        if (IsBegin(entry.get()))
            ++depth;
        else if (IsEnd(entry.get()) && --depth < 0)
            return false;
    }
    return depth == 0;
}

std::optional<size_t> IndexOfEntry(const mcToolList& list, const mcTool* entry)
{
    if (!entry)
        return std::nullopt;
    const auto found =
        std::find_if(list.begin(), list.end(), [entry](const std::unique_ptr<mcTool>& e) { return e.get() == entry; });
    if (found == list.end())
        return std::nullopt;
    return size_t(found - list.begin());
}

bool IsKindAllowed(const mcTool& entry, const std::vector<int>& allowed)
{
    const int kind = entry.GetToolType();
    return kind == ToolGroupBegin || allowed.empty() ||
           std::find(allowed.begin(), allowed.end(), kind) != allowed.end();
}

std::vector<mcToolTreeRow> BuildToolTreeRows(const mcToolList& list, const std::vector<int>& allowed)
{
    std::vector<mcToolTreeRow> rows;
    rows.reserve(list.size());
    std::vector<bool> open; // the expanded flags of the groups around the current entry
    size_t hidden = 0;      // how many of them are collapsed
    for (const std::unique_ptr<mcTool>& entry : list) {
        if (IsEnd(entry.get())) {
            if (!open.empty()) {
                // The flag on top of the stack tells whether the group being closed was counted in
                // hidden, so it must be read before the pop. For a collapsed group inside an
                // expanded one, hidden goes from 0 to 1 at the inner begin marker and back to 0 at
                // its end, and later siblings are visible again.
                hidden -= open.back() ? 0 : 1;
                open.pop_back();
            }
            continue;
        }
        mcToolTreeRow row;
        row.depth = int(open.size());
        row.entry = entry.get();
        row.visible = hidden == 0;
        if (IsBegin(entry.get())) {
            row.bold = true;
            row.expanded = IsExpandedGroup(entry.get());
            open.push_back(row.expanded);
            hidden += row.expanded ? 0 : 1;
        } else {
            row.dimmed = !IsKindAllowed(*entry, allowed);
        }
        rows.push_back(row);
    }
    return rows;
}

std::optional<size_t> InsertEntries(mcToolList& list, const mcTool* target, bool after, mcToolList& entries)
{
    size_t at = 0;
    if (target && !list.empty()) {
        const std::optional<size_t> index = IndexOfEntry(list, target);
        if (!index)
            return std::nullopt;
        at = *index + (after ? 1 : 0);
    }
    // Every entry is checked before the first one is moved, so a refusal leaves both lists as they
    // were.
    for (const std::unique_ptr<mcTool>& entry : entries)
        if (!entry || IndexOfEntry(list, entry.get()))
            return std::nullopt;
    list.insert(list.begin() + std::ptrdiff_t(at), std::make_move_iterator(entries.begin()),
                std::make_move_iterator(entries.end()));
    entries.clear();
    return at;
}

mcToolList DetachEntry(mcToolList& list, const mcTool* entry)
{
    mcToolList detached;
    const std::optional<size_t> index = IndexOfEntry(list, entry);
    if (!index || IsEnd(entry))
        return detached;
    const auto first = list.begin() + std::ptrdiff_t(*index);
    // The end of the range is worked out before the move, because afterwards the entries are null
    // and their markers can no longer be read.
    const auto last = list.begin() + std::ptrdiff_t(RangeEnd(list, *index));
    detached.assign(std::make_move_iterator(first), std::make_move_iterator(last));
    list.erase(first, last);
    return detached;
}

mcToolList CloneEntries(const mcToolList& list, const mcTool* entry)
{
    mcToolList clones;
    const std::optional<size_t> index = IndexOfEntry(list, entry);
    if (!index || IsEnd(entry))
        return clones;
    const bool single = !IsBegin(entry);
    for (size_t i = *index, end = RangeEnd(list, *index); i < end; ++i) {
        std::unique_ptr<mcTool> clone = list[i]->Clone(list[i]->IsMetric());
        MakeFresh(*clone, single);
        clones.push_back(std::move(clone));
    }
    return clones;
}

std::optional<size_t> CopyEntry(mcToolList& list, const mcTool* entry)
{
    // The clones are finished before anything is inserted, so an expanded group can take its own
    // copy inside without the copy growing as it is made.
    mcToolList clones = CloneEntries(list, entry);
    if (clones.empty())
        return std::nullopt;
    const bool after = !IsBegin(entry) || IsExpandedGroup(entry);
    return InsertEntries(list, entry, after, clones);
}

std::optional<size_t> StepEntry(mcToolList& list, size_t index, int step)
{
    if (index >= list.size() || step == 0)
        return std::nullopt;
    // At index 0 a step back wraps around here; the next check returns before the value is used.
    const size_t other = step > 0 ? index + 1 : index - 1;
    if (step < 0 && index == 0)
        return std::nullopt;
    if (other >= list.size())
        return std::nullopt;
    const size_t first = std::min(index, other);
    // An empty group's markers swapped would close the group before it opens.
    if (IsBegin(list[first].get()) && IsEnd(list[first + 1].get()))
        return std::nullopt;
    // Only this one entry moves, even when it is a group marker. Stepping the begin marker up in
    // tool, begin, end gives begin, tool, end, which takes the tool into the group.
    std::swap(list[index], list[other]);
    return other;
}

std::optional<size_t> DropEntry(mcToolList& list, const mcTool* dragged, const mcTool* target, bool lowerHalf)
{
    if (!target || target == dragged || IsEnd(dragged) || IsEnd(target))
        return std::nullopt;
    const std::optional<size_t> from = IndexOfEntry(list, dragged);
    const std::optional<size_t> to = IndexOfEntry(list, target);
    if (!from || !to)
        return std::nullopt;
    // A target inside the dragged group would be detached along with it, leaving no place to
    // insert.
    if (IsBegin(dragged) && *to > *from && *to < RangeEnd(list, *from))
        return std::nullopt;
    // The anchor is kept as a pointer because detaching shifts the indexes. Dropping A after C in
    // A, B, C first leaves B, C; C is then found at 1 and A goes in at 2, which is the index
    // answered.
    const mcTool* anchor = target;
    if (lowerHalf && IsBegin(dragged) && IsBegin(target) && !IsExpandedGroup(target)) {
        const std::optional<size_t> end = FindGroupEnd(list, *to);
        if (!end)
            return std::nullopt; // a group without an end owns the rest of the list
        anchor = list[*end].get();
    }
    mcToolList moving = DetachEntry(list, dragged);
    return InsertEntries(list, anchor, lowerHalf, moving);
}

std::optional<size_t> InsertNewGroup(mcToolList& list, const mcTool* selected, bool metric)
{
    mcToolData data;
    data.m_inMM = metric;
    mcToolList group;
    group.push_back(std::make_unique<mcToolGroupMarker>(ToolGroupBegin, data));
    group.push_back(std::make_unique<mcToolGroupMarker>(ToolGroupEnd, data));
    bool after = true;
    if (IsBegin(selected)) {
        const std::optional<size_t> index = IndexOfEntry(list, selected);
        // A begin marker directly followed by an end marker is an empty group; the new group goes
        // inside it even when it is collapsed.
        const bool empty = index && *index + 1 < list.size() && IsEnd(list[*index + 1].get());
        after = empty || IsExpandedGroup(selected);
    }
    return InsertEntries(list, list.empty() ? nullptr : selected, after, group);
}

std::optional<size_t> ImportEntries(mcToolList& list, const mcTool* selected, mcToolList read, bool metric,
                                    const std::string& path)
{
    if (!MarkersBalance(read)) {
        ShowMessage(mcFormatText(mcLoadStringByKey("IDS_TOOLDB_LOAD_ERROR"), {path}), kInfoMessage);
        return std::nullopt;
    }
    if (read.empty())
        return std::nullopt;
    // Tested before the new group is made, so that an unknown selection cannot leave an empty
    // group behind.
    if (selected && !IndexOfEntry(list, selected))
        return std::nullopt;
    for (const std::unique_ptr<mcTool>& entry : read)
        MakeFresh(*entry, false);
    std::optional<size_t> first;
    // Only the first entry decides: a list that starts with a group goes in without a wrapper,
    // even if loose tools follow it.
    if (!IsBegin(read.front().get())) {
        first = InsertNewGroup(list, selected, metric);
        if (!first)
            return std::nullopt;
        // With the new begin marker as the selection, inserting after it puts the tools between
        // the two markers. Importing T1, T2 with A selected in a list of just A gives A, begin,
        // T1, T2, end and answers 1.
        selected = list[*first].get();
    }
    const std::optional<size_t> inserted = InsertEntries(list, list.empty() ? nullptr : selected, true, read);
    return first ? first : inserted;
}

std::optional<size_t> InitialEntry(const mcToolList& list, const mcTool* preselected, const std::vector<int>& allowed)
{
    if (list.empty())
        return std::nullopt;
    for (size_t i = 0; i < list.size(); ++i) {
        const mcTool& entry = *list[i];
        // The kinds are searched directly rather than through IsKindAllowed, which lets groups
        // pass and would stop at the first one. With no preselected tool and an empty allowed
        // list, a group at the front is still the answer.
        if (preselected) {
            if (entry.GetId() == preselected->GetId() && entry.IsSameTool(preselected))
                return i;
        } else if (!IsEnd(&entry) && (allowed.empty() || std::find(allowed.begin(), allowed.end(),
                                                                   entry.GetToolType()) != allowed.end())) {
            return i;
        }
    }
    return size_t(0);
}

bool DatabaseLoadRefused(const std::filesystem::path& path, bool loaded)
{
    // The error_code overload does not throw; a failed lookup counts as no file. A missing file is
    // therefore not a refusal, and the editor can start with an empty database.
    std::error_code error;
    return !loaded && std::filesystem::exists(path, error);
}
