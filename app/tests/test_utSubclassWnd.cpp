// The window hook chain over a fake window: newest first, unhooking from the head or the middle,
// the window's own procedure put back by the last hook out, the final destroy message reaching
// the window only after every hook is out, and the hover flag from enter and leave messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/utSubclassWnd.h"

namespace {

constexpr uint32_t kAnswered = 99; // the window's own procedure answers 7 to it

// Stands in for the platform window. The procedure it hands out captures this, so the window must
// outlive every hook whose chain can still call it.
struct FakeWindow : utHookableWindow {
    utWindowProc InstallHookProc() override
    {
        ++installs;
        hooked = true;
        return [this](uint32_t m, uintptr_t, intptr_t) -> intptr_t {
            log->push_back("own" + std::to_string(m));
            // Looked up while the message is being handled, since a check after Send could not
            // tell whether the hooks left before or after the window saw it.
            if (m == utHookMessage::FinalDestroy)
                hooksLeftAtDestroy = utSubclassWndMap::Instance().Lookup(this) != nullptr;
            return m == kAnswered ? 7 : 0;
        };
    }
    void RestoreProc(utWindowProc previous) override
    {
        hooked = false;
        restored = std::move(previous);
    }
    // A message as the platform sends it: through the chain while hooked.
    intptr_t Send(uint32_t m) { return hooked ? utSubclassWnd::Dispatch(this, m, 1, 2) : 0; }

    // Must be set before the first message, because the window's procedure writes through it
    // unchecked.
    std::vector<std::string>* log = nullptr;
    int installs = 0;
    bool hooked = false;
    // Starts true so that the destroy test also fails when the final message never arrives.
    bool hooksLeftAtDestroy = true;
    utWindowProc restored;
};

struct Recorder : utSubclassWnd {
    Recorder(const char* n, std::vector<std::string>& l) : name(n), log(&l) {}
    intptr_t WindowProc(uint32_t m, uintptr_t w, intptr_t l) override
    {
        log->push_back(name + std::to_string(m));
        // Overwritten by each message, so it tells only about the last one this hook received.
        seenCurrent = CurrentMessage().message == m && CurrentMessage().wParam == w && CurrentMessage().lParam == l;
        // Calling the base class passes the message to the next older hook and finally to the
        // window's procedure; returning without it ends the walk there.
        return m == 5 ? 1 : utSubclassWnd::WindowProc(m, w, l); // eats 5
    }
    std::string name;
    std::vector<std::string>* log;
    bool seenCurrent = false;
};

class Hooks : public ::testing::Test {
protected:
    void SetUp() override { window.log = &log; }
    // Empties the log as it reads it, so each expectation sees only the messages sent since the
    // previous one.
    std::vector<std::string> Take() { return std::exchange(log, {}); }
    std::vector<std::string> log;
    // The fixture outlives the hooks, which are locals of the test bodies, so their destructors
    // still find a live window.
    FakeWindow window;
};

TEST_F(Hooks, TwoHooksSeeEveryMessageTheLaterFirst)
{
    Recorder a("a", log), b("b", log);
    ASSERT_TRUE(a.HookWindow(&window));
    ASSERT_TRUE(b.HookWindow(&window));
    EXPECT_EQ(window.installs, 1) << "the window's procedure is replaced once";
    // The map holds the head of the chain, which is the newest hook.
    EXPECT_EQ(utSubclassWndMap::Instance().Lookup(&window), &b);
    EXPECT_EQ(window.Send(kAnswered), 7) << "the window's answer comes back up the chain";
    EXPECT_EQ(Take(), (std::vector<std::string>{"b99", "a99", "own99"}));
    EXPECT_TRUE(a.seenCurrent && b.seenCurrent) << "the current message is the one dispatched";
    EXPECT_EQ(window.Send(5), 1);
    EXPECT_EQ(Take(), (std::vector<std::string>{"b5"})) << "a hook that answers ends the walk";

    // The head leaves while an older hook remains, so that one becomes the head and the window's
    // procedure must not be put back yet.
    ASSERT_TRUE(b.Unhook());
    EXPECT_FALSE(b.IsHooked());
    EXPECT_TRUE(window.hooked);
    window.Send(3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"a3", "own3"})) << "the earlier one still works";
}

TEST_F(Hooks, UnhookingFromTheMiddleAndTheLastOutRestoresTheProcedure)
{
    Recorder a("a", log), b("b", log);
    {
        // Hooked second of three, c sits between b and a: the chain runs b, c, a, then the window.
        Recorder c("c", log);
        a.HookWindow(&window);
        c.HookWindow(&window);
        b.HookWindow(&window);
    } // c goes: its destructor takes it out of the middle of the chain
    window.Send(3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"b3", "a3", "own3"}));
    // Now the oldest hook goes, the one next to the window's procedure, so b has to pass messages
    // straight on to that procedure.
    a.Unhook();
    window.Send(4);
    EXPECT_EQ(Take(), (std::vector<std::string>{"b4", "own4"}));
    b.Unhook();
    EXPECT_FALSE(window.hooked);
    EXPECT_EQ(utSubclassWndMap::Instance().Lookup(&window), nullptr);
    ASSERT_TRUE(window.restored);
    // Called directly, without Send, because the window is no longer hooked and Send would return
    // 0.
    EXPECT_EQ(window.restored(kAnswered, 0, 0), 7) << "the procedure the window had before";
    EXPECT_TRUE(b.HookWindow(&window));
    EXPECT_EQ(window.installs, 2) << "a new first hook replaces it again";
}

TEST_F(Hooks, TheFinalDestroyReachesTheWindowWithEveryHookOut)
{
    Recorder a("a", log), b("b", log);
    a.HookWindow(&window);
    b.HookWindow(&window);
    window.Send(utHookMessage::FinalDestroy);
    // Neither a nor b logs the message: the chain is taken apart first, and their WindowProc is
    // not called for it.
    EXPECT_EQ(Take(), (std::vector<std::string>{"own" + std::to_string(utHookMessage::FinalDestroy)}));
    EXPECT_FALSE(window.hooksLeftAtDestroy);
    EXPECT_FALSE(a.IsHooked() || b.IsHooked());
    EXPECT_FALSE(window.hooked);
}

TEST_F(Hooks, HoverFollowsEnterAndLeaveWhileTracked)
{
    Recorder a("a", log);
    EXPECT_FALSE(a.StartHoverTracking()) << "not hooked";
    a.HookWindow(&window);
    // An enter message before tracking starts leaves no trace, so the flag needs a fresh one after
    // StartHoverTracking.
    window.Send(utHookMessage::Enter);
    EXPECT_FALSE(a.IsCursorInside()) << "not tracking";
    ASSERT_TRUE(a.StartHoverTracking());
    window.Send(utHookMessage::Enter);
    EXPECT_TRUE(a.IsCursorInside());
    window.Send(utHookMessage::Leave);
    EXPECT_FALSE(a.IsCursorInside());
    window.Send(utHookMessage::Enter);
    // No leave message is sent here; stopping has to clear the flag itself, or it would stay set.
    a.StopHoverTracking();
    EXPECT_FALSE(a.IsCursorInside());
}

} // namespace
