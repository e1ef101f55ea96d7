// kcCadLayerManager: the layer list, the active and selected layer, creating and deleting layers,
// lookups, visibility and the stored form. The sheets are in kcCadLayerManagerSheets.cpp.
#include "cad/kcCadLayerManager.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerMonitor.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "cad/kcCadSheetManager.h"
#include "cad/kcLayerPreviews.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/umVectorUndoRedoState.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"

// Keeps a drawing's layers in one ordered list of raw pointers that it owns, along with which
// layer is active and which is selected, and tells the attached monitors as these change. Layers
// enter through AddLayer or InsertLayerAt and leave through RemoveLayer, which hands ownership
// back; deleting and merging build on that and write their undo records before each step destroys
// what the record needs. The active layer may be null for a while: GetActiveLayer and AddObjects
// then choose one, showing or creating a layer if they must. Object calls go to the layers in list
// order, and those taking many ids or objects do their searching in shared passes. Serialize reads
// layers back through AddLayer, so its placing and activating rules apply to loading too.
CALVORA_IMPLEMENT_SERIAL(kcCadLayerManager, SerialObject, 1)

// {85667243-1302-4A85-B3AC-C7BF39B332EC}
const GUID kToolpathPreviewLayerId = {0x85667243, 0x1302, 0x4A85, {0xB3, 0xAC, 0xC7, 0xBF, 0x39, 0xB3, 0x32, 0xEC}};

namespace {

// Written at the head of the stored form. Reading accepts 1 to 3: the sheets are there from 2, the
// active layer's id from 3. A new field needs a higher number here and its own version test in
// Serialize.
constexpr int32_t kManagerVersion = 3;
// NextNewLayerName tries the numbers 1 to 100 and then gives up.
constexpr int32_t kNewLayerNameLimit = 100;
constexpr int32_t kWhite = 0xFFFFFF;
// An information box with OK only.
constexpr unsigned kInformationBox = 128;

} // namespace

kcCadLayerManager::kcCadLayerManager() : m_sheets(kcCadSheetManager::MakeDefault()) {}

// Monitors go first, so that none is left to call back into a manager whose layers are being
// deleted.
kcCadLayerManager::~kcCadLayerManager()
{
    // A copy, so that a Detach which takes the monitor out of m_monitors does not upset the loop.
    std::vector<kcCadLayerMonitor*> monitors = m_monitors;
    for (kcCadLayerMonitor* monitor : monitors)
        monitor->Detach();
    m_monitors.clear();
    DeleteAllLayers();
}

// --- Monitors -------------------------------------------------------------------------------

void kcCadLayerManager::AttachMonitor(kcCadLayerMonitor* monitor)
{
    if (monitor)
        m_monitors.push_back(monitor);
}

// Removes one entry at most. AttachMonitor does not look for duplicates, so a monitor attached
// twice hears each change twice and has to be detached twice.
void kcCadLayerManager::DetachMonitor(kcCadLayerMonitor* monitor)
{
    auto it = std::find(m_monitors.begin(), m_monitors.end(), monitor);
    if (it != m_monitors.end())
        m_monitors.erase(it);
}

void kcCadLayerManager::TellMonitors(const std::function<void(kcCadLayerMonitor&)>& tell)
{
    // A copy: a monitor may detach while it hears the change.
    std::vector<kcCadLayerMonitor*> monitors = m_monitors;
    // The round is fixed by the copy: a monitor attached during it first hears the next change,
    // and one detached during it by another is still called, so it must live until the round ends.
    for (kcCadLayerMonitor* monitor : monitors)
        tell(*monitor);
}

// --- The layer list -------------------------------------------------------------------------

bool kcCadLayerManager::Contains(const kcCadLayer* layer) const
{
    return std::find(m_layers.begin(), m_layers.end(), layer) != m_layers.end();
}

// Counts up to the first layer that is no system layer; later system layers do not matter. System,
// system, A, system gives 2, which is also the index just behind the leading run.
int32_t kcCadLayerManager::LeadingSystemLayers() const
{
    int32_t n = 0;
    while (n < static_cast<int32_t>(m_layers.size()) && m_layers[static_cast<size_t>(n)]->IsSystemLayer())
        ++n;
    return n;
}

// Call this once the layer is in m_layers: monitors may look it up in the list, and they find its
// manager already set.
void kcCadLayerManager::TellLayerAdded(kcCadLayer* layer)
{
    layer->SetManager(this);
    TellMonitors([layer](kcCadLayerMonitor& m) { m.LayerAdded(layer); });
    TellMonitors([](kcCadLayerMonitor& m) { m.LayerListChanged(); });
}

