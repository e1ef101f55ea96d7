// The toolpath list over a fake widget and five toolpaths: dragging, checks, renaming, menu 968,
// the tooltip's information and the summary list's times.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/toolpath/tests/RapidsToolpath.h"
#include "forms/toolpath/uiToolpathListCtrl.h"
#include "foundation/services/utPopupMenu.h"
#include "foundation/text/utStringTable.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathSettings.h"

namespace {

// Records what the list tells it. While the rows are rebuilt it reports every check as changed,
// as the real widget's item-changed signal does, so that the list must tell its own changes apart.
struct FakeListWindow : uiIToolpathListWindow {
    explicit FakeListWindow(uiToolpathListCtrl& list) : list(list) {}
    void RowsReset() override
    {
        ++resets;
        // Each row is reported with the opposite of its state. If the list took these reports for
        // the user's, a rebuild would hide every visible toolpath.
        for (int row = 0; row < list.RowCount(); ++row)
            list.OnCheckChanged(row, !list.Rows()[row].checked);
    }
    void RowChanged(int row) override { changed.push_back(row); }
    void SelectRow(int row) override
    {
        // Answers a selection made by the list with a selection report of its own, so the list has
        // to cope with being called back while it is still selecting.
        selected = row;
        list.OnRowSelected(row, false);
    }
    void StartLabelEdit(int row) override { editing = row; }
    bool IsListVisible() const override { return visible; }
    // A fixed point, from which the menu test works out where the menu should open.
    utPixelPoint CursorPosition() const override { return {100, 50}; }

    uiToolpathListCtrl& list;
    // -2 is neither a row nor the -1 that stands for no row, so a selection that was never made
    // can be told from one that was cleared.
    int resets = 0, selected = -2, editing = -1;
    std::vector<int> changed;
    bool visible = true;
};

// The five toolpaths dip to -4 at their far end.
std::unique_ptr<mcToolpath> MakeToolpath(const std::string& name, int kind = 1, float distance = 3000)
{
    // The default distance of 3000 mm is travelled there and back, 6000 mm in all, which the
    // summary list's time relies on.
    return toolpathlisttest::RapidsToolpath(name, kind, distance, -4);
}

// Five visible toolpaths, the first one current, in a list attached to their manager. Members are
// destroyed in reverse order, so the window goes first, then the list, and the manager outlives
// both.
struct ToolpathList : ::testing::Test {
    ToolpathList()
    {
        for (int i = 0; i < 5; ++i)
            EXPECT_TRUE(manager.Add(MakeToolpath("Profile " + std::to_string(i))));
        // Toolpaths and current one are in place before the list is attached, so the first rows
        // and the first selection come from an existing state and not from later changes.
        manager.SetCurrent(0, false);
        list.Attach(&manager);
        list.SetWindow(&window);
    }
    // Runs before any member is destroyed, while the manager, the list and the window are all
    // still there.
    ~ToolpathList() override { list.Detach(); }
    // The manager's order, which tests compare with RowNames to show that the list has kept up
    // without being told to refresh.
    std::vector<std::string> Order() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < manager.GetCount(); ++i)
            names.push_back(manager.GetToolpath(i)->GetName());
        return names;
    }
    std::vector<std::string> RowNames() const
    {
        std::vector<std::string> names;
        for (const uiToolpathListRow& row : list.Rows())
            names.push_back(row.name);
        return names;
    }

    testsupport::ScopedUnits units{true};
    mcToolpathManager manager;
    uiToolpathListCtrl list;
    FakeListWindow window{list};
};

