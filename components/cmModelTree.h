#pragma once
// cmModelTree: a job's components. An embedded root group holds the top-level components (head
// at the bottom of the stack); the master list holds the master models with their use counts;
// the monitors are the views, forms and the document that hear about changes. Node reports from
// the parent chain become monitor calls here, synchronously and in registration order, unless
// monitors are disabled. The model manager is the one subclass: it adds the reliefs and
// overrides most operations, so the tree's own operations are virtual in this order.
//
// Every monitor also sits in one program-wide list, so that a newly opened job's tree can be
// handed to all of them at once (AttachAllMonitors) and taken back when the job closes.

#include <cstdint>
#include <memory>
#include <vector>

#include "components/cmGroupNode.h"
#include "components/cmNodeReports.h"

class cmInstanceNode;
class cmMeshModel;
class cmModelTree;
class k3dColourSetterMap;
class k3dTextureImage;
class utProgressBar;

// The fixed id of the component being edited, {57EB7366-6B91-4351-ACAC-ACACACACACAC}: the tree
// keeps no use count for it.
const GUID& cmActiveComponentId();

// A master model and the number of instances that use it. Deleting the entry deletes the master.
class kmmObjectNode : public SerialObject {
    CALVORA_DECLARE_SERIAL(kmmObjectNode)
public:
    kmmObjectNode();
    explicit kmmObjectNode(std::unique_ptr<cmObjectNode>&& master, int32_t useCount = 0);
    ~kmmObjectNode() override;

    // Version 1: the use count, then the master as an object record. A newer version throws
    // "kmmObjectNode::Serialize - wrong version".
    void Serialize(Archive& ar) override;

    cmObjectNode* GetMaster() const { return m_master.get(); }
    std::unique_ptr<cmObjectNode> TakeMaster() { return std::move(m_master); }
    int32_t GetUseCount() const { return m_useCount; }
    void SetUseCount(int32_t count) { m_useCount = count; }

private:
    std::unique_ptr<cmObjectNode> m_master;
    int32_t m_useCount = 0;
};

// An observer of a tree. Every operation does nothing by default. A monitor points to one tree at
// a time; AttachTree does not leave a previous tree, so monitors are detached first.
class cmModelTreeMonitor {
public:
    // Joins the program-wide list; a tree given here is only remembered, not registered with.
    explicit cmModelTreeMonitor(cmModelTree* tree = nullptr);
    cmModelTreeMonitor(const cmModelTreeMonitor&) = delete;
    cmModelTreeMonitor& operator=(const cmModelTreeMonitor&) = delete;
    // Leaves the tree it is registered with and the program-wide list.
    virtual ~cmModelTreeMonitor();

    // Remembers the tree and, when it is not none, registers with it (its answer).
    virtual bool AttachTree(cmModelTree* tree);
    // Unregisters and forgets the tree; false when not attached.
    virtual bool DetachTree();
    virtual void OnNodeAdded(cmObjectNode*) {}
    // none when the removed id was not in the tree.
    virtual void OnNodeRemoved(cmObjectNode*) {}
    // Combine mode, tilt or fade changed.
    virtual void OnNodeChanged(cmObjectNode*) {}
    virtual void OnNodeNameChanged(cmObjectNode*) {}
    virtual void OnNodeSelected(cmObjectNode*) {}
    virtual void OnNodeDeselected(cmObjectNode*) {}
    virtual void OnComponentActivated(cmObjectNode*) {}
    virtual void OnNodeTransformed(cmObjectNode*, const geMatrix3&) {}
    virtual void OnNodeIdChanged(cmObjectNode*, const GUID& /*oldId*/) {}
    virtual void OnComponentEditingFinished(cmObjectNode*) {}
    // The tree changed as a whole: cleared, reordered or newly attached.
    virtual void OnTreeChanged() {}
    virtual void OnCompositeUpdated() {}
    virtual void OnNodeShown(cmObjectNode*) {}
    virtual void OnNodeHidden(cmObjectNode*) {}

    cmModelTree* GetTree() const { return m_tree; }

private:
    friend class cmModelTree;
    cmModelTree* m_tree = nullptr;
};

