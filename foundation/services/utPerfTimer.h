#pragma once
// A stopwatch on the steady clock: Start resumes, Stop adds the time since the last Start less
// the measured cost of a start/stop pair, and GetSeconds answers the total so far, also while
// the watch runs. A new or Reset watch holds 0 and is not running.

#include <chrono>

class utPerfTimer {
public:
    utPerfTimer() { Reset(); }

    void Reset();
    void Start();
    void Stop();
    bool IsRunning() const { return m_running; }
    double GetSeconds() const;

private:
    using Clock = std::chrono::steady_clock;
    Clock::duration m_elapsed{};
    Clock::time_point m_started{};
    bool m_running = false;
};
