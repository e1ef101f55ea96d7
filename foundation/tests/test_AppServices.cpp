/*
 * Checks the process-wide application hooks: the defaults seen with empty hooks installed, and the
 * nested busy scope that raises a count, sets the caller's flag and disables a window. The hooks
 * are shared state that lasts beyond one test, so each test installs its own first, and the second
 * puts empty hooks back because its lambda refers to a local vector.
 */
#include "foundation/services/AppServices.h"

#include <gtest/gtest.h>

#include <vector>

TEST(AppServices, DefaultsBeforeTheApplicationInstallsHooks)
{
    AppServices::Install({});
    EXPECT_EQ(GetProductName(), "Calvora");
    SetMetric(false);
    EXPECT_FALSE(IsMetric());
    EXPECT_EQ(GetUnitsName(), "inch");
    SetMetric(true);
    EXPECT_EQ(GetUnitsName(), "mm");
    EXPECT_EQ(GetJobMaterialBlock(), nullptr);
    const std::string folder = GetProgramFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
}

TEST(AppServices, WorkingFlagRaisesCountSetsFlagAndDisablesWindowUntilCancelled)
{
    std::vector<std::pair<void*, bool>> calls;
    AppServices::Hooks hooks;
    hooks.enableWindow = [&](void* w, bool enable) { calls.emplace_back(w, enable); };
    AppServices::Install(hooks);

    int window = 0;
    bool busy = false;
    // Later counts are compared with this one, so the test does not need the count to start at
    // zero.
    const int before = GetWorkingCount();
    {
        utWorkingFlag outer(&busy, &window);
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
    // The inner flag was given no window and adds no call.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(static_cast<void*>(&window), false));
    EXPECT_EQ(calls[1], std::make_pair(static_cast<void*>(&window), true));
    AppServices::Install({});
}
