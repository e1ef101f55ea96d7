/*
 * Keeps a table with one row for each layer that is not a system layer, and turns clicks, menu
 * choices and renames in the list's window into calls on the layer manager. Monitor callbacks keep
 * the table current: changes to the list rebuild it, while changes to one layer touch only its
 * row. Rows hold copies of the id, name and images, and LayerAt finds the layer by its id whenever
 * a row is acted on. The table is filled only once a window is set; a manager given earlier waits
 * in m_pending until SetWindow attaches it.
 */
#include "app/uiLayerListCtrl.h"

#include <string_view>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcLayerUndoStates.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/text/TextTrim.h"

uiLayerListCtrl::uiLayerListCtrl(kcCadLayerManager* manager) : kcCadLayerMonitor(nullptr)
{
    // The base joined the pending list; a list given its manager waits for its window instead.
    if (manager)
        AttachTo(manager);
}

uiLayerListCtrl::~uiLayerListCtrl() = default;

// A null window only drops the pointer. A new window either completes the attachment that was
// waiting or, when a manager is already attached, gets the whole table afresh.
void uiLayerListCtrl::SetWindow(uiILayerListWindow* window)
{
    m_window = window;
    if (!m_window)
        return;
    if (kcCadLayerManager* pending = m_pending) {
        m_pending = nullptr;
        AttachTo(pending);
    } else if (GetManager()) {
        Rebuild();
    }
}

bool uiLayerListCtrl::AttachTo(kcCadLayerManager* manager)
{
    // True here means only that the manager is waiting, not that it is being watched yet. Null
    // cancels a waiting one.
    if (!m_window) {
        m_pending = manager;
        return manager != nullptr;
    }
    // The base's Detach is named outright: the one of this class would also empty the table and
    // reset the window just before Rebuild does so.
    if (GetManager() && GetManager() != manager)
        kcCadLayerMonitor::Detach();
    const bool attached = kcCadLayerMonitor::AttachTo(manager);
    if (attached)
        Rebuild();
    return attached;
}

bool uiLayerListCtrl::Detach()
{
    m_pending = nullptr;
    if (m_window) {
        // The rows go before the window is told, so that it finds an empty table when it looks.
        m_rows.clear();
        m_window->RowsReset();
    }
    return kcCadLayerMonitor::Detach();
}

void uiLayerListCtrl::LayerAdded(kcCadLayer*) { Rebuild(); }
void uiLayerListCtrl::LayerRemoved(kcCadLayer*) { Rebuild(); }
void uiLayerListCtrl::LayerListChanged() { Rebuild(); }

int uiLayerListCtrl::NameImage(const kcCadLayer& layer, bool active)
{
    // The image for a layer without objects sits one before the image for a filled one, in the
    // active and the inactive pair alike.
    return (active ? kLayerActiveImage : kLayerInactiveImage) - (layer.GetObjectCount() == 0 ? 1 : 0);
}

int uiLayerListCtrl::StateImage(const kcCadLayer& layer)
{
    // Two independent flags make four images: hidden is 0, visible 1, hidden and locked 2, visible
    // and locked 3, counted from the hidden image.
    return kLayerHiddenImage + (layer.IsVisible() ? 1 : 0) + (layer.IsLocked() ? 2 : 0);
}

kcCadLayer* uiLayerListCtrl::ActiveLayer() const
{
    kcCadLayerManager* manager = GetManager();
    return manager ? manager->PeekActiveLayer() : nullptr;
}

void uiLayerListCtrl::Rebuild()
{
    // Cleared even without a window, so the table never keeps rows from an earlier manager after
    // this call.
    m_rows.clear();
    kcCadLayerManager* manager = GetManager();
    if (!m_window)
        return;
    int activeRow = -1;
    if (manager) {
        const kcCadLayer* active = manager->GetActiveLayer();
        m_rows.reserve(manager->GetLayerCount());
        for (const kcCadLayer* layer : manager->GetLayers()) {
            // Skipped layers make row numbers differ from the manager's indexes; use LayerAt and
            // RowOf to go from one to the other.
            if (layer->IsSystemLayer())
                continue;
            const bool isActive = layer == active;
            // The size before the push is the index this row is about to get.
            if (isActive)
                activeRow = int(m_rows.size());
            m_rows.push_back(
                {layer->GetId(), layer->GetName(), NameImage(*layer, isActive), StateImage(*layer), isActive});
        }
    }
    // The window learns of the new rows before it is asked to scroll to one. With no active layer
    // among the rows, it does not scroll.
    m_window->RowsReset();
    if (activeRow >= 0)
        m_window->EnsureRowVisible(activeRow);
}

