#pragma once
// A layer of the job's 2D drawing: a named, coloured list of the drawing objects it owns, in
// drawing order (the head is drawn first, underneath), with switches for visibility, locking and
// snapping. Component previews keep one run at the front of the list so that they lie under the
// vectors. A layer in a layer manager tells the manager's monitors of every object added or
// removed and of its own changes; outside a manager it tells no one.
//
// Ownership: AddObject, InsertPreview and InsertObjectAfter take a std::unique_ptr and move it
// only when the object went in (a refused object stays with the caller); RemoveAt and
// RemoveObject hand the object back as a std::unique_ptr.
//
// Archive form (version 4; versions 1 to 3 are read): version, id, name, colour, layerValue,
// locked, snapping, the object count and the objects as object references (both only those the
// manager's object filter accepts), visible (2+), isBitmapLayer (3+), isSystemLayer (4+). A newer
// version throws "kcCadLayer::Serialize - wrong version".

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadObjectList.h"
#include "foundation/ge/geBox.h"
#include "platform/Archive.h"
#include "platform/Guid.h"

class IKorvaneGraphicsView;
class kcCadLayerManager;
class kcCadLayerDrawCache;
class kcLayerDrawIndex;
class kcCadObject;
struct kcHitTestQuery;

class kcCadLayer : public SerialObject {
    CALVORA_DECLARE_SERIAL(kcCadLayer)

public:
    using Position = kcCadObjectList::Position;

    kcCadLayer();
    explicit kcCadLayer(std::string name);
    // A system layer with a fixed identity.
    kcCadLayer(std::string name, const GUID& id);
    // Deletes the objects.
    ~kcCadLayer() override;
    kcCadLayer(const kcCadLayer&) = delete;
    kcCadLayer& operator=(const kcCadLayer&) = delete;

    // Takes the object: previews into their run at the front, others at the end. With
    // stampSheet and a manager the object moves to the manager's active sheet. False for none.
    template <std::derived_from<kcCadObject> T> bool AddObject(std::unique_ptr<T>&& object, bool stampSheet)
    {
        return object && Adopted(object, Add(object.get(), stampSheet));
    }
    // Puts the object into drawing order: a preview after the run of previews (afterPreviews) or
    // before it; any other object at the end (afterPreviews) or right after the previews.
    template <std::derived_from<kcCadObject> T> bool InsertPreview(std::unique_ptr<T>&& object, bool afterPreviews)
    {
        return object && Adopted(object, Insert(object.get(), afterPreviews));
    }
    // Takes the object right after the object of that GUID, or at the end; answers whether the
    // GUID was found. The object is taken either way unless memory ran out (it is then still the
    // caller's, non-null).
    template <std::derived_from<kcCadObject> T>
    bool InsertObjectAfter(std::unique_ptr<T>&& object, const GUID& after, bool stampSheet)
    {
        if (!object)
            return false;
        const Inserted inserted = InsertAfter(object.get(), after, stampSheet);
        if (inserted != Inserted::refused)
            object.release(); // the layer owns it now
        return inserted == Inserted::afterFound;
    }
    // Unlinks and hands back the object at a position of this layer's list.
    std::unique_ptr<kcCadObject> RemoveAt(Position position);
    // None when the object is not on the layer.
    std::unique_ptr<kcCadObject> RemoveObject(kcCadObject* object);
    // Moves the object of that GUID to the other layer onto its active sheet; false when the GUID
    // is not here.
    bool MoveObjectTo(const GUID& id, kcCadLayer* other);
    // To the bottom of the drawing order (right after the previews) or to the top (the end).
    bool MoveObjectInOrder(kcCadObject* object, bool toBottom);
    // Every object, in order, to the other layer, keeping their sheets; false for none.
    bool MoveAllObjectsTo(kcCadLayer* other);
    // Deletes every object, telling no one.
    void DeleteAllObjects();

    // Ignored for an empty name.
    void SetName(const std::string& name);
    void NotifyLayerChanged();
    void SetSheetIndexAll(int32_t index);

    // NoPosition() when absent.
    Position FindObjectPosition(const GUID& id);
    // The end of the list, which stands for no object. Looking at positions leaves what the
    // layer keeps of its previews as it is; a position is changed through RemoveAt.
    Position NoPosition() { return m_objects.End(); }
    // visit(position) for each object in order, until it answers false.
    template <class Visit> void ForEachPosition(Visit&& visit)
    {
        for (Position at = m_objects.Begin(); at != m_objects.End(); ++at)
            if (!visit(at))
                return;
    }
    // The object of that GUID on the layer or inside one of its objects (groups), or none.
    kcCadObject* FindObjectDeep(const GUID& id);
    // The first object with that numeric id; none for -1.
    kcCadObject* FindObjectByNumericId(int32_t id);
    // The first shown object of the active sheet, in list order, that the query hits.
    bool HitTestObjects(kcHitTestQuery& query);
    // Extends the box by the extents of the objects of the active sheet (shown ones only when
    // asked); unset extents are skipped.
    void UnionExtents(geBox2& box, bool shownOnly);
    // One pass of the layer's objects of the active sheet: images in the first pass only, the
    // others in the pass that matches their selection. Nothing for a hidden layer.
    void DrawObjects(IKorvaneGraphicsView* view, bool selectedPass);
    // What the first pass draws the layer's plain contours from; none until a paint made it.
    const kcCadLayerDrawCache* GetDrawCache() const { return m_drawCache.get(); }

