#include "app/uiExplorerTreeCtrl.h"

#include <algorithm>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace {

// The place's list in a form to compare (its key as a path); the Desktop's is empty.
fs::path ListOf(const utShellPath& path) { return fs::path(uiExplorerTreeItem::KeyOf(path)); }

// True when the ancestor's list is a proper prefix of the place's, name by name. The Desktop
// holds every place.
bool IsAncestor(const utShellPath& ancestor, const utShellPath& path)
{
    if (ancestor.IsNull() || path.IsNull() || path.IsDesktop())
        return false;
    if (ancestor.IsDesktop())
        return true;
    const fs::path a = ListOf(ancestor);
    const fs::path p = ListOf(path);
    auto ai = a.begin();
    auto pi = p.begin();
    for (; ai != a.end(); ++ai, ++pi)
        if (pi == p.end() || *ai != *pi)
            return false;
    return pi != p.end();
}

// True when the place lies straight in the folder (for the Desktop: in the Desktop folder).
bool IsImmediateParent(const utShellPath& folder, const utShellPath& path)
{
    if (folder.IsNull() || path.IsNull() || path.IsDesktop())
        return false;
    const fs::path parent = ListOf(path).parent_path();
    return parent == (folder.IsDesktop() ? fs::path(folder.GetPath()).lexically_normal() : ListOf(folder));
}

// The places the Desktop holds: the computer, the user's files and the Desktop folder's own.
bool IsTopPlace(const utShellPath& path)
{
    return path.IsEqual(utShellPath(utKnownFolderComputer)) || path.IsEqual(utShellPath(utKnownFolderUsersFiles)) ||
           IsImmediateParent(utShellPath(utFolderDesktop), path);
}

size_t ListLength(const utShellPath& path)
{
    const fs::path list = ListOf(path);
    return size_t(std::distance(list.begin(), list.end()));
}

// The order of a folder's children: by name regardless of case, then by place.
bool SortsBefore(const uiExplorerTreeNode& a, const uiExplorerTreeNode& b)
{
    if (a.sortText != b.sortText)
        return a.sortText < b.sortText;
    return a.item->GetKey() < b.item->GetKey();
}

// True when the place of the first key holds the place of the second (uiExplorerTreeItem::KeyOf);
// the Desktop's key, empty, holds every other.
bool KeyIsAncestor(const std::string& ancestor, const std::string& key)
{
    if (key.size() <= ancestor.size())
        return false;
    if (ancestor.empty())
        return true;
    return key.compare(0, ancestor.size(), ancestor) == 0 && (ancestor.back() == '/' || key[ancestor.size()] == '/');
}

// The folder a node's item has watched: its place in the form the tree compares places in (the
// Desktop's folder for the Desktop).
std::string WatchedFolder(const uiExplorerTreeItem& item)
{
    return item.GetPath().IsDesktop() ? item.GetPath().GetPath() : item.GetKey();
}

void Watch(uiExplorerTreeView& view, const uiExplorerTreeItem& item, bool watch)
{
    if (item.GetPath().IsDesktop())
        view.WatchFolder(item.GetPath().GetPath(), watch);
    else
        view.WatchFolder(item.GetKey(), watch);
}

// The node among a folder's children whose place has that key, or null.
uiExplorerTreeNode* ChildByKey(const uiExplorerTreeNode& node, std::string_view key)
{
    const auto found = node.childrenByKey.find(key);
    return found == node.childrenByKey.end() ? nullptr : found->second;
}

} // namespace

uiExplorerTreeCtrl::uiExplorerTreeCtrl(uiExplorerTreeView& view, std::function<void()> post,
                                       std::function<void()> busyChanged, uiExplorerTreeWorkers::FolderLister lister,
                                       uiExplorerTreeWorkers::SubfolderProbe probe)
    : m_view(view), m_lister(lister),
      m_workers(std::move(post), std::move(busyChanged), std::move(lister), std::move(probe))
{
}

uiExplorerTreeCtrl::~uiExplorerTreeCtrl() { Shutdown(); }

