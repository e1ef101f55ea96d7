/*
 * Keeps a list of displayed items in step with the model tree and turns clicks, keys, drags and
 * menu choices on them into changes of that tree. Tree notifications update m_items and tell the
 * window, which may be absent; items and nodes find each other by id through NodeOf and ItemOf.
 * Clicking an item twice starts a rename by way of two chained timers. A drag runs through
 * BeginDrag, DragOver and EndDrag, and CancelDrag resets it. Menu choices end in RunCommand, whose
 * result tells OnRightClick whether to rebuild the composite model.
 */
#include "forms/modelling/uiModelTreeCtrl.h"

#include <memory>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "components/KorvaneModelManager.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmClipartData.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmGroupNode.h"
#include "components/cmObjectNode.h"
#include "components/rlfDrawableRelief.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utPopupMenu.h"
#include "foundation/services/utTimerHost.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/TextTrim.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"

namespace {

// The position in this array is the combine mode itself: ModeOfCommand turns a command into its
// index, which is later cast to cmCombineMode, and CheckedModes goes the other way. Reordering the
// entries would change what the menu commands set. Replace has no entry.
constexpr int kModeCommands[] = {uiModelTreeCtrl::kModeAdd, uiModelTreeCtrl::kModeSubtract,
                                 uiModelTreeCtrl::kModeMergeHighest, uiModelTreeCtrl::kModeMergeLowest,
                                 uiModelTreeCtrl::kModeMultiply};

std::string Text(unsigned id)
{
    std::string text;
    LookupString(id, text);
    return text;
}

// A node without a parent counts as not top-level, and the first test also guards the IsRoot call.
bool IsTopLevel(const cmObjectNode& node) { return node.GetParent() && node.GetParent()->IsRoot(); }

int ModeOfCommand(int command)
{
    for (int mode = 0; mode < 5; ++mode)
        if (kModeCommands[mode] == command)
            return mode;
    // Tells RunCommand that the command is no mode, so that it goes on to its switch.
    return -1;
}

std::string Number(double value, bool metric) { return FormatDouble(value, 3, metric ? 3 : 4, 1); }

} // namespace

uiModelTreeCtrl::~uiModelTreeCtrl()
{
    // The timer callbacks capture this, so none may be left pending when the object goes.
    StopClickTimers();
    StopScrollTimer();
}

KorvaneCadDoc* uiModelTreeCtrl::Document() { return KorvaneCadDoc::GetActive(); }

// Null when no tree is attached or when the attached tree is not a KorvaneModelManager, so callers
// here test it before using its methods.
KorvaneModelManager* uiModelTreeCtrl::Models() const { return dynamic_cast<KorvaneModelManager*>(GetTree()); }

// A window set after the tree was attached has seen none of the earlier fills, hence the fill
// here. Passing null takes the window away and leaves the items as they are.
void uiModelTreeCtrl::SetWindow(uiIModelTreeWindow* window)
{
    m_window = window;
    if (m_window)
        Populate();
}

bool uiModelTreeCtrl::AttachTree(cmModelTree* tree)
{
    // The base's detach is named so that the override below does not run: it would fill the items
    // once more, and the Populate after attaching is enough.
    if (GetTree())
        cmModelTreeMonitor::DetachTree();
    const bool attached = cmModelTreeMonitor::AttachTree(tree);
    Populate();
    return attached;
}

bool uiModelTreeCtrl::DetachTree()
{
    // The drag and the click timers refer to nodes of the tree being left, so they end before it
    // is detached.
    CancelDrag();
    StopClickTimers();
    const bool detached = cmModelTreeMonitor::DetachTree();
    Populate();
    return detached;
}

void uiModelTreeCtrl::Populate()
{
    // The drop target is kept by id; the item it pointed at goes with the fill.
    m_drop.target = nullptr;
    // The two window calls bracket the change of the items. Without a window the items are filled
    // all the same.
    if (m_window)
        m_window->BeginItemsChange();
    m_items.Populate(GetTree());
    if (m_window)
        m_window->EndItemsChange();
}

void uiModelTreeCtrl::OnTreeChanged() { Populate(); }

void uiModelTreeCtrl::OnNodeAdded(cmObjectNode* node)
{
    if (!node)
        return;
    if (m_window)
        m_window->BeginItemsChange();
    m_items.Insert(*node);
    if (m_window)
        m_window->EndItemsChange();
}

