#pragma once
// The component list's rules: it mirrors the job's component tree as a cmModelTreeMonitor (the
// items of ModelTreeItems), draws the selection from the nodes' flags and never keeps one of its
// own, and turns clicks, keys, menus and drags into changes of the tree with undo records. The
// window that shows the items (the shell's tree view, a fake in tests) is reached through
// uiIModelTreeWindow; it only reads the items and is told what changed.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "components/cmModelTree.h"
#include "forms/modelling/ModelTreeItems.h"
#include "foundation/services/IKorvaneGraphicsView.h"

class KorvaneCadDoc;
class KorvaneModelManager;
struct utPopupMenuState;

// What the list needs of its window.
class uiIModelTreeWindow {
public:
    virtual ~uiIModelTreeWindow() = default;
    // Around every change of the items' structure (insertions, removals, a new fill).
    virtual void BeginItemsChange() = 0;
    virtual void EndItemsChange() = 0;
    // One item's text or images changed, or its label must be drawn again.
    virtual void ItemChanged(const ModelTreeItem& item) = 0;
    virtual void EnsureItemVisible(const ModelTreeItem& item) = 0;
    // Opens the label editor on the item; the window answers with uiModelTreeCtrl::EndLabelEdit.
    virtual void StartLabelEdit(const ModelTreeItem& item) = 0;
    // The cursor in screen pixels (menus open beside it).
    virtual utPixelPoint CursorPosition() const = 0;
    // Scrolls one line; false when the first visible item stayed.
    virtual bool ScrollOneLine(bool up) = 0;
};

// Where a click or a tip fell on an item's row.
enum class uiModelTreeHit { Nowhere, Row, Image, Label, StateImage };

// The picture a drag carries: one line per selected node.
struct uiModelTreeDragLine {
    int image = 0;
    std::string text;
    int iconX = 0, iconY = 0;
    int textX = 0, textY = 0;
};
struct uiModelTreeDragImage {
    int width = 0, height = 0; // white, the transparent colour
    std::vector<uiModelTreeDragLine> lines;
};

class uiModelTreeCtrl : public cmModelTreeMonitor {
public:
    static constexpr int kControlId = 1690;
    static constexpr int kClickTimerMs = 750;  // timers 1066 and 1805
    static constexpr int kScrollFirstMs = 500; // timer 1812
    static constexpr int kScrollRepeatMs = 100;
    static constexpr int kScrollZone = 20;
    static constexpr int kIconSize = 16;
    static constexpr int kDropCursor = 521;
    static constexpr int kNoDropCursor = 519;
    static constexpr int kEmptyListText = 829;
    static constexpr int kTipShownMs = 10000;
    enum Menu : int { kComponentMenu = 613, kSelectionMenu = 615, kActiveMenu = 616, kMissingMasterMenu = 617 };
    enum Command : int {
        kEditMissing = 33278,
        kDeleteMissing = 33279,
        kEditComponent = 33299,
        kModeAdd = 33300,
        kModeSubtract = 33301,
        kModeMergeHighest = 33302,
        kModeMergeLowest = 33303,
        kCopyPreview = 33304,
        kDuplicate = 33305,
        kDeleteComponent = 33306,
        kRename = 33307,
        kShowSelected = 33308,
        kHideSelected = 33311,
        kDeleteSelected = 33324,
        kGroup = 33325,
        kUngroup = 33326,
        kCopySelected = 33327,
        kUngroupSelected = 33328,
        kNotImplemented = 33329,
        kUngroupedOnly = 33333,
        kToBack = 33335,
        kToFront = 33336,
        kEndEditing = 33337,
        kProperties = 33340,
        kModeMultiply = 33349,
        kShowAll = 33379,
        kShowThis = 33380,
        kHideThis = 33381,
        kHideAll = 33382,
        kShowOnlyThis = 33383,
        kHideOnlyThis = 33384,
        kSaveClipart = 33605,
    };
    // Keys the list answers (virtual-key codes).
    enum Key : int { kKeyPageUp = 0x21, kKeyPageDown = 0x22, kKeyUp = 0x26, kKeyDown = 0x28, kKeyDelete = 0x2E };
    static constexpr int kPageUpCommand = 57652;
    static constexpr int kPageDownCommand = 57651;
    static constexpr int kGroupUndoName = 786;

