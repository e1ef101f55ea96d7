#pragma once
// The undo records of layer changes. Each keeps what the change took out of the drawing (a
// layer, objects) until its undo puts it back, and puts layers back at their 0-based index, so
// the head layer returns to the head.
//
// umVectorDeleteState finds the drawing to put its objects back into through the manager it was
// given or, for records made without one, through the job document (the document installs
// InstallUndoLayerManagerLookup).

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

// A layer that was created: undo takes it out (and keeps it), redo puts it back.
class umLayerCreateState : public umUndoRedoState {
public:
    umLayerCreateState(int nameId, kcCadLayer* layer);
    ~umLayerCreateState() override;
    umLayerCreateState(const umLayerCreateState&) = delete;
    umLayerCreateState& operator=(const umLayerCreateState&) = delete;
    void Undo(KorvaneCadDoc* document) override;
    void Redo(KorvaneCadDoc* document) override;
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
    void Undo(KorvaneCadDoc* document) override;
    void Redo(KorvaneCadDoc* document) override;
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

// Objects that moved from one layer to another: undo moves them back, redo again; their sheets
// stay.
class umVectorLayerMoveState : public umUndoRedoState {
public:
    umVectorLayerMoveState(int nameId, const kcCadObjectList& objects, kcCadLayer* from, kcCadLayer* to);
    void Undo(KorvaneCadDoc* document) override;
    void Redo(KorvaneCadDoc* document) override;

private:
    static void Move(const std::vector<GUID>& ids, kcCadLayer* from, kcCadLayer* to);

    std::vector<GUID> m_ids; // in their order on the layer
    kcCadLayer* m_from;
    kcCadLayer* m_to;
};

// Objects taken out of the drawing: the record owns them; undo gives them back to their own
// layers, on their own sheets; redo takes them out again.
class umVectorDeleteState : public umUndoRedoState {
public:
    umVectorDeleteState(int nameId, std::unique_ptr<kcCadObjectList> objects, kcCadLayerManager* manager = nullptr);
    ~umVectorDeleteState() override;
    void Undo(KorvaneCadDoc* document) override;
    void Redo(KorvaneCadDoc* document) override;
    // The objects while the record holds them; none after an undo.
    const kcCadObjectList* GetObjects() const { return m_objects.get(); }

protected:
    // Of objects still in the drawing: the next Redo takes them out.
    umVectorDeleteState(int nameId, std::vector<GUID> ids, kcCadLayerManager* manager)
        : umUndoRedoState(nameId), m_ids(std::move(ids)), m_manager(manager)
    {
    }

private:
    kcCadLayerManager* ManagerFor(KorvaneCadDoc* document) const;

    std::unique_ptr<kcCadObjectList> m_objects;
    std::vector<GUID> m_ids;
    kcCadLayerManager* m_manager;
};

// Objects put into the drawing: undo takes them out (the record then owns them), redo gives them
// back to their layers and sheets. The reverse of a deletion.
class umVectorCreateState : public umVectorDeleteState {
public:
    umVectorCreateState(int nameId, std::vector<GUID> ids, kcCadLayerManager* manager = nullptr)
        : umVectorDeleteState(nameId, std::move(ids), manager)
    {
    }
    void Undo(KorvaneCadDoc* document) override { umVectorDeleteState::Redo(document); }
    void Redo(KorvaneCadDoc* document) override { umVectorDeleteState::Undo(document); }
};