void uiModelTreeCtrl::OnNodeRemoved(cmObjectNode* node)
{
    if (!node)
        return;
    // A node going away under a drag ends it: nothing may point at it.
    if (m_dragging && (node->GetId() == m_dragged || node->GetId() == m_dropTarget))
        CancelDrag();
    // A node that has no item leaves the window undisturbed.
    if (!m_items.Find(node->GetId()))
        return;
    if (m_window)
        m_window->BeginItemsChange();
    m_items.Remove(node->GetId());
    if (m_window)
        m_window->EndItemsChange();
}

void uiModelTreeCtrl::OnNodeChanged(cmObjectNode* node)
{
    // Refresh stands before the window test, so the item is brought up to date even with no
    // window. The window is told only when Refresh returns true.
    if (ModelTreeItem* item = ItemOf(node); item && ModelTreeItems::Refresh(*item, *node) && m_window)
        m_window->ItemChanged(*item);
}

void uiModelTreeCtrl::OnNodeNameChanged(cmObjectNode* node) { OnNodeChanged(node); }

void uiModelTreeCtrl::RefreshState(cmObjectNode* node) { OnNodeChanged(node); }

// By now the node carries its new id, so the old one has to be passed in to find the item. Without
// this step ItemOf, which looks up by the node's present id, would miss it.
void uiModelTreeCtrl::OnNodeIdChanged(cmObjectNode* node, const GUID& oldId)
{
    if (node)
        m_items.ChangeId(oldId, node->GetId());
}

void uiModelTreeCtrl::ShowNode(cmObjectNode* node)
{
    if (ModelTreeItem* item = ItemOf(node); item && m_window) {
        m_window->ItemChanged(*item);
        m_window->EnsureItemVisible(*item);
    }
}

// Null for a null item or when no node is found for it in the current tree, so callers test the
// result and not just the item.
cmObjectNode* uiModelTreeCtrl::NodeOf(const ModelTreeItem* item) const
{
    return item ? m_items.NodeOf(*item, GetTree()) : nullptr;
}

ModelTreeItem* uiModelTreeCtrl::ItemOf(const cmObjectNode* node) const
{
    return node ? m_items.Find(node->GetId()) : nullptr;
}

bool uiModelTreeCtrl::IsItemSelected(const ModelTreeItem& item) const
{
    const cmObjectNode* node = NodeOf(&item);
    return node && node->IsSelected();
}

bool uiModelTreeCtrl::IsActiveItem(const ModelTreeItem& item) const
{
    // A matching id is not enough: the item must also still have a node in the tree.
    return m_items.IdOf(item) == cmActiveComponentId() && NodeOf(&item);
}

// -- Counts and visibility.

int uiModelTreeCtrl::CountVisible() const
{
    int count = 0;
    if (cmModelTree* tree = GetTree()) {
        cmGroupNode::Position position = tree->GetRoot().GetHeadPosition();
        while (cmObjectNode* node = tree->GetRoot().GetNext(position))
            count += node->IsVisible() ? 1 : 0;
    }
    return count;
}

// The root's count less the visible nodes, so both figures must come from the same list: 7 nodes
// with 3 visible give 4 hidden. Zero without a tree.
int uiModelTreeCtrl::CountHidden() const
{
    cmModelTree* tree = GetTree();
    return tree ? int(tree->GetRoot().GetCount()) - CountVisible() : 0;
}

void uiModelTreeCtrl::SetAllVisible(bool visible)
{
    cmModelTree* tree = GetTree();
    if (!tree)
        return;
    // The lock lasts to the end of the function and so covers the whole loop, not one node at a
    // time.
    cmCompositeUpdateLock lock(Models(), false, false);
    cmGroupNode::Position position = tree->GetRoot().GetHeadPosition();
    while (cmObjectNode* node = tree->GetRoot().GetNext(position))
        node->SetVisible(visible);
}

void uiModelTreeCtrl::ShowOnly(cmObjectNode* only, bool othersVisible)
{
    cmModelTree* tree = GetTree();
    if (!tree || !only)
        return;
    cmCompositeUpdateLock lock(Models(), false, false);
    cmGroupNode::Position position = tree->GetRoot().GetHeadPosition();
    // With othersVisible false the chosen node is shown and the rest hidden; with true it is
    // hidden and the rest shown. RunCommand uses the first for kShowOnlyThis and the second for
    // kHideOnlyThis.
    while (cmObjectNode* node = tree->GetRoot().GetNext(position))
        node->SetVisible(node == only ? !othersVisible : othersVisible);
}