void uiExplorerTreeCtrl::Shutdown()
{
    m_workers.Stop();
    while (m_workers.TakeResult())
        ;
}

void uiExplorerTreeCtrl::Populate(const std::optional<utShellPath>& saved)
{
    if (m_populated)
        return;
    m_populated = true;
    if (saved && !saved->IsNull())
        SetSelectedPath(*saved);
    QueueRefresh(utShellPath(utFolderDesktop));
    m_workers.Start();
}

std::optional<utShellPath> uiExplorerTreeCtrl::GetSelectedFolder() const
{
    if (!m_caret || !m_caret->item)
        return std::nullopt;
    return m_caret->item->GetPath();
}

uiExplorerTreeNode* uiExplorerTreeCtrl::FindItem(const utShellPath& path, uiExplorerTreeNode** closestParent,
                                                 bool* parentIsRoot) const
{
    uiExplorerTreeNode* closest = nullptr;
    bool root = false;
    uiExplorerTreeNode* found = nullptr;
    if (path.IsDesktop()) {
        root = true;
        found = m_desktop.get();
    } else if (m_desktop && !path.IsNull()) {
        uiExplorerTreeNode* node = m_desktop.get();
        if (IsTopPlace(path))
            closest = node;
        // The place's ancestors, nearest first: the child to go into is the nearest one a folder
        // holds.
        const fs::path list = ListOf(path);
        const std::string key = list.string();
        std::vector<std::string> ancestors;
        for (fs::path up = list; up.has_relative_path();) {
            up = up.parent_path();
            ancestors.push_back(up.string());
        }
        while (node && !found) {
            found = ChildByKey(*node, key);
            if (found)
                break;
            uiExplorerTreeNode* into = nullptr;
            for (const std::string& ancestor : ancestors)
                if ((into = ChildByKey(*node, ancestor)) != nullptr)
                    break;
            if (into && IsImmediateParent(into->item->GetPath(), path))
                closest = into;
            node = into;
        }
    }
    if (closestParent)
        *closestParent = closest;
    if (parentIsRoot)
        *parentIsRoot = root;
    return found;
}

void uiExplorerTreeCtrl::QueueRefresh(const utShellPath& path)
{
    if (path.IsNull())
        return;
    auto item = std::make_shared<uiExplorerTreeItem>(path);
    item->ExchangeRefresh(true);
    m_workers.QueueRequest(std::move(item));
}

bool uiExplorerTreeCtrl::ProcessResult()
{
    std::shared_ptr<uiExplorerTreeItem> item = m_workers.TakeResult();
    if (!item)
        return false;
    const std::shared_ptr<uiExplorerTreeItem> listedFrom = std::move(item->listedFrom);
    // Its node went, or took another item, while a worker had it.
    if (item->IsAbandoned())
        return true;
    // A place this system does not have (the Control Panel, the Network) is never shown.
    const utShellPath& path = item->GetPath();
    if (path.IsNull()) {
        item->Abandon();
        return true;
    }
    // A node's own item: refreshed, or its child flag settled.
    if (item->node) {
        UpdateNode(*item->node, item);
        return true;
    }
    // A folder listed goes under the node of the folder the worker listed, unless that one was
    // closed since (opened again, it is listed anew).
    if (listedFrom && !listedFrom->IsAbandoned() && listedFrom->node) {
        if (!listedFrom->expanded) {
            item->Abandon();
        } else if (uiExplorerTreeNode* node = ChildByKey(*listedFrom->node, item->GetKey())) {
            UpdateNode(*node, item);
        } else {
            InsertNode(listedFrom->node, std::move(item));
        }
        return true;
    }
    uiExplorerTreeNode* parent = nullptr;
    bool atRoot = false;
    if (uiExplorerTreeNode* node = FindItem(path, &parent, &atRoot)) {
        UpdateNode(*node, item);
    } else if (parent || atRoot) {
        InsertNode(parent, std::move(item));
    } else {
        // The folder's parent is not in the tree (never opened, or gone since): dropped.
        item->Abandon();
    }
    return true;
}

