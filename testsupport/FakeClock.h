#pragma once
// A clock for tests: time stands still until Advance moves it, and Advance fires every timer that
// falls due on the way, in order of due time (timers due at the same moment in order of start),
// with NowMs reading each timer's due time while its callback runs. A repeating timer is due again
// one interval later (an interval of 0 fires once per Advance). Installed while it lives:
//
//     testsupport::FakeClock clock;        // installs itself, puts back what it replaced
//     clock.Advance(500);

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "foundation/services/utTimerHost.h"

namespace testsupport {

class FakeClock : public ITimerHost {
public:
    // Starts at `startMs`; with install false the test installs it itself.
    explicit FakeClock(std::int64_t startMs = 1000, bool install = true) : m_now(startMs), m_installed(install)
    {
        if (m_installed)
            m_replaced = InstallTimerHost(this);
    }
    ~FakeClock() override
    {
        if (m_installed)
            InstallTimerHost(m_replaced);
    }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;

    std::int64_t NowMs() const override { return m_now; }

    int StartTimer(int intervalMs, bool repeat, std::function<void()> callback) override
    {
        const int id = ++m_lastId;
        const std::int64_t interval = intervalMs < 0 ? 0 : intervalMs;
        m_timers[id] = Timer{m_now + interval, interval, repeat, ++m_sequence, std::move(callback)};
        return id;
    }

    bool KillTimer(int id) override { return m_timers.erase(id) != 0; }

    // Moves the clock by `ms` (at least 0), firing what falls due; answers how many callbacks ran.
    int Advance(std::int64_t ms)
    {
        const std::int64_t end = m_now + (ms < 0 ? 0 : ms);
        int fired = 0;
        std::map<int, std::int64_t> firedZero; // zero-interval timers fire once per Advance
        for (;;) {
            auto due = m_timers.end();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
                if (it->second.due > end || firedZero.count(it->first))
                    continue;
                if (due == m_timers.end() || it->second.due < due->second.due ||
                    (it->second.due == due->second.due && it->second.sequence < due->second.sequence))
                    due = it;
            }
            if (due == m_timers.end())
                break;
            const int id = due->first;
            m_now = due->second.due;
            std::function<void()> callback = due->second.callback;
            if (due->second.repeat) {
                due->second.due += due->second.interval;
                due->second.sequence = ++m_sequence;
                if (due->second.interval == 0)
                    firedZero[id] = m_now;
            } else {
                m_timers.erase(due);
            }
            ++fired;
            if (callback)
                callback();
        }
        m_now = end;
        return fired;
    }

    // The timers still running.
    int RunningTimers() const { return static_cast<int>(m_timers.size()); }
    bool IsRunning(int id) const { return m_timers.count(id) != 0; }

private:
    struct Timer {
        std::int64_t due;
        std::int64_t interval;
        bool repeat;
        std::uint64_t sequence;
        std::function<void()> callback;
    };

    std::int64_t m_now;
    bool m_installed;
    ITimerHost* m_replaced = nullptr;
    int m_lastId = 0;
    std::uint64_t m_sequence = 0;
    std::map<int, Timer> m_timers;
};

} // namespace testsupport