// -- Moving.

std::vector<GUID> uiModelTreeCtrl::TopLevelOrder() const
{
    // Stays empty without a tree.
    std::vector<GUID> ids;
    if (cmModelTree* tree = GetTree())
        tree->GetChildIds(ids, GUID{});
    return ids;
}

// Works by taking the selected nodes out of the tree and putting them back elsewhere, so the
// reference is carried across by id. A null reference sends them to the end; one without a parent
// is refused.
bool uiModelTreeCtrl::MoveSelectedRelativeTo(cmObjectNode* reference, bool after)
{
    cmModelTree* tree = GetTree();
    if (!tree || (reference && !reference->GetParent()))
        return false;
    // A selected reference would itself be detached below, leaving nothing to insert beside. With
    // A, B, C, D, where B and C are selected and C is the reference, A takes its place.
    if (reference && reference->IsSelected()) {
        // The last unselected sibling before it stands in; none sends the selection to the end.
        cmGroupNode* parent = reference->GetParent();
        cmObjectNode* standIn = nullptr;
        cmGroupNode::Position position = parent->GetHeadPosition();
        while (cmObjectNode* node = parent->GetNext(position)) {
            if (node == reference)
                break;
            if (!node->IsSelected())
                standIn = node;
        }
        reference = standIn;
    }
    const GUID referenceId = reference ? reference->GetId() : GUID{};
    // Detach the selected top-level components, in the order of the selection list.
    std::vector<cmObjectNode*> selected;
    tree->GetSelectedNodes(selected, true);
    std::vector<std::unique_ptr<cmObjectNode>> taken;
    for (cmObjectNode* node : selected) {
        // Selected nodes deeper in the tree stay where they are.
        if (!IsTopLevel(*node))
            continue;
        std::unique_ptr<cmObjectNode> removed = tree->RemoveNode(node->GetId());
        if (!removed)
            continue;
        // From here the vector owns the node until it is inserted again, so the link to its former
        // parent is cleared.
        removed->SetParent(nullptr);
        taken.push_back(std::move(removed));
    }
    // Nothing has been removed at this point, so the tree is as it was.
    if (taken.empty())
        return false;
    if (reference && after) {
        // Each node goes directly after the reference, so the last must go in first to keep the
        // order. With X, Y, Z taken and reference R, the steps give R Z, then R Y Z, then R X Y Z.
        for (auto it = taken.rbegin(); it != taken.rend(); ++it)
            tree->InsertNodeAfter(std::move(*it), referenceId);
    } else if (reference) {
        // Here the forward order is right: X R, then X Y R, then X Y Z R.
        for (std::unique_ptr<cmObjectNode>& node : taken)
            tree->InsertNodeBefore(std::move(node), referenceId);
    } else {
        for (std::unique_ptr<cmObjectNode>& node : taken)
            tree->AddNode(std::move(node), true, GUID{});
    }
    return true;
}

// Call it after the move, with the order taken before it. EndDrag also relies on the result: false
// means that the composite model need not be rebuilt.
bool uiModelTreeCtrl::PushOrderChange(const std::vector<GUID>& before)
{
    const std::vector<GUID> after = TopLevelOrder();
    KorvaneCadDoc* document = Document();
    // A move that left the order as it was makes no undo step.
    if (!document || after == before)
        return false;
    document->AddUndoState(std::make_unique<umComponentOrderChange>(615, GUID{}, before, after));
    return true;
}

// One selected node inside a group is enough for true, and DeleteSelected and SelectionMenu then
// refuse the whole selection.
bool uiModelTreeCtrl::AnySelectedInsideGroup() const
{
    std::vector<cmObjectNode*> selected;
    if (cmModelTree* tree = GetTree())
        tree->GetSelectedNodes(selected, true);
    for (const cmObjectNode* node : selected)
        if (node->IsInsideGroup())
            return true;
    return false;
}

// -- Clicks, keys and label editing.

void uiModelTreeCtrl::StartClickTimer()
{
    StopClickTimers();
    // The first timer arms renaming and the second disarms it after the same time again. With a
    // period of T, a second click on the same node starts a rename when it comes between T and 2T
    // after the first; a quicker one belongs to a double click.
    m_clickTimer = GetTimerHost().StartTimer(kClickTimerMs, false, [this] {
        // The one-shot timer has run, so its id is dropped before StopClickTimers could kill it by
        // mistake.
        m_clickTimer = 0;
        m_renameArmed = true;
        m_disarmTimer = GetTimerHost().StartTimer(kClickTimerMs, false, [this] {
            m_disarmTimer = 0;
            m_renameArmed = false;
        });
    });
}

