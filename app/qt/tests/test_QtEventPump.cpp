// The event pump: posted commands wait for the loop, the idle pass follows input and posted
// commands; and the clock and timers on Qt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QWidget>
#include <vector>

#include "app/qt/QtEventPump.h"
#include "app/qt/QtTimerHost.h"

namespace {

// Runs the loop until the condition holds or a second has passed.
template <class Condition> bool SpinUntil(Condition condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

TEST(QtEventPump, PostedCommandsRunAfterTheHandlerThenTheIdlePass)
{
    std::vector<std::string> log;
    QtEventPump pump([&] { log.push_back("posted"); }, [&] { log.push_back("idle"); });
    // A handler wakes the pump: nothing runs until the handler returns to the loop.
    pump.Wake();
    pump.Wake(); // once is enough
    log.push_back("handler done");
    EXPECT_TRUE(pump.WakePending());
    ASSERT_TRUE(SpinUntil([&] { return pump.IdlePasses() == 1; }));
    EXPECT_EQ(log, (std::vector<std::string>{"handler done", "posted", "idle"}));
    EXPECT_FALSE(pump.IdleArmed());
}

TEST(QtEventPump, InputArmsTheIdlePassAndTestsRunItAtOnce)
{
    int passes = 0;
    QtEventPump pump([] {}, [&] { ++passes; });
    EXPECT_FALSE(pump.IdleArmed());
    QWidget widget;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&widget, &key);
    EXPECT_TRUE(pump.IdleArmed());
    pump.RunIdle();
    EXPECT_EQ(passes, 1);
    EXPECT_FALSE(pump.IdleArmed()); // ran now, not once more later
    QCoreApplication::processEvents();
    EXPECT_EQ(passes, 1);
}

TEST(QtTimerHost, SingleShotFiresOnceRepeatingUntilKilledEvenFromItsOwnCallback)
{
    QtTimerHost host;
    int once = 0, repeated = 0;
    const int single = host.StartTimer(0, false, [&] { ++once; });
    int id = 0;
    id = host.StartTimer(1, true, [&] {
        if (++repeated == 3) {
            EXPECT_TRUE(host.KillTimer(id));
        }
    });
    EXPECT_GT(single, 0);
    EXPECT_NE(single, id);
    ASSERT_TRUE(SpinUntil([&] { return once == 1 && repeated == 3 && host.Running() == 0; }));
    // Nothing fires after: the single shot ended, the repeating one was killed.
    const int64_t start = host.NowMs();
    SpinUntil([&] { return host.NowMs() - start > 30; });
    EXPECT_EQ(once, 1);
    EXPECT_EQ(repeated, 3);
    EXPECT_FALSE(host.KillTimer(single));
    EXPECT_FALSE(host.KillTimer(id));
    EXPECT_EQ(host.StartTimer(5, false, {}), 0);
}

TEST(QtTimerHost, TheClockMovesForwardWithRealTime)
{
    QtTimerHost host;
    const int64_t before = host.NowMs();
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 20) {}
    EXPECT_GE(host.NowMs() - before, 20);
}

} // namespace
