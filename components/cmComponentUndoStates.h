#pragma once
// The undo records of component creation, grouping and deletion. They reach the tree through
// the active job document's model manager and the drawing through the active drawing document,
// so a record outlives neither. A record owns what it took out (nodes, drawing objects) until
// its undo gives it back; a held node keeps its link to the tree it left, so that deleting it
// gives back its master's use, and is unlinked only when it goes back.

#include <memory>
#include <vector>

#include "foundation/services/umUndoRedoState.h"
#include "platform/Guid.h"

class cmGroupNode;
class cmMeshModel;
class cmObjectNode;
struct cmCellRect;
class kcCadObject;
class kcCadObjectList;

// Brackets the records of one compound command; a begin and an end of one name fold into one
// step.
class umBatchUndoRedoState : public umUndoRedoState {
public:
    umBatchUndoRedoState(int nameId, bool begin) : umUndoRedoState(nameId), m_begin(begin) {}
    bool IsBegin() const { return m_begin; }

private:
    bool m_begin;
};

// A component that was added. Undo takes it and its preview out (with restoreWorkingRelief the
// working relief is first cleared and given this component's heights); redo puts both back.
class umComponentCreate : public umUndoRedoState {
public:
    umComponentCreate(int nameId, cmObjectNode* node, bool restoreWorkingRelief);
    ~umComponentCreate() override;
    void Undo(KorvaneCadDoc* document) override;
    void Redo(KorvaneCadDoc* document) override;

private:
    GUID m_id;
    GUID m_previewId;
    GUID m_afterId; // the sibling before it, nil for the head
    bool m_restoreWorkingRelief;
    std::unique_ptr<cmObjectNode> m_node;
    std::unique_ptr<kcCadObject> m_preview;
};

// Components being deleted: the record takes the nodes out of the tree at once and keeps them.
// Undo puts each back after the sibling it followed and links it to its preview again (the
// previews come back through their own record); redo takes them out again.
class umComponentDelete : public umUndoRedoState {
public:
    umComponentDelete(int nameId, const std::vector<cmObjectNode*>& nodes);
    ~umComponentDelete() override;
    void Undo(KorvaneCadDoc* document) override;
    void Redo(KorvaneCadDoc* document) override;
    // The nodes the record holds now (none after an undo).
    size_t GetHeldCount() const;

private:
    struct Entry {
        GUID id;
        GUID afterId;
        std::unique_ptr<cmObjectNode> node;
    };
    void TakeOut();
    std::vector<Entry> m_entries;
};

// Components grouped: undo ungroups, drops the group's preview, gives the old previews back and
// restores the root's order.
class umComponentGroupState : public umUndoRedoState {
public:
    umComponentGroupState(int nameId, const GUID& previewId, const GUID& groupId,
                          std::unique_ptr<kcCadObjectList> previews, std::vector<GUID> oldChildIds);
    ~umComponentGroupState() override;
    void Undo(KorvaneCadDoc* document) override;

private:
    GUID m_previewId;
    GUID m_groupId;
    std::unique_ptr<kcCadObjectList> m_previews;
    std::unique_ptr<kcCadObject> m_groupPreview;
    std::vector<GUID> m_oldChildIds;
};

// A group dissolved: undo gathers the children into the group again in its old place, drops
// their new previews and gives the group its preview back.
class umComponentUnGroupState : public umUndoRedoState {
public:
    // childIds: the group's children in their order, hidden ones (without preview) included.
    umComponentUnGroupState(int nameId, std::unique_ptr<kcCadObject> groupPreview, std::vector<GUID> newPreviewIds,
                            std::unique_ptr<cmGroupNode> group, const GUID& afterId, std::vector<GUID> childIds);
    ~umComponentUnGroupState() override;
    void Undo(KorvaneCadDoc* document) override;

private:
    std::unique_ptr<kcCadObject> m_groupPreview;
    std::vector<GUID> m_newPreviewIds;
    std::unique_ptr<cmGroupNode> m_group;
    GUID m_afterId;
    std::vector<GUID> m_childIds;
};

// A component distorted into a new distorted instance: undo takes the new node and its
// distorter out (and keeps them); the source, when it was deleted, comes back through its own
// record.
class umEnvelopeDistortComponent : public umUndoRedoState {
public:
    umEnvelopeDistortComponent(int nameId, cmObjectNode* node, kcCadObject* distorter, const GUID& sourceId);
    ~umEnvelopeDistortComponent() override;
    void Undo(KorvaneCadDoc* document) override;
    void Redo(KorvaneCadDoc* document) override;
    const GUID& GetSourceId() const { return m_sourceId; }

private:
    GUID m_nodeId;
    GUID m_distorterId;
    GUID m_sourceId;
    GUID m_afterId;
    std::unique_ptr<cmObjectNode> m_node;
    std::unique_ptr<kcCadObject> m_distorter;
};

// A block of the heights of the component under edit, as they were before an edit changed them.
// Undo and redo each swap the block with the same cells of the edit base, which must still have
// the grid's size and hold data.
class umActiveComponentModelModify : public umUndoRedoState {
public:
    // Keeps the cells of rect that lie within the grid and hold data; a rectangle reaching
    // outside the grid, or an empty grid, keeps nothing.
    umActiveComponentModelModify(int nameId, const cmMeshModel* grid, const cmCellRect& rect);
    ~umActiveComponentModelModify() override;
    void Undo(KorvaneCadDoc* document) override;
    void Redo(KorvaneCadDoc* document) override;
    size_t GetSize() const override;
    // The kept block (the other state's heights after a swap); none when nothing was kept.
    const cmMeshModel* GetSavedHeights() const { return m_saved.get(); }

private:
    bool SwapHeights();

    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_left = 0;
    int32_t m_bottom = 0;
    std::unique_ptr<cmMeshModel> m_saved;
};