void uiModelTreeCtrl::StopClickTimers()
{
    if (m_clickTimer)
        GetTimerHost().KillTimer(m_clickTimer);
    if (m_disarmTimer)
        GetTimerHost().KillTimer(m_disarmTimer);
    m_clickTimer = m_disarmTimer = 0;
}

void uiModelTreeCtrl::OnClick(const ModelTreeItem* item, uiModelTreeHit hit)
{
    cmModelTree* tree = GetTree();
    if (!tree || m_dragging)
        return;
    cmObjectNode* node = NodeOf(item);
    if (node && hit == uiModelTreeHit::StateImage) {
        // The clicked node decides for the whole selection: if it is visible, all selected nodes
        // become hidden, including those that were hidden already, rather than each being toggled.
        const bool visible = !node->IsVisible();
        cmCompositeUpdateLock lock(Models(), false, false);
        if (node->IsSelected()) {
            std::vector<cmObjectNode*> selected;
            tree->GetSelectedNodes(selected, true);
            for (cmObjectNode* each : selected)
                each->SetVisible(visible);
        } else {
            node->SetVisible(visible);
        }
        return;
    }
    if (!node || (hit != uiModelTreeHit::Image && hit != uiModelTreeHit::Label)) {
        // Clicks beside the items or on the bare row clear the selection. Hits on other parts of
        // an item leave it alone.
        if (!item || hit == uiModelTreeHit::Nowhere || hit == uiModelTreeHit::Row)
            tree->DeselectAll();
        return;
    }
    // Reached with the same node clicked again while renaming is armed. The selection stays as it
    // is, and the timers are stopped so that they do not rearm during the edit.
    if (node->GetId() == m_lastClicked && m_renameArmed) {
        StopClickTimers();
        m_renameArmed = false;
        if (m_window)
            m_window->StartLabelEdit(*item);
        return;
    }
    // Restarting the pair makes this click the first of a possible rename, measured from now.
    StartClickTimer();
    m_renameArmed = false;
    m_lastClicked = node->GetId();
    const bool shift = IsKeyDown(kKeyShift);
    const bool ctrl = IsKeyDown(kKeyControl);
    // Shift is tested first, so Shift with Ctrl selects a range rather than toggling the node.
    if (shift) {
        if (KorvaneModelManager* models = Models())
            models->SelectComponentRange(node->GetId());
    } else if (ctrl) {
        node->SetSelected(!node->IsSelected());
    } else {
        tree->DeselectAll();
        node->SetSelected(true);
    }
}

void uiModelTreeCtrl::OnDoubleClick(const ModelTreeItem* item, uiModelTreeHit hit, bool left)
{
    // A double click on an item ends here whether or not it opens the properties: the right button
    // and the bare row do nothing. Elsewhere the configured command is posted, with 0 standing for
    // none.
    if (item && hit != uiModelTreeHit::Nowhere) {
        if (left && hit != uiModelTreeHit::Row && NodeOf(item))
            PostMainWindowCommand(kProperties);
        return;
    }
    const int command = left ? m_doubleClickCommand : m_rightDoubleClickCommand;
    if (command)
        PostMainWindowCommand(command);
}

void uiModelTreeCtrl::OnKey(int key)
{
    cmModelTree* tree = GetTree();
    // The page keys come before the tree test, so they work with no tree attached.
    if (key == kKeyPageUp || key == kKeyPageDown) {
        PostMainWindowCommand(key == kKeyPageUp ? kPageUpCommand : kPageDownCommand);
        return;
    }
    if (!tree)
        return;
    cmCompositeUpdateLock lock(Models(), false, false);
    if (key == kKeyUp || key == kKeyDown) {
        std::vector<cmObjectNode*> selected;
        tree->GetSelectedNodes(selected, true);
        // The arrows move a selection of exactly one top-level component. With none or several
        // selected there is no single place to move from.
        if (selected.size() != 1 || !IsTopLevel(*selected.front()))
            return;
        GUID next{};
        const bool found = key == kKeyUp ? tree->GetPrevSiblingId(selected.front()->GetId(), next)
                                         : tree->GetNextSiblingId(selected.front()->GetId(), next);
        cmObjectNode* to = found && !utUuidIsNil(next) ? tree->FindNodeById(next) : nullptr;
        // With no sibling on that side the present selection is kept, since it is cleared only
        // after this test.
        if (!to)
            return;
        selected.front()->SetSelected(false);
        to->SetSelected(true);
    } else if (key == kKeyDelete) {
        DeleteSelected(true);
    }
}