TEST_F(ToolpathList, RowsFollowTheManagerAndIgnoreTheirOwnChecks)
{
    // Rebuilding reported every check flipped: none of that reached the toolpaths.
    EXPECT_EQ(manager.CountVisible(), 5);
    ASSERT_EQ(list.RowCount(), 5);
    EXPECT_EQ(RowNames(), Order());
    EXPECT_TRUE(list.Rows()[4].checked);
    EXPECT_EQ(list.Rows()[0].image, 2); // an end mill
    EXPECT_TRUE(list.IsCurrentRow(0));
    EXPECT_FALSE(list.IsCurrentRow(1));
    // The selection reached the widget through SelectRow, whose callback left the current toolpath
    // at 0.
    EXPECT_EQ(window.selected, 0);

    // The user's uncheck hides that toolpath only; the current one stays.
    list.OnCheckChanged(3, false);
    EXPECT_FALSE(manager.GetToolpath(3)->IsVisible());
    EXPECT_EQ(manager.CountVisible(), 4);
    EXPECT_EQ(manager.GetCurrent(), 0);
    EXPECT_FALSE(list.Rows()[3].checked);

    // A row holds its toolpath's id: once the toolpath is gone the row reaches nothing.
    const GUID id = list.Rows()[2].id;
    // Nothing but the manager is called here; the list drops the row by itself. The former Profile
    // 3 moves up to index 2, and FindRow has to give the row's new place.
    manager.RemoveAt(2);
    EXPECT_EQ(list.RowCount(), 4);
    EXPECT_EQ(manager.FindToolpath(id), nullptr);
    EXPECT_EQ(list.FindRow(manager.GetToolpath(2)), 2);
}