// A position of 0 or more is clamped to the list's end; a negative one places the layer by its
// kind. In the list system, A, B a position of -1 puts a system layer at 0, a bitmap layer at 1
// and another at 3, while a position of 9 becomes 3. When false is returned the caller's pointer
// still owns the layer.
bool kcCadLayerManager::AddLayer(std::unique_ptr<kcCadLayer>&& owned, int32_t position)
{
    if (!owned || Contains(owned.get()))
        return false;
    const int32_t count = static_cast<int32_t>(m_layers.size());
    int32_t at = count;
    if (position >= 0)
        at = std::min(position, count);
    else if (owned->IsSystemLayer())
        at = 0;
    else if (owned->IsBitmapLayer())
        at = LeadingSystemLayers();
    // Inserted before the release: should the insertion throw, the caller's pointer still owns the
    // layer.
    m_layers.insert(m_layers.begin() + at, owned.get());
    kcCadLayer* layer = owned.release(); // the manager owns it now
    TellLayerAdded(layer);
    // A visible ordinary layer becomes active by being added. InsertLayerAt leaves this out, for
    // callers that decide it themselves.
    if (layer->IsVisible() && layer->IsOrdinary()) {
        kcCadLayer* previous = m_activeLayer;
        m_activeLayer = layer;
        TellMonitors([layer, previous](kcCadLayerMonitor& m) { m.ActiveLayerChanged(layer, previous); });
    }
    return true;
}

// Places the layer by index alone: the kind of layer plays no part, and the active layer stays as
// it was. A negative index, or one at or past the end, appends.
bool kcCadLayerManager::InsertLayerAt(std::unique_ptr<kcCadLayer>&& owned, int32_t index)
{
    if (!owned || Contains(owned.get()))
        return false;
    const int32_t count = static_cast<int32_t>(m_layers.size());
    const int32_t at = index < 0 || index >= count ? count : index;
    m_layers.insert(m_layers.begin() + at, owned.get());
    TellLayerAdded(owned.release()); // the manager owns it now
    return true;
}

// The caller receives the layer and with it the duty to keep it; dropping the result deletes it.
// Null comes back when the layer is not in this list, and nothing has changed then.
std::unique_ptr<kcCadLayer> kcCadLayerManager::RemoveLayer(kcCadLayer* layer)
{
    auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (!layer || it == m_layers.end())
        return nullptr;
    // Out of the list before another active layer is chosen, or SetActiveLayer could pick the very
    // layer that is leaving.
    m_layers.erase(it);
    if (layer == m_activeLayer)
        SetActiveLayer(nullptr); // the layer is out of the list, so another is chosen
    // After the active layer is settled, because the selection falls back to it; the other way
    // round it would point at the removed layer.
    if (layer == m_selectedLayer) {
        m_selectedLayer = m_activeLayer;
        kcCadLayer* selected = m_selectedLayer;
        TellMonitors([selected](kcCadLayerMonitor& m) { m.SelectedLayerChanged(selected); });
    }
    // The layer is out of the list but still alive here, so monitors may read it while they hear
    // of its removal.
    TellMonitors([layer](kcCadLayerMonitor& m) { m.LayerRemoved(layer); });
    TellMonitors([](kcCadLayerMonitor& m) { m.LayerListChanged(); });
    return std::unique_ptr<kcCadLayer>(layer);
}

bool kcCadLayerManager::MoveLayerUp(kcCadLayer* layer)
{
    auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (!layer || it == m_layers.end() || layer->IsSystemLayer())
        return false;
    // The reverse iterator made from it starts at the element just before it. With S a system
    // layer, moving B up in A, S, B passes over S and finds A; the rotation then gives B, A, S, so
    // S keeps its order relative to A but shifts one index.
    auto before = std::find_if(std::make_reverse_iterator(it), m_layers.rend(),
                               [](const kcCadLayer* other) { return !other->IsSystemLayer(); });
    if (before == m_layers.rend())
        return false;
    // before.base() - 1 is the nearest non-system layer in front; the layer goes right before it.
    std::rotate(before.base() - 1, it, it + 1);
    TellMonitors([](kcCadLayerMonitor& m) { m.LayerListChanged(); });
    return true;
}

bool kcCadLayerManager::MoveLayerDown(kcCadLayer* layer)
{
    auto it = std::find(m_layers.begin(), m_layers.end(), layer);
    if (!layer || it == m_layers.end() || layer->IsSystemLayer())
        return false;
    auto after = std::find_if(it + 1, m_layers.end(), [](const kcCadLayer* other) { return !other->IsSystemLayer(); });
    if (after == m_layers.end())
        return false;
    // The rotation moves the layer behind the next one that is no system layer, and everything
    // between shifts one place forward: moving A down in A, S, B gives S, B, A.
    std::rotate(it, it + 1, after + 1);
    TellMonitors([](kcCadLayerMonitor& m) { m.LayerListChanged(); });
    return true;
}