kcCadLayer* uiLayerListCtrl::LayerAt(int row) const
{
    kcCadLayerManager* manager = GetManager();
    if (!manager || row < 0 || row >= RowCount())
        return nullptr;
    return manager->FindLayerById(m_rows[size_t(row)].id);
}

// Gives -1 for null and for a layer without a row, such as a system layer; callers test for that
// before they index the table.
int uiLayerListCtrl::RowOf(const kcCadLayer* layer) const
{
    if (!layer)
        return -1;
    for (size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].id == layer->GetId())
            return int(row);
    return -1;
}

bool uiLayerListCtrl::IsActiveRow(int row) const
{
    const kcCadLayer* active = ActiveLayer();
    return active && row >= 0 && row < RowCount() && m_rows[size_t(row)].id == active->GetId();
}

// ActiveLayer cannot be null on the right-hand side, since IsActiveRow has already required one.
bool uiLayerListCtrl::IsActiveHiddenRow(int row) const { return IsActiveRow(row) && !ActiveLayer()->IsVisible(); }

std::int32_t uiLayerListCtrl::RowColour(int row) const
{
    const kcCadLayer* layer = LayerAt(row);
    return layer ? layer->GetColour() : 0;
}

void uiLayerListCtrl::LayerChanged(kcCadLayer* layer)
{
    const int row = RowOf(layer);
    if (row < 0 || !m_window)
        return;
    uiLayerListRow& shown = m_rows[size_t(row)];
    // The name image is left alone here: it depends on the object count and the active layer,
    // which have their own callbacks.
    shown.stateImage = StateImage(*layer);
    shown.name = layer->GetName();
    m_window->RowChanged(row);
}

void uiLayerListCtrl::ActiveLayerChanged(kcCadLayer* active, kcCadLayer* previous)
{
    if (!m_window)
        return;
    // Either layer may be null or have no row, so each side is looked up and updated on its own.
    const int previousRow = RowOf(previous);
    if (previousRow >= 0) {
        m_rows[size_t(previousRow)].nameImage = NameImage(*previous, false);
        m_rows[size_t(previousRow)].selected = false;
    }
    const int activeRow = RowOf(active);
    if (activeRow >= 0) {
        m_rows[size_t(activeRow)].nameImage = NameImage(*active, true);
        m_rows[size_t(activeRow)].selected = true;
    }
    m_window->RowChanged(-1);
    if (activeRow >= 0)
        m_window->EnsureRowVisible(activeRow);
}

void uiLayerListCtrl::ObjectAdded(kcCadLayer* layer)
{
    // Only the first object changes the image.
    if (!layer || layer->IsSystemLayer() || layer->GetObjectCount() != 1)
        return;
    if (const int row = RowOf(layer); row >= 0 && m_window) {
        m_rows[size_t(row)].nameImage = NameImage(*layer, layer == ActiveLayer());
        m_window->RowChanged(row);
    }
}

void uiLayerListCtrl::ObjectRemoved(kcCadLayer* layer)
{
    // The counterpart of ObjectAdded: the count is read after the removal, so 0 means the last
    // object has gone and the image must turn to the empty one.
    if (!layer || layer->IsSystemLayer() || layer->GetObjectCount() != 0)
        return;
    if (const int row = RowOf(layer); row >= 0 && m_window) {
        m_rows[size_t(row)].nameImage = NameImage(*layer, layer == ActiveLayer());
        m_window->RowChanged(row);
    }
}

void uiLayerListCtrl::EnsureActiveVisible()
{
    if (const int row = RowOf(ActiveLayer()); row >= 0 && m_window)
        m_window->EnsureRowVisible(row);
}