TEST_F(ToolpathList, DraggingMovesTheSourceToTheTargetAndMakesItCurrent)
{
    // Only the first case is a real move. The others drop a row on itself, off the rows (-1) and
    // past the last row (9), and must leave the order alone.
    struct Case {
        int source, target;
        std::vector<std::string> order;
    } cases[] = {
        {2, 0, {"Profile 2", "Profile 0", "Profile 1", "Profile 3", "Profile 4"}},
        {2, 2, {"Profile 0", "Profile 1", "Profile 2", "Profile 3", "Profile 4"}},
        {2, -1, {"Profile 0", "Profile 1", "Profile 2", "Profile 3", "Profile 4"}},
        {1, 9, {"Profile 0", "Profile 1", "Profile 2", "Profile 3", "Profile 4"}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh set of five, so a move in one does not change the order
        // the next one expects. The list stays attached throughout.
        manager.RemoveAll();
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(manager.Add(MakeToolpath("Profile " + std::to_string(i))));
        // The current toolpath is one that no case drags, so a move has to change it to the
        // dragged Profile 2 and a refused drop has to leave it at 4.
        manager.SetCurrent(4, false);
        ASSERT_TRUE(list.BeginDrag(c.source));
        list.DragOver(c.target);
        const bool moved = list.Drop();
        // The expected result is read from the order: Profile 0 loses the first place only in the
        // case that moves.
        EXPECT_EQ(moved, c.order[0] != "Profile 0") << c.source << " onto " << c.target;
        EXPECT_EQ(Order(), c.order) << c.source << " onto " << c.target;
        EXPECT_EQ(RowNames(), Order());
        // A drop ends the drag even when it moves nothing.
        EXPECT_FALSE(list.IsDragging());
        if (moved)
            EXPECT_EQ(manager.GetCurrentToolpath()->GetName(), "Profile 2");
        else
            EXPECT_EQ(manager.GetCurrent(), 4);
    }
    EXPECT_FALSE(list.BeginDrag(7)) << "no toolpath, no drag";
}

TEST_F(ToolpathList, RenamingTakesTheEditedRowsToolpathAndRefusesTakenOrEmptyNames)
{
    // "PROFILE 1" is refused because names are compared without regard to case and Profile 1
    // exists. Spaces at the ends are trimmed, which makes "   " empty and turns "  Outside  " into
    // "Outside". No text at all means that the edit was cancelled.
    struct Case {
        std::optional<std::string> text;
        bool taken;
        const char* name;
    } cases[] = {
        {"PROFILE 1", false, "Profile 3"},  {"", false, "Profile 3"},         {"   ", false, "Profile 3"},
        {std::nullopt, false, "Profile 3"}, {"  Outside  ", true, "Outside"},
    };
    for (const Case& c : cases) {
        // Puts the name back before each case, whatever the one before it did.
        manager.SetToolpathName(manager.GetToolpath(3)->GetId(), "Profile 3");
        // Begun from the menu on row 3 while row 0 is current: row 3's toolpath is the one renamed.
        ASSERT_EQ(manager.GetCurrent(), 0);
        list.CarryOutCommand(uiToolpathListCtrl::kRename, 3);
        EXPECT_EQ(window.editing, 3);
        EXPECT_TRUE(list.IsEditing());
        EXPECT_EQ(list.EndLabelEdit(c.text), c.taken) << c.text.value_or("(cancelled)");
        EXPECT_FALSE(list.IsEditing());
        EXPECT_EQ(manager.GetToolpath(3)->GetName(), c.name) << c.text.value_or("(cancelled)");
        EXPECT_EQ(list.Rows()[3].name, c.name);
        EXPECT_EQ(manager.GetToolpath(0)->GetName(), "Profile 0");
    }
    // A toolpath deleted during the edit takes no name, and nothing else does.
    list.CarryOutCommand(uiToolpathListCtrl::kRename, 4);
    // The edit begun on this toolpath is still open when it goes, so the name that arrives
    // afterwards has no toolpath to go to.
    manager.RemoveAt(4);
    EXPECT_FALSE(list.EndLabelEdit(std::string("Late")));
    EXPECT_FALSE(manager.NameExists("Late"));
}

TEST_F(ToolpathList, MenuCommandsActOnTheRowUnderTheCursor)
{
    std::vector<std::pair<int, utPixelPoint>> tracked;
    int answer = 0;
    // Stands in for the popup menu: it records which menu was opened and where, and returns the
    // command held in answer as the user's choice. Since answer is captured by reference, setting
    // it before a click is enough.
    testsupport::ScopedHooks<utPopupMenuHook, &InstallPopupMenuHook> menu(
        [&](int id, const utPixelPoint& at, const utPopupMenuState&) {
            tracked.push_back({id, at});
            return answer;
        });
    auto visible = [&] {
        std::vector<bool> states;
        for (int i = 0; i < manager.GetCount(); ++i)
            states.push_back(manager.GetToolpath(i)->IsVisible());
        return states;
    };
    answer = uiToolpathListCtrl::kShowOnly;
    list.OnItemRightClick(2);
    ASSERT_EQ(tracked.size(), 1u);
    EXPECT_EQ(tracked[0].first, 968);
    // The menu opens 2 pixels right of and below the cursor, which the fake window keeps at (100,
    // 50).
    EXPECT_EQ(tracked[0].second.x, 102);
    EXPECT_EQ(tracked[0].second.y, 52);
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, true, false, false}));
    answer = uiToolpathListCtrl::kHideOnly;
    list.OnItemRightClick(1);
    // Hiding only row 1 also shows the rows that the command before had hidden: all but row 1 are
    // visible again.
    EXPECT_EQ(visible(), (std::vector<bool>{true, false, true, true, true}));
    answer = uiToolpathListCtrl::kDelete;
    list.OnItemRightClick(1);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Profile 0", "Profile 2", "Profile 3", "Profile 4"}));
    EXPECT_EQ(RowNames(), Order());

    // No menu off the rows nor while the list is hidden.
    list.OnItemRightClick(-1);
    // Four toolpaths are left after the deletion, so row 4 is one past the last.
    list.OnItemRightClick(4);
    window.visible = false;
    list.OnItemRightClick(0);
    // Still the three menus of the accepted clicks: neither the two clicks off the rows nor the
    // one on the hidden list opened another.
    EXPECT_EQ(tracked.size(), 3u);
}