    uiModelTreeCtrl() = default;
    ~uiModelTreeCtrl() override;

    // The window: setting one fills the items from the tree attached meanwhile (none forgets it).
    void SetWindow(uiIModelTreeWindow* window);
    uiIModelTreeWindow* GetWindow() const { return m_window; }
    void SetDoubleClickCommands(int left, int right)
    {
        m_doubleClickCommand = left;
        m_rightDoubleClickCommand = right;
    }
    void SetBackgroundColour(std::uint32_t colour) { m_background = colour; }
    std::uint32_t GetBackgroundColour() const { return m_background; }

    // -- Following the tree.
    bool AttachTree(cmModelTree* tree) override;
    bool DetachTree() override;
    void OnNodeAdded(cmObjectNode* node) override;
    void OnNodeRemoved(cmObjectNode* node) override;
    void OnNodeChanged(cmObjectNode* node) override;
    void OnNodeNameChanged(cmObjectNode* node) override;
    void OnNodeSelected(cmObjectNode* node) override { ShowNode(node); }
    void OnNodeDeselected(cmObjectNode* node) override { ShowNode(node); }
    void OnComponentActivated(cmObjectNode* node) override { ShowNode(node); }
    void OnNodeIdChanged(cmObjectNode* node, const GUID& oldId) override;
    void OnNodeShown(cmObjectNode* node) override { RefreshState(node); }
    void OnNodeHidden(cmObjectNode* node) override { RefreshState(node); }
    void OnTreeChanged() override;

    const ModelTreeItems& Items() const { return m_items; }
    cmObjectNode* NodeOf(const ModelTreeItem* item) const;
    ModelTreeItem* ItemOf(const cmObjectNode* node) const;
    // Drawing: the node's label is drawn selected, bold for the active component.
    bool IsItemSelected(const ModelTreeItem& item) const;
    bool IsActiveItem(const ModelTreeItem& item) const;
    bool IsEditingLabel() const { return m_editingLabel; }
    bool IsDragging() const { return m_dragging; }

    // -- Counts and visibility of the top-level components (0 without a tree).
    int CountVisible() const;
    int CountHidden() const;
    void SetAllVisible(bool visible);
    // Every other top-level component gets othersVisible, the node the opposite.
    void ShowOnly(cmObjectNode* node, bool othersVisible);

    // The selected top-level components moved next to the reference (before it, or after it with
    // after); a selected reference gives way to the last unselected node before it (none: the
    // end). True when any node moved.
    bool MoveSelectedRelativeTo(cmObjectNode* reference, bool after);
    // The ids of the top-level components in list order.
    std::vector<GUID> TopLevelOrder() const;
    bool AnySelectedInsideGroup() const;

    // -- What the window hands on.
    void OnClick(const ModelTreeItem* item, uiModelTreeHit hit);
    void OnDoubleClick(const ModelTreeItem* item, uiModelTreeHit hit, bool left);
    void OnKey(int key);
    void OnRightClick(const ModelTreeItem* item);
    // Label editing: allowed while the list started it; the end gets the text typed (none when
    // cancelled) and answers whether the new name was taken.
    bool BeginLabelEdit(const ModelTreeItem& item);
    bool EndLabelEdit(const ModelTreeItem& item, const std::optional<std::string>& text);
    // The tip over an item's image, label or state image; empty elsewhere.
    std::string TooltipText(const ModelTreeItem* item, uiModelTreeHit hit) const;
    static std::string TooltipText(const cmObjectNode& node, bool metric, const std::string& units);