// Monitors are told nothing and no default layer takes the place of the old ones. The active layer
// is left null, so the next GetActiveLayer creates one.
void kcCadLayerManager::DeleteAllLayers()
{
    for (kcCadLayer* layer : m_layers)
        delete layer;
    m_layers.clear();
    m_activeLayer = nullptr;
    m_selectedLayer = nullptr;
}

// Gives the lowest free number, so a gap left by a deleted layer is used again: with 1 and 3 taken
// the result has 2. When all are taken the result is empty, which CreateLayer refuses as an empty
// name.
std::string kcCadLayerManager::NextNewLayerName() const
{
    const std::string format = mcLoadStringByKey("IDS_NEW_LAYER_TEMPLATE");
    for (int32_t i = 1; i <= kNewLayerNameLimit; ++i) {
        std::string name = FormatTextInt(format, i);
        if (!FindLayerByName(name))
            return name;
    }
    return {};
}

// No name at all asks for a generated one, while an empty name is refused. Each refusal shows a
// message and returns null before anything has changed.
kcCadLayer* kcCadLayerManager::CreateLayer(std::optional<std::string_view> name, int32_t position, int32_t colour,
                                           bool activate, bool visible, bool locked, umUndoList* undo)
{
    const std::string given = name ? std::string(*name) : NextNewLayerName();
    // Trimmed before the tests, so that a name of blanks counts as empty and one padded with
    // blanks still clashes with the layer it resembles.
    const std::string trimmed(TrimWhiteSpace(given));
    const char* refusal = nullptr;
    if (trimmed.empty())
        refusal = "IDS_LAYER_NAME_EMPTY";
    else if (FindLayerByName(trimmed))
        refusal = "IDS_LAYER_EXISTS";
    else if (colour == kWhite)
        refusal = "IDS_LAYER_IS_WHITE";
    if (refusal) {
        ShowMessage(mcLoadStringByKey(refusal), kInformationBox);
        return nullptr;
    }
    auto owned = std::make_unique<kcCadLayer>(trimmed);
    kcCadLayer* layer = owned.get();
    layer->SetColour(colour);
    layer->SetVisible(visible);
    layer->SetLocked(locked);
    // InsertLayerAt rather than AddLayer, which would make a visible ordinary layer active even
    // when activate is false.
    if (!InsertLayerAt(std::move(owned), position))
        return nullptr;
    if (activate)
        SetActiveLayer(layer);
    // Recorded last, when the layer is in the list and has its final settings.
    if (undo)
        undo->Add(std::make_unique<umLayerCreateState>(kUndoNameCreateLayer, layer));
    return layer;
}

// With a target the layer's objects move there; without one they are deleted with the layer. On
// success the layer itself is destroyed, so the caller's pointer must not be used again.
bool kcCadLayerManager::DeleteLayer(kcCadLayer* layer, kcCadLayer* target, umUndoList* undo)
{
    if (!layer || !Contains(layer) || target == layer)
        return false;
    // Keeps the last ordinary layer: once only one is left, nothing but a bitmap layer can be
    // deleted.
    if (CountOrdinaryLayers() <= 1 && !layer->IsBitmapLayer())
        return false;
    kcCadObjectList& objects = layer->GetObjects();
    if (!objects.IsEmpty()) {
        if (target) {
            // Recorded while the objects are still in this layer, since the record is made from
            // its list, which the move empties.
            if (undo)
                undo->Add(std::make_unique<umVectorLayerMoveState>(kUndoNameDeleteLayer, objects, layer, target));
            layer->MoveAllObjectsTo(target);
        } else {
            // The record keeps a copy of the objects for undo.
            if (undo)
                undo->Add(std::make_unique<umVectorDeleteState>(kUndoNameDeleteLayer, &objects));
            layer->DeleteAllObjects();
        }
    }
    // The record saves the emptied layer with its place while it is still in the list.
    if (undo)
        undo->Add(std::make_unique<umLayerDeleteState>(kUndoNameDeleteLayer, layer, this));
    // The returned owner is dropped at once, and that deletes the layer. The undo record has to be
    // complete by now.
    RemoveLayer(layer);
    return true;
}