void uiLayerListCtrl::RedrawCadView()
{
    if (KorvaneCadDoc* job = KorvaneCadDoc::GetActive())
        job->InvalidateCadView(true);
}

void uiLayerListCtrl::FocusCadView()
{
    if (m_window)
        m_window->FocusCadView();
}

void uiLayerListCtrl::StartRename(int row)
{
    if (row < 0 || !m_window)
        return;
    // Set before the window is asked, so the edit it starts is already marked as the program's
    // own.
    m_labelEdit = true;
    m_window->StartRename(row);
}

bool uiLayerListCtrl::NewLayer(kcCadLayer* after)
{
    kcCadLayerManager* manager = GetManager();
    if (!manager)
        return false;
    // The manager inserts at an index: right after the layer is one past its own.
    const int32_t index = after ? manager->GetLayerIndex(after->GetId()) : -1;
    // A layer at index 2 puts the new one at 3. A missing layer must stay -1, as adding one would
    // turn it into 0, the first place.
    const int32_t position = index >= 0 ? index + 1 : -1;
    // Collects the undo records of the creation. They are moved to the active document below;
    // without one they end with this list.
    umUndoList created;
    kcCadLayer* layer = manager->CreateLayer(std::nullopt, position, 0, true, true, false, &created);
    if (!layer)
        return false;
    if (KorvaneCadDoc* job = KorvaneCadDoc::GetActive()) {
        for (std::unique_ptr<umUndoRedoState>& record : created.Release())
            job->AddUndoState(std::move(record));
        job->InvalidateCadView(true);
    }
    // Relies on the new layer having its row by now; if it has none, RowOf gives -1 and no edit
    // starts.
    StartRename(RowOf(layer));
    return true;
}

void uiLayerListCtrl::OnLeftClick(int row, int column)
{
    kcCadLayer* layer = LayerAt(row);
    kcCadLayerManager* manager = GetManager();
    if (!layer || !manager)
        return;
    // A click on the name activates a layer first; only a click on the already active one starts a
    // rename. This comes before the flag is cleared below, because StartRename sets it.
    if (column == kNameColumn && layer == ActiveLayer()) {
        StartRename(row);
        return;
    }
    // Only an edit the program starts may rename: the list never starts one of its own.
    m_labelEdit = false;
    switch (column) {
    case kStateColumn:
        if (layer->IsVisible())
            manager->HideLayer(layer);
        else
            manager->ShowLayer(layer);
        RedrawCadView();
        break;
    case kColourColumn:
        // This only opens the popup; the choice comes back through OnColourChosen.
        if (m_window)
            m_window->OpenColourPopup(row, layer->GetColour());
        break;
    case kMenuColumn: ShowLayerMenu(layer); break;
    case kNameColumn:
        // When the manager refuses, the selection and the focus stay where they are.
        if (!manager->SetActiveLayer(layer))
            return;
        manager->SetSelectedLayer(layer);
        FocusCadView();
        break;
    default: break;
    }
}

void uiLayerListCtrl::OnRightClick(int row)
{
    if (kcCadLayer* layer = LayerAt(row))
        ShowLayerMenu(layer);
}

void uiLayerListCtrl::OnDoubleClick(int row, bool left)
{
    // On a row, the left button selects the active layer's objects, whichever row was hit, and the
    // right button does nothing. Outside the rows, a command is posted for either button unless it
    // is 0.
    if (row >= 0 && row < RowCount()) {
        if (left)
            if (KorvaneCadDoc* job = KorvaneCadDoc::GetActive())
                job->SelectActiveLayerObjects();
        return;
    }
    const unsigned command = left ? m_emptyLeftCommand : m_emptyRightCommand;
    if (command != 0 && m_window)
        m_window->PostToMainWindow(command);
}

void uiLayerListCtrl::OnColourChosen(int row, std::int32_t colour)
{
    kcCadLayer* layer = LayerAt(row);
    if (!layer)
        return;
    // The colour is stored before the notification, so that whoever is notified reads the new
    // value.
    layer->SetColour(colour);
    layer->NotifyLayerChanged();
    RedrawCadView();
}

