/*
 * Drives kdProgress against fake windows and checks what reaches them, who learns of a cancel, and
 * what is left when each object ends. The fixture puts a factory into the application's hook; it
 * logs each request and hands back a FakeWindow that writes into the fixture's WindowLog. The
 * tests compare those lines and read the shared state beside them: nesting count, working count,
 * piece hook and suppression. A cancel is staged by naming a window in the log, and it takes
 * effect when that window next pumps its messages.
 */
#include "geometry/kdProgress.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport/AppScopes.h"

namespace {

// Progress windows that write what is done to them into one shared log, as "title: what".
struct WindowLog {
    std::vector<std::string> lines;
    std::vector<std::string> open; // titles of the windows that exist
    std::string cancelOnPump;      // the window whose Cancel the user clicks at its next pump
    bool refuse = false;           // no window can be made
};

// The title doubles as the window's identity in the log, so windows open at the same time need
// different titles: std::erase in the destructor removes every equal entry.
class FakeWindow : public utProgressWindow {
public:
    FakeWindow(WindowLog& log, std::string title) : m_log(log), m_title(std::move(title))
    {
        m_log.open.push_back(m_title);
    }
    ~FakeWindow() override
    {
        Note("closed");
        std::erase(m_log.open, m_title);
    }
    // Answers from the state before the pump. In the log kdProgress pumps after this call, so a
    // click taken in that pump shows up only if the state is read again afterwards.
    bool SetPercentProgress(int percent) override
    {
        Note("percent " + std::to_string(percent));
        return !m_cancelled;
    }
    // Writes nothing to the log, unlike Step(), so a "step" line proves that the progress object
    // moved the bar through Step().
    bool StepProgress() override { return !m_cancelled; }
    bool IsCancelled() override { return m_cancelled; }
    void SetText(const std::string&, bool) override {}
    // The flags add a word only when set: (0, 100, 1, false, true) is logged as "range 0..100 step
    // 1 redraw".
    bool SetRange(int low, int high, int step, bool keepPosition, bool redraw) override
    {
        Note("range " + std::to_string(low) + ".." + std::to_string(high) + " step " + std::to_string(step) +
             (keepPosition ? " keep" : "") + (redraw ? " redraw" : ""));
        return true;
    }
    void SetPosition(int position, bool) override { Note("position " + std::to_string(position)); }
    void Step() override { Note("step"); }
    void PumpMessages() override
    {
        Note("pump");
        if (m_log.cancelOnPump == m_title)
            m_cancelled = true;
    }

private:
    void Note(const std::string& what) { m_log.lines.push_back(m_title + ": " + what); }

    // Held by reference and written to even in the destructor, so the log must outlive the window.
    WindowLog& m_log;
    std::string m_title;
    bool m_cancelled = false;
};

// Windows made through the application's hook, and progress display as a fresh program has it.
class ProgressTest : public testing::Test {
protected:
    ProgressTest()
        : m_hooks({[this](const std::string& title, bool createSwitch, bool pingPong,
                          int animationTime) -> std::unique_ptr<utProgressWindow> {
              // Logged before the refusal is looked at, so a refused request leaves its line too.
              log.lines.push_back("create " + title + (createSwitch ? " switch" : "") + (pingPong ? " ping-pong" : "") +
                                  " " + std::to_string(animationTime));
              if (log.refuse)
                  return nullptr;
              return std::make_unique<FakeWindow>(log, title);
          }})
    {
        // Suppression is static state shared by all tests, so it is reset here and again in the
        // destructor.
        kdProgress::SetSuppressed(false);
    }
    ~ProgressTest() override { kdProgress::SetSuppressed(false); }

    static bool HookInstalled() { return GetProgressHook().callback != nullptr; }

