#pragma once
// The undo records of layer changes: a layer created, deleted, moved up or down the list, shown
// or hidden. A record names its layer by GUID and never points at it; a layer out of the drawing
// lives in the record as a saved copy: a memory stream holding an int32 1, the layer written as
// one object with its class, and an int32, the layer's 0-based position in the manager's list,
// which puts it back exactly where it was (0 is the head). Only an empty layer is saved: the
// objects of a layer travel in the vector records (umVectorUndoRedoState.h) pushed in the same
// batch, which empty the layer before it goes and fill it after it comes back. Reading a copy
// consumes it, whether or not the read succeeds.
//
// The records find the drawing through the job document they are given: the layer manager that
// InstallUndoLayerManagerLookup answers for it, or, while no lookup is installed, the active CAD
// document's; a record made from a layer in a manager falls back on that manager.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/services/umUndoRedoState.h"
#include "platform/Guid.h"

class MemoryArchiveStream;
class kcCadLayer;
class kcCadLayerManager;
class kcCadObject;
class kcCadObjectList;

// The string ids of the steps' names: "create layer" and "delete layer".
inline constexpr int kUndoNameCreateLayer = 457;
inline constexpr int kUndoNameDeleteLayer = 458;

// The layer manager of a document, for records that hold none.
using umLayerManagerLookup = std::function<kcCadLayerManager*(KorvaneCadDoc*)>;
umLayerManagerLookup InstallUndoLayerManagerLookup(umLayerManagerLookup lookup);
// The layer manager the undo records of a document work on: the installed lookup's answer or,
// while none is installed, the active CAD document's; none when there is none.
kcCadLayerManager* umUndoLayerManager(KorvaneCadDoc* document);

// A saved copy of one empty layer with its position; none stands for no copy.
using umSavedLayer = std::unique_ptr<MemoryArchiveStream>;

// The base of the layer records: the layer's GUID and the two copies. Its own Undo and Redo fail.
class umLayerUndoRedoState : public umUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umLayerUndoRedoState)

public:
    ~umLayerUndoRedoState() override;
    // 32 + the lengths of the two copies in bytes.
    int SizeInBytes() const override;

    const GUID& GetLayerId() const { return m_layerId; }
    const MemoryArchiveStream* GetDeletedCopy() const { return m_deleted.get(); }
    const MemoryArchiveStream* GetCreatedCopy() const { return m_created.get(); }

    // The copy of a layer with its 0-based position; none for a layer that holds objects, or
    // when writing fails.
    static umSavedLayer SaveLayer(const kcCadLayer& layer, int32_t position);
    // A new layer read back with its position; none when the copy is missing, does not start with
    // the int32 1, holds no layer or holds more than the layer and position. Consumes the copy.
    static std::unique_ptr<kcCadLayer> ReadLayer(umSavedLayer copy, int32_t& position);

protected:
    umLayerUndoRedoState(int nameId, const GUID& layerId, kcCadLayerManager* manager);

    // The drawing the record works on; none when there is none.
    kcCadLayerManager* Layers(KorvaneCadDoc* document) const;
    // The layer found by GUID, its position noted, unlinked, saved into the copy and deleted.
    // False, leaving it in place, when it is gone or holds objects.
    bool RemoveAndSave(KorvaneCadDoc* document, umSavedLayer& into);
    // The layer read from the copy (consumed) and added at its former position, keeping its GUID,
    // name and settings. False when there is no copy or it cannot be read or added.
    bool ReadAndPutBack(KorvaneCadDoc* document, umSavedLayer& from);

    GUID m_layerId;
    umSavedLayer m_deleted;
    umSavedLayer m_created;

private:
    kcCadLayerManager* m_manager;
};

// A layer that was created: undo takes it out into the created-layer copy, redo puts it back.
class umLayerCreateState : public umLayerUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umLayerCreateState)

public:
    umLayerCreateState(int nameId, const kcCadLayer* layer);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
};

// A layer about to be deleted: made while the layer is still in the manager's list, empty, it
// saves the layer with its position into the deleted-layer copy. Undo puts it back from the
// copy, redo takes it out again.
class umLayerDeleteState : public umLayerUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umLayerDeleteState)

public:
    umLayerDeleteState(int nameId, const kcCadLayer* layer, kcCadLayerManager* manager);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
};

// A layer moved one step up (movedUp) or down the list: undo moves it back, redo again. A step
// fails when the layer is gone or cannot move.
class umLayerOrderChange : public umLayerUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umLayerOrderChange)

public:
    umLayerOrderChange(int nameId, const GUID& layerId, bool movedUp);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    // The family's 32 and the GUID and flag.
    int SizeInBytes() const override { return 52; }
    bool MovedUp() const { return m_movedUp; }

private:
    bool Move(KorvaneCadDoc* document, bool up) const;

    bool m_movedUp;
};

// A layer about to be shown or hidden: it keeps the visible flag the layer has now. Undo sets the
// flag back to it and redo to its opposite, whatever the layer shows in between; each tells the
// manager's monitors. Fails when the layer is gone.
class umLayerVisibilityState : public umLayerUndoRedoState {
    CALVORA_DECLARE_DYNAMIC(umLayerVisibilityState)

public:
    umLayerVisibilityState(int nameId, const kcCadLayer* layer);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    bool WasVisible() const { return m_wasVisible; }

private:
    bool SetVisible(KorvaneCadDoc* document, bool visible) const;

    bool m_wasVisible;
};
