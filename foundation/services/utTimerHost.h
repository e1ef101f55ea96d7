#pragma once
// The shell's clock and timers as plain code needs them: a millisecond tick count and timers that
// call back on the user-interface thread. The shell installs its own (over the toolkit's event
// loop); until it does, the clock is the system's steady clock and timers are never started.
// Tests install testsupport/FakeClock.h, whose Advance moves the clock and fires what fell due.

#include <cstdint>
#include <functional>

class ITimerHost {
public:
    virtual ~ITimerHost() = default;

    // Milliseconds since an arbitrary start; never goes back.
    virtual std::int64_t NowMs() const = 0;
    // Starts a timer that calls `callback` `intervalMs` from now (at least 0), once or, with
    // repeat, every `intervalMs` until killed. Answers the timer's id (above 0), or 0 when no timer
    // could be started. The callback may start and kill timers, its own too.
    virtual int StartTimer(int intervalMs, bool repeat, std::function<void()> callback) = 0;
    // Stops a timer; false when no running timer has that id. A single-shot timer that has fired
    // is no longer running.
    virtual bool KillTimer(int id) = 0;
};

// Installs a host (none brings back the system clock without timers) and answers the one it
// replaced (none when the default served).
ITimerHost* InstallTimerHost(ITimerHost* host);
// The installed host, or the default one.
ITimerHost& GetTimerHost();
// GetTimerHost().NowMs().
std::int64_t GetTickCountMs();
