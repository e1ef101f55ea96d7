#pragma once
// cmGroupNode: an ordered, owning list of component nodes evaluated head to tail (the head is
// the bottom of the stack). A group is a sub-stack: its children combine among themselves from
// no height, and the result then combines with what lies below the group by the group's own
// mode, scaled and offset like a leaf. The root group of a tree holds the tree; it does not
// combine, and with an owner map it continues the grid's heights and records, cell by cell,
// which top-level child set the height. A new group combines by Add.

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "components/cmObjectNode.h"

class cmMeshModel;
class k3dTextureImage;
class utProgressBar;

class cmModelTree;

class cmGroupNode : public cmObjectNode {
    CALVORA_DECLARE_SERIAL(cmGroupNode)
public:
    // 1-based positions of the scripting binding's list access; 0 is none.
    using Position = size_t;

    cmGroupNode();
    explicit cmGroupNode(std::string_view name);
    ~cmGroupNode() override;

    // Behind the property block: version 3, the child count, the children as object records and
    // a texture flag. A newer version throws "cmGroupNode::Serialize - wrong version".
    void Serialize(Archive& ar) override;
    std::unique_ptr<cmObjectNode> Clone() const override;
    int64_t GetMemorySize() const override;
    bool SetColourMode(int32_t mode) override;
    bool CanTakeTexture() const override;
    bool IsTextured() const override;
    bool HasTextureImage() const override;
    bool SetTextureImage(const std::string& file, const std::string& name) override;
    void RemoveTextureImage() override;
    void GetTextureFile(std::string& file) const override;
    void GetTextureName(std::string& name) const override;
    // The box of the children's bounds (missing masters left out), mapped by the placement.
    void ComputeWorldBounds(geBox2& box) override;
    void BeginEvaluation() override;
    void EndEvaluation() override;
    float GetLocalHeight(const gePoint2& point, float height, uint32_t* colour, bool ignoreVisibility,
                         bool includedOnly, k3dColourSetterMap* owners, int column, int row) const override;
    void GetLocalRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool ignoreVisibility,
                            bool includedOnly, k3dColourSetterMap* owners, int depth) const override;
    void SetIncluded(bool included) override;

    // -- The tree.

    // Marks this group as the root of a tree, which receives the reports of every node below.
    void SetTree(cmNodeReportSink* tree) { m_tree = tree; }
    cmNodeReportSink* GetTreeSink() const { return m_tree; }
    bool IsRoot() const { return m_tree != nullptr; }

    // -- The child list.

    // Refuses (false) none, a node with a parent and an invalid node; else the node joins this
    // group at the tail or the head.
    bool AddChild(std::unique_ptr<cmObjectNode>&& node, bool atTail = true);
    // After (before) the direct child with that id; a nil id puts the node at the head. With no
    // such child the node goes to the tail and the answer is false. Refused nodes stay with the
    // caller.
    bool InsertChildAfter(std::unique_ptr<cmObjectNode>&& node, const GUID& siblingId);
    bool InsertChildBefore(std::unique_ptr<cmObjectNode>&& node, const GUID& siblingId);
    // Takes the child with that id out (searching child groups too when recursive) and hands it
    // over, parent link as it was; every instance below this group using a master of that id is
    // deleted too. None when not found.
    std::unique_ptr<cmObjectNode> RemoveChildById(const GUID& id, bool recursive);
    // Deletes every child using that master (inside child groups too when recursive); the count.
    int DeleteChildrenUsingMaster(const GUID& masterId, bool recursive);
    void DeleteAllChildren();
    // Empties the list without deleting the children, which keep their parent links.
    std::vector<std::unique_ptr<cmObjectNode>> TakeAllChildren()
    {
        std::vector<std::unique_ptr<cmObjectNode>> taken;
        taken.swap(m_children);
        return taken;
    }
    // The first node with that id, each child before its descendants; direct children only
    // without recursive.
    cmObjectNode* FindNode(const GUID& id, bool recursive) const;
    // The id of the child before (after) the direct child with that id, nil at the end; false,
    // out nil, without such a child.
    bool GetPrevSiblingId(const GUID& id, GUID& out) const;
    bool GetNextSiblingId(const GUID& id, GUID& out) const;
    // The selected children head to tail; with recursive, after each child group the selected
    // nodes inside it.
    void GetSelectedNodes(std::vector<cmObjectNode*>& nodes, bool recursive) const;
    void GetSelectedIds(std::vector<GUID>& ids, bool recursive) const;
    // The selected children, with recursive plus the selected nodes inside selected child groups.
    int CountSelected(bool recursive) const;
    // Only when the ids are exactly those of the children: puts them in that order.
    bool ReorderChildren(const std::vector<GUID>& ids);
    // One use more, or one less (never purging), of the master of every instance in the subtree,
    // through groups; nothing without a tree. Grouping and ungrouping keep the counts this way.
    void AddMasterReferences(cmModelTree* tree) const;
    void ReleaseMasterReferences(cmModelTree* tree) const;
    // Every instance in the subtree forgets its master.
    void ClearMasterIds();

    size_t GetCount() const { return m_children.size(); }
    bool IsEmpty() const { return m_children.empty(); }
    cmObjectNode* GetHead() const { return m_children.empty() ? nullptr : m_children.front().get(); }
    Position GetHeadPosition() const { return m_children.empty() ? 0 : 1; }
    Position GetTailPosition() const { return m_children.size(); }
    // The node at position, moving position on (back); none at the end.
    cmObjectNode* GetNext(Position& position) const;
    cmObjectNode* GetPrev(Position& position) const;
    cmObjectNode* GetAt(Position position) const;

    // -- Evaluation.

    // The reduced evaluation of the tree's height range: children from no height, no colour,
    // no XY scale, tilt or fade.
    float GetIncludedHeight(const gePoint2& point, float height, bool includedOnly) const;
    // Evaluates the tree into every cell of grid, rows outer, on the calling thread, between
    // BeginEvaluation and EndEvaluation (the caller brackets it). colours, when given, holds one
    // colour a cell in the grid's layout, read and written back. False without a grid with
    // heights, when the grid's bounds are unset, or when the root's bounds are unset or miss the
    // grid; true with nothing done for a hidden root, a root left out, or no children.
    bool RenderIntoGrid(cmMeshModel* grid, uint32_t* colours, k3dColourSetterMap* owners, bool includedOnly,
                        utProgressBar* progress) const;
    // The same with the colours in a picture of the grid's size (pixel (c, r) for cell (c, r)),
    // read and written back a row at a time; a picture of another size is left alone. Only the
    // rows from firstRow up to endRow and, in them, the columns from firstColumn up to endColumn
    // (clipped to the grid) are evaluated; the rest stay as they are. A root with owners and a
    // firstChild above 0 takes each cell's height and owner as the fold of its children before
    // that place left them, and folds in only the children from there on.
    bool RenderIntoGrid(cmMeshModel* grid, k3dTextureImage& picture, k3dColourSetterMap* owners, bool includedOnly,
                        utProgressBar* progress, int firstRow = 0, int endRow = INT_MAX, int firstColumn = 0,
                        int endColumn = INT_MAX, size_t firstChild = 0) const;

    // RenderIntoGrid (with the picture when given) as after the grid's Reset to no height and the
    // owners' Reset: each row is cleared just before it renders, while it is at hand, and a render
    // with nothing to do clears every cell. The colours are taken as they are.
    bool RenderIntoClearedGrid(cmMeshModel* grid, k3dTextureImage* picture, k3dColourSetterMap* owners,
                               bool includedOnly, utProgressBar* progress) const;

private:
    // clearFirst: each row of the grid set to no height and of the owners to no owner before it
    // renders (the whole of both when there is nothing to render), for a render of every row and
    // column.
    bool RenderRows(cmMeshModel* grid, uint32_t* colours, k3dTextureImage* picture, k3dColourSetterMap* owners,
                    bool includedOnly, utProgressBar* progress, int firstRow = 0, int endRow = INT_MAX,
                    int firstColumn = 0, int endColumn = INT_MAX, bool clearFirst = false, size_t firstChild = 0) const;
    bool Accepts(const cmObjectNode* node) const;
    bool InsertNextTo(std::unique_ptr<cmObjectNode>&& node, const GUID& siblingId, bool after);
    std::vector<std::unique_ptr<cmObjectNode>>::const_iterator Find(const GUID& id) const;

    std::vector<std::unique_ptr<cmObjectNode>> m_children;
    cmNodeReportSink* m_tree = nullptr;
    // While a RenderRows continues the cells from a place among the children (see RenderIntoGrid),
    // that place; the root's fold of a run starts there. 0 otherwise.
    mutable size_t m_foldFrom = 0;
};
