#pragma once
// The clipart browser's folder tree on the screen: a QTreeWidget showing the nodes of its
// uiExplorerTreeCtrl and handing the user's expanding, collapsing and selecting back to it. The
// workers' results reach it by queued calls; every shown folder has one QFileSystemWatcher entry,
// whose change re-lists the folder; mounted volumes (QStorageInfo) coming and going are drives
// added and removed. The cursor over it is busy while a worker is. Its destruction ends the
// workers before anything else goes.

#include <QPointer>
#include <QTreeWidget>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "app/uiExplorerTreeCtrl.h"

class QFileSystemWatcher;
class QTimer;

class QtExplorerTree : public QTreeWidget, private uiExplorerTreeView {
    Q_OBJECT
public:
    explicit QtExplorerTree(QWidget* parent = nullptr,
                            uiExplorerTreeWorkers::FolderLister lister = &uiExplorerTreeWorkers::ListSubfolders,
                            uiExplorerTreeWorkers::SubfolderProbe probe = &uiExplorerTreeWorkers::HasSubfolders);
    ~QtExplorerTree() override;

    // Once: starts the workers; the saved place ends selected once its ancestors are listed.
    void Populate(const std::optional<utShellPath>& saved);
    std::optional<utShellPath> GetSelectedFolder() const { return m_ctrl->GetSelectedFolder(); }
    uiExplorerTreeCtrl& Ctrl() { return *m_ctrl; }
    // The widget item of a node, or null.
    QTreeWidgetItem* ItemOf(const uiExplorerTreeNode* node) const;
    // The folders watched now.
    QStringList WatchedFolders() const;
    // Looks at the mounted volumes now (a timer does so every two seconds).
    void CheckVolumes();

    // The selected folder changed (the caret moved).
    std::function<void()> onSelectionChanged;

private:
    void NodeInserted(uiExplorerTreeNode& node, size_t index) override;
    void NodeRemoving(uiExplorerTreeNode& node) override;
    void NodeChanged(uiExplorerTreeNode& node) override;
    void ChildrenSorted(uiExplorerTreeNode& parent) override;
    void ExpandNode(uiExplorerTreeNode& node) override;
    void CollapseNode(uiExplorerTreeNode& node) override;
    void SelectNode(uiExplorerTreeNode& node) override;
    void WatchFolder(const std::string& folder, bool watch) override;

    // A queued call that takes the workers' results (again while some are left).
    static void PostTakeResults(QPointer<QtExplorerTree> self);
    uiExplorerTreeNode* NodeOf(QTreeWidgetItem* item) const;
    void Forget(uiExplorerTreeNode& node);
    void ShowNode(QTreeWidgetItem& item, const uiExplorerTreeNode& node);
    void ReExpand(uiExplorerTreeNode& node);
    void UpdateCursor();
    void KeepSelectionInView();
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    std::map<const uiExplorerTreeNode*, QTreeWidgetItem*> m_items;
    std::map<std::string, int> m_watchCounts;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_volumeTimer = nullptr;
    std::optional<std::set<QString>> m_volumes;
    std::unique_ptr<uiExplorerTreeCtrl> m_ctrl;
    // Set when the tree selects a folder itself, cleared when the user scrolls.
    bool m_keepInView = false;
};