// Moves the objects of each visible layer into the active one and deletes the emptied layer.
// Locked layers are merged too, as the lock is not asked about, and the result is true even when
// there was nothing to merge.
bool kcCadLayerManager::MergeVisibleLayers(umUndoList* undo)
{
    kcCadLayer* active = GetActiveLayer();
    // A copy, because DeleteLayer takes layers out of m_layers during the loop.
    const std::vector<kcCadLayer*> layers = m_layers;
    for (kcCadLayer* layer : layers)
        if (layer != active && layer->IsVisible() && !layer->IsSystemLayer())
            DeleteLayer(layer, active, undo);
    return true;
}

// --- Layers with a role ---------------------------------------------------------------------

kcCadLayer* kcCadLayerManager::GetBitmapLayer()
{
    for (kcCadLayer* layer : m_layers)
        if (layer->IsBitmapLayer())
            return layer;
    auto owned = std::make_unique<kcCadLayer>(mcLoadStringByKey("IDS_BITMAP_LAYER_NAME"));
    // Set before AddLayer, which reads it to place the layer right behind the leading system
    // layers.
    owned->SetBitmapLayer(true);
    kcCadLayer* layer = owned.get();
    return AddLayer(std::move(owned), -1) ? layer : nullptr;
}

kcCadLayer* kcCadLayerManager::CreateDefaultLayer()
{
    auto owned = std::make_unique<kcCadLayer>(mcLoadStringByKey("IDS_DEFAULT_LAYER_NAME"));
    kcCadLayer* layer = owned.get();
    return AddLayer(std::move(owned), -1) ? layer : nullptr;
}

// Found by its fixed id and not by its name, so the layer is still recognised under another name.
kcCadLayer* kcCadLayerManager::GetToolpathPreviewLayer(bool create)
{
    if (kcCadLayer* layer = FindLayerById(kToolpathPreviewLayerId))
        return layer;
    if (!create)
        return nullptr;
    auto owned =
        std::make_unique<kcCadLayer>(mcLoadStringByKey("IDS_TOOLPATH_PREVIEW_LAYER_NAME"), kToolpathPreviewLayerId);
    kcCadLayer* layer = owned.get();
    return AddLayer(std::move(owned), -1) ? layer : nullptr;
}

// --- Active and selected layer --------------------------------------------------------------

kcCadLayer* kcCadLayerManager::GetActiveLayer()
{
    // Not a plain getter: choosing may make a hidden layer visible or add a new one, and monitors
    // are told of it.
    if (!m_activeLayer)
        ChooseActiveLayer();
    return m_activeLayer;
}

// Null or a system layer means that one is to be chosen here. A layer passed in is not checked
// against the list, so it must belong to this manager. Monitors are told even when the active
// layer stays the same.
bool kcCadLayerManager::SetActiveLayer(kcCadLayer* layer)
{
    if (layer && layer->IsSystemLayer())
        layer = nullptr;
    kcCadLayer* previous = m_activeLayer;
    if (layer) {
        m_activeLayer = layer;
    } else {
        kcCadLayer* chosen = m_layers.empty() ? nullptr : m_layers.front();
        // The front layer is taken if it is visible and ordinary, else the first ordinary one.
        // Without an ordinary layer the front one stays the choice, unless it is a system layer.
        if (chosen && (!chosen->IsVisible() || !chosen->IsOrdinary())) {
            auto ordinary =
                std::find_if(m_layers.begin(), m_layers.end(), [](const kcCadLayer* l) { return l->IsOrdinary(); });
            if (ordinary != m_layers.end())
                chosen = *ordinary;
        }
        if (!chosen || chosen->IsSystemLayer()) {
            // Only system layers are left: the new default layer becomes active as it is added.
            m_activeLayer = nullptr;
            // AddLayer reports m_activeLayer as the previous layer, so with the pointer cleared
            // first it names none rather than the one being left.
            CreateDefaultLayer();
        } else {
            m_activeLayer = chosen;
        }
    }
    kcCadLayer* active = m_activeLayer;
    TellMonitors([active, previous](kcCadLayerMonitor& m) { m.ActiveLayerChanged(active, previous); });
    return true;
}

// Tries three things in turn: the first visible ordinary layer, the first ordinary layer made
// visible, and a new default layer.
void kcCadLayerManager::ChooseActiveLayer()
{
    for (kcCadLayer* layer : m_layers) {
        if (layer->IsOrdinary() && layer->IsVisible()) {
            SetActiveLayer(layer);
            return;
        }
    }
    for (kcCadLayer* layer : m_layers) {
        if (layer->IsOrdinary()) {
            layer->SetVisible(true);
            layer->NotifyLayerChanged();
            SetActiveLayer(layer);
            return;
        }
    }
    CreateDefaultLayer();
}

