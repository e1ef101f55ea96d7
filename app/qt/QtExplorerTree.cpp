#include "app/qt/QtExplorerTree.h"

#include <QFileSystemWatcher>
#include <QItemSelectionModel>
#include <QPointer>
#include <QScrollBar>
#include <QStorageInfo>
#include <QTimer>

#include "app/CommonControls.h"
#include "app/qt/QtColourRef.h"

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kVolumeCheckMs = 2000;
// The time one posted call takes results for at most, so that thousands of folders listed at
// once do not hold the interface up: what is left comes in the next call.
constexpr std::chrono::milliseconds kResultBudget{8};

} // namespace

QtExplorerTree::QtExplorerTree(QWidget* parent, uiExplorerTreeWorkers::FolderLister lister,
                               uiExplorerTreeWorkers::SubfolderProbe probe)
    : QTreeWidget(parent), m_watcher(new QFileSystemWatcher(this)), m_volumeTimer(new QTimer(this))
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, QColorOfRef(GetInfoPanelColour()));
    setPalette(palette);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_keepInView = false; });

    // The workers only post: results and the busy edges come as queued calls.
    QPointer<QtExplorerTree> self(this);
    m_ctrl = std::make_unique<uiExplorerTreeCtrl>(
        static_cast<uiExplorerTreeView&>(*this), [self] { PostTakeResults(self); },
        [self] {
            if (self)
                QMetaObject::invokeMethod(
                    self,
                    [self] {
                        if (self)
                            self->UpdateCursor();
                    },
                    Qt::QueuedConnection);
        },
        std::move(lister), std::move(probe));
    m_ctrl->selectionChanged = [this] {
        if (onSelectionChanged)
            onSelectionChanged();
    };

    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (uiExplorerTreeNode* node = NodeOf(item))
            m_ctrl->OnExpanding(*node);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (uiExplorerTreeNode* node = NodeOf(item))
            m_ctrl->OnCollapsed(*node);
    });
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { m_ctrl->OnSelChanged(NodeOf(current)); });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString& folder) { m_ctrl->OnFolderChanged(folder.toStdString()); });
    connect(m_volumeTimer, &QTimer::timeout, this, &QtExplorerTree::CheckVolumes);
    UpdateCursor();
}

QtExplorerTree::~QtExplorerTree()
{
    // The workers end first; then the nodes go without the widget being told.
    m_ctrl->Shutdown();
    m_ctrl->selectionChanged = nullptr;
    disconnect(this, nullptr, this, nullptr);
    clear();
    m_items.clear();
    m_ctrl.reset();
}

void QtExplorerTree::PostTakeResults(QPointer<QtExplorerTree> self)
{
    if (!self)
        return;
    QMetaObject::invokeMethod(
        self,
        [self] {
            if (!self || !self->m_ctrl)
                return;
            const bool more = self->m_ctrl->ProcessResults(kResultBudget);
            self->KeepSelectionInView();
            if (more)
                PostTakeResults(self);
        },
        Qt::QueuedConnection);
}

void QtExplorerTree::Populate(const std::optional<utShellPath>& saved)
{
    m_ctrl->Populate(saved);
    CheckVolumes();
    m_volumeTimer->start(kVolumeCheckMs);
}

QTreeWidgetItem* QtExplorerTree::ItemOf(const uiExplorerTreeNode* node) const
{
    auto found = m_items.find(node);
    return found == m_items.end() ? nullptr : found->second;
}

uiExplorerTreeNode* QtExplorerTree::NodeOf(QTreeWidgetItem* item) const
{
    if (!item)
        return nullptr;
    auto* node = reinterpret_cast<uiExplorerTreeNode*>(item->data(0, kNodeRole).value<quintptr>());
    return m_items.count(node) ? node : nullptr;
}

QStringList QtExplorerTree::WatchedFolders() const { return m_watcher->directories(); }

void QtExplorerTree::CheckVolumes()
{
    std::set<QString> now;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            now.insert(volume.rootPath());
    if (m_volumes) {
        for (const QString& root : now)
            if (!m_volumes->count(root))
                m_ctrl->ProcessChange({uiExplorerTreeCtrl::kDriveAdded, utShellPath(root.toStdString()), {}});
        for (const QString& root : *m_volumes)
            if (!now.count(root))
                m_ctrl->ProcessChange({uiExplorerTreeCtrl::kDriveRemoved, utShellPath(root.toStdString()), {}});
    }
    m_volumes = std::move(now);
}

