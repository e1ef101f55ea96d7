#pragma once
// The layers of a job's 2D drawing, in order: system layers first, then the bitmap layer, then the
// user's layers; the last layer is the top of the drawing and is picked first. The manager keeps
// the active layer (where new objects go, never a system layer), the layer selected in the layer
// pane, the material sheets with the active sheet, and the monitors that hear every change.
//
// Positions in the layer list are 0-based throughout: GetLayerIndex answers one, and AddLayer,
// InsertLayerAt and CreateLayer put a layer at one (0 is the head), so an undo record puts a
// layer back exactly where it was.
//
// Ownership: the manager owns its layers; AddLayer and InsertLayerAt take a std::unique_ptr and
// move it only when they accept the layer (a refused layer stays with the caller); RemoveLayer
// and RemoveObjectById hand what they unlink back as a std::unique_ptr. Layers own their objects.
//
// Archive form, the job file's stream "2dDataV2" (version 3; 1 and 2 are read): version, layer
// count, the layers as object references, the sheets' form (2+), the active layer's GUID (3+, nil
// for none). Reading adds the layers to those present, each placed by its kind. A newer version
// throws "kcCadLayerManager::Serialize - wrong version".

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ge/geBox.h"
#include "platform/Archive.h"
#include "platform/Guid.h"

class IKorvaneGraphicsView;
class kcCadLayer;
class kcCadLayerMonitor;
class kcCadObject;
class kcCadObjectList;
class kcCadSheetManager;
class umUndoList;
struct kcHitTestQuery;

// The GUID of the system layer of toolpath previews, {85667243-1302-4A85-B3AC-C7BF39B332EC}.
extern const GUID kToolpathPreviewLayerId;

class kcCadLayerManager : public SerialObject {
    CALVORA_DECLARE_SERIAL(kcCadLayerManager)

public:
    // Decides which objects the stored form writes and which read objects it keeps.
    using ObjectFilter = std::function<bool(const kcCadObject&)>;

    kcCadLayerManager();
    // Detaches every monitor, deletes the layers and the sheets.
    ~kcCadLayerManager() override;
    kcCadLayerManager(const kcCadLayerManager&) = delete;
    kcCadLayerManager& operator=(const kcCadLayerManager&) = delete;

    // -- The layer list.

    // A position of 0 or more puts the layer at that index (the end when beyond it); a negative
    // one places it by kind: system layers at the head, the bitmap layer after them, others at
    // the end. A visible ordinary layer becomes active. False, taking nothing, for none or a
    // layer already present.
    bool AddLayer(std::unique_ptr<kcCadLayer>&& layer, int32_t position);
    // The layer at that index (0 is the head), appended for a negative index or one at or beyond
    // the count; the active layer stays. False as AddLayer.
    bool InsertLayerAt(std::unique_ptr<kcCadLayer>&& layer, int32_t index);
    // Unlinks the layer (choosing another active layer when it was active) and hands it back;
    // none when it is not here.
    std::unique_ptr<kcCadLayer> RemoveLayer(kcCadLayer* layer);
    // Past the nearest non-system layer in front of it (behind it); false when there is none, or
    // for a system layer.
    bool MoveLayerUp(kcCadLayer* layer);
    bool MoveLayerDown(kcCadLayer* layer);
    // Deletes every layer and forgets the active and selected layer, telling no one.
    void DeleteAllLayers();
    // A new layer, named by the given text (trimmed) or NextNewLayerName, put at position as
    // InsertLayerAt does. Refuses an empty name, a name in use and the colour white, each with its
    // message, and answers none. With an undo list a record of the creation joins it.
    kcCadLayer* CreateLayer(std::optional<std::string_view> name, int32_t position, int32_t colour, bool activate,
                            bool visible, bool locked, umUndoList* undo);
    // Deletes the layer; its objects move to the target or are deleted. With an undo list the
    // records of the change join it and keep the layer and its objects for undo. False while at
    // most one ordinary layer exists, unless the layer is the bitmap layer.
    bool DeleteLayer(kcCadLayer* layer, kcCadLayer* target, umUndoList* undo);
    // Every visible non-system layer but the active one is deleted into the active layer.
    bool MergeVisibleLayers(umUndoList* undo);
    // "Layer 1", "Layer 2", ... (the template of "IDS_NEW_LAYER_TEMPLATE"): the first of 1 to 100
    // not in use, or an empty name when all are.
    std::string NextNewLayerName() const;

    // -- Layers with a role.

    // Made and added when missing.
    kcCadLayer* GetBitmapLayer();
    kcCadLayer* CreateDefaultLayer();
    // Made and added only with create; none when missing otherwise.
    kcCadLayer* GetToolpathPreviewLayer(bool create);

    // -- Active and selected layer.

    // Chooses one first when there is none.
    kcCadLayer* GetActiveLayer();
    kcCadLayer* PeekActiveLayer() const { return m_activeLayer; }
    // None (or a system layer) chooses: the first layer, or the first ordinary one when that is
    // hidden, the bitmap layer or a system layer; a new default layer when only system layers are
    // left. Tells the monitors even when the active layer stays.
    bool SetActiveLayer(kcCadLayer* layer);
    // The first visible ordinary layer; else the first hidden one, shown; else a new default one.
    void ChooseActiveLayer();
    // None or a system layer selects the active layer.
    void SetSelectedLayer(kcCadLayer* layer);
    kcCadLayer* GetSelectedLayer() const { return m_selectedLayer; }

    // -- Lookups.

