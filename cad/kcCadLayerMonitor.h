#pragma once
// A watcher of a job's layers: the views, the layer pane and the forms hear every change of the
// layer list, of a layer and of the objects on it, synchronously and in attachment order, inside
// the operation that made the change. A monitor made before any job is open waits in one
// process-wide pending list and is attached to each job as it opens (AttachPendingLayerMonitors)
// and detached when that job's document goes (DetachPendingLayerMonitors). A monitor watches one
// manager at a time; its destructor always detaches it.

class kcCadLayer;
class kcCadLayerManager;

class kcCadLayerMonitor {
public:
    // With a manager the monitor attaches at once; without one it joins the pending list.
    explicit kcCadLayerMonitor(kcCadLayerManager* manager = nullptr);
    kcCadLayerMonitor(const kcCadLayerMonitor&) = delete;
    kcCadLayerMonitor& operator=(const kcCadLayerMonitor&) = delete;

    // When attached already, whether to that manager; otherwise joins the manager's monitors
    // (false for none).
    virtual bool AttachTo(kcCadLayerManager* manager);
    // Leaves the manager's monitors; false when not attached.
    virtual bool Detach();
    virtual void LayerAdded(kcCadLayer* layer);
    virtual void LayerRemoved(kcCadLayer* layer);
    // The name, colour, visibility or lock changed.
    virtual void LayerChanged(kcCadLayer* layer);
    // Told also when the active layer stayed the same.
    virtual void ActiveLayerChanged(kcCadLayer* active, kcCadLayer* previous);
    virtual void SelectedLayerChanged(kcCadLayer* layer);
    virtual void LayerShown(kcCadLayer* layer);
    virtual void LayerHidden(kcCadLayer* layer);
    // Two notifications no one sends; they keep the slots of those after them.
    virtual void ReservedLayerNotification1(kcCadLayer* layer);
    virtual void ReservedLayerNotification2(kcCadLayer* layer);
    // The order or membership of the layer list changed, or the sheets or the active sheet did.
    virtual void LayerListChanged();
    virtual void ObjectAdded(kcCadLayer* layer);
    virtual void ObjectRemoved(kcCadLayer* layer);

    kcCadLayerManager* GetManager() const { return m_manager; }

protected:
    // Not virtual: monitors are destroyed as their own class. Detaches and leaves the pending list.
    ~kcCadLayerMonitor();

private:
    kcCadLayerManager* m_manager = nullptr;
};

// AttachTo for every pending monitor: the application calls it when a job opens or becomes active.
void AttachPendingLayerMonitors(kcCadLayerManager* manager);
// Detach for every pending monitor: the job document calls it when it is destroyed.
void DetachPendingLayerMonitors();
