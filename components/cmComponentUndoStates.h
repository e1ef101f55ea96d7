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

// A component that was added. Undo takes it and its preview out (with restoreWorkingRelief the
// working relief is first cleared and given this component's heights); redo puts both back.
class umComponentCreate : public umUndoRedoState {
public:
    umComponentCreate(int nameId, cmObjectNode* node, bool restoreWorkingRelief);
    ~umComponentCreate() override;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;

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
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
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

// A preview a group or ungroup record holds while it is out of the drawing: unlinked, so that
// dropping the record leaves its component alone, and put back linked to that component.
struct umHeldPreview {
    std::unique_ptr<kcCadObject> object;
    GUID componentId;
};

// What the group and ungroup records share: a top-level group node and the previews of its
// members; while grouped the group and its preview are in the job and the members' previews are
// held, while dissolved the other way round. The group node itself is kept, so that its GUID,
// name and properties come back on every step.
class umGroupSwap {
public:
    umGroupSwap(const GUID& groupId, const GUID& groupPreviewId) : m_groupId(groupId), m_groupPreviewId(groupPreviewId)
    {
    }
    // Grouped: the members' previews, linked to their components, taken out by the caller.
    void HoldMemberPreviews(std::unique_ptr<kcCadObjectList> previews);
    // Dissolved: the group (empty) and its preview taken out by the caller, the group's place
    // among the top-level components, its children in order and their previews' GUIDs.
    void HoldGroup(std::unique_ptr<cmGroupNode> group, std::unique_ptr<kcCadObject> preview, const GUID& afterId,
                   std::vector<GUID> childIds, std::vector<GUID> memberPreviewIds);
    // The group leaves the tree, its children take its place with its placement and Z scale,
    // and their previews come back. False, with nothing changed, unless the group is in the
    // tree at the top level.
    bool Dissolve();
    // The reverse of Dissolve. False, with nothing changed, unless the group is held and every
    // member preview is in the drawing.
    bool Gather();

private:
    GUID m_groupId;
    GUID m_groupPreviewId;
    std::unique_ptr<cmGroupNode> m_group; // held while dissolved
    umHeldPreview m_groupPreview;         // held while dissolved
    GUID m_afterId;
    std::vector<GUID> m_childIds;
    std::vector<GUID> m_memberPreviewIds;
    std::vector<umHeldPreview> m_memberPreviews; // held while grouped
};

// Components grouped: undo dissolves the group into the components in their old order with
// their previews; redo gathers them into the same group node again, in its place.
class umComponentGroupState : public umUndoRedoState {
public:
    // previews: the members' previews the caller took out of the drawing, linked to their
    // components; oldChildIds: the root's order before grouping.
    umComponentGroupState(int nameId, const GUID& previewId, const GUID& groupId,
                          std::unique_ptr<kcCadObjectList> previews, std::vector<GUID> oldChildIds);
    ~umComponentGroupState() override;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;

private:
    umGroupSwap m_swap;
    std::vector<GUID> m_oldChildIds;
};

// A group dissolved: undo gathers the children into the group again in its old place with its
// preview; redo dissolves it again and gives the children the previews they had.
class umComponentUnGroupState : public umUndoRedoState {
public:
    // childIds: the group's children in their order, hidden ones (without preview) included.
    umComponentUnGroupState(int nameId, std::unique_ptr<kcCadObject> groupPreview, std::vector<GUID> newPreviewIds,
                            std::unique_ptr<cmGroupNode> group, const GUID& afterId, std::vector<GUID> childIds);
    ~umComponentUnGroupState() override;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;

private:
    umGroupSwap m_swap;
};

// A component distorted into a new distorted instance: undo takes the new node and its
// distorter out (and keeps them); the source, when it was deleted, comes back through its own
// record.
class umEnvelopeDistortComponent : public umUndoRedoState {
public:
    umEnvelopeDistortComponent(int nameId, cmObjectNode* node, kcCadObject* distorter, const GUID& sourceId);
    ~umEnvelopeDistortComponent() override;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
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
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    int SizeInBytes() const override;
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
