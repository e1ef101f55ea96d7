#include "foundation/services/kcAppMonitor.h"

#include <algorithm>
#include <vector>

namespace {

std::vector<kcAppMonitor*>& Chain()
{
    static std::vector<kcAppMonitor*> chain;
    return chain;
}

} // namespace

kcAppMonitor::kcAppMonitor() { Chain().push_back(this); }

kcAppMonitor::~kcAppMonitor()
{
    auto& chain = Chain();
    chain.erase(std::remove(chain.begin(), chain.end(), this), chain.end());
}

void kcAppMonitor::NotifyAll(Notification notification)
{
    // By index against the live chain, so that a monitor may unlink itself (or another) while
    // it is told: each monitor is told at most once.
    const std::vector<kcAppMonitor*> snapshot = Chain();
    for (kcAppMonitor* monitor : snapshot) {
        const auto& chain = Chain();
        if (std::find(chain.begin(), chain.end(), monitor) != chain.end())
            monitor->OnAppNotification(notification);
    }
}

int kcAppMonitor::GetMonitorCount() { return static_cast<int>(Chain().size()); }