class cmModelTree : public SerialObject, public cmNodeReportSink {
    CALVORA_DECLARE_SERIAL(cmModelTree)
public:
    // Codes of Notify.
    enum NotifyKind {
        NotifyAdded = 0,
        NotifyRemoved = 1,
        NotifyChanged = 2,
        NotifyActivated = 3,
        NotifyEditingFinished = 4,
        NotifySelected = 5,
        NotifyDeselected = 6,
        NotifyIdChanged = 7, // a..d: the old id's four 32-bit words
        NotifyTreeChanged = 8,
        NotifyCompositeUpdated = 9,
        NotifyShown = 10,
        NotifyHidden = 11,
        NotifyNameChanged = 12,
    };

    // An empty root (colour mode 3) that holds this tree; monitors enabled.
    cmModelTree();
    cmModelTree(const cmModelTree&) = delete;
    cmModelTree& operator=(const cmModelTree&) = delete;
    // Detaches every monitor, then deletes the nodes and the masters.
    ~cmModelTree() override;

    // -- Virtual operations, in the order the model manager overrides them.

    // Version 2: the root group's form in place, then the master entries as object records.
    // Reading re-parents every top-level child to the root. A newer version throws
    // "cmModelTree::Serialize - wrong version".
    void Serialize(Archive& ar) override;
    // Under the root, or under the group named by parentId (nil or the root's id: the root).
    // False for none, a parent id that is not a group, or a node the group refuses (it then stays
    // with the caller); monitors hear OnNodeAdded on success.
    virtual bool AddNode(std::unique_ptr<cmObjectNode>&& node, bool atTail, const GUID& parentId);
    // Among the root's children (nil sibling: at the head). A sibling not found puts the node at
    // the tail and answers false without telling the monitors.
    virtual bool InsertNodeAfter(std::unique_ptr<cmObjectNode>&& node, const GUID& siblingId);
    virtual bool InsertNodeBefore(std::unique_ptr<cmObjectNode>&& node, const GUID& siblingId);
    // A copy of the instance with a master of its own (a copy of the shared master), inserted
    // after it; none when the master is not a model node or a copy cannot be made.
    virtual cmInstanceNode* CreateIndependentCopy(cmInstanceNode* instance);
    // Takes the node out (anywhere in the tree; instances of a master of that id go too) and
    // hands it over, parent link as it was; monitors hear OnNodeRemoved, with none when not found.
    virtual std::unique_ptr<cmObjectNode> RemoveNode(const GUID& id);
    // Deletes every instance of that master anywhere; the count. No monitor is told.
    virtual int DeleteNodesUsingMaster(const GUID& masterId);
    // Keeps the selection among siblings of one group, then tells the monitors.
    virtual void OnNodeSelectionChanged(const GUID& id, bool selected);
    virtual void OnNodeVisibilityChanged(const GUID& id, bool visible);
    // Reliefs of the active component's editing; only the model manager has them.
    virtual cmMeshModel* GetEditBaseRelief() { return nullptr; }
    virtual cmMeshModel* GetPreviewOverlay() { return nullptr; }
    virtual int32_t GetPreviewOverlayMode() const { return 0; }

    // -- Nodes.

    void DeleteAll();
    // The group's ReorderChildren (root for a nil parent id); monitors hear OnTreeChanged
    // whenever the group was found. False for an empty list or a parent that is not a group.
    bool ReorderChildren(const std::vector<GUID>& ids, const GUID& parentId);
    // The ids of the children of the root (nil parent id) or of that group; true when any.
    bool GetChildIds(std::vector<GUID>& ids, const GUID& parentId) const;
    cmObjectNode* FindNodeById(const GUID& id) const { return m_root.FindNode(id, true); }
    bool GetPrevSiblingId(const GUID& id, GUID& out) const { return m_root.GetPrevSiblingId(id, out); }
    bool GetNextSiblingId(const GUID& id, GUID& out) const { return m_root.GetNextSiblingId(id, out); }
    void GetSelectedNodes(std::vector<cmObjectNode*>& nodes, bool recursive) const
    {
        m_root.GetSelectedNodes(nodes, recursive);
    }
    void GetSelectedIds(std::vector<GUID>& ids, bool recursive) const { m_root.GetSelectedIds(ids, recursive); }
    bool IsEmpty() const { return m_root.IsEmpty(); }
    void UpdateBounds() { m_root.UpdateWorldBounds(); }
    void DeselectAll();
    void ExcludeAll();
    cmGroupNode& GetRoot() { return m_root; }
    const cmGroupNode& GetRoot() const { return m_root; }

