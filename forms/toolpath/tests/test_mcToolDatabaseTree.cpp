// The tool database editor's model on a list of tools and group markers: the tree it shows, the
// edits of the list, import and export, the first entry shown, and the pane's plain rules.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "forms/toolpath/mcDrawVectorButton.h"
#include "forms/toolpath/mcToolDatabaseEditState.h"
#include "forms/toolpath/mcToolDatabaseTree.h"
#include "forms/toolpath/mcToolEditPaneRules.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utStringTable.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordingDrawSurface.h"
#include "testsupport/TestEnvironment.h"
#include "tools/mcToolKinds.h"

namespace {

// Metric data with a stepover of half the diameter, so a 5 mm tool gets 2.5. The clear stepover
// isn't set here: a test that depends on it has to set it or go through ApplyKindRates.
mcToolData Data(double diameter, const std::string& name)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    data.m_stepdown = 1.0;
    data.m_stepover = diameter / 2.0;
    data.m_feedRate = 30.0;
    data.m_plungeRate = 8.0;
    data.SetName(name);
    return data;
}

// Makes the begin marker only. The caller has to push End() after the content, or the list is
// unbalanced, which some tests want.
std::unique_ptr<mcTool> Group(const std::string& name, bool expanded)
{
    auto marker = std::make_unique<mcToolGroupMarker>(ToolGroupBegin, Data(0.0, name));
    marker->SetName(name);
    marker->SetExpanded(expanded);
    return marker;
}

std::unique_ptr<mcTool> End() { return std::make_unique<mcToolGroupMarker>(ToolGroupEnd, Data(0.0, "end")); }

// Cutters (expanded) { end6, Small (collapsed) { ball3, vbit } } end3 drill
mcToolList Database()
{
    // The tests below use these indices as plain numbers: 0 Cutters, 1 end6, 2 Small, 3 ball3, 4
    // vbit, 5 the end of Small, 6 the end of Cutters, 7 end3, 8 drill. Adding or moving an entry
    // here shifts them all.
    mcToolList list;
    list.push_back(Group("Cutters", true));
    list.push_back(std::make_unique<mcEndMillTool>(Data(6.0, "end6")));
    list.push_back(Group("Small", false));
    list.push_back(std::make_unique<mcBallNoseTool>(Data(3.0, "ball3")));
    list.push_back(std::make_unique<mcVBitTool>(90.0, Data(6.0, "vbit")));
    list.push_back(End());
    list.push_back(End());
    list.push_back(std::make_unique<mcEndMillTool>(Data(3.0, "end3")));
    list.push_back(std::make_unique<mcDrillTool>(Data(5.0, "drill"), 118.0));
    return list;
}

// The list as names, markers as "{name" and "}".
std::string Names(const mcToolList& list)
{
    std::string text;
    for (const std::unique_ptr<mcTool>& entry : list) {
        if (!text.empty())
            text += ' ';
        // The end marker is tested first, so its own name "end" never shows up in the text; an
        // entry without a name shows as "?".
        if (entry->GetToolType() == ToolGroupEnd)
            text += '}';
        else
            text += (entry->GetToolType() == ToolGroupBegin ? "{" : "") + entry->GetName().value_or("?");
    }
    return text;
}

// Gives the first match in list order, or null. After a group is copied, the name finds whichever
// of the two stands first. End markers are skipped, so a begin marker or a tool is what comes
// back.
const mcTool* Named(const mcToolList& list, const std::string& name)
{
    for (const std::unique_ptr<mcTool>& entry : list)
        if (entry->GetName() == name && entry->GetToolType() != ToolGroupEnd)
            return entry.get();
    return nullptr;
}

TEST(ToolDatabaseTree, RowsMirrorTheListWithDepthBoldDimmedAndExpanded)
{
    const mcToolList list = Database();
    // Only end mills and V-bits are allowed here, so ball3 and drill come out dimmed. Group rows
    // are never dimmed by the filter in this table.
    const std::vector<mcToolTreeRow> rows = BuildToolTreeRows(list, {EndMill, VBit});
    struct Expected {
        const char* name;
        int depth;
        bool bold, dimmed, expanded, visible;
    };
    // Nine entries give seven rows, since the two end markers have none. Small is visible although
    // it is collapsed, because visibility depends on the groups around a row: only ball3 and vbit,
    // inside it, are hidden.
    const Expected expected[] = {
        {"Cutters", 0, true, false, true, true}, {"end6", 1, false, false, false, true},
        {"Small", 1, true, false, false, true},  {"ball3", 2, false, true, false, false},
        {"vbit", 2, false, false, false, false}, {"end3", 0, false, false, false, true},
        {"drill", 0, false, true, false, true},
    };
    // Has to stop the test on a mismatch, because the loop runs over rows and indexes expected
    // with the same number.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(rows[i].entry, Named(list, expected[i].name));
        EXPECT_EQ(rows[i].depth, expected[i].depth);
        EXPECT_EQ(rows[i].bold, expected[i].bold);
        EXPECT_EQ(rows[i].dimmed, expected[i].dimmed);
        EXPECT_EQ(rows[i].expanded, expected[i].expanded);
        EXPECT_EQ(rows[i].visible, expected[i].visible);
    }
}