    // -- Dragging. Begin: false when the item cannot be dragged (a child item, none, no image).
    bool BeginDrag(const ModelTreeItem* item);
    struct DragFeedback {
        const ModelTreeItem* target = nullptr;
        bool after = false;
        int cursor = kNoDropCursor;
    };
    // The cursor over an item (none: target and mark stay), lowerHalf where it lies on the row,
    // y and the client height for the auto-scroll.
    DragFeedback DragOver(const ModelTreeItem* item, bool lowerHalf, int y, int clientHeight);
    const DragFeedback& CurrentDrop() const { return m_drop; }
    // The release over an item (none: no drop); true when the order changed.
    bool EndDrag(const ModelTreeItem* item, bool lowerHalf);
    void CancelDrag();
    // The picture of the selected nodes: labels measured by textWidth, lines lineHeight high.
    template <class TextWidth> uiModelTreeDragImage BuildDragImage(int lineHeight, TextWidth&& textWidth) const;

    // -- Menus.
    // The command chosen from the menu shown with those greyed items and the mode check marks;
    // 0 none, -1 without a document.
    int ShowMenu(int menuId, const std::vector<int>& greyed);
    // The greyed items and check marks of a menu for the node (613) or the selection.
    static std::vector<int> GreyedItems(const cmObjectNode& node);
    std::vector<int> CheckedModes() const;
    // Carries out a menu command for the node (none: the selection); true when the composite
    // must be rebuilt.
    bool RunCommand(int command, cmObjectNode* node);
    void SetSelectedCombineMode(int mode);
    bool CopySelectedToClipboard();
    // Asks for the file, then writes the node as clipart; false on Cancel or failure.
    bool SaveAsClipart(cmObjectNode* node);

private:
    void Populate();
    void ShowNode(cmObjectNode* node);
    void RefreshState(cmObjectNode* node);
    void StartClickTimer();
    void StopClickTimers();
    void StartScrollTimer(int ms);
    void StopScrollTimer();
    void OnScrollTimer();
    bool ComponentMenu(cmObjectNode* node);
    bool SelectionMenu();
    bool PushOrderChange(const std::vector<GUID>& before);
    bool DeleteSelected(bool rebuild);
    KorvaneModelManager* Models() const;
    static KorvaneCadDoc* Document();

    uiIModelTreeWindow* m_window = nullptr;
    ModelTreeItems m_items;
    int m_doubleClickCommand = 0;
    int m_rightDoubleClickCommand = 0;
    std::uint32_t m_background = 0x0000FF; // RGB(255, 0, 0) until the pane sets its own
    GUID m_lastClicked{};
    bool m_renameArmed = false;
    int m_clickTimer = 0;  // 1066
    int m_disarmTimer = 0; // 1805
    bool m_editingLabel = false;
    bool m_dragging = false;
    GUID m_dragged{};
    DragFeedback m_drop;
    GUID m_dropTarget{};
    int m_scrollTimer = 0; // 1812
    int m_dragY = 0;
    int m_dragClientHeight = 0;
};

template <class TextWidth>
uiModelTreeDragImage uiModelTreeCtrl::BuildDragImage(int lineHeight, TextWidth&& textWidth) const
{
    uiModelTreeDragImage picture;
    cmModelTree* tree = GetTree();
    if (!tree)
        return picture;
    std::vector<cmObjectNode*> selected;
    tree->GetSelectedNodes(selected, true);
    if (selected.empty())
        return picture;
    int widest = 0;
    for (size_t i = 0; i < selected.size(); ++i) {
        uiModelTreeDragLine line;
        line.image = ModelTreeItems::ImageOf(*selected[i]);
        line.text = selected[i]->GetName();
        const int top = int(i) * (lineHeight + 2) + 1;
        line.iconX = 3;
        line.iconY = top + (lineHeight - kIconSize) / 2;
        line.textX = 3 + kIconSize;
        line.textY = top;
        widest = std::max(widest, int(textWidth(line.text)));
        picture.lines.push_back(std::move(line));
    }
    picture.width = widest + kIconSize + 2;
    picture.height = (lineHeight + 2) * int(selected.size());
    return picture;
}
