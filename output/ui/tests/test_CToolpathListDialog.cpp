// The toolpath list and summary panels over a fake window and a small manager.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cad/keEntityGroup.h"
#include "output/ui/CToolpathListDialog.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcTool.h"

namespace {

// One manager and one window serve all panels of a test, so a panel is detached before it goes out
// of scope.
struct Panels : ::testing::Test {
    // Makes the first toolpaths visible and hides the rest. It returns void because ASSERT_TRUE
    // leaves the function with a plain return.
    void Fill(int count, int visible)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(manager.Add(
                std::make_unique<mcToolpath>("T" + std::to_string(i), nullptr, mcToolpathPosData(), nullptr)));
        for (int i = 0; i < count; ++i)
            manager.SetVisibleAt(i, i < visible, false);
    }
    testsupport::ScopedUnits units{true};
    testsupport::ScopedSettings settings;
    mcToolpathManager manager;
    testsupport::FakeDialogWindow window;
};

// Check 2 is the mixed state. Pressing it hides all once the visible ones reach half the count,
// rounded down: 1 of 2 and 1 of 3 go to 0, while 1 of 4 is below 2 and goes to 4. With none
// visible, all are shown.
TEST_F(Panels, ShowAllChecksAndPressesByHalfTheCount)
{
    struct Case {
        int count, visible, check, visibleAfter;
    } cases[] = {{2, 1, 2, 0}, {3, 1, 2, 0}, {4, 1, 2, 4}, {1, 0, 0, 1}, {1, 1, 1, 0}};
    for (const Case& c : cases) {
        manager.RemoveAll();
        Fill(c.count, c.visible);
        ASSERT_EQ(manager.CountVisible(), c.visible);
        CToolpathListDialog list(&manager);
        list.Attach(&window);
        list.OnInitDialog();
        EXPECT_EQ(window.GetCheck(CToolpathListDialog::ShowAll), c.check) << c.count << "/" << c.visible;
        list.OnCommand(CToolpathListDialog::ShowAll);
        EXPECT_EQ(manager.CountVisible(), c.visibleAfter) << c.count << "/" << c.visible;
        list.Detach();
    }
}

TEST_F(Panels, UpAndDownFollowTheCurrentToolpath)
{
    Fill(3, 3);
    CToolpathListDialog list;
    list.Attach(&window);
    // The window is already attached, so the list fills at once, without OnInitDialog.
    list.SetManager(&manager);
    EXPECT_EQ(window.GetCount(CToolpathListDialog::List), 3);
    manager.SetCurrent(0, false);
    EXPECT_FALSE(window.IsControlEnabled(CToolpathListDialog::Up));
    EXPECT_TRUE(window.IsControlEnabled(CToolpathListDialog::Down));
    // T0 moves from place 0 to 1 and stays current, which is why Up becomes available.
    list.OnCommand(CToolpathListDialog::Down);
    EXPECT_EQ(manager.GetToolpath(1)->GetName(), "T0");
    EXPECT_TRUE(window.IsControlEnabled(CToolpathListDialog::Up));
    manager.SetCurrent(2, false);
    EXPECT_FALSE(window.IsControlEnabled(CToolpathListDialog::Down));
    list.Detach();
}

} // namespace