TEST(ToolDatabaseTree, MarkerWalksStayInsideTheList)
{
    const mcToolList list = Database();
    // The walk has to count nesting: from 0 it passes Small's begin at 2 and its end at 5, and
    // only the end at 6 closes Cutters.
    EXPECT_EQ(FindGroupEnd(list, 0), 6u);
    EXPECT_EQ(FindGroupEnd(list, 2), 5u);
    EXPECT_EQ(FindGroupBegin(list, 6), 0u);
    EXPECT_EQ(FindGroupBegin(list, 5), 2u);
    EXPECT_TRUE(MarkersBalance(list));

    mcToolList open; // a begin without its end, then a stray end
    open.push_back(Group("Open", true));
    open.push_back(std::make_unique<mcEndMillTool>(Data(6.0, "a")));
    EXPECT_FALSE(FindGroupEnd(open, 0));
    EXPECT_FALSE(MarkersBalance(open));
    // One begin and one end, but in the wrong order. Comparing the two counts would call this
    // balanced, so the check has to follow the order too.
    mcToolList stray;
    stray.push_back(End());
    stray.push_back(Group("Late", true));
    EXPECT_FALSE(FindGroupBegin(stray, 0));
    EXPECT_FALSE(MarkersBalance(stray));
    // The unclosed group owns the rest; detaching it takes it all without leaving the list.
    EXPECT_EQ(Names(DetachEntry(open, open[0].get())), "{Open a");
    EXPECT_TRUE(open.empty());
}

TEST(ToolDatabaseTree, InsertIsRefusedForAStrangeTargetOrAnEntryAlreadyThere)
{
    mcToolList list = Database();
    mcToolList again;
    // Takes the real end3 out of the list and puts a new one in its slot, so that the list holds
    // no null pointer while "again" owns a tool that is not in it.
    again.push_back(std::move(list[7]));
    list[7] = std::make_unique<mcEndMillTool>(Data(3.0, "end3"));
    const mcEndMillTool stranger(Data(1.0, "x"));
    EXPECT_FALSE(InsertEntries(list, &stranger, false, again));
    EXPECT_EQ(again.size(), 1u); // a refused insert hands the entries back
    mcToolList twice;
    // For a moment two unique_ptrs own end6, the one in the list and this one.
    twice.emplace_back(list[1].get()); // already in the list: refused, and released unowned
    EXPECT_FALSE(InsertEntries(list, list[0].get(), true, twice));
    // Gives up the second ownership without deleting. The check above is an EXPECT and not an
    // ASSERT for this reason: returning early would skip the release and end6 would be deleted
    // twice.
    for (auto& entry : twice)
        (void)entry.release();
    EXPECT_EQ(Names(list), "{Cutters end6 {Small ball3 vbit } } end3 drill");
}

