// The busy count and its scope as the main frame sees them: the edges disable and enable the panes
// and keep and give back the focus; an unmatched lowering is reported once and rests at 0; the
// scope's flag, window and count end exactly once.
#include <gtest/gtest.h>

#include <stdexcept>

#include "app/MainFrame.h"
#include "app/tests/ShellFakes.h"
#include "foundation/services/AppProgress.h"
#include "testsupport/AppScopes.h"
#include "testsupport/shell/ShellServicesFake.h"

namespace {

// Links the real busy count to a real main frame over the fake window. The count is shared by the
// whole process, not owned by the fixture, so each test has to bring it back to 0.
class Busy : public ::testing::Test {
protected:
    // The second hook records which window was enabled or disabled; the last passes the busy
    // changes to the frame, which turns them into pane and focus calls on the fake window.
    Busy()
        : hooks(utWindowHooks{[this] { return window.GetHandle(); },
                              [this](WindowHandle handle, bool enable) { enabled.emplace_back(handle, enable); },
                              [](int) {}, [this](bool busy) { frame.OnWorkingChanged(busy); }})
    {
    }
    // A count left over from an earlier test would hide the change from 0 to 1, so the test stops
    // here instead of failing later for no visible reason.
    void SetUp() override { ASSERT_EQ(GetWorkingCount(), 0); }
    std::vector<std::string> PaneCalls() const
    {
        std::vector<std::string> calls;
        // The leading space and the plural pick "enable panes" and "disable panes" and leave out
        // lines such as "enable window" or "enable 4000".
        for (const std::string& line : window.log)
            if (line.ends_with(" panes"))
                calls.push_back(line);
        return calls;
    }
    std::vector<std::string> Boxes() const { return apptest::BoxTexts(shell.messages); }

    testsupport::ShellServicesFake shell;
    apptest::FakeFrameWindow window;
    MainFrame frame{window};
    std::vector<std::pair<WindowHandle, bool>> enabled;
    // Declared last so that it is destroyed first, while the window, frame and list that its
    // callbacks use still exist.
    testsupport::ScopedWindowHooks hooks;
};

TEST_F(Busy, AnUnmatchedLoweringIsReportedOnceAndLeavesThePanesEnabled)
{
    ChangeWorkingCount(true);
    EXPECT_TRUE(IsWorking());
    EXPECT_FALSE(window.panesEnabled);
    EXPECT_EQ(ChangeWorkingCount(false), 0);
    EXPECT_EQ(window.focusRestored, 1) << "the focus goes back at 1 -> 0";
    // The count is already 0 here, so this is the unmatched call: it adds the box checked below
    // but no second pane or focus call.
    EXPECT_EQ(ChangeWorkingCount(false), 0);
    EXPECT_EQ(GetWorkingCount(), 0);
    EXPECT_FALSE(IsWorking());
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Internal Error: Working count went negative"});
    EXPECT_TRUE(window.panesEnabled);
    EXPECT_EQ(PaneCalls(), (std::vector<std::string>{"disable panes", "enable panes"}));
    EXPECT_EQ(window.focusKept, 1);
    EXPECT_EQ(window.focusRestored, 1);
}

TEST_F(Busy, NestedScopesHoldTheFocusUntilTheLastEnds)
{
    {
        utWorkingFlag outer;
        {
            utWorkingFlag inner;
            EXPECT_EQ(GetWorkingCount(), 2);
        }
        // The inner end took the count from 2 to 1, which is no edge, so the panes stay disabled
        // and the focus stays kept.
        EXPECT_EQ(window.focusRestored, 0);
        EXPECT_FALSE(window.panesEnabled);
    }
    EXPECT_EQ(window.focusKept, 1);
    EXPECT_EQ(window.focusRestored, 1);
    EXPECT_EQ(PaneCalls(), (std::vector<std::string>{"disable panes", "enable panes"}));
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Busy, AScopeEndsOnceAndChecksItsFlag)
{
    // Only its address matters: it gives a handle that differs from the fake window's own.
    int stands = 0;
    const WindowHandle form = reinterpret_cast<WindowHandle>(&stands);
    uint8_t flag = 0;
    {
        utWorkingFlag scope(&flag, form);
        EXPECT_EQ(flag, 1);
        scope.Cancel();
        scope.Cancel();
        EXPECT_EQ(flag, 0);
        EXPECT_EQ(GetWorkingCount(), 0) << "Cancel twice lowers once";
    }
    EXPECT_EQ(GetWorkingCount(), 0) << "and the destructor does not lower again";
    // Two Cancel calls and the destructor together enable the form just once.
    EXPECT_EQ(enabled, (std::vector<std::pair<WindowHandle, bool>>{{form, false}, {form, true}}));

    // A flag that holds something else at the end is reported and left as it is.
    {
        utWorkingFlag scope(&flag);
        flag = 2;
    }
    EXPECT_EQ(flag, 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "Internal Error: (utWorkingFlag::Cancel) Please Save your Work and restart the program!"});
    EXPECT_EQ(GetWorkingCount(), 0) << "the scope still ends";
    flag = 0;
    {
        // The flag was cleared by hand first, because the scope before it left the 2 in place.
        utWorkingFlag scope(&flag);
    } // 1 at the end: reset quietly
    EXPECT_EQ(flag, 0);
    // Boxes add up over the test, so a size of 1 means that the quiet end added none.
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(Busy, AnExceptionLeavingAScopeEnablesItsWindowAgain)
{
    int stands = 0;
    const WindowHandle form = reinterpret_cast<WindowHandle>(&stands);
    uint8_t flag = 0;
    // Nothing calls Cancel here: the destructor, run as the exception unwinds the block, has to do
    // the whole clean-up.
    EXPECT_THROW(
        {
            utWorkingFlag scope(&flag, form);
            throw std::runtime_error("the operation failed");
        },
        std::runtime_error);
    EXPECT_EQ(enabled, (std::vector<std::pair<WindowHandle, bool>>{{form, false}, {form, true}}));
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(GetWorkingCount(), 0);
    EXPECT_TRUE(window.panesEnabled);
}

} // namespace