bool uiLayerListCtrl::EndRename(int row, const std::optional<std::string>& text)
{
    // Cleared ahead of the checks, so a refused or abandoned rename ends the permission to edit as
    // well.
    m_labelEdit = false;
    kcCadLayer* layer = LayerAt(row);
    kcCadLayerManager* manager = GetManager();
    if (!text || !layer || !manager || !KorvaneCadDoc::GetActive())
        return false;
    const std::string_view name = TrimWhiteSpace(*text);
    if (name.empty())
        return false;
    // Another layer's exact name is refused, and so is the layer's own (nothing to change).
    if (manager->FindLayerByName(name))
        return false;
    if (TrimWhiteSpace(layer->GetName()) != name)
        layer->SetName(std::string(name));
    // name is only a view into the caller's text, so the row takes a string of its own.
    m_rows[size_t(row)].name = std::string(name);
    if (m_window)
        m_window->RowChanged(row);
    return true;
}

void uiLayerListCtrl::ShowLayerMenu(kcCadLayer* layer)
{
    kcCadLayerManager* manager = GetManager();
    if (!layer || !manager || !m_window)
        return;
    std::vector<unsigned> greyed;
    // Greys whichever of the two would change nothing: the lock entry for a locked layer, the
    // unlock entry for an unlocked one.
    greyed.push_back(layer->IsLocked() ? kLock : kUnlock);
    if (!layer->IsVisible() || layer->GetObjectCount() == 0)
        greyed.push_back(kSelectObjects);
    const unsigned command = m_window->TrackLayerMenu(greyed);
    // The menu may have run a while: the layer must still be there.
    if (manager != GetManager() || manager->GetLayerIndex(layer->GetId()) < 0)
        return;
    KorvaneCadDoc* job = KorvaneCadDoc::GetActive();
    // Cases that break share the redraw at the end. Those that return have redrawn already, leave
    // it to the method they call, or merely start an edit.
    switch (command) {
    case kShowAll: manager->ShowAllLayers(); break;
    case kShow: manager->ShowLayer(layer); break;
    case kHide: manager->HideLayer(layer); break;
    case kHideAll: manager->HideAllLayers(); break;
    case kShowOnly: manager->ShowOnly(layer); break;
    case kHideOnly: manager->HideOnly(layer); break;
    case kMakeActive:
        manager->SetActiveLayer(layer);
        RedrawCadView();
        FocusCadView();
        return;
    case kDelete:
        // The document asks, records and redraws.
        if (job)
            job->DeleteLayer(layer);
        return;
    case kRename: StartRename(RowOf(layer)); return;
    case kMergeVisible:
        // The chosen layer becomes active first, because MergeVisibleLayers is not told which
        // layer was picked.
        manager->SetActiveLayer(layer);
        if (job)
            job->MergeVisibleLayers();
        break;
    // The new layer goes right after the one whose menu was opened.
    case kNewLayer: NewLayer(layer); return;
    case kLock:
    case kUnlock:
    case kSelectObjects:
        if (command == kLock)
            manager->LockLayer(layer);
        else if (command == kUnlock)
            manager->UnlockLayer(layer);
        else if (job)
            job->SelectLayerObjects(layer);
        RedrawCadView();
        FocusCadView();
        return;
    default: return;
    }
    RedrawCadView();
}

bool MoveActiveLayer(KorvaneCadDoc& job, bool up)
{
    kcCadLayerManager& manager = job.GetLayers();
    kcCadLayer* active = manager.PeekActiveLayer();
    // A refused move returns before the undo record is made, so undo never holds a step that did
    // not happen.
    if (!active || !(up ? manager.MoveLayerUp(active) : manager.MoveLayerDown(active)))
        return false;
    constexpr int kMovedUpName = 821;
    constexpr int kMovedDownName = 822;
    // The record gets the layer's id and the direction instead of a pointer, with the step's name
    // chosen to match the direction.
    job.AddUndoState(std::make_unique<umLayerOrderChange>(up ? kMovedUpName : kMovedDownName, active->GetId(), up));
    return true;
}