// The menu passes false for rebuild because OnRightClick rebuilds when RunCommand returns true;
// the Delete key passes true, as nothing after it would do so.
bool uiModelTreeCtrl::DeleteSelected(bool rebuild)
{
    KorvaneModelManager* models = Models();
    if (!models || AnySelectedInsideGroup())
        return false;
    std::vector<GUID> ids;
    models->GetSelectedIds(ids, true);
    if (ids.empty() || !models->DeleteComponentsWithIds(ids, true))
        return false;
    if (rebuild)
        models->UpdateCompositeModel(true, true);
    return true;
}

bool uiModelTreeCtrl::BeginLabelEdit(const ModelTreeItem& item)
{
    if (!NodeOf(&item))
        return false;
    m_editingLabel = true;
    return true;
}

bool uiModelTreeCtrl::EndLabelEdit(const ModelTreeItem& item, const std::optional<std::string>& text)
{
    m_editingLabel = false;
    KorvaneCadDoc* document = Document();
    cmObjectNode* node = NodeOf(&item);
    // A name of blanks only is refused as an empty one is; the name is kept trimmed.
    const std::string name = text ? std::string(TrimWhiteSpace(*text)) : std::string();
    // An edit ended without text is treated like an empty name. The window is told of the item
    // although nothing changed, so that it can show the node's own name in place of what was
    // typed.
    if (!document || !node || name.empty()) {
        if (node && m_window)
            m_window->ItemChanged(item);
        return false;
    }
    // The undo state is made while the node still has its old name, so it must come before
    // SetName.
    document->AddUndoState(std::make_unique<umComponentPropertyChange>(umComponentPropertyChange::NameRenamed,
                                                                       std::vector<cmObjectNode*>{node}, 2u));
    node->SetName(name);
    return true;
}

// -- Tips.

std::string uiModelTreeCtrl::TooltipText(const cmObjectNode& node, bool metric, const std::string& units)
{
    const int mode = int(node.GetCombineMode());
    std::string modeName;
    if (mode >= 0 && mode <= 4)
        modeName = Text(unsigned(775 + mode));
    else if (mode == 5)
        modeName = "Replace";
    else
        modeName = "** INVALID MODE **";
    std::string text = Text(795) + " " + modeName + "\r\n";
    text += Text(796) + " " + Number(node.GetZOffset(), metric);
    float lowest = 0, highest = 0;
    node.GetHeightRange(lowest, highest);
    // The height line appears when both ends of the range lie below kNoHeight; otherwise the tip
    // stops after the offset.
    if (lowest < kNoHeight && highest < kNoHeight) {
        // The offset is added to the thickness: a range from 1 to 4 with an offset of 2 gives 5.
        text += "\r\n" + Text(797) + " " + Number(double(highest) - double(lowest) + node.GetZOffset(), metric);
        text += " " + units;
    }
    return text;
}

std::string uiModelTreeCtrl::TooltipText(const ModelTreeItem* item, uiModelTreeHit hit) const
{
    const cmObjectNode* node = NodeOf(item);
    if (!node || hit == uiModelTreeHit::Nowhere || hit == uiModelTreeHit::Row)
        return {};
    return TooltipText(*node, IsMetric(), GetUnitsName());
}

// -- Dragging.

bool uiModelTreeCtrl::BeginDrag(const ModelTreeItem* item)
{
    m_drop = {};
    m_dropTarget = {};
    // Items under another item cannot be dragged, which keeps drags to the top level.
    if (!item || item->parent || !NodeOf(item))
        return false;
    // The picture serves here as a test: with no lines there is nothing to drag. Just the presence
    // of lines matters, so counting characters does for measuring widths.
    const uiModelTreeDragImage picture = BuildDragImage(16, [](const std::string& text) { return text.size(); });
    if (picture.lines.empty())
        return false;
    m_dragged = m_items.IdOf(*item);
    m_dragging = true;
    return true;
}

