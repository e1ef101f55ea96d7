// The installed clock and timers; the steady clock without timers until the shell installs its own.
#include "foundation/services/utTimerHost.h"

#include <chrono>
#include <utility>

namespace {

class SystemClock final : public ITimerHost {
public:
    std::int64_t NowMs() const override
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }
    int StartTimer(int, bool, std::function<void()>) override { return 0; }
    bool KillTimer(int) override { return false; }
};

SystemClock g_systemClock;
ITimerHost* g_timerHost = nullptr;

} // namespace

ITimerHost* InstallTimerHost(ITimerHost* host) { return std::exchange(g_timerHost, host); }

ITimerHost& GetTimerHost() { return g_timerHost ? *g_timerHost : g_systemClock; }

std::int64_t GetTickCountMs() { return GetTimerHost().NowMs(); }