    // -- Master models.

    // False for none or when that master's id has an entry; else a new entry with that count.
    bool AddMasterModel(std::unique_ptr<cmObjectNode>&& master, int32_t useCount = 0);
    cmObjectNode* GetMaster(const GUID& masterId) const;
    bool AddMasterUse(const GUID& masterId);
    // One use less; with purge, a count reaching 0 or below purges the unused masters. True
    // without change for the active component's id; false without an entry.
    bool ReleaseMasterModel(const GUID& masterId, bool purge);
    // -999 without an entry.
    int32_t GetMasterUseCount(const GUID& masterId) const;
    bool PurgeUnusedMasters();
    // The unused masters, taken out for the caller.
    bool TakeUnusedMasters(std::vector<std::unique_ptr<cmObjectNode>>& masters);
    std::unique_ptr<cmObjectNode> RemoveMasterModel(const GUID& masterId);
    size_t GetMasterCount() const { return m_masters.size(); }
    // Deletes every master model, from the tail of the list, used or not (the document closes).
    void DeleteAllMasters();
    // Repairs the tree after loading: parent links, then (when those were sound) the use count of
    // every master an instance uses. True when nothing was wrong.
    bool ValidateMasterCounts();

    // -- Evaluation.

    // The root rendered into grid between BeginEvaluation and EndEvaluation. colours, when it
    // has the grid's columns x rows pixels, holds one colour a cell, read and written back. With
    // cleared, as after the grid's and the owners' Reset, each row cleared as it renders (see
    // cmGroupNode::RenderIntoClearedGrid): the pass that would clear them first is saved.
    bool Render(cmMeshModel* grid, k3dTextureImage* colours, k3dColourSetterMap* owners, bool includedOnly,
                utProgressBar* progress, bool cleared = false);
    // The same over the rows from firstRow up to endRow and, in them, the columns from firstColumn
    // up to endColumn only, with the colours in a picture. With firstChild above 0 (and owners)
    // the cells hold the fold of the top-level children before that place, their owners too, and
    // only the children from there on fold in (see cmGroupNode::RenderIntoGrid).
    bool RenderRowBand(cmMeshModel* grid, k3dTextureImage& colours, k3dColourSetterMap* owners, int firstRow,
                       int endRow, int firstColumn = 0, int endColumn = INT_MAX, size_t firstChild = 0);
    // The last top-level component, head to tail, that changed the height at the point; none
    // where none covers it or for an unset point.
    cmObjectNode* FindTopNodeAt(const gePoint2& point);
    // The height range sampled over columns x rows points of box from its minimum corner; a
    // single height is stretched to reach 0. False when nothing was found or for bad arguments.
    bool GetHeightRangeInBox(float* minimum, float* maximum, bool includedOnly, const geBox2& box, int columns,
                             int rows);

    // -- Monitors.

    bool AddMonitor(cmModelTreeMonitor* monitor);
    bool RemoveMonitor(cmModelTreeMonitor* monitor);
    void EnableMonitors(bool enable) { m_monitorsEnabled = enable ? 1 : 0; }
    bool MonitorsEnabled() const { return m_monitorsEnabled != 0; }
    const std::vector<cmModelTreeMonitor*>& GetMonitors() const { return m_monitors; }
    // Maps a kind to the monitors' operation; unknown kinds are ignored.
    void Notify(int kind, cmObjectNode* node, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0);
    // Every monitor of the program-wide list attaches to tree; then the tree's monitors hear
    // OnTreeChanged.
    static bool AttachAllMonitors(cmModelTree* tree);
    static bool DetachAllMonitors();

    // The node reports of the parent chain.
    void OnNodeReport(const cmNodeReport& report) override;

private:
    template <class F> void TellMonitors(F&& tell);
    kmmObjectNode* FindEntry(const GUID& masterId) const;
    bool ValidateGroup(cmGroupNode& group, std::vector<std::pair<GUID, int32_t>>& counted, bool& failed);

    uint8_t m_reserved = 0;
    uint8_t m_monitorsEnabled = 1;
    cmGroupNode m_root;
    std::vector<std::unique_ptr<kmmObjectNode>> m_masters;
    std::vector<cmModelTreeMonitor*> m_monitors;
};
