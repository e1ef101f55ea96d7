/*
 * Ties monitors to a layer manager and supplies notifications that do nothing, so a derived
 * monitor overrides just those it needs. A monitor made without a manager enters a pending list
 * shared by the whole process, which the two functions at the end walk to attach or detach its
 * members. Attaching does not take a monitor off that list, so it can serve one manager after
 * another until its destructor removes it.
 */
#include "cad/kcCadLayerMonitor.h"

#include <algorithm>
#include <vector>

#include "cad/kcCadLayerManager.h"

namespace {

// Built on the first call, so a monitor that is itself a static object can register before main
// starts.
std::vector<kcCadLayerMonitor*>& PendingMonitors()
{
    static std::vector<kcCadLayerMonitor*> pending;
    return pending;
}

} // namespace

kcCadLayerMonitor::kcCadLayerMonitor(kcCadLayerManager* manager)
{
    if (manager)
        AttachTo(manager);
    else
        PendingMonitors().push_back(this);
}

kcCadLayerMonitor::~kcCadLayerMonitor()
{
    // Not through the virtual: a derived monitor is gone by now.
    if (m_manager)
        m_manager->DetachMonitor(this);
    m_manager = nullptr;
    auto& pending = PendingMonitors();
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
}

bool kcCadLayerMonitor::AttachTo(kcCadLayerManager* manager)
{
    // A monitor attached elsewhere keeps its manager and answers false; it must be detached first.
    if (m_manager)
        return m_manager == manager;
    if (!manager)
        return false;
    m_manager = manager;
    manager->AttachMonitor(this);
    return true;
}

bool kcCadLayerMonitor::Detach()
{
    if (!m_manager)
        return false;
    kcCadLayerManager* manager = m_manager;
    // Cleared before the manager is called, so code reached from there already finds the monitor
    // detached.
    m_manager = nullptr;
    manager->DetachMonitor(this);
    return true;
}

void kcCadLayerMonitor::LayerAdded(kcCadLayer*) {}
void kcCadLayerMonitor::LayerRemoved(kcCadLayer*) {}
void kcCadLayerMonitor::LayerChanged(kcCadLayer*) {}
void kcCadLayerMonitor::ActiveLayerChanged(kcCadLayer*, kcCadLayer*) {}
void kcCadLayerMonitor::SelectedLayerChanged(kcCadLayer*) {}
void kcCadLayerMonitor::LayerShown(kcCadLayer*) {}
void kcCadLayerMonitor::LayerHidden(kcCadLayer*) {}
void kcCadLayerMonitor::ReservedLayerNotification1(kcCadLayer*) {}
void kcCadLayerMonitor::ReservedLayerNotification2(kcCadLayer*) {}
void kcCadLayerMonitor::LayerListChanged() {}
void kcCadLayerMonitor::ObjectAdded(kcCadLayer*) {}
void kcCadLayerMonitor::ObjectRemoved(kcCadLayer*) {}

void AttachPendingLayerMonitors(kcCadLayerManager* manager)
{
    // A copy: an AttachTo may change the list it was called from.
    std::vector<kcCadLayerMonitor*> pending = PendingMonitors();
    for (kcCadLayerMonitor* monitor : pending)
        monitor->AttachTo(manager);
}

void DetachPendingLayerMonitors()
{
    std::vector<kcCadLayerMonitor*> pending = PendingMonitors();
    for (kcCadLayerMonitor* monitor : pending)
        monitor->Detach();
}