uiModelTreeCtrl::DragFeedback uiModelTreeCtrl::DragOver(const ModelTreeItem* item, bool lowerHalf, int y,
                                                        int clientHeight)
{
    if (!m_dragging)
        return {};
    // The position is kept for OnScrollTimer, which runs without a mouse event of its own.
    m_dragY = y;
    m_dragClientHeight = clientHeight;
    // With no item under the cursor the last target stays, while an item that cannot take the drop
    // clears it.
    if (item) {
        if (item->parent || !NodeOf(item)) {
            m_drop = {};
            m_dropTarget = {};
        } else {
            m_drop = {item, lowerHalf, kDropCursor};
            m_dropTarget = m_items.IdOf(*item);
        }
    }
    if (y < kScrollZone || y >= clientHeight - kScrollZone) {
        // A running timer is left alone; restarting it on each mouse move would keep putting off
        // the first scroll.
        if (!m_scrollTimer)
            StartScrollTimer(kScrollFirstMs);
    } else {
        StopScrollTimer();
    }
    return m_drop;
}

void uiModelTreeCtrl::StartScrollTimer(int ms)
{
    StopScrollTimer();
    m_scrollTimer = GetTimerHost().StartTimer(ms, false, [this] {
        // The id is cleared before the call because OnScrollTimer may start the next timer.
        // Clearing it afterwards would lose the new id.
        m_scrollTimer = 0;
        OnScrollTimer();
    });
}

void uiModelTreeCtrl::StopScrollTimer()
{
    if (m_scrollTimer)
        GetTimerHost().KillTimer(m_scrollTimer);
    m_scrollTimer = 0;
}

void uiModelTreeCtrl::OnScrollTimer()
{
    if (!m_dragging || !m_window)
        return;
    bool moved = false;
    if (m_dragY < kScrollZone)
        moved = m_window->ScrollOneLine(true);
    else if (m_dragY >= m_dragClientHeight - kScrollZone)
        moved = m_window->ScrollOneLine(false);
    // Scrolling repeats while lines still move and stops by itself at the end of the list. A later
    // DragOver within the zone starts it again with the first delay.
    if (moved)
        StartScrollTimer(kScrollRepeatMs);
}

void uiModelTreeCtrl::CancelDrag()
{
    m_dragging = false;
    m_dragged = {};
    m_drop = {};
    m_dropTarget = {};
    StopScrollTimer();
}

bool uiModelTreeCtrl::EndDrag(const ModelTreeItem* item, bool lowerHalf)
{
    if (!m_dragging)
        return false;
    // The ids are copied out first because CancelDrag clears them. The drag is therefore over
    // whichever way the function returns.
    const GUID draggedId = m_dragged;
    const GUID targetId = m_dropTarget;
    CancelDrag();
    cmModelTree* tree = GetTree();
    // The drop must land on the item that DragOver last accepted; a different item under the
    // cursor refuses it.
    if (!tree || !item || utUuidIsNil(draggedId) || utUuidIsNil(targetId) || m_items.IdOf(*item) != targetId)
        return false;
    cmObjectNode* dragged = tree->FindNodeById(draggedId);
    cmObjectNode* target = tree->FindNodeById(targetId);
    // Both nodes must be children of the root, so a drop changes the order and never the grouping.
    if (!dragged || !target || dragged == target || !IsTopLevel(*dragged) ||
        dragged->GetParent() != target->GetParent())
        return false;
    const std::vector<GUID> before = TopLevelOrder();
    m_dragging = true; // the moves' notifications come while the drop runs
    // The whole top-level selection moves, not just the dragged node. CancelDrag has already
    // emptied the drag's ids, so OnNodeRemoved finds no match and does not cancel while the nodes
    // are taken out.
    MoveSelectedRelativeTo(target, lowerHalf);
    m_dragging = false;
    if (!PushOrderChange(before))
        return false;
    if (KorvaneModelManager* models = Models())
        models->UpdateCompositeModel(true, true);
    return true;
}

// -- Menus.

std::vector<int> uiModelTreeCtrl::GreyedItems(const cmObjectNode& node)
{
    // A group cannot be edited as a component, and a single component cannot be ungrouped.
    if (dynamic_cast<const cmGroupNode*>(&node))
        return {kEditComponent};
    return {kUngroup, kUngroupedOnly};
}