bool uiExplorerTreeCtrl::ProcessResults(std::chrono::microseconds budget)
{
    const auto end = std::chrono::steady_clock::now() + budget;
    while (ProcessResult())
        if (std::chrono::steady_clock::now() >= end)
            return true;
    return false;
}

void uiExplorerTreeCtrl::UpdateNode(uiExplorerTreeNode& node, std::shared_ptr<uiExplorerTreeItem> item)
{
    const bool replaced = node.item != item;
    SetNodeItem(node, item);
    std::string text = item->GetDisplayName();
    const bool renamed = text != node.text;
    if (renamed) {
        node.text = std::move(text);
        node.sortText = uiExplorerTreeItem::SortTextOf(node.text);
    }
    node.hasChildren = item->HasChildren() || !node.children.empty();
    m_view.NodeChanged(node);
    // A flag settled moves nothing.
    if ((renamed || replaced) && node.parent)
        SortChildren(*node.parent);
}

void uiExplorerTreeCtrl::SetSelectedPath(const utShellPath& path)
{
    m_selectedPath = path;
    m_selectedKey = uiExplorerTreeItem::KeyOf(path);
}

void uiExplorerTreeCtrl::SetNodeItem(uiExplorerTreeNode& node, std::shared_ptr<uiExplorerTreeItem> item)
{
    if (node.item == item)
        return;
    const bool expanded = node.item && node.item->expanded;
    if (node.item) {
        Watch(m_view, *node.item, false);
        node.item->node = nullptr;
        node.item->Abandon();
    }
    UnindexNode(node);
    node.item = std::move(item);
    node.item->expanded = expanded;
    node.item->node = &node;
    IndexNode(node);
    Watch(m_view, *node.item, true);
}

void uiExplorerTreeCtrl::InsertNode(uiExplorerTreeNode* parent, std::shared_ptr<uiExplorerTreeItem> item)
{
    auto made = std::make_unique<uiExplorerTreeNode>();
    uiExplorerTreeNode& node = *made;
    node.parent = parent;
    node.text = item->GetDisplayName();
    node.sortText = uiExplorerTreeItem::SortTextOf(node.text);
    node.hasChildren = item->HasChildren();
    node.item = std::move(item);
    node.item->node = &node;
    Watch(m_view, *node.item, true);
    size_t index = 0;
    if (parent) {
        // The new node goes straight to its sorted place, after any equal to it.
        auto& siblings = parent->children;
        const auto at = std::upper_bound(siblings.begin(), siblings.end(), node,
                                         [](const uiExplorerTreeNode& a, const auto& b) { return SortsBefore(a, *b); });
        index = size_t(at - siblings.begin());
        siblings.insert(at, std::move(made));
        parent->hasChildren = true;
        IndexNode(node);
    } else {
        m_desktop = std::move(made);
    }
    m_view.NodeInserted(node, index);

    const utShellPath& path = node.item->GetPath();
    if (node.item->GetKey() == m_selectedKey) {
        m_view.SelectNode(node);
    } else if (KeyIsAncestor(node.item->GetKey(), m_selectedKey)) {
        // At the top the computer holds every place here; the walk goes through the closest one.
        const bool toward = parent != m_desktop.get() || (m_topTowardSelected && m_topTowardSelected->IsEqual(path));
        if (toward) {
            m_view.ExpandNode(node);
            OnExpanding(node);
        }
    }
    if (parent && parent->item->expanded)
        m_view.ExpandNode(*parent);
}

void uiExplorerTreeCtrl::SortChildren(uiExplorerTreeNode& parent)
{
    std::vector<const uiExplorerTreeNode*> before;
    for (const auto& child : parent.children)
        before.push_back(child.get());
    std::stable_sort(parent.children.begin(), parent.children.end(),
                     [](const auto& a, const auto& b) { return SortsBefore(*a, *b); });
    bool moved = false;
    for (size_t i = 0; i < before.size(); ++i)
        moved = moved || before[i] != parent.children[i].get();
    if (moved)
        m_view.ChildrenSorted(parent);
}

