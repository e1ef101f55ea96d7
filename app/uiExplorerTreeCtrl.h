#pragma once
// The folder tree of the clipart browser without a toolkit: the Desktop node and the folders below
// it, filled lazily by the workers (uiExplorerTreeWorkers), following changes on disk, and
// restoring a saved selection by expanding the tree down to it. The nodes live here; a widget
// (app/qt/QtExplorerTree) shows them through uiExplorerTreeView and hands the user's expanding,
// collapsing and selecting back. Everything here runs on the interface thread, except the workers.
//
// Places: the Desktop (the empty list) is the one top node; below it the computer ("/"), the
// user's files ($HOME) and the Desktop folder's own subfolders. A place answers its node by the
// walk of FindItem: an equal child is the answer, else the walk goes into the child that is the
// closest ancestor (the longest one, since "/" holds everything here).
//
// Changes on disk come as ChangeNotification records with the shell's event codes; the widget
// turns a watched folder's change into them with DiffFolder (one watch per shown folder).

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/uiExplorerTreeWorkers.h"

struct uiExplorerTreeNode {
    std::shared_ptr<uiExplorerTreeItem> item;
    uiExplorerTreeNode* parent = nullptr;
    std::vector<std::unique_ptr<uiExplorerTreeNode>> children;
    std::string text;
    // The text in lower case, which the children's order compares.
    std::string sortText;
    bool hasChildren = false;
    // The tree's own: the place in the form it compares places in, and the children by theirs,
    // so that finding a place among thousands of subfolders is no walk over them.
    std::string_view key; // the item's (uiExplorerTreeItem::GetKey)
    std::unordered_multimap<std::string_view, uiExplorerTreeNode*> childrenByKey;
};

// What the tree asks of its widget (interface thread only).
class uiExplorerTreeView {
public:
    virtual ~uiExplorerTreeView() = default;
    // A node was put under its parent at that index (of parent->children).
    virtual void NodeInserted(uiExplorerTreeNode& node, size_t index) = 0;
    // A node and everything below it is about to go.
    virtual void NodeRemoving(uiExplorerTreeNode& node) = 0;
    // A node's text or child button changed.
    virtual void NodeChanged(uiExplorerTreeNode& node) = 0;
    // A node's children took a new order (parent->children).
    virtual void ChildrenSorted(uiExplorerTreeNode& parent) = 0;
    // Open or select a node as the user would (the widget reports it back as usual).
    virtual void ExpandNode(uiExplorerTreeNode& node) = 0;
    virtual void SelectNode(uiExplorerTreeNode& node) = 0;
    // Close a node on the screen (the tree drops its children itself).
    virtual void CollapseNode(uiExplorerTreeNode& node) = 0;
    // One watch per shown folder: on as a node comes, off as it goes.
    virtual void WatchFolder(const std::string& folder, bool watch) = 0;
};

class uiExplorerTreeCtrl {
public:
    // The shell's change events used here.
    enum : uint32_t {
        kRenameItem = 0x1,
        kCreate = 0x2,
        kDelete = 0x4,
        kMakeFolder = 0x8,
        kRemoveFolder = 0x10,
        kMediaInserted = 0x20,
        kMediaRemoved = 0x40,
        kDriveRemoved = 0x80,
        kDriveAdded = 0x100,
        kRenameFolder = 0x20000,
    };

    struct ChangeNotification {
        uint32_t event = 0;
        utShellPath first;
        utShellPath second; // the new name of a rename
    };

    // post: how the workers' results reach the interface thread (a queued call of ProcessResults:
    // one post stands for every result queued until they are taken); busyChanged likewise, for
    // the cursor.
    uiExplorerTreeCtrl(uiExplorerTreeView& view, std::function<void()> post, std::function<void()> busyChanged = {},
                       uiExplorerTreeWorkers::FolderLister lister = &uiExplorerTreeWorkers::ListSubfolders,
                       uiExplorerTreeWorkers::SubfolderProbe probe = &uiExplorerTreeWorkers::HasSubfolders);
    ~uiExplorerTreeCtrl();
    uiExplorerTreeCtrl(const uiExplorerTreeCtrl&) = delete;
    uiExplorerTreeCtrl& operator=(const uiExplorerTreeCtrl&) = delete;

