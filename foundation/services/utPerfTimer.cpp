#include "foundation/services/utPerfTimer.h"

#include <algorithm>

namespace {

// The cheapest of a few back-to-back clock reads: what one start/stop pair adds to a measurement.
std::chrono::steady_clock::duration StartStopCost()
{
    static const std::chrono::steady_clock::duration cost = [] {
        auto best = std::chrono::steady_clock::duration::max();
        for (int i = 0; i < 16; ++i) {
            const auto a = std::chrono::steady_clock::now();
            const auto b = std::chrono::steady_clock::now();
            best = std::min(best, b - a);
        }
        return best;
    }();
    return cost;
}

} // namespace

void utPerfTimer::Reset()
{
    m_elapsed = Clock::duration::zero();
    m_running = false;
}

void utPerfTimer::Start()
{
    if (m_running)
        return;
    m_started = Clock::now();
    m_running = true;
}

void utPerfTimer::Stop()
{
    if (!m_running)
        return;
    const Clock::duration span = Clock::now() - m_started;
    m_elapsed += std::max(Clock::duration::zero(), span - StartStopCost());
    m_running = false;
}

double utPerfTimer::GetSeconds() const
{
    Clock::duration total = m_elapsed;
    if (m_running)
        total += Clock::now() - m_started;
    return std::chrono::duration<double>(total).count();
}