    // Declared before m_hooks, so it is built first and destroyed last, and the factory has a log
    // for as long as it is installed.
    WindowLog log;

private:
    testsupport::ScopedProgressWindowHooks m_hooks;
};

TEST_F(ProgressTest, OpensABouncingWindowAndTheHookAndRemovesBothAtTheEnd)
{
    // The count is shared by the whole program, so the test compares against its value at the
    // start instead of zero.
    const int working = GetWorkingCount();
    {
        kdProgress progress("Calculating");
        EXPECT_EQ(kdProgress::GetNestingCount(), 1);
        EXPECT_EQ(GetWorkingCount(), working + 1);
        const std::vector<std::string> opened = {"create Calculating switch ping-pong 2000",
                                                 "Calculating: range 0..100 step 1 redraw", "Calculating: position 0"};
        EXPECT_EQ(log.lines, opened);
        const kdProgressHook& hook = GetProgressHook();
        EXPECT_EQ(hook.callback, &ProgressCallback);
        EXPECT_EQ(hook.interval, kdProgress::ReportInterval);
        // A countdown of zero makes the very first counted piece report.
        EXPECT_EQ(hook.countdown, 0);

        log.lines.clear();
        EXPECT_TRUE(progress.SetPercentProgress(40));
        EXPECT_TRUE(progress.StepProgress());
        const std::vector<std::string> reported = {"Calculating: percent 40", "Calculating: pump", "Calculating: step",
                                                   "Calculating: pump"};
        EXPECT_EQ(log.lines, reported);
        EXPECT_FALSE(progress.IsCancelled());
        // Emptied just before the object ends, so that what follows shows that ending writes a
        // single line.
        log.lines.clear();
    }
    EXPECT_EQ(log.lines, std::vector<std::string>{"Calculating: closed"});
    EXPECT_FALSE(HookInstalled());
    EXPECT_EQ(kdProgress::GetNestingCount(), 0);
    EXPECT_EQ(GetWorkingCount(), working);
}

TEST_F(ProgressTest, CancelReachesTheCallerAndPieceCountersUntilTheObjectEnds)
{
    kdProgress progress("Offsetting");
    kdProgressHook& hook = GetProgressHook();
    // The first piece reports at once, the next after the interval has run down.
    EXPECT_TRUE(hook.CountPiece());
    EXPECT_EQ(hook.countdown, kdProgress::ReportInterval);
    // Set after the first report, whose pump would otherwise take the click already.
    log.cancelOnPump = "Offsetting";
    for (int piece = 0; piece < kdProgress::ReportInterval; ++piece)
        ASSERT_TRUE(hook.CountPiece()) << piece;
    // The click is still waiting here: none of the pieces counted in the loop pumped, and asking
    // IsCancelled() does not pump either. The next piece finds the countdown run out, reports,
    // pumps and gets the refusal.
    EXPECT_FALSE(progress.IsCancelled());
    EXPECT_FALSE(hook.CountPiece());
    EXPECT_TRUE(progress.IsCancelled());
    EXPECT_FALSE(progress.SetPercentProgress(50));
    EXPECT_FALSE(progress.StepProgress());
    EXPECT_TRUE(progress.IsCancelled());
}

TEST_F(ProgressTest, SuppressedProgressShowsNothingAndNeverCancels)
{
    // Suppressed from the start: no window, nothing installed, every answer go-on.
    kdProgress::SetSuppressed(true);
    {
        const int working = GetWorkingCount();
        kdProgress quiet("Quiet");
        // A suppressed object still counts as work and as a nesting level; just the window and the
        // hook are left out.
        EXPECT_EQ(GetWorkingCount(), working + 1);
        EXPECT_EQ(kdProgress::GetNestingCount(), 1);
        EXPECT_FALSE(HookInstalled());
        EXPECT_TRUE(quiet.SetPercentProgress(10));
        EXPECT_TRUE(quiet.StepProgress());
        EXPECT_FALSE(quiet.IsCancelled());
    }
    EXPECT_TRUE(log.lines.empty());

    // Suppressed while a cancelled window is shown: still no cancel, and the window stays.
    kdProgress::SetSuppressed(false);
    kdProgress shown("Shown");
    log.cancelOnPump = "Shown";
    EXPECT_FALSE(shown.StepProgress());
    kdProgress::SetSuppressed(true);
    {
        kdProgress quiet("Quiet");
        EXPECT_TRUE(quiet.SetPercentProgress(10));
        EXPECT_TRUE(quiet.StepProgress());
        EXPECT_FALSE(quiet.IsCancelled());
        // Suppression masks the answer of the cancelled window as well. The cancel itself is kept,
        // and shows again once suppression is lifted below.
        EXPECT_FALSE(shown.IsCancelled());
        EXPECT_TRUE(GetProgressHook().CountPiece());
    }
    EXPECT_EQ(log.open, std::vector<std::string>{"Shown"});
    kdProgress::SetSuppressed(false);
    EXPECT_TRUE(shown.IsCancelled());
}

TEST_F(ProgressTest, NestedProgressGivesTheOuterWindowAndHookBack)
{
    kdProgress outer("Outer");
    {
        kdProgress inner("Inner");
        EXPECT_EQ(kdProgress::GetNestingCount(), 2);
        log.lines.clear();
        EXPECT_TRUE(outer.SetPercentProgress(5)); // goes to the window shown now
        EXPECT_EQ(log.lines.front(), "Inner: percent 5");
    }
    // The calculation still running keeps its window and its hook.
    EXPECT_EQ(kdProgress::GetNestingCount(), 1);
    EXPECT_EQ(log.open, std::vector<std::string>{"Outer"});
    EXPECT_TRUE(HookInstalled());
    log.lines.clear();
    log.cancelOnPump = "Outer";
    EXPECT_FALSE(outer.SetPercentProgress(60));
    EXPECT_EQ(log.lines.front(), "Outer: percent 60");
    EXPECT_TRUE(outer.IsCancelled());
    // Pieces that merely count down answer go-on, so a refusal here means the restored hook
    // reported on this very call.
    EXPECT_FALSE(GetProgressHook().CountPiece());
}

TEST_F(ProgressTest, AnOuterObjectFinishingFirstLeavesTheInnerOneShowing)
{
    const int working = GetWorkingCount();
    // Held by pointer so that it can end before the inner object, which two plain locals of one
    // scope cannot do.
    auto outer = std::make_unique<kdProgress>("Outer");
    kdProgress inner("Inner");
    outer->Finish();
    EXPECT_EQ(log.open, std::vector<std::string>{"Inner"});
    EXPECT_EQ(GetWorkingCount(), working + 1);
    EXPECT_EQ(kdProgress::GetNestingCount(), 2); // until the object itself ends
    outer.reset();
    EXPECT_EQ(kdProgress::GetNestingCount(), 1);
    log.lines.clear();
    EXPECT_TRUE(inner.StepProgress());
    EXPECT_EQ(log.lines.front(), "Inner: step");
    inner.Finish();
    // Nothing of the outer one comes back.
    EXPECT_TRUE(log.open.empty());
    EXPECT_FALSE(HookInstalled());
    // Checked while inner still exists: Finish() gives the working count back, without waiting for
    // the destructor.
    EXPECT_EQ(GetWorkingCount(), working);
}

TEST_F(ProgressTest, WithoutAWindowTheHookIsInstalledAndAnswersGoOn)
{
    // Must be set before the object is made, because the constructor is what asks for the window.
    log.refuse = true;
    kdProgress progress("Nowhere");
    EXPECT_TRUE(HookInstalled());
    EXPECT_TRUE(progress.SetPercentProgress(30));
    EXPECT_TRUE(GetProgressHook().CountPiece());
    EXPECT_FALSE(progress.IsCancelled());
    EXPECT_TRUE(log.open.empty());
}

} // namespace