TEST(ToolDatabaseTree, DropsFollowTheHalvesAndNeverPutAGroupInsideItself)
{
    struct Case {
        const char* dragged;
        const char* target;
        bool lowerHalf;
        bool done;
        const char* after;
    };
    // The upper half puts the entry before the target, the lower half after it. On a group the
    // lower half means first inside for a tool, even when the group is collapsed: drill on Small
    // lands ahead of ball3. The refused cases, a group onto its own content or an entry onto
    // itself, leave the list as it was.
    const Case cases[] = {
        {"Cutters", "vbit", true, false, "{Cutters end6 {Small ball3 vbit } } end3 drill"},
        {"Cutters", "Small", false, false, "{Cutters end6 {Small ball3 vbit } } end3 drill"},
        {"drill", "drill", false, false, "{Cutters end6 {Small ball3 vbit } } end3 drill"},
        {"drill", "Small", true, true, "{Cutters end6 {Small drill ball3 vbit } } end3"},
        {"drill", "Small", false, true, "{Cutters end6 drill {Small ball3 vbit } } end3"},
        {"end3", "end6", true, true, "{Cutters end6 end3 {Small ball3 vbit } } drill"},
        {"Small", "end3", true, true, "{Cutters end6 } end3 {Small ball3 vbit } drill"},
        {"Small", "Cutters", false, true, "{Small ball3 vbit } {Cutters end6 } end3 drill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dragged) + " onto " + c.target);
        // Each case starts from a fresh list, since a drop that succeeds reorders it and the names
        // in the next case would stand elsewhere.
        mcToolList list = Database();
        EXPECT_EQ(DropEntry(list, Named(list, c.dragged), Named(list, c.target), c.lowerHalf).has_value(), c.done);
        EXPECT_EQ(Names(list), c.after);
    }
    // A group dropped after a collapsed group goes after its end marker.
    mcToolList list = Database();
    list.push_back(Group("Spare", false));
    list.push_back(End());
    // Unlike the drill above, a dragged group does not go inside a collapsed one: Spare ends up
    // behind Small's end marker but still within Cutters.
    ASSERT_TRUE(DropEntry(list, Named(list, "Spare"), Named(list, "Small"), true));
    EXPECT_EQ(Names(list), "{Cutters end6 {Small ball3 vbit } {Spare } } end3 drill");
}

TEST(ToolDatabaseTree, CopiesGoBeforeACollapsedGroupAndInsideAnExpandedOneWithNewIds)
{
    mcToolList list = Database();
    // This is the id of ball3, taken while it is the only one. After the copy, Named would find
    // the copied ball3 first.
    const GUID smallId = Named(list, "ball3")->GetId();
    list[3]->SetLocked(true);
    // The copy of four entries goes in at 2 and pushes the original to 6. So index 3 is now the
    // copied ball3, with a new id and no lock, and index 7 is the original.
    ASSERT_EQ(CopyEntry(list, Named(list, "Small")), 2u);
    EXPECT_EQ(Names(list), "{Cutters end6 {Small ball3 vbit } {Small ball3 vbit } } end3 drill");
    EXPECT_FALSE(list[3]->GetId() == smallId);
    EXPECT_FALSE(list[3]->IsLocked());
    EXPECT_TRUE(list[7]->IsLocked()); // the original keeps its lock

    list = Database();
    // The copy goes inside the very group being copied. The result holds the seven entries from 0
    // to 6 exactly once more, so the copy must not take in what is being inserted.
    ASSERT_EQ(CopyEntry(list, Named(list, "Cutters")), 1u);
    EXPECT_EQ(Names(list), "{Cutters {Cutters end6 {Small ball3 vbit } } end6 {Small ball3 vbit } } end3 drill");
    EXPECT_TRUE(MarkersBalance(list));

    list = Database();
    list[7]->SetLocked(true);
    // A single tool is copied to the place right after itself, 7 to 8, so index 7 is still the
    // original here.
    ASSERT_EQ(CopyEntry(list, Named(list, "end3")), 8u);
    EXPECT_FALSE(list[8]->GetId() == list[7]->GetId());
    EXPECT_FALSE(list[8]->IsLocked());
    EXPECT_FALSE(CopyEntry(list, list[6].get())); // an end marker is never copied
}

TEST(ToolDatabaseTree, NewGroupsAndStepsKeepTheMarkersInOrder)
{
    mcToolList list = Database();
    // The returned value is the index of the new begin marker. The list is rebuilt after each of
    // the first two inserts, so that every expected index counts from the same nine entries.
    ASSERT_EQ(InsertNewGroup(list, Named(list, "Small"), true), 2u); // collapsed with content: before
    list = Database();
    ASSERT_EQ(InsertNewGroup(list, Named(list, "Cutters"), true), 1u); // expanded: first inside
    list = Database();
    // The list is now end3 at 7, the new begin at 8, its end at 9 and drill at 10. The steps below
    // work on these positions.
    ASSERT_EQ(InsertNewGroup(list, Named(list, "end3"), true), 8u);
    EXPECT_TRUE(MarkersBalance(list));
    // An empty group's begin never swaps with its own end.
    EXPECT_FALSE(StepEntry(list, 8, 1));
    EXPECT_FALSE(StepEntry(list, 9, -1));
    // One step swaps end3 with the begin marker, which moves to 7, while the end stays at 9. A
    // tool thus enters a group by passing its marker, and the markers keep their order.
    EXPECT_EQ(StepEntry(list, 7, 1), 8u); // end3 goes into the empty group
    EXPECT_EQ(list[7]->GetToolType(), ToolGroupBegin);
    EXPECT_EQ(list[8]->GetName(), "end3");
    EXPECT_EQ(list[9]->GetToolType(), ToolGroupEnd);
    // The first and the last entry have nowhere to go: the step is refused rather than wrapping
    // round.
    EXPECT_FALSE(StepEntry(list, list.size() - 1, 1));
    EXPECT_FALSE(StepEntry(list, 0, -1));
    EXPECT_TRUE(MarkersBalance(list));
}

TEST(ToolDatabaseTree, ImportWrapsLooseToolsAndRefusesUnbalancedMarkers)
{
    // Records the message boxes instead of showing them, which lets the test check that a good
    // import is silent and a bad one reports once.
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    mcToolList list = Database();
    mcToolList read;
    read.push_back(std::make_unique<mcEndMillTool>(Data(8.0, "a")));
    read.push_back(std::make_unique<mcEndMillTool>(Data(9.0, "b")));
    // Read before the move below, since "read" gives up its tools to the import.
    const GUID firstId = read[0]->GetId();
    read[1]->SetLocked(true);
    // Two loose tools become four entries: begin at 8, a at 9, b at 10 and the end at 11. Like
    // copies, imported tools get new ids and lose their locks.
    ASSERT_EQ(ImportEntries(list, Named(list, "end3"), std::move(read), true, "t.tool"), 8u);
    EXPECT_EQ(list[8]->GetToolType(), ToolGroupBegin);
    // Cuts the text at end3 and wants a group begin right behind it, without fixing the name the
    // import gives that group.
    EXPECT_EQ(Names(list).substr(Names(list).find("end3")).find("end3 {"), 0u);
    EXPECT_EQ(list[9]->GetName(), "a");
    EXPECT_FALSE(list[9]->GetId() == firstId);
    EXPECT_FALSE(list[10]->IsLocked());
    EXPECT_EQ(list[11]->GetToolType(), ToolGroupEnd);
    EXPECT_TRUE(messages.Boxes().empty());

    mcToolList broken;
    broken.push_back(Group("Half", true));
    broken.push_back(std::make_unique<mcEndMillTool>(Data(8.0, "c")));
    // Taken before the failing import, to show that a refused file leaves no part of itself in the
    // list.
    const std::string before = Names(list);
    EXPECT_FALSE(ImportEntries(list, Named(list, "end3"), std::move(broken), true, "bad.tool"));
    EXPECT_EQ(Names(list), before);
    // The recorder is shared with the good import above, so exactly one box means that the bad one
    // was reported a single time.
    ASSERT_EQ(messages.Boxes().size(), 1u);
    EXPECT_NE(messages.Boxes()[0].text.find("bad.tool"), std::string::npos);
}

TEST(ToolDatabaseTree, TheFirstEntryShownIsThePreselectedToolOrTheFirstAllowedOne)
{
    const mcToolList list = Database();
    // The V-bit is found although it sits in the collapsed group Small. When no entry is of an
    // allowed kind, the next line shows that the first entry is used, even though it is a group.
    EXPECT_EQ(InitialEntry(list, nullptr, {VBit}), 4u);
    EXPECT_EQ(InitialEntry(list, nullptr, {Engraving}), 0u);
    EXPECT_EQ(InitialEntry(list, list[7].get(), {}), 7u);
    const std::unique_ptr<mcTool> clone = list[7]->Clone(true); // same id, same tool
    EXPECT_EQ(InitialEntry(list, clone.get(), {}), 7u);
    // The preselected tool is matched by id, not by its values, so this lookalike is not found and
    // the choice falls back to index 0.
    const mcEndMillTool other(Data(3.0, "end3")); // same tool, other id
    EXPECT_EQ(InitialEntry(list, &other, {}), 0u);
    EXPECT_FALSE(InitialEntry(mcToolList{}, nullptr, {}));
}

TEST(ToolDatabaseTree, ARefusedOrBrokenDatabaseIsNeverSavedOver)
{
    const std::filesystem::path folder = testsupport::FreshFolder("tooldb");
    std::filesystem::create_directories(folder);
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    mcToolDatabase db;
    const std::filesystem::path missing = folder / "none.tool_db";
    // A missing file does not count as refused. The editor relies on this further down to open an
    // empty database there and write it on OK.
    EXPECT_FALSE(DatabaseLoadRefused(missing, db.LoadFile(missing)));

    const std::filesystem::path good = folder / "good.tool_db";
    db.GetTools() = Database();
    ASSERT_TRUE(db.SaveFile(good));
    EXPECT_FALSE(DatabaseLoadRefused(good, db.LoadFile(good)));

    const std::filesystem::path cut = folder / "cut.tool_db";
    std::filesystem::copy_file(good, cut);
    // Keeps the first half of a good file, so the beginning is valid and the load breaks off on
    // the way.
    std::filesystem::resize_file(cut, std::filesystem::file_size(good) / 2);
    EXPECT_TRUE(DatabaseLoadRefused(cut, db.LoadFile(cut)));

    const std::filesystem::path later = folder / "later.tool_db";
    {
        // The inner scope closes the stream, so the bytes are on disk before LoadFile opens the
        // file.
        std::ofstream out(later, std::ios::binary);
        const int32_t header[2] = {4, 0};
        out.write(reinterpret_cast<const char*>(header), sizeof header);
    }
    EXPECT_TRUE(DatabaseLoadRefused(later, db.LoadFile(later)));

    // The editor: a refused file opens read-only and OK leaves its bytes alone; a read-only
    // machine browses and picks but never writes; a missing file opens empty and OK writes it.
    const auto bytes = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string cutBytes = bytes(cut);
    {
        // The last argument says whether this machine may write. It is true here and the editor is
        // still read-only, because the refused load alone is enough.
        mcToolDatabaseEditState editor({}, cut, true);
        EXPECT_TRUE(editor.LoadRefused());
        EXPECT_TRUE(editor.IsReadOnly());
        // True does not mean that something was written: the same bytes are still there
        // afterwards.
        EXPECT_TRUE(editor.SaveOnOk());
        EXPECT_EQ(bytes(cut), cutBytes);
    }
    const std::string goodBytes = bytes(good);
    {
        mcToolDatabaseEditState editor({{}, {VBit, -1}, nullptr, {}, true, true}, good, false);
        EXPECT_FALSE(editor.LoadRefused());
        // The -1 in the kinds passed in is dropped, leaving the V-bit as the only allowed kind.
        // That is why the opening index is 4, the vbit inside Small.
        EXPECT_EQ(editor.AllowedKinds(), std::vector<int>{VBit});
        editor.m_currentIndex = editor.OpeningIndex();
        ASSERT_EQ(editor.m_currentIndex, 4);
        // Empties the list in memory, so that a save by mistake would change the file and show up
        // in the byte comparison.
        editor.GetTools().clear();
        EXPECT_TRUE(editor.SaveOnOk());
        EXPECT_EQ(bytes(good), goodBytes);
    }
    {
        mcToolDatabaseEditState editor({}, missing, true);
        EXPECT_FALSE(editor.IsReadOnly());
        // An empty list opens with -1, meaning no entry, and so there is no tool to clone.
        EXPECT_EQ(editor.OpeningIndex(), -1);
        EXPECT_FALSE(editor.CloneSelectedTool());
        editor.GetTools().push_back(std::make_unique<mcEndMillTool>(Data(2.0, "new")));
        EXPECT_TRUE(editor.SaveOnOk());
        mcToolDatabase reread;
        ASSERT_TRUE(reread.LoadFile(missing));
        ASSERT_EQ(reread.GetTools().size(), 1u);
    }
    {
        // Single-tool mode never reads the file (the broken one shows no load error) and hands
        // back a clone in the tool's own units.
        messages.Clear();
        mcToolData inch = Data(0.25, "inch");
        inch.m_inMM = false;
        const mcEndMillTool tool(inch);
        // The path is the damaged file on purpose: had the editor read it, the load would have
        // left a message box behind.
        mcToolDatabaseEditState editor({&tool, {}, nullptr, {}, false, true}, cut, true);
        EXPECT_TRUE(editor.IsSingleTool());
        EXPECT_TRUE(editor.GetTools().empty());
        EXPECT_TRUE(messages.Boxes().empty());
        const std::unique_ptr<mcTool> picked = editor.CloneSelectedTool();
        ASSERT_TRUE(picked);
        EXPECT_FALSE(picked->IsMetric());
        EXPECT_TRUE(picked->IsSameTool(&tool));
    }
    std::filesystem::remove_all(folder);
}

TEST(ToolEditPane, StartingDataAndKindDefaults)
{
    const mcToolData mm = InitialPaneToolData(true);
    const mcToolData inch = InitialPaneToolData(false);
    // Both rows follow the order of "got" in the loop below, with the rate units last. The inch
    // values are round numbers of their own and not the metric ones converted.
    const double mmValues[] = {12, 6, 4, 4, 50, 25, 0};
    const double inchValues[] = {0.5, 0.25, 0.2, 0.2, 2, 1, 3};
    const mcToolData* data[] = {&mm, &inch};
    const double* values[] = {mmValues, inchValues};
    for (int i = 0; i < 2; ++i) {
        const mcToolData& d = *data[i];
        const double got[] = {d.m_diameter, d.m_stepdown,   d.m_stepover,         d.m_clearStepover,
                              d.m_feedRate, d.m_plungeRate, double(d.m_rateUnits)};
        for (size_t k = 0; k < std::size(got); ++k)
            EXPECT_DOUBLE_EQ(got[k], values[i][k]) << i << ' ' << k;
        EXPECT_EQ(d.m_spindleSpeed, 12000);
        EXPECT_EQ(d.m_toolNumber, 1);
    }

    // Keeps the stored settings of this test apart. The reads before WritePaneKindExtras depend on
    // nothing being stored, as they check the defaults.
    testsupport::ScopedSettings settings;
    EXPECT_DOUBLE_EQ(ReadPaneKindExtras(VBit, 6, true).angle, 90);
    EXPECT_DOUBLE_EQ(ReadPaneKindExtras(Engraving, 6, true).angle, 15);
    EXPECT_DOUBLE_EQ(ReadPaneKindExtras(Engraving, 6, true).secondSize, 0.3);
    EXPECT_DOUBLE_EQ(ReadPaneKindExtras(RadiusedEndMill, 10, true).secondSize, 0.5);
    EXPECT_DOUBLE_EQ(ReadPaneKindExtras(Drill, 6, true).angle, 119);
    EXPECT_DOUBLE_EQ(ReadPaneKindExtras(DiamondDrag, 6, true).angle, 120);
    EXPECT_DOUBLE_EQ(ReadPaneKindExtras(DiamondDrag, 6, true).lineWidth, 0.1);
    // The default follows the unit: 0.004 inch is about the 0.1 mm of the line above, as 0.1 /
    // 25.4 = 0.0039.
    EXPECT_DOUBLE_EQ(ReadPaneKindExtras(DiamondDrag, 0.25, false).lineWidth, 0.004);
    WritePaneKindExtras(RadiusedEngraving, {30.0, 0.7, 0.0});
    EXPECT_DOUBLE_EQ(ReadPaneKindExtras(Engraving, 6, true).angle, 30); // the engraving kinds share it
    EXPECT_DOUBLE_EQ(ReadPaneKindExtras(RadiusedEngraving, 6, true).secondSize, 0.7);
    // The angle is shared by the engraving kinds but the second size is not: 0.7 was stored for
    // the radiused kind and the plain one still reads its default of 0.3.
    EXPECT_DOUBLE_EQ(ReadPaneKindExtras(Engraving, 6, true).secondSize, 0.3);
    EXPECT_STREQ(PaneKindSection(RadiusedEngraving), "ToolDbEngraving");
    EXPECT_STREQ(PaneKindSection(Drill), "ToolDbThroughDrill");
}

TEST(ToolEditPane, StepsOfPercentagesAndAngles)
{
    struct Percent {
        double from;
        bool up, stepover;
        double to;
    };
    // A fraction is first rounded in the direction of the step and then stepped by one: 10.5 up
    // goes to 11 and on to 12, 4.7 down goes to 4 and on to 3. Down stops at 1, so 0.5 ends higher
    // than it began. A stepover stays at 99 at most; the other percentages go past it.
    for (const Percent& c :
         {Percent{98.0, true, true, 99.0}, Percent{99.0, true, true, 99.0}, Percent{99.0, true, false, 101.0},
          Percent{10.5, true, true, 12.0}, Percent{10.0, true, true, 11.0}, Percent{0.5, false, true, 1.0},
          Percent{4.7, false, true, 3.0}})
        EXPECT_DOUBLE_EQ(StepPercentage(c.from, c.up, c.stepover), c.to) << c.from << (c.up ? " up" : " down");

    struct Angle {
        int kind;
        double from;
        bool up;
        double to;
    };
    // The step grows with the angle. From 90 up it snaps to the next ten (93 to 100), below that
    // to the next five (48 to 50), and at 15 it is one degree. Going down subtracts without
    // snapping: 46 gives 41. V-bits stay within 1 to 179; engraving angles end at 89 and step by
    // half a degree at 15.
    for (const Angle& c :
         {Angle{VBit, 90, true, 100}, Angle{VBit, 90, false, 85}, Angle{VBit, 100, false, 90},
          Angle{VBit, 45, true, 50}, Angle{VBit, 46, false, 41}, Angle{VBit, 48, true, 50}, Angle{VBit, 15, true, 16},
          Angle{VBit, 15, false, 14}, Angle{VBit, 93, true, 100}, Angle{VBit, 175, true, 179}, Angle{VBit, 1, false, 1},
          Angle{Engraving, 15, false, 14.5}, Angle{Engraving, 85, true, 89}, Angle{Engraving, 47, true, 50},
          Angle{Drill, 118, true, 120}})
        EXPECT_DOUBLE_EQ(StepAngle(c.from, c.up, c.kind), c.to) << c.kind << ' ' << c.from << (c.up ? " up" : " down");

    // The field holds half the angle, so 120 is taken as the full angle and halved to 60. Halving
    // 200 would still give 100, beyond the range, and 45 is used instead. Values below 90 stay as
    // they are.
    EXPECT_DOUBLE_EQ(CorrectEngravingAngle(120), 60);
    EXPECT_DOUBLE_EQ(CorrectEngravingAngle(200), 45);
    EXPECT_DOUBLE_EQ(CorrectEngravingAngle(89.99), 89.99);
}

TEST(ToolEditPane, PercentageBaseAndDrillRates)
{
    // Percentages refer to the diameter unless an engraving tool has a second size. The plain kind
    // then uses that size, 1, and the radiused kind twice that, 2. An end mill ignores it.
    EXPECT_DOUBLE_EQ(PercentageBase(Engraving, 6, 0), 6);
    EXPECT_DOUBLE_EQ(PercentageBase(Engraving, 6, 1), 1);
    EXPECT_DOUBLE_EQ(PercentageBase(RadiusedEngraving, 6, 1), 2);
    EXPECT_DOUBLE_EQ(PercentageBase(EndMill, 6, 1), 6);
    mcToolData drill = Data(5.0, "d");
    drill.m_clearStepover = 0.1;
    ApplyKindRates(Drill, drill);
    EXPECT_DOUBLE_EQ(drill.m_feedRate, drill.m_plungeRate);
    // A drill gets a tenth of its diameter, 5 / 10 = 0.5, for both stepovers, replacing the 2.5
    // from Data and the 0.1 set above.
    EXPECT_DOUBLE_EQ(drill.m_stepover, 0.5);
    EXPECT_DOUBLE_EQ(drill.m_clearStepover, 0.5);
    mcToolData mill = Data(5.0, "m");
    ApplyKindRates(EndMill, mill);
    EXPECT_DOUBLE_EQ(mill.m_feedRate, 30.0);
    // An end mill keeps its feed, and its clear stepover ends up equal to the stepover, 5 / 2 =
    // 2.5.
    EXPECT_DOUBLE_EQ(mill.m_clearStepover, 2.5);
}

// The polylines drawn, each with the colour of the pen it was drawn with.
mcPaneValues Pane(int kind, double diameter, double stepdown)
{
    // Starts from the metric defaults of the pane, so the stepovers are 4 unless a test changes
    // them. Angle and second size are left to the caller, for the kinds that need them.
    mcPaneValues values;
    values.kind = kind;
    values.data = InitialPaneToolData(true);
    values.data.m_diameter = diameter;
    values.data.m_stepdown = stepdown;
    values.name = "typed";
    return values;
}

TEST(ToolEditPane, ApplyChecksAndBuildsTheTool)
{
    // Short texts stand in for the real messages, so the returned string tells which check failed.
    // The pattern with four places takes a value and a unit twice. The table is emptied again at
    // the end, because it outlives this test.
    SetStringTable({{125, "mm"},
                    {230, "invalid;"},
                    {232, "angle;"},
                    {252, "flat;"},
                    {260, "wrong;"},
                    {269, "%s %s > %s %s"},
                    {413, "tip;"}});
    // A drill always gets feed = plunge and a tenth of its diameter as stepover.
    mcPaneValues drill = Pane(Drill, 5.0, 2.0);
    drill.angle = 118.0;
    drill.data.m_stepover = 0.0;
    // A stepover of 0 is no problem for a drill, since building the tool replaces it.
    EXPECT_EQ(PaneProblems(drill, false, {}, "wrong;"), "");
    const std::unique_ptr<mcTool> drillTool = BuildPaneTool(drill, nullptr);
    ASSERT_TRUE(drillTool);
    EXPECT_DOUBLE_EQ(drillTool->GetData().m_stepover, 0.5);
    EXPECT_EQ(drillTool->GetName(), "typed");

    struct Case {
        int kind;
        double angle, second;
        bool selecting;
        const char* problems;
    };
    // Diameter 6 sets the limits: a flat of 7 is wider than the tool, and a tip radius of 3 is
    // already half of it, which is refused too. Engraving fails at 90 where a V-bit fails at 180,
    // as its field is half the angle. The allowed kinds only matter when selecting, as the V-bit
    // of 60 shows.
    for (const Case& c : {Case{VBit, 180, 0, false, "angle;"}, Case{VBit, 60, 0, true, "wrong;"},
                          Case{Engraving, 90, 0, false, "angle;"}, Case{Engraving, 15, 7, false, "flat;\n"},
                          Case{RadiusedEndMill, 0, 3, false, "tip;\n"}, Case{EndMill, 0, 0, true, ""},
                          Case{ToolGroupBegin, 0, 0, false, ""}}) {
        mcPaneValues values = Pane(c.kind, 6.0, 1.0);
        values.angle = c.angle;
        values.secondSize = c.second;
        EXPECT_EQ(PaneProblems(values, c.selecting, {EndMill, BallNose}, "wrong;"), c.problems) << c.kind;
    }
    mcPaneValues group = Pane(ToolGroupBegin, 0, 0);
    // When selecting, a group is refused as such, with "invalid;" and not with the text for a kind
    // that isn't allowed.
    EXPECT_EQ(PaneProblems(group, true, {EndMill}, "wrong;"), "invalid;");

    // An engraving tool is built with twice the angle field; a V-bit deeper than it is wide fails.
    mcPaneValues engraving = Pane(Engraving, 6.0, 1.0);
    engraving.angle = 15.0;
    engraving.secondSize = 0.5;
    EXPECT_DOUBLE_EQ(BuildPaneTool(engraving, nullptr)->GetAngle(), 30.0);
    // The other kinds are built with null as the second argument, but a form tool gives no tool
    // then.
    EXPECT_FALSE(BuildPaneTool(Pane(FormTool, 6.0, 1.0), nullptr));
    mcPaneValues vbit = Pane(VBit, 6.0, 6.0);
    vbit.angle = 90.0;
    // At 90 degrees the cutting depth is half the diameter, 3 / tan 45 = 3, so a stepdown of 6 is
    // too deep. The 3.0005 below passes, so the comparison leaves a small tolerance.
    EXPECT_EQ(StepdownProblem(*BuildPaneTool(vbit, nullptr)), "6.000 mm > 3.000 mm");
    vbit.data.m_stepdown = 3.0005;
    EXPECT_EQ(StepdownProblem(*BuildPaneTool(vbit, nullptr)), "");
    SetStringTable({});
}

TEST(ToolEditPane, AFormToolProfileComesFromAnOpenVectorBetweenItsBoxCorners)
{
    using contourtest::Polyline;
    // From the lower-left corner at (10, 5) up to the upper-right, and the same drawn backwards.
    const std::unique_ptr<kdContour> up = Polyline({{10, 5}, {12, 5}, {13, 7}, {13, 9}});
    const std::unique_ptr<kdContour> down = Polyline({{13, 9}, {13, 7}, {12, 5}, {10, 5}});
    // The box runs from (10, 5) to (13, 9), and its lower-left corner becomes the origin: (12, 5)
    // turns into (2, 0). A contour drawn downwards is reversed, so both give the same vertices.
    const std::unique_ptr<kdContour> a = FormToolProfile(up.get(), true);
    const std::unique_ptr<kdContour> b = FormToolProfile(down.get(), true);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_TRUE(contourtest::SameVertices(*a, {{0, 0}, {2, 0}, {3, 2}, {3, 4}}, 1e-9));
    EXPECT_TRUE(contourtest::SameVertices(*b, {{0, 0}, {2, 0}, {3, 2}, {3, 4}}, 1e-9));
    // Closed, an end 0.05 from its corner, too small, or none at all: no profile.
    const std::unique_ptr<kdContour> closed = Polyline({{0, 0}, {3, 0}, {3, 4}, {0, 0}});
    const std::unique_ptr<kdContour> missed = Polyline({{0, 0.05}, {3, 0}, {3, 4}});
    // Starts 0.049 above its corner and is accepted, while 0.05 is not: the distance has to be
    // below 0.05.
    const std::unique_ptr<kdContour> nearly = Polyline({{0, 0.049}, {0, 0}, {3, 0}, {3, 4}});
    const std::unique_ptr<kdContour> tiny = Polyline({{0, 0}, {0.4, 0}, {0.4, 4}});
    EXPECT_FALSE(FormToolProfile(closed.get(), true));
    EXPECT_FALSE(FormToolProfile(missed.get(), true));
    EXPECT_TRUE(FormToolProfile(nearly.get(), true));
    // The smallest size depends on the unit: 0.4 is too narrow in millimetres.
    EXPECT_FALSE(FormToolProfile(tiny.get(), true));
    EXPECT_TRUE(FormToolProfile(tiny.get(), false)); // 0.4 inch is wide enough
    EXPECT_FALSE(FormToolProfile(nullptr, true));
}

// Draws the button on a recording surface and keeps just the polylines, in drawing order. A pen
// stays in use until the next one is set, so its colour is carried along and written over the
// colour of each polyline call.
std::vector<testsupport::RecordingDrawSurface::Call> Polylines(const mcDrawVectorButton& button, int w, int h)
{
    testsupport::RecordingDrawSurface surface(w, h);
    button.DrawItem(surface, {0, 0, w, h});
    std::vector<testsupport::RecordingDrawSurface::Call> lines;
    uint32_t pen = 0;
    for (const auto& call : surface.calls) {
        if (call.what == "pen")
            pen = call.colour;
        if (call.what == "polyline") {
            lines.push_back(call);
            lines.back().colour = pen;
        }
    }
    return lines;
}

TEST(ToolProfileButton, MapsPointsIntoTheButtonAndDrawsNothingWithoutASize)
{
    mcDrawVectorButton button;
    // A single point makes no line, whatever the size of the button.
    button.SetPoints({{1.0, 1.0}});
    EXPECT_TRUE(Polylines(button, 60, 40).empty());
    button.SetPoints({{1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}}); // no width and no height
    EXPECT_TRUE(Polylines(button, 60, 40).empty());

    // A V-bit's half from the axis: both halves meet at the centre column.
    button.SetPoints({{0.0, 0.0}, {3.0, 3.0}});
    auto lines = Polylines(button, 60, 40);
    ASSERT_EQ(lines.size(), 2u);
    // Inside 1..59 x 1..39: scale min(38 / 3, 58 / 6), centre (1 + 59) / 2, rows
    // 38 - trunc(y0 + s y + 0.5) - 1.
    const double s = 58.0 / 6.0;
    // Here s is 58 / 6 = 9.667, the smaller of the two, so the profile is 29 high and y0 is 4.5
    // cut to 4. Rows count downwards: the tip lands on 38 - 4 - 1 = 33 and the outer end on 38 -
    // 33 - 1 = 4. Across, 30 plus and minus 29 gives 59 and 1.
    const int y0 = int((38 - 3 * s) / 2);
    EXPECT_EQ(lines[0].points[0].x, 30);
    EXPECT_EQ(lines[1].points[0].x, 30);
    EXPECT_EQ(lines[0].points[0].y, 38 - y0 - 1);
    EXPECT_EQ(lines[0].points[1].x, 59);
    EXPECT_EQ(lines[1].points[1].x, 1);
    EXPECT_EQ(lines[0].points[1].y, 38 - int(y0 + s * 3 + 0.5) - 1);
    EXPECT_EQ(lines[0].colour, mcDrawVectorButton::kLineColour);

    // Zero width: scaled by the height alone.
    button.SetPoints({{0.0, 0.0}, {0.0, 2.0}});
    lines = Polylines(button, 60, 40);
    ASSERT_EQ(lines.size(), 2u);
    // The factor is 38 / 2 = 19, taken from the height because a width of 0 can't give one.
    EXPECT_EQ(lines[0].points[1].y, 38 - int(19.0 * 2 + 0.5) - 1);
    // Zero height, a shadow and no mirror: by the width alone, shadow first and one pixel off.
    button.SetPoints({{0.0, 1.0}, {2.0, 1.0}});
    button.m_mirror = false;
    button.m_shadow = true;
    lines = Polylines(button, 60, 40);
    // Two polylines again, but now the shadow and the line itself instead of two halves.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].colour, mcDrawVectorButton::kShadowColour);
    // With no mirror the profile starts at the left edge, 1, and its width of 2 is scaled by 58 /
    // 2 = 29 to fill the button.
    EXPECT_EQ(lines[1].points[1].x, 1 + 58);
    EXPECT_EQ(lines[0].points[0].x, lines[1].points[0].x + 1);
    // One pixel to the right and one row up. The line is drawn second, so it covers the shadow
    // where they meet.
    EXPECT_EQ(lines[0].points[0].y, lines[1].points[0].y - 1);
}

} // namespace