// Null or a system layer falls back to the active layer as it stands. None is chosen for it, so
// the selection may end up null.
void kcCadLayerManager::SetSelectedLayer(kcCadLayer* layer)
{
    m_selectedLayer = !layer || layer->IsSystemLayer() ? m_activeLayer : layer;
    kcCadLayer* selected = m_selectedLayer;
    TellMonitors([selected](kcCadLayerMonitor& m) { m.SelectedLayerChanged(selected); });
}

// --- Lookups and counts ---------------------------------------------------------------------

kcCadLayer* kcCadLayerManager::FindLayerById(const GUID& id) const
{
    for (kcCadLayer* layer : m_layers)
        if (layer->GetId() == id)
            return layer;
    return nullptr;
}

// Compares the whole name exactly and trims nothing; callers with typed text trim it first, as
// CreateLayer does.
kcCadLayer* kcCadLayerManager::FindLayerByName(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    for (kcCadLayer* layer : m_layers)
        if (layer->GetName() == name)
            return layer;
    return nullptr;
}

int32_t kcCadLayerManager::GetLayerIndex(const GUID& id) const
{
    for (size_t i = 0; i < m_layers.size(); ++i)
        if (m_layers[i]->GetId() == id)
            return static_cast<int32_t>(i);
    return -1;
}

// Counts from 0 over the layers that are not system layers, the same test as in
// CountNonSystemLayers. The decrement runs only for those: in S, A, B with S a system layer, n = 1
// skips S, drops to 0 at A and returns B. A negative or too large n gives null.
kcCadLayer* kcCadLayerManager::GetOrdinaryLayer(int32_t n) const
{
    for (kcCadLayer* layer : m_layers)
        if (!layer->IsSystemLayer() && n-- == 0)
            return layer;
    return nullptr;
}

kcCadObject* kcCadLayerManager::FindObjectById(const GUID& id) const
{
    for (kcCadLayer* layer : m_layers) {
        auto at = layer->FindObjectPosition(id);
        if (at != layer->NoPosition())
            return *at;
    }
    return nullptr;
}

kcCadObject* kcCadLayerManager::FindObjectDeep(const GUID& id) const
{
    for (kcCadLayer* layer : m_layers)
        if (kcCadObject* object = layer->FindObjectDeep(id))
            return object;
    return nullptr;
}

kcCadObject* kcCadLayerManager::FindObjectByNumericId(int32_t id) const
{
    for (kcCadLayer* layer : m_layers)
        if (kcCadObject* object = layer->FindObjectByNumericId(id))
            return object;
    return nullptr;
}

size_t kcCadLayerManager::GetObjectCount() const
{
    size_t count = 0;
    for (const kcCadLayer* layer : m_layers)
        count += layer->GetObjectCount();
    return count;
}

int32_t kcCadLayerManager::CountOrdinaryLayers() const
{
    return static_cast<int32_t>(
        std::count_if(m_layers.begin(), m_layers.end(), [](const kcCadLayer* l) { return l->IsOrdinary(); }));
}

int32_t kcCadLayerManager::CountVisibleLayers() const
{
    return static_cast<int32_t>(std::count_if(
        m_layers.begin(), m_layers.end(), [](const kcCadLayer* l) { return l->IsVisible() && !l->IsSystemLayer(); }));
}

int32_t kcCadLayerManager::CountNonSystemLayers() const
{
    return static_cast<int32_t>(
        std::count_if(m_layers.begin(), m_layers.end(), [](const kcCadLayer* l) { return !l->IsSystemLayer(); }));
}

// --- Objects --------------------------------------------------------------------------------

std::unique_ptr<kcCadObject> kcCadLayerManager::RemoveObject(kcCadObject* object)
{
    if (!object)
        return nullptr;
    // The object's own layer id decides where to look, so an object whose id names no layer here
    // is not found and null is returned.
    kcCadLayer* layer = FindLayerById(object->GetLayerId());
    return layer ? layer->RemoveObject(object) : nullptr;
}

std::unique_ptr<kcCadObject> kcCadLayerManager::RemoveObjectById(const GUID& id)
{
    for (kcCadLayer* layer : m_layers) {
        auto at = layer->FindObjectPosition(id);
        if (at != layer->NoPosition())
            return layer->RemoveAt(at);
    }
    return nullptr;
}