std::vector<int> uiModelTreeCtrl::CheckedModes() const
{
    std::vector<int> checked;
    std::vector<cmObjectNode*> selected;
    if (cmModelTree* tree = GetTree())
        tree->GetSelectedNodes(selected, true);
    // The modes form the outer loop and the first match ends the inner one, so a command is listed
    // once however many nodes share its mode: modes 0, 0 and 2 check kModeAdd and
    // kModeMergeHighest.
    for (int mode = 0; mode < 5; ++mode)
        for (const cmObjectNode* node : selected)
            if (int(node->GetCombineMode()) == mode) {
                checked.push_back(kModeCommands[mode]);
                break;
            }
    return checked;
}

int uiModelTreeCtrl::ShowMenu(int menuId, const std::vector<int>& greyed)
{
    if (!Document() || !m_window)
        return -1;
    utPopupMenuState state;
    state.greyed = greyed;
    state.checked = CheckedModes();
    utPixelPoint at = m_window->CursorPosition();
    at.x += 2;
    at.y += 2;
    return TrackPopupMenu(menuId, at, state);
}

void uiModelTreeCtrl::OnRightClick(const ModelTreeItem* item)
{
    KorvaneCadDoc* document = Document();
    KorvaneModelManager* models = Models();
    if (m_dragging || !document || !models)
        return;
    if (cmObjectNode* node = NodeOf(item)) {
        // An unselected node joins the selection without clearing it, so a right click can lead to
        // the menu for several components.
        if (!node->IsSelected())
            node->SetSelected(true);
        if (kcCadObject* preview = document->FindComponentPreview(node)) {
            document->ClearSelection();
            document->GetSelection().AddTail(preview);
            document->InvalidateCadView(true);
        }
    }
    std::vector<cmObjectNode*> selected;
    models->GetSelectedNodes(selected, true);
    if (selected.empty())
        return;
    // The lock is held while the menu is open, while the command runs and during the rebuild.
    cmCompositeUpdateLock lock(models, true, true);
    // The count decides the menu, not the item clicked: a click beside the items with one
    // component selected still gives that component's menu.
    const bool rebuild = selected.size() == 1 ? ComponentMenu(selected.front()) : SelectionMenu();
    if (rebuild)
        models->UpdateCompositeModel(true, true);
}

bool uiModelTreeCtrl::ComponentMenu(cmObjectNode* node)
{
    KorvaneCadDoc* document = Document();
    if (!node || node->IsInsideGroup() || !document)
        return false;
    // The active component and one with a missing master get their menus before the preview is
    // looked for, so they need none. Other components must have a preview on a layer that the
    // document knows.
    if (dynamic_cast<cmActiveComponentNode*>(node))
        return RunCommand(ShowMenu(kActiveMenu, {}), node);
    if (node->IsMissingMaster())
        return RunCommand(ShowMenu(kMissingMasterMenu, {}), node);
    kcCadObject* preview = document->FindComponentPreview(node);
    if (!preview || !document->GetLayers().FindLayerById(preview->GetLayerId()))
        return false;
    return RunCommand(ShowMenu(kComponentMenu, GreyedItems(*node)), node);
}

bool uiModelTreeCtrl::SelectionMenu()
{
    if (AnySelectedInsideGroup())
        return false;
    // With no node passed, commands that need one do nothing, and kDuplicate takes the whole
    // selection.
    return RunCommand(ShowMenu(kSelectionMenu, {}), nullptr);
}