    const std::vector<kcCadLayer*>& GetLayers() const { return m_layers; }
    size_t GetLayerCount() const { return m_layers.size(); }
    kcCadLayer* FindLayerById(const GUID& id) const;
    // Exact comparison; none for an empty name.
    kcCadLayer* FindLayerByName(std::string_view name) const;
    // -1 when absent.
    int32_t GetLayerIndex(const GUID& id) const;
    // The n-th (0-based) layer that is not a system layer.
    kcCadLayer* GetOrdinaryLayer(int32_t n) const;
    kcCadObject* FindObjectById(const GUID& id) const;
    kcCadObject* FindObjectDeep(const GUID& id) const;
    kcCadObject* FindObjectByNumericId(int32_t id) const;
    size_t GetObjectCount() const;

    // -- Counts (system layers never count).

    int32_t CountOrdinaryLayers() const; // neither bitmap nor system
    int32_t CountVisibleLayers() const;
    int32_t CountNonSystemLayers() const;

    // -- Objects.

    // From the layer its layerId names, handed to the caller; none when it was not there.
    std::unique_ptr<kcCadObject> RemoveObject(kcCadObject* object);
    // Unlinked from whichever layer holds it; none when no layer does.
    std::unique_ptr<kcCadObject> RemoveObjectById(const GUID& id);
    // RemoveObject for many objects at once, in their order (those not on the layer their
    // layerId names are left out). A layer that gives up many is walked once, not once an object.
    std::vector<std::unique_ptr<kcCadObject>> RemoveObjects(const std::vector<kcCadObject*>& objects);
    // The objects found, unlinked from their layers, in an owning list in the order of the ids;
    // none when none is found.
    std::unique_ptr<kcCadObjectList> TakeObjectsById(const std::vector<GUID>& ids);
    // The same left in their layers, in a list that does not own them.
    std::unique_ptr<kcCadObjectList> CollectObjectsById(const std::vector<GUID>& ids) const;
    // Empties the list into the layers: each object to its own layer (toOwnLayers, when it
    // exists), a bitmap to the bitmap layer, any other to the active layer; on the active sheet
    // unless noSheetStamp. False for none or an empty list, and without an active layer.
    bool AddObjects(kcCadObjectList* list, bool toOwnLayers, bool noSheetStamp);
    void UnionExtents(geBox2& box, bool visibleOnly) const;
    // Layers from the top of the drawing down, the bitmap layer last of all; hidden and locked
    // layers take no part.
    bool HitTestLayers(kcHitTestQuery& query);

    // -- Visibility and lock. Each tells the monitors LayerChanged, and LayerShown or LayerHidden.

    bool ShowLayer(kcCadLayer* layer);
    bool HideLayer(kcCadLayer* layer);
    bool ShowAllLayers();
    bool HideAllLayers();
    bool ShowOnly(kcCadLayer* layer);
    bool HideOnly(kcCadLayer* layer);
    bool LockLayer(kcCadLayer* layer);
    bool UnlockLayer(kcCadLayer* layer);

    // -- Sheets.

    int32_t GetActiveSheet() const { return m_activeSheet; }
    // False, changing nothing, for an index not below the sheet count.
    bool SetActiveSheet(int32_t index);
    bool SetSheetLayout(const gePoint2& origin, double width, double height);
    void GetSheetsExtents(geBox2& box) const;
    int32_t FindSheetAt(const gePoint2& point, bool includeFirst) const;
    int32_t GetSheetCount() const;
    kcCadSheetManager& GetSheets() { return *m_sheets; }
    const kcCadSheetManager& GetSheets() const { return *m_sheets; }
    // Objects off sheet 0 go to the list (unlinked; it must own them) or are deleted without one;
    // one sheet is left.
    bool RemoveExtraSheets(kcCadObjectList* list);
    // Sheets of the material box's size (an unset box keeps the size); with removeExtra the
    // objects of the other sheets are deleted first.
    bool SetupSheets(int32_t count, const geBox2& material, bool removeExtra);
    bool HasObjectsOnOtherSheets() const;
    // Placeholders of the sheets with their labels (labelFormat takes the sheet index, firstLabel
    // names sheet 0; no labels without a format), the objects of the other sheets in grey.
    void DrawSheets(IKorvaneGraphicsView* view, const std::string* labelFormat, const std::string* firstLabel);

    // -- Monitors and the stored form.

    void AttachMonitor(kcCadLayerMonitor* monitor);
    void DetachMonitor(kcCadLayerMonitor* monitor);
    // Calls tell on every monitor in attachment order.
    void TellMonitors(const std::function<void(kcCadLayerMonitor&)>& tell);

    void SetObjectFilter(ObjectFilter filter) { m_objectFilter = std::move(filter); }
    const ObjectFilter& GetObjectFilter() const { return m_objectFilter; }
    bool AcceptsObject(const kcCadObject& object) const { return !m_objectFilter || m_objectFilter(object); }

    void Serialize(Archive& ar) override;

private:
    bool Contains(const kcCadLayer* layer) const;
    void TellLayerAdded(kcCadLayer* layer);
    int32_t LeadingSystemLayers() const;
    bool SetLayerVisible(kcCadLayer* layer, bool visible);
    // Every non-system layer but except.
    bool SetOthersVisible(const kcCadLayer* except, bool visible);
    bool SetLayerLocked(kcCadLayer* layer, bool locked);

    std::vector<kcCadLayer*> m_layers; // owned
    kcCadLayer* m_activeLayer = nullptr;
    kcCadLayer* m_selectedLayer = nullptr;
    std::vector<kcCadLayerMonitor*> m_monitors;
    int32_t m_activeSheet = 0;
    std::unique_ptr<kcCadSheetManager> m_sheets;
    ObjectFilter m_objectFilter;
};