void QtExplorerTree::ShowNode(QTreeWidgetItem& item, const uiExplorerTreeNode& node)
{
    item.setText(0, QString::fromStdString(node.text));
    item.setChildIndicatorPolicy(node.hasChildren ? QTreeWidgetItem::ShowIndicator
                                                  : QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void QtExplorerTree::NodeInserted(uiExplorerTreeNode& node, size_t index)
{
    auto* item = new QTreeWidgetItem;
    item->setData(0, kNodeRole, QVariant::fromValue(quintptr(&node)));
    ShowNode(*item, node);
    m_items[&node] = item;
    if (QTreeWidgetItem* parent = ItemOf(node.parent))
        parent->insertChild(int(index), item);
    else
        insertTopLevelItem(int(index), item);
}

void QtExplorerTree::Forget(uiExplorerTreeNode& node)
{
    for (auto& child : node.children)
        Forget(*child);
    m_items.erase(&node);
}

void QtExplorerTree::NodeRemoving(uiExplorerTreeNode& node)
{
    QTreeWidgetItem* item = ItemOf(&node);
    Forget(node);
    delete item;
}

void QtExplorerTree::NodeChanged(uiExplorerTreeNode& node)
{
    if (QTreeWidgetItem* item = ItemOf(&node))
        ShowNode(*item, node);
}

void QtExplorerTree::ReExpand(uiExplorerTreeNode& node)
{
    if (QTreeWidgetItem* item = ItemOf(&node); item && node.item && node.item->expanded)
        item->setExpanded(true);
    for (auto& child : node.children)
        ReExpand(*child);
}

void QtExplorerTree::ChildrenSorted(uiExplorerTreeNode& parent)
{
    QTreeWidgetItem* parentItem = ItemOf(&parent);
    if (!parentItem)
        return;
    QTreeWidgetItem* current = currentItem();
    const QSignalBlocker blocker(this);
    for (size_t i = 0; i < parent.children.size(); ++i) {
        QTreeWidgetItem* wanted = ItemOf(parent.children[i].get());
        const int at = parentItem->indexOfChild(wanted);
        if (!wanted || at < 0 || at == int(i))
            continue;
        parentItem->insertChild(int(i), parentItem->takeChild(at));
        // Taken out and put back, an item comes back closed: open again what was open.
        ReExpand(*parent.children[i]);
    }
    if (current)
        setCurrentItem(current);
}

void QtExplorerTree::ExpandNode(uiExplorerTreeNode& node)
{
    if (QTreeWidgetItem* item = ItemOf(&node))
        item->setExpanded(true);
}

void QtExplorerTree::CollapseNode(uiExplorerTreeNode& node)
{
    if (QTreeWidgetItem* item = ItemOf(&node))
        item->setExpanded(false);
}

void QtExplorerTree::SelectNode(uiExplorerTreeNode& node)
{
    if (QTreeWidgetItem* item = ItemOf(&node)) {
        setCurrentItem(item);
        scrollToItem(item);
        m_keepInView = true;
    }
}

void QtExplorerTree::KeepSelectionInView()
{
    // Folders listed after the selection came (its siblings, above it) push it down and out of
    // sight; until the user scrolls it stays where it can be seen.
    if (QTreeWidgetItem* item = currentItem(); item && m_keepInView)
        scrollToItem(item);
}

void QtExplorerTree::mousePressEvent(QMouseEvent* event)
{
    m_keepInView = false;
    QTreeWidget::mousePressEvent(event);
}

void QtExplorerTree::keyPressEvent(QKeyEvent* event)
{
    m_keepInView = false;
    QTreeWidget::keyPressEvent(event);
}

void QtExplorerTree::focusInEvent(QFocusEvent* event)
{
    if (currentItem()) {
        QTreeWidget::focusInEvent(event);
        return;
    }
    // Given the focus without a current item, a view makes its first item current: here the
    // Desktop, while the saved folder is still on its way, which would become the selection and
    // end the walk to it. The current item stays the tree's selection (none yet) until the user
    // moves or the tree selects a folder itself.
    {
        const QSignalBlocker blocker(this);
        QTreeWidget::focusInEvent(event);
        if (currentItem())
            selectionModel()->clearCurrentIndex();
    }
    viewport()->update();
}

void QtExplorerTree::showEvent(QShowEvent* event)
{
    QTreeWidget::showEvent(event);
    // Made while hidden (a tab behind others), the tree had no height to scroll in.
    KeepSelectionInView();
}

void QtExplorerTree::WatchFolder(const std::string& folder, bool watch)
{
    if (folder.empty())
        return;
    const QString path = QString::fromStdString(folder);
    if (watch) {
        if (m_watchCounts[folder]++ == 0)
            m_watcher->addPath(path);
        return;
    }
    auto found = m_watchCounts.find(folder);
    if (found != m_watchCounts.end() && --found->second == 0) {
        m_watcher->removePath(path);
        m_watchCounts.erase(found);
    }
}

void QtExplorerTree::UpdateCursor()
{
    viewport()->setCursor(m_ctrl && m_ctrl->IsBusy() ? Qt::BusyCursor : Qt::ArrowCursor);
}
