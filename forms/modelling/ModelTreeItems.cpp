/*
 * Mirrors a component tree as a tree of list items and keeps it in step as nodes come, go or
 * change. MakeItem appends a node's id to the table and stores its index in the item; Find walks
 * the items and compares ids through that index. Lists own their items and an item points back to
 * its parent without owning it, which is how Siblings, RowOf and Remove find the right list. Item
 * pointers handed out hold until that item or one above it is removed, or Populate runs again.
 */
#include "forms/modelling/ModelTreeItems.h"

#include "components/cmGroupNode.h"
#include "components/cmModelTree.h"
#include "components/cmObjectNode.h"

namespace {

const cmGroupNode* AsGroup(const cmObjectNode& node) { return dynamic_cast<const cmGroupNode*>(&node); }

bool IsRootGroup(const cmObjectNode& node)
{
    const cmGroupNode* group = AsGroup(node);
    return group && group->IsRoot();
}

ModelTreeItem* FindIn(const std::vector<std::unique_ptr<ModelTreeItem>>& items, const std::vector<GUID>& ids,
                      const GUID& id)
{
    for (const std::unique_ptr<ModelTreeItem>& item : items) {
        // The search goes through the items and not the table, so an id left behind by a removed
        // item is not found.
        if (item->data < ids.size() && ids[item->data] == id)
            return item.get();
        if (ModelTreeItem* found = FindIn(item->children, ids, id))
            return found;
    }
    return nullptr;
}

void Collect(const std::vector<std::unique_ptr<ModelTreeItem>>& items, std::vector<const ModelTreeItem*>& out)
{
    for (const std::unique_ptr<ModelTreeItem>& item : items) {
        out.push_back(item.get());
        Collect(item->children, out);
    }
}

} // namespace

int ModelTreeItems::ImageOf(const cmObjectNode& node)
{
    const int mode = int(node.GetCombineMode());
    // The mode doubles as the image index: a group with mode 2 gets 7, and a mode outside 0 to 4
    // counts as 0, or 5 for a group.
    const int base = mode >= 0 && mode <= 4 ? mode : 0;
    return AsGroup(node) ? base + 5 : base;
}

int ModelTreeItems::StateImageOf(const cmObjectNode& node) { return node.IsVisible() ? kShownState : kHiddenState; }

void ModelTreeItems::Populate(const cmModelTree* tree)
{
    // Both go together, because the items' indexes mean nothing without the table they were made
    // for. Item pointers held from before are dangling after this.
    m_ids.clear();
    m_roots.clear();
    if (!tree)
        return;
    const cmGroupNode& root = tree->GetRoot();
    cmGroupNode::Position position = root.GetHeadPosition();
    while (cmObjectNode* node = root.GetNext(position)) {
        std::unique_ptr<ModelTreeItem> item = MakeItem(*node);
        InsertChildren(*item, *node);
        m_roots.push_back(std::move(item));
    }
}

std::unique_ptr<ModelTreeItem> ModelTreeItems::MakeItem(const cmObjectNode& node)
{
    auto item = std::make_unique<ModelTreeItem>();
    // The size before the append is the index the id is about to get: with three ids in the table
    // the new one is at 3. The parent is left for the caller to set.
    item->data = m_ids.size();
    m_ids.push_back(node.GetId());
    Refresh(*item, node);
    return item;
}

void ModelTreeItems::InsertChildren(ModelTreeItem& item, const cmObjectNode& node)
{
    const cmGroupNode* group = AsGroup(node);
    if (!group)
        return;
    cmGroupNode::Position position = group->GetHeadPosition();
    while (cmObjectNode* child = group->GetNext(position)) {
        std::unique_ptr<ModelTreeItem> childItem = MakeItem(*child);
        // The address stays good when the item is moved into its list below, as the move passes on
        // the pointer and not the item.
        childItem->parent = &item;
        InsertChildren(*childItem, *child);
        item.children.push_back(std::move(childItem));
    }
}

ModelTreeItem* ModelTreeItems::Insert(const cmObjectNode& node)
{
    const cmGroupNode* parent = node.GetParent();
    // Just the node itself is looked up. InsertChildren adds everything below it unchecked, so
    // those nodes must not be listed elsewhere already.
    if (IsRootGroup(node) || !parent || Find(node.GetId()))
        return nullptr;
    std::vector<std::unique_ptr<ModelTreeItem>>* list = &m_roots;
    ModelTreeItem* parentItem = nullptr;
    size_t at = 0;
    if (parent->IsRoot()) {
        // The place stays 0 unless the sibling before it is listed at the top level; with that
        // sibling in row 2 the new item goes to row 3.
        GUID before{};
        if (parent->GetPrevSiblingId(node.GetId(), before) && !utUuidIsNil(before))
            if (ModelTreeItem* previous = Find(before); previous && !previous->parent)
                at = size_t(RowOf(*previous) + 1);
    } else {
        parentItem = Find(parent->GetId());
        if (!parentItem)
            return nullptr;
        list = &parentItem->children;
        at = list->size();
    }
    // Made after the checks above, so a refused node adds nothing to the table.
    std::unique_ptr<ModelTreeItem> item = MakeItem(node);
    item->parent = parentItem;
    InsertChildren(*item, node);
    ModelTreeItem* inserted = item.get();
    list->insert(list->begin() + std::ptrdiff_t(at), std::move(item));
    return inserted;
}

bool ModelTreeItems::Remove(const GUID& id)
{
    ModelTreeItem* item = Find(id);
    if (!item)
        return false;
    auto& list = item->parent ? item->parent->children : m_roots;
    // Erasing destroys the whole subtree. The ids stay in the table, since taking them out would
    // shift the indexes of the other items.
    list.erase(list.begin() + RowOf(*item));
    return true;
}

ModelTreeItem* ModelTreeItems::Find(const GUID& id) const { return FindIn(m_roots, m_ids, id); }

cmObjectNode* ModelTreeItems::NodeOf(const ModelTreeItem& item, const cmModelTree* tree) const
{
    if (!tree || item.data >= m_ids.size())
        return nullptr;
    return tree->FindNodeById(m_ids[item.data]);
}

GUID ModelTreeItems::IdOf(const ModelTreeItem& item) const
{
    return item.data < m_ids.size() ? m_ids[item.data] : GUID{};
}

bool ModelTreeItems::Refresh(ModelTreeItem& item, const cmObjectNode& node)
{
    const int image = ImageOf(node);
    const int state = StateImageOf(node);
    // Compared first, so that the result tells a caller whether the item needs redrawing.
    if (item.text == node.GetName() && item.image == image && item.stateImage == state)
        return false;
    item.text = node.GetName();
    item.image = image;
    item.stateImage = state;
    return true;
}

bool ModelTreeItems::ChangeId(const GUID& oldId, const GUID& newId)
{
    ModelTreeItem* item = Find(oldId);
    if (!item)
        return false;
    // The item keeps its index and its place, so nothing else has to be updated. Whether newId is
    // already in use is not checked.
    m_ids[item->data] = newId;
    return true;
}

const std::vector<std::unique_ptr<ModelTreeItem>>& ModelTreeItems::Siblings(const ModelTreeItem& item) const
{
    return item.parent ? item.parent->children : m_roots;
}

int ModelTreeItems::RowOf(const ModelTreeItem& item) const
{
    const auto& list = Siblings(item);
    // Compares addresses and not contents, so a copy of an item gives -1.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &item)
            return int(i);
    return -1;
}

std::vector<const ModelTreeItem*> ModelTreeItems::AllItems() const
{
    std::vector<const ModelTreeItem*> out;
    Collect(m_roots, out);
    return out;
}
