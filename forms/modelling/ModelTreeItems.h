#pragma once
// The items of the component list: one item for every node below the root group, top-level
// components as root items and a group's children under its item, each list in the order of the
// group's child list. An item reaches its node only through the id table (its data is an index
// into it) and the tree's FindNodeById, so an item whose node has gone maps to none. The table is
// cleared only when the list is filled anew (Populate); removed nodes leave their entries behind.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/Guid.h"

class cmModelTree;
class cmObjectNode;

struct ModelTreeItem {
    ModelTreeItem* parent = nullptr; // none for a top-level component's item
    std::vector<std::unique_ptr<ModelTreeItem>> children;
    size_t data = 0; // the index of the node's id in the table
    std::string text;
    int image = 0;      // 0-4 a component by combine mode, 5-9 a group
    int stateImage = 2; // 2 shown, 1 hidden
};

class ModelTreeItems {
public:
    static constexpr int kShownState = 2;
    static constexpr int kHiddenState = 1;

    // The image of a node: its combine mode (Replace and unknown modes as Add), 5 more for a group.
    static int ImageOf(const cmObjectNode& node);
    static int StateImageOf(const cmObjectNode& node);

    // Clears the table and the items, then inserts every node of the tree (none: empty).
    void Populate(const cmModelTree* tree);
    // An item for the node and its children: a top-level component after the item of the
    // sibling before it (first without one), a group's child last under its group's item. None
    // for the root group, a node already listed, or a child whose group has no item.
    ModelTreeItem* Insert(const cmObjectNode& node);
    // Deletes the node's item with its children; false when it has none.
    bool Remove(const GUID& id);
    // The item with that id in the table (depth first); none.
    ModelTreeItem* Find(const GUID& id) const;
    // The item's node; none when its data lies outside the table or the tree lacks the id.
    cmObjectNode* NodeOf(const ModelTreeItem& item, const cmModelTree* tree) const;
    // The id the item's data names; nil outside the table.
    GUID IdOf(const ModelTreeItem& item) const;
    // Text and images from the node; false when nothing changed.
    static bool Refresh(ModelTreeItem& item, const cmObjectNode& node);
    // The node's new id takes the old one's place in the table.
    bool ChangeId(const GUID& oldId, const GUID& newId);

    const std::vector<std::unique_ptr<ModelTreeItem>>& Roots() const { return m_roots; }
    // The list an item lives in (its parent's children, or the roots).
    const std::vector<std::unique_ptr<ModelTreeItem>>& Siblings(const ModelTreeItem& item) const;
    // The item's place in that list; -1 when it is not there.
    int RowOf(const ModelTreeItem& item) const;
    bool IsEmpty() const { return m_roots.empty(); }
    size_t TableSize() const { return m_ids.size(); }
    // Every item, depth first (parents before their children).
    std::vector<const ModelTreeItem*> AllItems() const;

private:
    std::unique_ptr<ModelTreeItem> MakeItem(const cmObjectNode& node);
    void InsertChildren(ModelTreeItem& item, const cmObjectNode& node);

    std::vector<std::unique_ptr<ModelTreeItem>> m_roots;
    std::vector<GUID> m_ids;
};