// The result says whether the composite model needs rebuilding, not whether the command worked: a
// rename or a copy returns false even when it succeeds.
bool uiModelTreeCtrl::RunCommand(int command, cmObjectNode* node)
{
    KorvaneCadDoc* document = Document();
    KorvaneModelManager* models = Models();
    if (command <= 0 || !document || !models)
        return false;
    // Mode commands are dealt with ahead of the switch, which has no cases for them.
    if (const int mode = ModeOfCommand(command); mode >= 0) {
        SetSelectedCombineMode(mode);
        return true;
    }
    switch (command) {
    case kEditComponent:
    case kEditMissing:
        if (node)
            models->ActivateComponent(node->GetId(), false);
        return false;
    case kCopyPreview: {
        kcCadObject* preview = node ? document->FindComponentPreview(node) : nullptr;
        if (preview) {
            kcCadObjectList list(false);
            list.AddTail(preview);
            document->CopyToClipboard(&list);
        }
        return false;
    }
    case kDuplicate: {
        bool copied = false;
        if (kcCadObject* preview = node ? document->FindComponentPreview(node) : nullptr) {
            kcCadObjectList list(false);
            list.AddTail(preview);
            copied = document->CopyToClipboard(&list);
        } else if (!node) {
            copied = CopySelectedToClipboard();
        }
        return copied && document->DoEditPaste(false, true);
    }
    case kDeleteComponent:
    case kDeleteMissing:
        return node && !node->IsInsideGroup() && models->DeleteComponentsWithIds({node->GetId()}, true);
    case kDeleteSelected: return DeleteSelected(false);
    case kRename:
        if (ModelTreeItem* item = ItemOf(node); item && m_window)
            m_window->StartLabelEdit(*item);
        return false;
    case kShowSelected:
    case kHideSelected: {
        std::vector<cmObjectNode*> selected;
        models->GetSelectedNodes(selected, false);
        for (cmObjectNode* each : selected)
            each->SetVisible(command == kShowSelected);
        return true;
    }
    case kGroup: return models->GroupSelectedComponents(kGroupUndoName, true) != nullptr;
    case kUngroup:
    case kUngroupSelected: return models->UnGroupSelectedComponents();
    case kCopySelected: CopySelectedToClipboard(); return false;
    case kNotImplemented: ShowMessage("Not Yet Implemented", 128); return false;
    case kToBack:
    case kToFront: {
        kcCadObject* preview = node ? document->FindComponentPreview(node) : nullptr;
        kcCadLayer* layer = preview ? document->GetLayers().FindLayerById(preview->GetLayerId()) : nullptr;
        // The view is redrawn only if the order changed. The order within a layer does not affect
        // the composite, hence the false below.
        if (layer && layer->MoveObjectInOrder(preview, command == kToFront))
            document->InvalidateCadView(true);
        return false;
    }
    case kEndEditing: return models->DeactivateComponent(false, true);
    case kProperties: PostMainWindowCommand(kProperties); return false;
    case kShowAll: SetAllVisible(true); return true;
    case kHideAll: SetAllVisible(false); return true;
    case kShowThis:
    case kHideThis:
        if (node)
            node->SetVisible(command == kShowThis);
        return node != nullptr;
    case kShowOnlyThis: ShowOnly(node, false); return node != nullptr;
    case kHideOnlyThis: ShowOnly(node, true); return node != nullptr;
    case kSaveClipart: SaveAsClipart(node); return false;
    default: return false;
    }
}

void uiModelTreeCtrl::SetSelectedCombineMode(int mode)
{
    KorvaneCadDoc* document = Document();
    cmModelTree* tree = GetTree();
    if (!document || !tree)
        return;
    std::vector<cmObjectNode*> selected;
    tree->GetSelectedNodes(selected, true);
    if (selected.empty())
        return;
    // Shift and Ctrl held together override the mode chosen, the one way here to set Replace,
    // which has no menu command.
    if (IsKeyDown(kKeyShift) && IsKeyDown(kKeyControl))
        mode = int(cmCombineMode::Replace);
    // Made before the loop, while the nodes still have their old modes, and one state covers the
    // whole selection.
    document->AddUndoState(
        std::make_unique<umComponentPropertyChange>(umComponentPropertyChange::NameChanged, selected, 4u));
    for (cmObjectNode* node : selected)
        node->SetCombineMode(cmCombineMode(mode));
}

bool uiModelTreeCtrl::CopySelectedToClipboard()
{
    KorvaneCadDoc* document = Document();
    cmModelTree* tree = GetTree();
    if (!document || !tree)
        return false;
    std::vector<cmObjectNode*> selected;
    tree->GetSelectedNodes(selected, false);
    kcCadObjectList list(false);
    for (cmObjectNode* node : selected)
        if (kcCadObject* preview = document->FindComponentPreview(node))
            list.AddTail(preview);
    // Selected nodes without a preview are left out. If none has one, the clipboard is not
    // touched.
    return !list.IsEmpty() && document->CopyToClipboard(&list);
}

bool uiModelTreeCtrl::SaveAsClipart(cmObjectNode* node)
{
    KorvaneModelManager* models = Models();
    if (!node || !models)
        return false;
    utSaveFileDialogRequest request;
    request.defaultExtension = "3dClip";
    request.filter = "3D Clipart (*.3dClip)|*.3dClip||";
    request.defaultName = node->GetName();
    // No path means that the dialog was cancelled, and nothing is written.
    const std::optional<std::string> path = ShowSaveFileDialog(request);
    if (!path)
        return false;
    return SaveComponentAsClipart(node, models->GetCompositeRelief(), models->GetDisplayTexture(), *path);
}