    void Serialize(Archive& ar) override;

    const GUID& GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    // The list to change: what the layer keeps of where its last preview stands is forgotten.
    kcCadObjectList& GetObjects()
    {
        m_lastPreview.known = false;
        return m_objects;
    }
    const kcCadObjectList& GetObjects() const { return m_objects; }
    size_t GetObjectCount() const { return m_objects.GetCount(); }
    kcCadLayerManager* GetManager() const { return m_manager; }
    void SetManager(kcCadLayerManager* manager) { m_manager = manager; }

    int32_t GetColour() const { return m_colour; }
    void SetColour(int32_t colour) { m_colour = colour; }
    int32_t GetLayerValue() const { return m_layerValue; }
    void SetLayerValue(int32_t value) { m_layerValue = value; }
    // The plain switches; the manager's ShowLayer, HideLayer, LockLayer and UnlockLayer also tell
    // the monitors.
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    bool IsLocked() const { return m_locked; }
    void SetLocked(bool locked) { m_locked = locked; }
    bool IsSnapping() const { return m_snapping; }
    void SetSnapping(bool snapping) { m_snapping = snapping; }
    bool IsBitmapLayer() const { return m_isBitmapLayer; }
    void SetBitmapLayer(bool on) { m_isBitmapLayer = on; }
    bool IsSystemLayer() const { return m_isSystemLayer; }
    // Neither the bitmap layer nor a system layer.
    bool IsOrdinary() const { return !m_isBitmapLayer && !m_isSystemLayer; }

private:
    friend class kcCadLayerManager;
    // The manager whose stream is being read: its object filter decides which objects a layer
    // read from it keeps, before the layer joins it.
    static kcCadLayerManager* s_readingManager;

    enum class Inserted { refused, afterFound, atEnd };
    template <class T> static bool Adopted(std::unique_ptr<T>& object, bool taken)
    {
        if (taken)
            object.release(); // the layer owns it now
        return taken;
    }
    // Where the next preview added at the end of the run goes: found once for many adds, since
    // objects added at the end never move the run (kcCadLayerManager::AddObjects).
    struct PreviewRun {
        bool looked = false;
        bool any = false;
        Position last;
    };
    // The run's end as the last walk over the objects found it, kept by the layer's own changes
    // (objects added at the end or taken out before it do not move it) until the list is handed
    // out to be changed or a preview class registers.
    struct LastPreview {
        bool known = false;
        bool any = false;
        Position at;
        size_t classes = 0;
    };
    // The layer's last preview, from what is kept or else by a walk, which is kept.
    void FindLastPreview(PreviewRun& run);
    // The slots behind the ownership forms: they link a non-null object or refuse it.
    bool Add(kcCadObject* object, bool stampSheet);
    bool Add(kcCadObject* object, bool stampSheet, PreviewRun& run);
    // Add for the object at position of a plain list that owns its objects: its link moves over.
    void MoveIn(kcCadObjectList& source, kcCadObjectList::Position position, bool stampSheet, PreviewRun& run);
    // Add's steps around link(preview), which links the object where a preview or another object goes.
    template <class Link> bool Place(kcCadObject* object, bool stampSheet, PreviewRun& run, Link link);
    bool Insert(kcCadObject* object, bool afterPreviews);
    Inserted InsertAfter(kcCadObject* object, const GUID& after, bool stampSheet);
    void Take(kcCadObject* object, bool stampSheet);
    void TellObjectAdded();
    void TellObjectRemoved();
    int32_t ActiveSheet() const;

    kcCadLayerManager* m_manager = nullptr;
    GUID m_id;
    std::string m_name;
    kcCadObjectList m_objects{true};
    LastPreview m_lastPreview;
    int32_t m_colour = 0;
    int32_t m_layerValue = 0;
    bool m_visible = true;
    bool m_locked = false;
    bool m_snapping = true;
    bool m_isBitmapLayer = false;
    bool m_isSystemLayer = false;
    // Made by the first paint of a part of a large layer; see DrawObjects.
    std::unique_ptr<kcLayerDrawIndex> m_drawIndex;
    std::vector<kcCadObject*> m_drawCandidates;
    // Made by a paint of a large layer whose list stood since the paint before; see DrawObjects.
    std::unique_ptr<kcCadLayerDrawCache> m_drawCache;
    uint64_t m_lastPaintedStamp = UINT64_MAX;
};
