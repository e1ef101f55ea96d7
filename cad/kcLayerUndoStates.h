#pragma once
// The undo records of layer changes. Each keeps what the change took out of the drawing (a
// layer, objects) until its undo puts it back, and puts layers back at their 0-based index, so
// the head layer returns to the head.
//
// The records of the drawing's objects (umVectorUndoRedoState.h) find the drawing through the
// job document they are given: the document installs InstallUndoLayerManagerLookup.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/services/umUndoRedoState.h"
#include "platform/Guid.h"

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

// A layer that was created: undo takes it out (and keeps it), redo puts it back.
class umLayerCreateState : public umUndoRedoState {
public:
    umLayerCreateState(int nameId, kcCadLayer* layer);
    ~umLayerCreateState() override;
    umLayerCreateState(const umLayerCreateState&) = delete;
    umLayerCreateState& operator=(const umLayerCreateState&) = delete;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    kcCadLayer* GetLayer() const { return m_layer; }

private:
    kcCadLayer* m_layer;
    std::unique_ptr<kcCadLayer> m_kept; // while undone
    kcCadLayerManager* m_manager;
    int32_t m_position = -1;
};

// A layer that is being deleted: made while the layer is still in the list (to learn its index),
// it takes the layer when the manager lets go of it. Undo puts it back at that index.
class umLayerDeleteState : public umUndoRedoState {
public:
    umLayerDeleteState(int nameId, kcCadLayer* layer, kcCadLayerManager* manager);
    ~umLayerDeleteState() override;
    umLayerDeleteState(const umLayerDeleteState&) = delete;
    umLayerDeleteState& operator=(const umLayerDeleteState&) = delete;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    // The record owns the layer from now on (the one it was made for, as the manager let go of it).
    void TakeLayer(std::unique_ptr<kcCadLayer>&& layer);
    kcCadLayer* GetLayer() const { return m_layer; }
    int32_t GetPosition() const { return m_position; }

private:
    kcCadLayer* m_layer;
    std::unique_ptr<kcCadLayer> m_kept; // while the layer is out of the drawing
    kcCadLayerManager* m_manager;
    int32_t m_position;
};
