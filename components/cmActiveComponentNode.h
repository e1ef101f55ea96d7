#pragma once
// cmActiveComponentNode: the stand-in of the component being edited. While a modelling form
// edits a component, the component leaves the tree and lives inside this node, which sits in its
// place under the fixed id cmActiveComponentId(). The node draws its heights from the tree's
// edit base relief (the component's own heights, rendered without tilt, fade and Z offset when
// the node was made) with the preview overlay of the open form combined in, and applies the
// component's colour, Z offset, tilt and fade to them. A Subtract component is shown as Add,
// so that the user sees the shape being edited; it keeps its own mode for when editing ends.
//
// The node is never written to a file: the job code finishes the edit before it saves.

#include <memory>
#include <string>

#include "components/cmObjectNode.h"

class cmModelTree;

class cmActiveComponentNode : public cmObjectNode {
    CALVORA_DECLARE_DYNAMIC(cmActiveComponentNode)
public:
    // Takes the component (may be none) and copies its properties. The edit base comes from
    // tree, else from the tree above the node; when there is one it is cleared and, unless the
    // component has no master, given the component's heights, whose digest is kept. Without
    // takeDigest none is taken (a pass over the whole edit base): the node then counts as
    // modified only once told so, for a caller that judges the edit itself.
    cmActiveComponentNode(std::unique_ptr<cmObjectNode>&& component, cmModelTree* tree, bool takeDigest = true);
    ~cmActiveComponentNode() override;

    // The number of live nodes of this class.
    static int GetLiveCount();

    // Throws "cmActiveComponentNode::Serialize - should not be serialized!".
    void Serialize(Archive& ar) override;
    bool IsInvalid() const override { return false; }
    bool IsMissingMaster() const override { return false; }
    // The edit base stays where it is.
    void Transform(const geMatrix3&, bool) override {}
    bool UsesMaster(const GUID&) const override { return false; }
    // The bounds of the tree's edit base while the node is a top-level component; unset otherwise.
    void ComputeWorldBounds(geBox2& box) override;
    void BeginEvaluation() override;
    void EndEvaluation() override;
    float GetLocalHeight(const gePoint2& point, float height, uint32_t* colour, bool ignoreVisibility,
                         bool includedOnly, k3dColourSetterMap* owners, int column, int row) const override;
    void GetLocalRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool ignoreVisibility,
                            bool includedOnly, k3dColourSetterMap* owners, int depth) const override;
    // The cells from first up to end of one row of grid, their points CellToWorld's in the
    // parent's frame after outer when given (which must map a point to itself as values: the
    // root's identity placement). Inside the evaluation bracket, when the node neither moves
    // nor shapes its heights and the points land exactly on the edit base's sample points (and
    // the overlay's): heights[c - first] (and, when given, colours[c - first]) become what
    // GetRunHeights with the same points, no owners, gives them, bit for bit; true. Otherwise
    // false with nothing touched, for the caller to take the general way.
    bool RenderRowCells(const cmMeshModel& grid, int row, int first, int end, const geMatrix3* outer, float* heights,
                        uint32_t* colours, bool ignoreVisibility) const;

    cmObjectNode* GetInner() const { return m_inner.get(); }
    // Hands the component over; the node no longer has one.
    std::unique_ptr<cmObjectNode> TakeInner() { return std::move(m_inner); }
    // The component's own mode (a Subtract component stands here as Add).
    cmCombineMode GetComponentCombineMode() const { return m_componentMode; }
    // Set when the edit is known to have changed; otherwise the edit base's digest decides.
    // False without a tree or edit base, and without a digest.
    bool IsModified() const;
    void SetModified(bool modified) { m_modified = modified; }
    const std::string& GetDigest() const { return m_digest; }
    // The operation editing the component ("Sculpting", "Smooth Component", a creation form's undo
    // name), named for the job code's message when the job is saved during the edit. Empty until an
    // editing form names it; the last form to name it wins.
    const std::string& GetOperationName() const { return m_operationName; }
    void SetOperationName(const std::string& name) { m_operationName = name; }

    // Where the 2D stand-in of the edit lives: its layer, the place the component's preview had,
    // and the stand-in itself.
    const GUID& GetPreviewLayerId() const { return m_previewLayerId; }
    void SetPreviewLayerId(const GUID& id) { m_previewLayerId = id; }
    const GUID& GetComponentPreviewId() const { return m_componentPreviewId; }
    void SetComponentPreviewId(const GUID& id) { m_componentPreviewId = id; }
    const GUID& GetActivePreviewId() const { return m_activePreviewId; }
    void SetActivePreviewId(const GUID& id) { m_activePreviewId = id; }

    // Renders the node alone into the grid, cell by cell at the cells' points over what the grid
    // holds, with its tilt, fade and Z offset switched off meanwhile; afterwards the node takes
    // this node's tilt and fade switches and Z offset, which it copied them from. False without
    // node or grid, for a node without master or a grid without bounds.
    bool RenderNodeInto(cmObjectNode* node, cmMeshModel* grid, utProgressBar* progress);

private:
    cmModelTree* OwningTree() const;
    cmMeshModel* EditBase() const;

    std::unique_ptr<cmObjectNode> m_inner;
    cmModelTree* m_tree = nullptr; // given at construction, may be none
    cmMeshModel* m_editModel = nullptr;
    cmMeshModel* m_overlay = nullptr;
    cmCombineMode m_overlayMode = cmCombineMode::Add;
    cmCombineMode m_componentMode = cmCombineMode::Add;
    std::string m_digest;
    std::string m_operationName;
    bool m_modified = false;
    bool m_judgedByCaller = false; // made without a digest
    GUID m_previewLayerId = GUID::Null();
    GUID m_componentPreviewId = GUID::Null();
    GUID m_activePreviewId = GUID::Null();
};
