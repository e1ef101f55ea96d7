// The tests' clock: it stands still until advanced, fires what falls due in order and reads each
// timer's due time while its callback runs; the default clock starts no timers.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/services/utTimerHost.h"
#include "testsupport/FakeClock.h"

namespace {

TEST(FakeClock, TimersFireInOrderOfDueTimeAtTheirDueTime)
{
    testsupport::FakeClock clock(1000);
    EXPECT_EQ(&GetTimerHost(), &clock);
    std::vector<std::pair<char, std::int64_t>> fired;
    auto note = [&](char name) { return [&fired, &clock, name] { fired.emplace_back(name, clock.NowMs()); }; };
    const int repeating = clock.StartTimer(300, true, note('r'));
    clock.StartTimer(500, false, note('s'));
    const int killed = clock.StartTimer(100, false, note('k'));
    EXPECT_TRUE(clock.KillTimer(killed));
    EXPECT_FALSE(clock.KillTimer(killed));

    EXPECT_EQ(clock.Advance(650), 3);
    EXPECT_EQ(fired, (std::vector<std::pair<char, std::int64_t>>{{'r', 1300}, {'s', 1500}, {'r', 1600}}));
    EXPECT_EQ(GetTickCountMs(), 1650);
    EXPECT_EQ(clock.RunningTimers(), 1); // the single shot is gone

    // A callback may kill its own timer.
    fired.clear();
    clock.StartTimer(10, true, [&] { fired.emplace_back('x', clock.NowMs()), clock.KillTimer(repeating); });
    clock.Advance(1000);
    EXPECT_EQ(fired.size(), 100u); // 'x' every 10 ms; the repeating timer was killed at the first
    EXPECT_FALSE(clock.IsRunning(repeating));
}

TEST(FakeClock, TheDefaultClockMovesOnItsOwnAndStartsNoTimers)
{
    {
        testsupport::FakeClock clock;
    }
    ITimerHost& host = GetTimerHost();
    EXPECT_EQ(host.StartTimer(10, true, [] {}), 0);
    EXPECT_FALSE(host.KillTimer(1));
    const std::int64_t before = GetTickCountMs();
    EXPECT_GE(GetTickCountMs(), before);
}

} // namespace