    // Once: the saved place (none: the Desktop) becomes the selected path; the Desktop is queued
    // for its name and the workers start.
    void Populate(const std::optional<utShellPath>& saved);
    // Ends the workers (the widget's destruction); results not yet taken are dropped.
    void Shutdown();

    // The place of the selected node, or none.
    std::optional<utShellPath> GetSelectedFolder() const;
    const utShellPath& GetSelectedPath() const { return m_selectedPath; }
    bool IsBusy() const { return m_workers.BusyCount() > 0; }
    // The workers have nothing left to do or to hand back (see uiExplorerTreeWorkers::IsIdle).
    bool IsIdle() { return m_workers.IsIdle(); }

    // The node of a place, or null; closestParent, when asked, gets the node the place would go
    // under (null when none is in the tree; the invisible root, null too, for the Desktop).
    uiExplorerTreeNode* FindItem(const utShellPath& path, uiExplorerTreeNode** closestParent = nullptr,
                                 bool* parentIsRoot = nullptr) const;
    uiExplorerTreeNode* DesktopNode() const { return m_desktop.get(); }

    // -- from the widget
    // One result of the workers; false when there was none.
    bool ProcessResult();
    // The results there are, for about the time given at most (one post of the workers asks for
    // this); true when some are left, for another call.
    bool ProcessResults(std::chrono::microseconds budget);
    // The user opened a node (for the Desktop: its places are queued; else its listing).
    void OnExpanding(uiExplorerTreeNode& node);
    // The node closed: its children go, so that opening it again lists it anew.
    void OnCollapsed(uiExplorerTreeNode& node);
    // The caret moved; selectionChanged is told of it.
    void OnSelChanged(uiExplorerTreeNode* node);
    void ProcessChange(const ChangeNotification& change);
    // The changes that bring the node's listed children in line with the folder on disk: a
    // child gone and one come at once is a rename, else deletes and folder creations; a folder
    // gone itself is a folder removal. None when the node's children were never listed.
    std::vector<ChangeNotification> DiffFolder(const uiExplorerTreeNode& node) const;
    // A watched folder changed: every node of it is brought in line (DiffFolder, ProcessChange).
    void OnFolderChanged(const std::string& folder);

    std::function<void()> selectionChanged;

private:
    void QueueRefresh(const utShellPath& path);
    void UpdateNode(uiExplorerTreeNode& node, std::shared_ptr<uiExplorerTreeItem> item);
    void SetSelectedPath(const utShellPath& path);
    void SetNodeItem(uiExplorerTreeNode& node, std::shared_ptr<uiExplorerTreeItem> item);
    void InsertNode(uiExplorerTreeNode* parent, std::shared_ptr<uiExplorerTreeItem> item);
    void DeleteNode(uiExplorerTreeNode& node);
    void DeleteChildren(uiExplorerTreeNode& node);
    void ForgetNode(uiExplorerTreeNode& node);
    void SortChildren(uiExplorerTreeNode& parent);
    void IndexNode(uiExplorerTreeNode& node);
    void UnindexNode(uiExplorerTreeNode& node);
    void Collapse(uiExplorerTreeNode& node);
    void FillDesktop();

    uiExplorerTreeView& m_view;
    uiExplorerTreeWorkers::FolderLister m_lister;
    uiExplorerTreeWorkers m_workers;
    std::unique_ptr<uiExplorerTreeNode> m_desktop;
    utShellPath m_selectedPath{utFolderDesktop};
    std::string m_selectedKey; // of m_selectedPath
    // The top place the walk to the selected path goes through, set when the Desktop is filled.
    std::optional<utShellPath> m_topTowardSelected;
    uiExplorerTreeNode* m_caret = nullptr;
    bool m_populated = false;
};
