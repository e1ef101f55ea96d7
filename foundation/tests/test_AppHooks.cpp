#include "foundation/files/utDataFolders.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/services/AppProgress.h"

#include <gtest/gtest.h>

#include "testsupport/AppScopes.h"

#include <vector>

TEST(AppHooks, DefaultsBeforeTheApplicationInstallsHooks)
{
    testsupport::ScopedMessageHooks messages;
    testsupport::ScopedWindowHooks windows;
    testsupport::ScopedJobHooks job;
    testsupport::ScopedUnits units(false);
    EXPECT_EQ(GetProductName(), "Calvora");
    EXPECT_EQ(GetMainWindow(), nullptr);
    EXPECT_FALSE(IsMetric());
    EXPECT_EQ(GetUnitsName(), "inch");
    SetMetric(true);
    EXPECT_EQ(GetUnitsName(), "mm");
    EXPECT_EQ(GetJobMaterialBlock(), nullptr);
    EXPECT_EQ(GetJobMaterialBlockInfo(), nullptr);
    testsupport::ScopedProgressWindowHooks progress;
    EXPECT_EQ(CreateProgressWindow("Calculating", true, true, 2000), nullptr);
    const std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
}

TEST(AppHooks, InstallingHooksGivesBackTheOnesInstalledBefore)
{
    testsupport::ScopedMessageHooks outer({nullptr, [] { return std::string("Outer"); }});
    {
        testsupport::ScopedMessageHooks inner({nullptr, [] { return std::string("Inner"); }});
        EXPECT_EQ(GetProductName(), "Inner");
    }
    EXPECT_EQ(GetProductName(), "Outer");
}

TEST(AppHooks, WorkingFlagRaisesCountSetsFlagAndDisablesWindowUntilCancelled)
{
    std::vector<std::pair<WindowHandle, bool>> calls;
    testsupport::ScopedWindowHooks hooks(
        {nullptr, [&](WindowHandle w, bool enable) { calls.emplace_back(w, enable); }, nullptr});

    int stands = 0; // any address stands for a window here
    const WindowHandle window = reinterpret_cast<WindowHandle>(&stands);
    bool busy = false;
    const int before = GetWorkingCount();
    {
        utWorkingFlag outer(&busy, window);
        EXPECT_TRUE(busy);
        EXPECT_EQ(GetWorkingCount(), before + 1);
        {
            utWorkingFlag inner;
            EXPECT_EQ(GetWorkingCount(), before + 2);
        }
        EXPECT_EQ(GetWorkingCount(), before + 1);
        outer.Cancel();
        EXPECT_FALSE(busy);
        EXPECT_EQ(GetWorkingCount(), before);
    } // the destructor after Cancel must not undo a second time
    EXPECT_EQ(GetWorkingCount(), before);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(window, false));
    EXPECT_EQ(calls[1], std::make_pair(window, true));
}

TEST(AppHooks, TheToolboxHookIsReachedOnlyOnceInstalled)
{
    std::vector<bool> calls;
    {
        testsupport::ScopedToolboxHooks none;
        EnableToolpathToolbox(true); // nothing installed: nothing happens
        testsupport::ScopedToolboxHooks hooks({[&](bool enable) { calls.push_back(enable); }});
        EnableToolpathToolbox(true);
        EnableToolpathToolbox(false);
    }
    EnableToolpathToolbox(true); // the scope put the empty hooks back
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
}