// Removed objects come back in the order they were asked for, whatever layers they lie in. Null
// pointers and objects that were not found leave no gap in the result.
std::vector<std::unique_ptr<kcCadObject>> kcCadLayerManager::RemoveObjects(const std::vector<kcCadObject*>& objects)
{
    // Up to this many objects of one layer are each looked for on their own: a walk of the whole
    // layer with a look-up for every object in it costs more for so few.
    constexpr size_t kFewObjects = 8;
    // The indices of the objects, layer by layer in the order the layers first come.
    std::vector<std::pair<kcCadLayer*, std::vector<size_t>>> byLayer;
    for (size_t i = 0; i < objects.size(); ++i) {
        kcCadLayer* layer = objects[i] ? FindLayerById(objects[i]->GetLayerId()) : nullptr;
        if (!layer)
            continue;
        auto group = std::find_if(byLayer.begin(), byLayer.end(), [&](const auto& g) { return g.first == layer; });
        if (group == byLayer.end())
            group = byLayer.insert(byLayer.end(), {layer, {}});
        group->second.push_back(i);
    }
    // One slot for each input index: layers are worked through one after another, yet each object
    // lands in its caller's place.
    std::vector<std::unique_ptr<kcCadObject>> removed(objects.size());
    for (auto& [layer, indices] : byLayer) {
        if (indices.size() <= kFewObjects) {
            for (size_t i : indices)
                removed[i] = layer->RemoveObject(objects[i]);
            continue;
        }
        // The wanted objects sorted by address; the walk looks each of the layer's up in them.
        std::vector<std::pair<const kcCadObject*, size_t>> wanted;
        wanted.reserve(indices.size());
        for (size_t i : indices)
            wanted.emplace_back(objects[i], i);
        std::sort(wanted.begin(), wanted.end());
        std::vector<std::pair<size_t, kcCadLayer::Position>> places;
        places.reserve(wanted.size());
        layer->ForEachPosition([&](kcCadLayer::Position at) {
            // Index 0 sorts before or equal to any entry with the same address, so the search
            // lands on the object's first entry: looking for (p, 0) among (p, 3) and (q, 1) finds
            // (p, 3).
            auto it = std::lower_bound(wanted.begin(), wanted.end(), std::pair<const kcCadObject*, size_t>(*at, 0));
            if (it != wanted.end() && it->first == *at)
                places.emplace_back(it->second, at);
            // Ends the walk once every wanted object has its place.
            return places.size() < wanted.size();
        });
        // Removed only after the walk, which must not lose the position it stands on. This relies
        // on a position staying valid while others are removed.
        for (const auto& [i, at] : places)
            removed[i] = layer->RemoveAt(at);
    }
    // Closes the empty slots and keeps the rest in order.
    std::erase_if(removed, [](const std::unique_ptr<kcCadObject>& object) { return !object; });
    return removed;
}

namespace {

// Mixes all 16 bytes. One half is multiplied before the two are joined, so that swapping the
// halves changes the result, and the shifts carry high bits down to the low ones. The values serve
// only the map in memory.
struct GuidHash {
    size_t operator()(const GUID& id) const noexcept
    {
        uint64_t low = 0, high = 0;
        std::memcpy(&low, &id, sizeof low);
        std::memcpy(&high, reinterpret_cast<const uint8_t*>(&id) + sizeof low, sizeof high);
        uint64_t h = (low * 0x9E3779B97F4A7C15ull) ^ high;
        h = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ull;
        return size_t(h ^ (h >> 32));
    }
};

// Where the first object of each wanted GUID lies, layer by layer and in each layer's order, as a
// search from the first layer finds it. One pass over the drawing serves any number of ids, where
// a search per id made undoing a paste of many objects quadratic.
struct ObjectPlace {
    kcCadLayer* layer = nullptr; // none: no object has the GUID
    kcCadLayer::Position at{};
    // Once set, the position is used up and must not be read again.
    bool taken = false;
};
using ObjectPlaces = std::unordered_map<GUID, ObjectPlace, GuidHash>;

ObjectPlaces FindPlaces(const std::vector<kcCadLayer*>& layers, const std::vector<GUID>& ids)
{
    ObjectPlaces places;
    places.reserve(ids.size());
    for (const GUID& id : ids)
        places.try_emplace(id);
    // Counted from the map, not from ids, since repeated ids share one entry: a, b, a leaves 2 to
    // find. Counting 3 would keep the walk going to the end of the drawing.
    size_t left = places.size();
    for (kcCadLayer* layer : layers) {
        if (left == 0)
            break;
        layer->ForEachPosition([&](kcCadLayer::Position at) {
            auto place = places.find((*at)->GetId());
            // The first object met keeps the entry; later ones with the same GUID neither replace
            // it nor lower the count.
            if (place != places.end() && !place->second.layer) {
                place->second.layer = layer;
                place->second.at = at;
                --left;
            }
            return left > 0;
        });
    }
    return places;
}

} // namespace