void uiExplorerTreeCtrl::IndexNode(uiExplorerTreeNode& node)
{
    node.key = node.item->GetKey();
    if (node.parent)
        node.parent->childrenByKey.emplace(node.key, &node);
}

void uiExplorerTreeCtrl::UnindexNode(uiExplorerTreeNode& node)
{
    if (!node.parent)
        return;
    auto [first, last] = node.parent->childrenByKey.equal_range(node.key);
    for (auto it = first; it != last; ++it)
        if (it->second == &node) {
            node.parent->childrenByKey.erase(it);
            return;
        }
}

void uiExplorerTreeCtrl::ForgetNode(uiExplorerTreeNode& node)
{
    for (auto& child : node.children)
        ForgetNode(*child);
    if (m_caret == &node)
        m_caret = nullptr;
    if (node.item) {
        Watch(m_view, *node.item, false);
        // Work still queued for it is wasted, and its results have no place.
        node.item->node = nullptr;
        node.item->Abandon();
    }
}

void uiExplorerTreeCtrl::DeleteNode(uiExplorerTreeNode& node)
{
    m_view.NodeRemoving(node);
    ForgetNode(node);
    if (!node.parent) {
        m_desktop.reset();
        return;
    }
    UnindexNode(node);
    auto& siblings = node.parent->children;
    // Closing a folder takes its children from the back: no walk over the others.
    if (!siblings.empty() && siblings.back().get() == &node)
        siblings.pop_back();
    else
        siblings.erase(
            std::remove_if(siblings.begin(), siblings.end(), [&](const auto& n) { return n.get() == &node; }),
            siblings.end());
}

void uiExplorerTreeCtrl::DeleteChildren(uiExplorerTreeNode& node)
{
    while (!node.children.empty())
        DeleteNode(*node.children.back());
}

void uiExplorerTreeCtrl::OnExpanding(uiExplorerTreeNode& node)
{
    if (!node.item || node.item->expanded)
        return;
    node.item->expanded = true;
    if (&node == m_desktop.get())
        FillDesktop();
    else if (!node.item->ExchangeEnumerate(true))
        m_workers.QueueRequest(node.item);
}

void uiExplorerTreeCtrl::OnCollapsed(uiExplorerTreeNode& node)
{
    if (!node.item)
        return;
    node.item->expanded = false;
    // A closed folder takes the caret from the folders inside it, as a tree control does.
    for (const uiExplorerTreeNode* up = m_caret; up; up = up->parent)
        if (up->parent == &node) {
            m_view.SelectNode(node);
            break;
        }
    DeleteChildren(node);
    node.hasChildren = node.item->HasChildren();
    m_view.NodeChanged(node);
}

void uiExplorerTreeCtrl::Collapse(uiExplorerTreeNode& node)
{
    m_view.CollapseNode(node);
    OnCollapsed(node);
}

void uiExplorerTreeCtrl::OnSelChanged(uiExplorerTreeNode* node)
{
    m_caret = node;
    if (node && node->item)
        SetSelectedPath(node->item->GetPath());
    if (selectionChanged)
        selectionChanged();
}

void uiExplorerTreeCtrl::FillDesktop()
{
    std::vector<utShellPath> places{utShellPath(utKnownFolderComputer), utShellPath(utKnownFolderNetwork),
                                    utShellPath(utKnownFolderUsersFiles), utShellPath(utKnownFolderLibraries)};
    for (utShellPath& folder : m_lister(utShellPath(utFolderDesktop)))
        if (folder.IsFileSystem())
            places.push_back(std::move(folder));
    m_topTowardSelected.reset();
    for (const utShellPath& place : places)
        if (!place.IsNull() && IsAncestor(place, m_selectedPath) &&
            (!m_topTowardSelected || ListLength(place) > ListLength(*m_topTowardSelected)))
            m_topTowardSelected = place;
    for (const utShellPath& place : places)
        QueueRefresh(place);
}

