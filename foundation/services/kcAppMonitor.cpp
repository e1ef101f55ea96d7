/*
 * Keeps the live monitors in one process-wide list and passes each application event to them, the
 * latest linked first. Construction and destruction edit that list directly, while NotifyAll walks
 * a copy of it and consults the live one, so callbacks may add or remove monitors during a round.
 * The list has no lock, so its users must share one thread.
 */
#include "foundation/services/kcAppMonitor.h"

#include <algorithm>
#include <vector>

namespace {

// Oldest first; told from the back.
std::vector<kcAppMonitor*>& Chain()
{
    // Built on first use, so a monitor that is itself a static object can link in during start-up,
    // and the list then outlives it.
    static std::vector<kcAppMonitor*> chain;
    return chain;
}

bool IsLinked(const kcAppMonitor* monitor)
{
    // Compares addresses without dereferencing, so it may be asked about a monitor that has
    // already been destroyed.
    const auto& chain = Chain();
    return std::find(chain.begin(), chain.end(), monitor) != chain.end();
}

} // namespace

kcAppMonitor::kcAppMonitor() { Chain().push_back(this); }

kcAppMonitor::~kcAppMonitor() { Unlink(this); }

bool kcAppMonitor::Unlink(kcAppMonitor* monitor)
{
    if (!monitor)
        return false;
    auto& chain = Chain();
    // The others keep their order. A monitor already out changes nothing, so the destructor may
    // follow an explicit Unlink.
    chain.erase(std::remove(chain.begin(), chain.end(), monitor), chain.end());
    return true;
}

void kcAppMonitor::NotifyAll(Notification notification, IKorvaneDocument* document, const std::string& path)
{
    // The enum has int as its underlying type, so a cast can bring in values outside the listed
    // ones.
    if (notification < DocumentReady || notification > JobSetupChanged)
        return;
    // Over a copy, checked against the live chain before each call: each monitor is told at most
    // once, and never after it was taken out.
    const std::vector<kcAppMonitor*> snapshot = Chain();
    // With A, B and C linked in that order, C is told first; if its callback destroys A, the check
    // below skips A's stale pointer.
    for (auto it = snapshot.rbegin(); it != snapshot.rend(); ++it) {
        kcAppMonitor* monitor = *it;
        if (!IsLinked(monitor))
            continue;
        switch (notification) {
        case DocumentReady: monitor->OnDocumentReady(document); break;
        case DocumentOpened: monitor->OnDocumentOpened(document, path); break;
        case BeforeSave: monitor->OnBeforeSave(document, path); break;
        case AfterSave: monitor->OnAfterSave(document, path); break;
        case DocumentClosing: monitor->OnDocumentClosing(document); break;
        case DocumentClosed: monitor->OnDocumentClosed(); break;
        case JobSetupChanging: monitor->OnJobSetupChanged(); break;
        case JobSetupChanged: monitor->OnJobSetupChangedLate(); break;
        }
    }
}

int kcAppMonitor::GetMonitorCount() { return static_cast<int>(Chain().size()); }