// The returned list owns the objects, in the order of ids; null means that none was found.
std::unique_ptr<kcCadObjectList> kcCadLayerManager::TakeObjectsById(const std::vector<GUID>& ids)
{
    auto taken = std::make_unique<kcCadObjectList>(true);
    ObjectPlaces places = FindPlaces(m_layers, ids);
    for (const GUID& id : ids) {
        auto place = places.find(id);
        if (place == places.end() || !place->second.layer)
            continue; // no object has it
        std::unique_ptr<kcCadObject> object;
        if (!place->second.taken) {
            object = place->second.layer->RemoveAt(place->second.at);
            place->second.taken = true;
        } else {
            // For ids a, a the first takes the stored place and the second searches afresh. That
            // search removes only objects with this id, whose stored place is already spent, so
            // the places kept for other ids still hold.
            object = RemoveObjectById(id); // the id again: the next object that has it, if any
        }
        if (object)
            taken->AddTail(std::move(object));
    }
    if (taken->IsEmpty())
        return nullptr;
    return taken;
}

// The objects stay in their layers and the list only points at them, so it must not outlive them.
// Unlike TakeObjectsById, an id given twice lists the same object twice.
std::unique_ptr<kcCadObjectList> kcCadLayerManager::CollectObjectsById(const std::vector<GUID>& ids) const
{
    auto found = std::make_unique<kcCadObjectList>(false);
    const ObjectPlaces places = FindPlaces(m_layers, ids);
    for (const GUID& id : ids)
        if (auto place = places.find(id); place != places.end() && place->second.layer)
            found->AddTail(*place->second.at);
    if (found->IsEmpty())
        return nullptr;
    return found;
}

// Empties the list into the layers. With toOwnLayers each object goes to the layer its id names;
// failing that, images other than layer previews go to the bitmap layer, created if need be, and
// the rest to the active layer.
bool kcCadLayerManager::AddObjects(kcCadObjectList* list, bool toOwnLayers, bool noSheetStamp)
{
    if (!list || list->IsEmpty())
        return false;
    if (!m_activeLayer)
        ChooseActiveLayer();
    if (!m_activeLayer)
        return false;
    // Each layer's run of previews is looked for once, not once an object.
    std::vector<std::pair<kcCadLayer*, kcCadLayer::PreviewRun>> runs;
    // From a plain list the objects' links move over, none made anew.
    const bool plain = typeid(*list) == typeid(kcCadObjectList) && list->OwnsObjects();
    // The head is looked at afresh on each turn, so every branch has to take it out of the list or
    // return; otherwise the loop would not end.
    while (!list->IsEmpty()) {
        const kcCadObject* head = *list->Begin();
        kcCadLayer* layer = toOwnLayers ? FindLayerById(head->GetLayerId()) : nullptr;
        if (!layer && head->IsImageObject() && !kcIsLayerPreview(head))
            layer = GetBitmapLayer();
        if (!layer)
            layer = m_activeLayer;
        auto run = std::find_if(runs.begin(), runs.end(), [&](const auto& entry) { return entry.first == layer; });
        if (run == runs.end())
            run = runs.insert(runs.end(), {layer, kcCadLayer::PreviewRun()});
        if (plain) {
            layer->MoveIn(*list, list->Begin(), !noSheetStamp, run->second);
            continue;
        }
        // Held here while Add is tried, so the object has an owner whether Add succeeds or not.
        // Objects moved earlier stay in their layers when a later one fails.
        std::unique_ptr<kcCadObject> object = list->TakeHead();
        if (!layer->Add(object.get(), !noSheetStamp, run->second)) {
            list->AddHead(std::move(object)); // out of memory: what did not move stays in the list
            return false;
        }
        object.release(); // the layer owns it now
    }
    return true;
}

void kcCadLayerManager::UnionExtents(geBox2& box, bool visibleOnly) const
{
    for (kcCadLayer* layer : m_layers)
        if (!visibleOnly || layer->IsVisible())
            layer->UnionExtents(box, false);
}

bool kcCadLayerManager::HitTestLayers(kcHitTestQuery& query)
{
    kcCadLayer* bitmapLayer = nullptr;
    // From the last layer to the first, as later ones lie on top: for bitmap, A, B the order is B,
    // A, bitmap. Hidden and locked layers cannot be hit.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it) {
        kcCadLayer* layer = *it;
        if (!layer->IsVisible() || layer->IsLocked())
            continue;
        // Vectors lie over the pictures they were traced from: the bitmap layer is tried last.
        if (layer->IsBitmapLayer()) {
            bitmapLayer = layer;
            continue;
        }
        if (layer->HitTestObjects(query))
            return true;
    }
    return bitmapLayer && bitmapLayer->HitTestObjects(query);
}

