#pragma once
// The undo records of component creation, grouping and deletion. They reach the tree through
// the active job document's model manager and the drawing through the active drawing document,
// so a record outlives neither. A record owns what it took out (nodes, drawing objects) until
// its undo gives it back; a held node keeps its link to the tree it left, so that deleting it
// gives back its master's use, and is unlinked only when it goes back.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "cad/umVectorUndoRedoState.h"
#include "components/cmObjectNodeProperties.h"
#include "foundation/services/umUndoRedoState.h"
#include "platform/Guid.h"

class KorvaneModelManager;
class cmGroupNode;
class kcComponentEnvelopeDistorter;
class kdContour;
class cmMeshModel;
class cmObjectNode;
struct cmCellRect;
class kcCadObject;
class kcCadObjectList;

// Top-level components taken out of the tree and put back, each after the component it
// followed. Taking out releases the nodes' uses of their master models and takes the masters no
// component uses any more out of the tree with them; putting back returns both. The mover owns
// what it holds; deleting it deletes them without touching any tree.
class umComponentMover {
public:
    // The top-level components among ids (or nodes), in tree order.
    umComponentMover(KorvaneModelManager* manager, std::vector<GUID> ids);
    umComponentMover(KorvaneModelManager* manager, const std::vector<cmObjectNode*>& nodes);
    // The node's GUID alone, unsorted.
    explicit umComponentMover(const cmObjectNode* node);
    virtual ~umComponentMover();
    umComponentMover(const umComponentMover&) = delete;
    umComponentMover& operator=(const umComponentMover&) = delete;

    // 28 for each GUID of the three lists, and the memory size of each held node and master.
    virtual int SizeInBytes() const;
    // Takes the components that are still there out. False, with nothing changed, without
    // component GUIDs, without a manager, or while it holds components already.
    bool RemoveComponents(KorvaneModelManager* manager);
    // Puts the held masters and components back, the last taken first. False without component
    // GUIDs, without a manager, or when it holds nothing.
    bool RestoreComponents(KorvaneModelManager* manager);

    const std::vector<GUID>& GetComponentIds() const { return m_ids; }
    const std::vector<GUID>& GetRemovedIds() const { return m_removedIds; }
    const std::vector<GUID>& GetPredecessorIds() const { return m_predecessorIds; }
    size_t GetHeldCount() const { return m_nodes.size(); }
    size_t GetHeldMasterCount() const { return m_masters.size(); }

private:
    std::vector<GUID> m_ids;
    std::vector<GUID> m_removedIds;
    std::vector<GUID> m_predecessorIds;
    std::vector<std::unique_ptr<cmObjectNode>> m_nodes;
    std::vector<std::unique_ptr<cmObjectNode>> m_masters;
};

// A preview an undo record holds while it is out of the drawing: unlinked, so that
// dropping the record leaves its component alone, and put back linked to that component.
struct umHeldPreview {
    std::unique_ptr<kcCadObject> object;
    GUID componentId;
};

// A component that was added. Undo takes it and its preview out (with restoreWorkingRelief the
// working relief is first cleared and given this component's heights); redo puts both back.
class umComponentCreate : public umUndoRedoState {
public:
    umComponentCreate(int nameId, cmObjectNode* node, bool restoreWorkingRelief);
    ~umComponentCreate() override;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    // 72 and the held node's memory size.
    int SizeInBytes() const override;

private:
    GUID m_id;
    GUID m_previewId;
    GUID m_afterId; // the sibling before it, nil for the head
    bool m_restoreWorkingRelief;
    std::unique_ptr<cmObjectNode> m_node;
    umHeldPreview m_preview;
};

// Components being deleted: the record takes the nodes out of the tree at once and keeps them.
// Undo puts each back after the component it followed and links it to its preview again (the
// previews come back through their own record); redo takes them out again.
class umComponentDelete : public umUndoRedoState {
public:
    umComponentDelete(int nameId, const std::vector<cmObjectNode*>& nodes);
    ~umComponentDelete() override;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    // 32 and the mover's.
    int SizeInBytes() const override;
    // The nodes the record holds now (none after an undo).
    size_t GetHeldCount() const { return m_mover.GetHeldCount(); }
    const umComponentMover& GetMover() const { return m_mover; }

private:
    umComponentMover m_mover;
};

// A component brought in with its preview: undo takes both out, redo puts the component back and
// makes its preview again under the same GUID.
class umComponentImport : public umUndoRedoState {
public:
    umComponentImport(int nameId, cmObjectNode* node, const kcCadObject* preview);
    ~umComponentImport() override;
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    // 32 and the mover's.
    int SizeInBytes() const override;

private:
    umComponentMover m_mover;
    GUID m_nodeId;
    GUID m_previewId;
};