TEST_F(ToolpathList, TooltipShowsTheToolTimeAndOnlyTolerancesOffTheDefault)
{
    testsupport::ScopedSettings settings;
    SetStringTable({{170, "Max depth:"}, {181, "Tool number:"}, {217, "Machining time:"}, {764, "2D tolerance"}});
    // The rapid rate and its units are shared by all toolpaths, so they are kept here and put back
    // at the end for the tests that follow.
    const double rate = mcToolpathSettings::GetRapidRate();
    const int rateUnits = mcToolpathSettings::GetRapidUnits();
    mcToolpathSettings::SetRapidRate(100);
    mcToolpathSettings::SetRapidUnits(1); // mm/min
    // 9000 mm there and back at 100 mm/min: three hours.
    ASSERT_TRUE(manager.Add(MakeToolpath("Long", 1, 9000)));
    mcToolpath& toolpath = *manager.GetToolpath(5);
    // The time is worked out after the rate and units are set, so that the tooltip shows the one
    // that belongs to 100 mm/min.
    toolpath.GetMachiningTime(true);
    toolpath.SetDouble("_2dToolpathTolerance", 0.01);
    std::string text = list.TooltipText(5);
    EXPECT_NE(text.find("Machining time: 03:00:00"), std::string::npos) << text;
    EXPECT_EQ(text.find("tolerance"), std::string::npos) << "0.01 mm is the default: " << text;
    EXPECT_NE(text.find("Tool number: 3\r\n"), std::string::npos) << text;
    // The lowest point of -4 is shown as a depth, without its sign.
    EXPECT_NE(text.find("Max depth: 4.0 mm"), std::string::npos) << text;

    toolpath.SetDouble("_2dToolpathTolerance", 0.02);
    const std::vector<std::string> lines = ToolpathInfoLines(toolpath);
    // The tolerance now differs from the default and gets a line of its own, the last of the
    // eight.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[8 - 1], "2D tolerance: 0.02 mm");
    // Row 9 does not exist, and the answer is an empty text.
    EXPECT_EQ(list.TooltipText(9), "");
    SetStringTable({});
    mcToolpathSettings::SetRapidRate(rate);
    mcToolpathSettings::SetRapidUnits(rateUnits);
}

TEST(ToolpathListImages, KindsPastTheImageListShowTheFirstImage)
{
    // The image is the kind plus one, so kind 9 shows image 10. Kind 13 and the negative kinds
    // have no image of their own and fall back to 0.
    struct Case {
        int kind, image;
    } cases[] = {{0, 1}, {1, 2}, {9, 10}, {10, 11}, {13, 0}, {-1, 0}, {-2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(uiToolpathListCtrl::ImageOfToolKind(c.kind), c.image) << c.kind;
}

TEST(ToolpathSummaryList, RowsCarryTimesAndNoChecks)
{
    testsupport::ScopedUnits units{true};
    testsupport::ScopedSettings settings;
    const double rate = mcToolpathSettings::GetRapidRate();
    const int rateUnits = mcToolpathSettings::GetRapidUnits();
    mcToolpathSettings::SetRapidRate(100);
    // With units 0 the rate counts per second: 6000 mm at 100 mm/sec takes 60 seconds, the
    // 00:01:00 expected below.
    mcToolpathSettings::SetRapidUnits(0);
    mcToolpathManager manager;
    ASSERT_TRUE(manager.Add(MakeToolpath("A")));
    manager.GetToolpath(0)->GetMachiningTime(true);
    uiToolpathSummaryListCtrl summary(&manager);
    FakeListWindow window(summary);
    summary.SetWindow(&window);
    ASSERT_EQ(summary.RowCount(), 1);
    EXPECT_EQ(summary.Rows()[0].time, "00:01:00");
    // The toolpath is visible, yet its row is unchecked, because this list does not show
    // visibility.
    EXPECT_FALSE(summary.Rows()[0].checked);
    // Two thirds and one third of 301, both rounded down, which leaves one pixel over.
    EXPECT_EQ(summary.ColumnWidths(301), (std::vector<int>{200, 100}));
    EXPECT_EQ(summary.SwatchOffset().x, 3);
    // Checks are not the summary's: the widget's report changes nothing.
    summary.OnCheckChanged(0, false);
    EXPECT_TRUE(manager.GetToolpath(0)->IsVisible());
    // Lets go of the manager and the window while both still exist; the window is the first of the
    // three to be destroyed.
    summary.Detach();
    mcToolpathSettings::SetRapidRate(rate);
    mcToolpathSettings::SetRapidUnits(rateUnits);
}

} // namespace