// --- Visibility and lock --------------------------------------------------------------------

bool kcCadLayerManager::SetLayerVisible(kcCadLayer* layer, bool visible)
{
    // Nothing to change means no notice, so monitors hear only of real changes.
    if (!layer || layer->IsVisible() == visible)
        return false;
    layer->SetVisible(visible);
    layer->NotifyLayerChanged();
    if (visible)
        TellMonitors([layer](kcCadLayerMonitor& m) { m.LayerShown(layer); });
    else
        TellMonitors([layer](kcCadLayerMonitor& m) { m.LayerHidden(layer); });
    return true;
}

bool kcCadLayerManager::SetOthersVisible(const kcCadLayer* except, bool visible)
{
    // A copy: a monitor may change the list while it hears of a layer.
    for (kcCadLayer* layer : std::vector<kcCadLayer*>(m_layers))
        if (layer != except && !layer->IsSystemLayer())
            SetLayerVisible(layer, visible);
    return true;
}

bool kcCadLayerManager::ShowLayer(kcCadLayer* layer) { return SetLayerVisible(layer, true); }

bool kcCadLayerManager::HideLayer(kcCadLayer* layer) { return SetLayerVisible(layer, false); }

bool kcCadLayerManager::ShowAllLayers() { return SetOthersVisible(nullptr, true); }

bool kcCadLayerManager::HideAllLayers() { return SetOthersVisible(nullptr, false); }

bool kcCadLayerManager::ShowOnly(kcCadLayer* layer)
{
    // Shown before the others are hidden, so that monitors do not meet a moment with every layer
    // hidden. A null layer hides all but the system layers.
    SetLayerVisible(layer, true);
    return SetOthersVisible(layer, false);
}

bool kcCadLayerManager::HideOnly(kcCadLayer* layer)
{
    SetLayerVisible(layer, false);
    return SetOthersVisible(layer, true);
}

// Unlike visibility, the lock is set and the layer notified even when the value is the same, and
// monitors are not called.
bool kcCadLayerManager::SetLayerLocked(kcCadLayer* layer, bool locked)
{
    if (!layer)
        return false;
    layer->SetLocked(locked);
    layer->NotifyLayerChanged();
    return true;
}

bool kcCadLayerManager::LockLayer(kcCadLayer* layer) { return SetLayerLocked(layer, true); }

bool kcCadLayerManager::UnlockLayer(kcCadLayer* layer) { return SetLayerLocked(layer, false); }

// --- Stored form ----------------------------------------------------------------------------

void kcCadLayerManager::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // Reading takes the fields in this same order: version, layer count, layers, sheets,
        // active id.
        ar << kManagerVersion << static_cast<int32_t>(m_layers.size());
        for (const kcCadLayer* layer : m_layers) {
            StepFileProgress();
            ar.WriteObject(layer);
        }
        m_sheets->Serialize(ar);
        // A null id stands for no active layer; reading then leaves the choice made while the
        // layers were added.
        ar << (m_activeLayer ? m_activeLayer->GetId() : GUID::Null());
        return;
    }

    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, kManagerVersion, "kcCadLayerManager");
    int32_t count = 0;
    ar >> count;
    if (count < 0)
        throw SerializeError("kcCadLayerManager::Serialize - bad layer count");
    // Set for the time the layers are being read, and cleared by the scope below however the
    // method is left, a thrown error included.
    kcCadLayer::s_readingManager = this;
    struct ReadingScope {
        ~ReadingScope() { kcCadLayer::s_readingManager = nullptr; }
    } scope;
    for (int32_t i = 0; i < count; ++i) {
        StepFileProgress();
        SerialObject* record = ar.ReadObject(CALVORA_CLASS(kcCadLayer));
        if (!record)
            continue;
        // A layer already read would get a second owner here and be deleted twice, so such a file
        // is rejected.
        if (!ar.LastReadWasNew())
            throw SerializeError("kcCadLayerManager::Serialize - shared layer");
        // Each visible ordinary layer becomes active as it is added, so after the loop the last of
        // them is active.
        AddLayer(std::unique_ptr<kcCadLayer>(static_cast<kcCadLayer*>(record)), -1);
    }
    // A version 1 file has no sheets; the manager keeps the ones it had, by default those made in
    // the constructor.
    if (version >= 2)
        m_sheets->Serialize(ar);
    // Comes after all layers are in, because the id is looked up among them. An id that matches
    // none changes nothing.
    if (version >= 3) {
        GUID active;
        ar >> active;
        if (!active.IsNull())
            if (kcCadLayer* layer = FindLayerById(active))
                SetActiveLayer(layer);
    }
}