void uiExplorerTreeCtrl::ProcessChange(const ChangeNotification& change)
{
    switch (change.event) {
    case kRenameItem:
    case kRenameFolder:
        if (uiExplorerTreeNode* node = FindItem(change.first); node && !change.second.IsNull()) {
            // The children's places named the old folder: closed, it is listed anew when opened.
            Collapse(*node);
            auto renamed = std::make_shared<uiExplorerTreeItem>(change.second);
            SetNodeItem(*node, renamed);
            renamed->ExchangeRefresh(true);
            m_workers.QueueRequest(renamed);
        }
        break;
    case kCreate:
    case kMakeFolder:
    case kDriveAdded:
        if (change.first.IsBrowsableFolder())
            QueueRefresh(change.first);
        break;
    case kMediaInserted:
    case kMediaRemoved:
        if (uiExplorerTreeNode* node = FindItem(change.first)) {
            if (change.event == kMediaRemoved)
                Collapse(*node);
            if (!node->item->ExchangeRefresh(true))
                m_workers.QueueRequest(node->item);
        }
        break;
    case kDelete:
    case kRemoveFolder:
    case kDriveRemoved:
        if (uiExplorerTreeNode* node = FindItem(change.first))
            DeleteNode(*node);
        break;
    default: break;
    }
}

std::vector<uiExplorerTreeCtrl::ChangeNotification> uiExplorerTreeCtrl::DiffFolder(const uiExplorerTreeNode& node) const
{
    std::vector<ChangeNotification> changes;
    if (!node.item)
        return changes;
    const utShellPath& folder = node.item->GetPath();
    if (!folder.IsBrowsableFolder()) {
        // A folder its parent lists goes with the parent's change (which also sees a rename).
        const bool parentLists =
            node.parent && node.parent->item && IsImmediateParent(node.parent->item->GetPath(), folder);
        if (!parentLists)
            changes.push_back({kRemoveFolder, folder, {}});
        return changes;
    }
    if (!node.item->expanded && node.children.empty()) {
        // Not listed: only the child button may have changed.
        changes.push_back({kMediaInserted, folder, {}});
        return changes;
    }
    std::map<fs::path, utShellPath> onDisk;
    for (utShellPath& child : m_lister(folder))
        onDisk.emplace(ListOf(child), std::move(child));
    std::vector<utShellPath> gone;
    std::set<fs::path> shown;
    for (const auto& child : node.children) {
        const utShellPath& place = child->item->GetPath();
        if (!IsImmediateParent(folder, place))
            continue; // the Desktop's own places
        shown.insert(ListOf(place));
        if (!onDisk.count(ListOf(place)))
            gone.push_back(place);
    }
    std::vector<utShellPath> come;
    for (const auto& [list, place] : onDisk)
        if (!shown.count(list))
            come.push_back(place);
    if (gone.size() == 1 && come.size() == 1) {
        changes.push_back({kRenameFolder, gone.front(), come.front()});
        return changes;
    }
    for (const utShellPath& place : gone)
        changes.push_back({kRemoveFolder, place, {}});
    for (const utShellPath& place : come)
        changes.push_back({kMakeFolder, place, {}});
    return changes;
}

void uiExplorerTreeCtrl::OnFolderChanged(const std::string& folder)
{
    std::vector<uiExplorerTreeNode*> nodes;
    std::function<void(uiExplorerTreeNode&)> walk = [&](uiExplorerTreeNode& node) {
        if (node.item && WatchedFolder(*node.item) == folder)
            nodes.push_back(&node);
        for (auto& child : node.children)
            walk(*child);
    };
    if (m_desktop)
        walk(*m_desktop);
    std::vector<ChangeNotification> changes;
    for (uiExplorerTreeNode* node : nodes)
        for (ChangeNotification& change : DiffFolder(*node))
            changes.push_back(std::move(change));
    // Every change is looked up again: an earlier one may have taken a node away.
    for (const ChangeNotification& change : changes)
        ProcessChange(change);
}