// A paste of drawing objects with the components their previews stand for: the objects as a
// creation record, the components in a mover.
class umComponentPaste : public umVectorCreateState {
public:
    // objectIds: the pasted objects' GUIDs, in the order pasted.
    umComponentPaste(int nameId, std::vector<GUID> objectIds, std::vector<GUID> componentIds);
    ~umComponentPaste() override;
    // The components out, then the objects; false, with nothing changed, when the objects are
    // gone or the components cannot be taken.
    bool Undo(KorvaneCadDoc* document) override;
    // The components back, then the objects; false, with nothing changed, when the objects'
    // copy is missing or nothing is held.
    bool Redo(KorvaneCadDoc* document) override;
    // 32 and the mover's.
    int SizeInBytes() const override;
    const umComponentMover& GetMover() const { return m_mover; }

private:
    umComponentMover m_mover;
};

// The children of a group (the root for a nil parent) put in another order: undo gives the
// first order back, redo the second. The top-level component holding the group shows it again.
class umComponentOrderChange : public umUndoRedoState {
public:
    umComponentOrderChange(int nameId, const GUID& parentId, std::vector<GUID> before, std::vector<GUID> after);
    bool Undo(KorvaneCadDoc* document) override;
    bool Redo(KorvaneCadDoc* document) override;
    // 32 and 48 for each GUID of the first order.
    int SizeInBytes() const override;

private:
    bool Reorder(const std::vector<GUID>& order);

    GUID m_parentId;
    std::vector<GUID> m_before;
    std::vector<GUID> m_after;
};

// Properties of components changed: the parts the mask chooses (cmObjectNodeProperties::CopyMask)
// are kept and each step swaps them with the nodes' own.
class umComponentPropertyChange : public umUndoRedoState {
public:
    static constexpr int NameChanged = 607; // the monitors hear of a changed node
    static constexpr int NameRenamed = 614; // the monitors hear of a new name

    umComponentPropertyChange(int nameId, const std::vector<cmObjectNode*>& nodes, uint32_t mask);
    ~umComponentPropertyChange() override;
    bool Undo(KorvaneCadDoc*) override { return Swap(); }
    bool Redo(KorvaneCadDoc*) override { return Swap(); }
    // 32 and 448 for each node.
    int SizeInBytes() const override;

private:
    bool Swap();

    std::vector<GUID> m_ids;
    std::vector<std::unique_ptr<cmObjectNodeProperties>> m_kept;
    uint32_t m_mask;
};

// The material pictures of components changed: each step gives every node the simulation
// material of its kept name (a name the list does not know leaves the node as it is) and keeps
// the name it had.
class umComponentMaterialChange : public umUndoRedoState {
public:
    umComponentMaterialChange(int nameId, const std::vector<cmObjectNode*>& nodes);
    bool Undo(KorvaneCadDoc*) override { return Swap(); }
    bool Redo(KorvaneCadDoc*) override { return Swap(); }
    // 32, 16 for each node and the names' lengths in characters.
    int SizeInBytes() const override;
    const std::vector<std::string>& GetKeptNames() const { return m_names; }

private:
    bool Swap();

    std::vector<GUID> m_ids;
    std::vector<std::string> m_names;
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
    // The vector records' measure: 32, 16 for each preview GUID kept, and the held group node's
    // memory size.
    int SizeInBytes() const;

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
    int SizeInBytes() const override { return m_swap.SizeInBytes(); }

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
    int SizeInBytes() const override { return m_swap.SizeInBytes(); }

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
    int SizeInBytes() const override { return 96; }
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
    // Keeps the cells of rect, clipped to the grid, that hold data; a rectangle wholly outside
    // the grid, or an empty grid, keeps nothing.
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

// The envelope of a distorted component's distorter, as it was before an edit of its nodes: each
// step gives the distorter the kept envelope and keeps the one it had.
class umModelEnvelopeEditState : public umUndoRedoState {
public:
    explicit umModelEnvelopeEditState(int nameId, const kcComponentEnvelopeDistorter* distorter);
    ~umModelEnvelopeEditState() override;
    bool Undo(KorvaneCadDoc*) override { return Swap(); }
    bool Redo(KorvaneCadDoc*) override { return Swap(); }
    int SizeInBytes() const override { return 32; }

private:
    bool Swap();

    GUID m_objectId;
    std::unique_ptr<kdContour> m_envelope;
    std::array<int, 4> m_corners{0, 1, 2, 3};
};
