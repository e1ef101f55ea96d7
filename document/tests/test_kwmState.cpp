// Window states in the profile and the program's list of them: the entry text, the refusal of a
// foreign arrangement of monitors or of a damaged entry, and names compared without case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/kwmState.h"
#include "foundation/settings/utProfile.h"
#include "testsupport/AppScopes.h"

namespace {

const utPixelRect Monitor1{0, 0, 1920, 1080}, Monitor2{1920, 0, 3840, 1080};

class WindowStates : public ::testing::Test {
protected:
    void SetUp() override { GetWindowStateList().Reset(); }
    void TearDown() override
    {
        monitors = {Monitor1};
        GetWindowStateList().Reset();
    }

    kwmState State(const std::string& name, bool visible, bool maximised, utPixelRect rect)
    {
        kwmState state(name);
        state.visible = visible;
        state.maximised = maximised;
        state.rect = rect;
        return state;
    }

    testsupport::ScopedSettings settings;
    std::vector<utPixelRect> monitors{Monitor1, Monitor2};
    testsupport::ScopedMonitorList monitorList{[this] { return monitors; }};
};

} // namespace

TEST_F(WindowStates, AnEntryIsOneLineOfFlagsAndRectangle)
{
    const kwmState main = State("MainWindow", true, true, {-8, -8, 1928, 1048});
    ASSERT_TRUE(main.Write("WindowLayout", "WindowInfo0"));
    EXPECT_EQ(ProfileGetString("WindowLayout", "WindowInfo0", ""), "1|MainWindow|1|0|1|-8 -8 1928 1048|");
    EXPECT_FALSE(main.Write("", "WindowInfo0"));
    EXPECT_FALSE(main.Write("WindowLayout", ""));

    struct Case {
        const char* text;
        bool read;
        bool visible, placed, maximised;
    } cases[] = {
        {"1|2dView|0|1|0|10 20 300 400|", true, false, true, false},
        {"0|2dView|7|0|0|10 20 300 400|", true, true, false, false},   // any non-zero flag is true
        {"2|2dView|1|1|1|10 20 300 400|", false, false, false, false}, // a later format
        {"1||1|1|1|10 20 300 400|", false, false, false, false},       // no name
        {"1|2dView||1|1|10 20 300 400|", false, false, false, false},  // an empty flag
        {"1|2dView|yes|1|1|10 20 300 400|", false, false, false, false},
        {"1|2dView|1|1|1|10 20 300|", false, false, false, false},
        {"1|2dView|1|1|1|", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        ProfileSetString("WindowLayout", "WindowInfo1", c.text);
        std::unique_ptr<kwmState> state = kwmState::Read("WindowLayout", "WindowInfo1");
        ASSERT_EQ(state != nullptr, c.read) << c.text;
        if (!state)
            continue;
        EXPECT_EQ(state->name, "2dView");
        EXPECT_EQ(state->visible, c.visible) << c.text;
        EXPECT_EQ(state->placed, c.placed) << c.text;
        EXPECT_EQ(state->maximised, c.maximised) << c.text;
        EXPECT_EQ(state->rect.left, 10);
        EXPECT_EQ(state->rect.bottom, 400);
    }
}

TEST_F(WindowStates, NamesAreFoundWithoutCaseAndSetCopiesEveryField)
{
    kwmStateList& list = GetWindowStateList();
    EXPECT_EQ(list.Find("MainWindow"), nullptr);
    list.Set(State("MainWindow", true, false, {1, 2, 3, 4}));
    list.Set(State("", true, false, {1, 2, 3, 4})); // nameless: nothing
    ASSERT_EQ(list.GetCount(), 1u);
    kwmState* found = list.Find("mainwindow");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->name, "MainWindow");
    EXPECT_EQ(list.Find(""), nullptr);

    list.Set(State("MAINWINDOW", false, true, {5, 6, 7, 8}));
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_FALSE(found->visible);
    EXPECT_TRUE(found->maximised);
    EXPECT_EQ(found->rect.right, 7);
    kwmState* added = list.FindOrAdd("3dView", true);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(list.Find("3DVIEW"), added);
    EXPECT_EQ(list.GetCount(), 2u);
}

TEST_F(WindowStates, ALayoutLoadsOnlyUnderTheMonitorsItWasSavedWith)
{
    kwmStateList& list = GetWindowStateList();
    list.Set(State("MainWindow", true, true, {-8, -8, 1928, 1048}));
    list.Set(State("2dView", true, false, {0, 0, 800, 600}));
    ASSERT_TRUE(list.Save("WindowLayout"));
    EXPECT_EQ(ProfileGetString("WindowLayout", "ScreenLayout", ""),
              "1|2|0 0 3840 1080|0 0 1920 1080|1920 0 3840 1080|");
    EXPECT_EQ(ProfileGetInt("WindowLayout", "WindowInfoCount", 0), 2);
    EXPECT_EQ(ProfileGetString("WindowLayout", "WindowInfo1", ""), "1|2dView|1|0|0|0 0 800 600|");

    // Read back in stored order over entries of the list's own.
    list.Reset();
    list.Set(State("3dView", false, false, {}));
    ASSERT_TRUE(list.Load("WindowLayout"));
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetAt(0)->name, "MainWindow");
    EXPECT_EQ(list.GetAt(1)->rect.bottom, 600);
    EXPECT_EQ(list.Find("3dView"), nullptr);

    // One monitor now: not applied, and the list keeps its entries.
    monitors = {Monitor1};
    list.Reset();
    list.Set(State("3dView", false, false, {}));
    EXPECT_FALSE(list.Load("WindowLayout"));
    EXPECT_TRUE(list.IsDifferentScreen());
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0)->name, "3dView");
}

TEST_F(WindowStates, ADamagedEntryRefusesTheWholeLoad)
{
    kwmStateList& list = GetWindowStateList();
    list.Set(State("MainWindow", true, false, {0, 0, 10, 10}));
    list.Set(State("2dView", true, false, {0, 0, 10, 10}));
    ASSERT_TRUE(list.Save("WindowLayout"));
    ProfileSetString("WindowLayout", "WindowInfo1", "2|2dView|1|0|0|0 0 10 10|");
    list.Reset();
    list.Set(State("Mine", false, false, {}));
    EXPECT_FALSE(list.Load("WindowLayout"));
    EXPECT_FALSE(list.IsDifferentScreen());
    ASSERT_EQ(list.GetCount(), 1u);
    EXPECT_EQ(list.GetAt(0)->name, "Mine");

    // A count beyond the entries stored is damage too; no stored layout at all is nothing to load.
    ProfileSetString("WindowLayout", "WindowInfo1", "1|2dView|1|0|0|0 0 10 10|");
    ProfileSetInt("WindowLayout", "WindowInfoCount", 3);
    EXPECT_FALSE(list.Load("WindowLayout"));
    EXPECT_FALSE(list.Load("OtherSection"));
    EXPECT_FALSE(list.Load(""));
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST_F(WindowStates, NothingIsSavedWithoutMonitorsOrASection)
{
    kwmStateList& list = GetWindowStateList();
    list.Set(State("MainWindow", true, false, {0, 0, 10, 10}));
    EXPECT_FALSE(list.Save(""));
    monitors.clear();
    list.Reset();
    list.Set(State("MainWindow", true, false, {0, 0, 10, 10}));
    EXPECT_FALSE(list.Save("WindowLayout"));
    EXPECT_FALSE(ProfileHasInt("WindowLayout", "WindowInfoCount"));
}
