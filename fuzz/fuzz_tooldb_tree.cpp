// Tool files through the tool database editor's tree: the list read as the reader reads it,
// imported at a selection of a small database when its group markers balance (refused whole when
// they do not), and the tree's rows built over both. Every group walk must stay inside the list,
// and an imported list must leave the database's markers balanced.
#include <cstdlib>
#include <memory>
#include <vector>

#include "forms/toolpath/mcToolDatabaseTree.h"
#include "fuzz/FuzzSupport.h"
#include "output/OutputClasses.h"
#include "platform/Archive.h"
#include "tools/mcToolDatabase.h"
#include "tools/mcToolKinds.h"

namespace {

// A group with one end mill, and a loose V-bit after it.
mcToolList SmallDatabase()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = 1.0;
    data.m_stepover = 2.0;
    mcToolList list;
    auto group = std::make_unique<mcToolGroupMarker>(ToolGroupBegin, data);
    group->SetName("Cutters");
    group->SetExpanded(true);
    list.push_back(std::move(group));
    list.push_back(std::make_unique<mcEndMillTool>(data));
    list.push_back(std::make_unique<mcToolGroupMarker>(ToolGroupEnd, data));
    list.push_back(std::make_unique<mcVBitTool>(90.0, data));
    return list;
}

void WalkRows(const mcToolList& list)
{
    for (const mcToolTreeRow& row : BuildToolTreeRows(list, {EndMill, VBit}))
        if (!row.entry || row.depth < 0)
            std::abort();
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->GetToolType() == ToolGroupBegin)
            if (const std::optional<size_t> end = FindGroupEnd(list, i); end && *end >= list.size())
                std::abort();
        if (list[i]->GetToolType() == ToolGroupEnd)
            if (const std::optional<size_t> begin = FindGroupBegin(list, i); begin && *begin >= i)
                std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (RegisterOutputClasses(), true);
    (void)registered;
    MemoryArchiveStream stream(std::vector<uint8_t>(data, data + size));
    Archive ar(stream, Archive::Load);
    mcToolList read;
    try {
        mcToolDatabase::ReadTools(ar, read);
    } catch (const std::exception&) {
    }
    WalkRows(read);
    const bool balanced = MarkersBalance(read);
    mcToolList database = SmallDatabase();
    const mcTool* selected = database[1].get();
    const size_t before = database.size();
    const std::optional<size_t> first = ImportEntries(database, selected, std::move(read), true, "fuzz.tool");
    // An unbalanced list goes in not at all; a balanced one leaves the database balanced.
    if (!balanced && (first || database.size() != before))
        std::abort();
    if (!MarkersBalance(database))
        std::abort();
    WalkRows(database);
    return 0;
}
