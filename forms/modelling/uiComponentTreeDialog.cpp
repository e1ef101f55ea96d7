/*
 * Keeps a pane with a component list in step with a model tree and lets the user show, hide and
 * reorder the top-level components. Tree notifications, attaching and the pane's own actions end
 * in UpdateState, which works out the buttons and the check box afresh from the tree and the list.
 * A move by button changes the order and records the undo step at once, while the composite
 * rebuild waits on a timer that each further click restarts. The same timer is put off while the
 * application is working and is stopped when the tree is detached or the pane destroyed.
 */
#include "forms/modelling/uiComponentTreeDialog.h"

#include "app/KorvaneApp.h"
#include "cad/kcCadObject.h"
#include "components/KorvaneModelManager.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmGroupNode.h"
#include "components/cmObjectNode.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/services/utTimerHost.h"

void uiComponentTreeDialog::Register()
{
    RegisterDialogTemplate(&uiComponentTreeDialog::Template);
    RegisterComponentTreeIcons();
}

uiComponentTreeDialog::uiComponentTreeDialog() : uiVisbilityIconForm(kVisible, true)
{
    DeclareFormClass("uiComponentTreeDialog");
    KorvaneApp::AddFormAccelerators(*this);
    MapCommand(kUpButton, [this] { MoveUp(); });
    MapCommand(kDownButton, [this] { MoveDown(); });
    // The same two commands that OnFormDoubleClick posts for the form's own area.
    m_list.SetDoubleClickCommands(kDoubleClickCommand, kRightDoubleClickCommand);
}

uiComponentTreeDialog::~uiComponentTreeDialog()
{
    // The timer's callback captures this, so it must not outlive the pane.
    StopRebuildTimer();
    m_list.DetachTree();
}

bool uiComponentTreeDialog::OnInitDialog()
{
    if (!uiVisbilityIconForm::OnInitDialog())
        return false;
    // Set before the pending tree is attached; otherwise AttachTree would only store it as pending
    // again.
    m_initialised = true;
    if (cmModelTree* pending = m_pending) {
        m_pending = nullptr;
        AttachTree(pending);
    }
    RecordLayout();
    UpdateState();
    return true;
}

void uiComponentTreeDialog::RecordLayout()
{
    m_margins.clear();
    if (!HasWindow())
        return;
    const utRect client = Window().GetClientRect();
    for (int id : {kUpButton, kDownButton, kStatic, uiModelTreeCtrl::kControlId})
        if (Window().HasControl(id)) {
            const utRect rect = Window().GetControlRect(id);
            // Kept as distances from the client's right and bottom edges, so OnSize always works
            // from the first layout and repeated resizing adds up no error.
            m_margins.push_back({id, rect, client.right - rect.right, client.bottom - rect.bottom});
        }
}

void uiComponentTreeDialog::OnSize(int width, int height)
{
    uiVisbilityIconForm::OnSize(width, height);
    if (!HasWindow())
        return;
    // The buttons keep their size and their distance to the right edge; the static stretches to
    // its right margin, the list to its right and bottom margins.
    for (const Margin& margin : m_margins) {
        utRect rect = margin.rect;
        if (margin.id == kUpButton || margin.id == kDownButton) {
            // With a new width of 300, a margin of 20 and a button 28 wide, the button runs from
            // 252 to 280.
            rect.right = width - margin.right;
            rect.left = rect.right - margin.rect.Width();
        } else {
            rect.right = width - margin.right;
            if (margin.id == uiModelTreeCtrl::kControlId)
                rect.bottom = height - margin.bottom;
        }
        // A window smaller than the margins gives an empty rectangle, not an inverted one.
        if (rect.right < rect.left)
            rect.right = rect.left;
        if (rect.bottom < rect.top)
            rect.bottom = rect.top;
        Window().MoveControl(margin.id, rect);
    }
}

void uiComponentTreeDialog::SetBackgroundColour(std::uint32_t colour)
{
    uiVisbilityIconForm::SetBackgroundColour(colour);
    m_list.SetBackgroundColour(colour);
}

bool uiComponentTreeDialog::AttachTree(cmModelTree* tree)
{
    // The list takes the tree at once, even without a window; only the monitor's attachment waits.
    // While it waits, the result just tells whether a tree was given.
    m_list.AttachTree(tree);
    if (!m_initialised || !HasWindow()) {
        m_pending = tree;
        return tree != nullptr;
    }
    // Calls the base's version by name, because this class's DetachTree would also detach the list
    // that has just been given the new tree.
    if (GetTree())
        cmModelTreeMonitor::DetachTree();
    const bool attached = cmModelTreeMonitor::AttachTree(tree);
    UpdateState();
    return attached;
}

bool uiComponentTreeDialog::DetachTree()
{
    // Otherwise a later OnInitDialog would attach a tree that has already been let go.
    m_pending = nullptr;
    StopRebuildTimer();
    m_list.DetachTree();
    const bool detached = cmModelTreeMonitor::DetachTree();
    UpdateState();
    return detached;
}

// Walks the root's list and notes zero-based places. With five components and the second and
// fourth selected it gives count 5, selected 2, first 1, last 3. Without a tree or an active
// document the defaults stay, and both move tests fail.
uiComponentTreeDialog::SelectionSpan uiComponentTreeDialog::GetSelectionSpan() const
{
    SelectionSpan span;
    cmModelTree* tree = GetTree();
    if (!tree || !KorvaneCadDoc::GetActive())
        return span;
    cmGroupNode::Position position = tree->GetRoot().GetHeadPosition();
    while (cmObjectNode* node = tree->GetRoot().GetNext(position)) {
        if (node->IsSelected()) {
            if (span.first < 0)
                span.first = span.count;
            span.last = span.count;
            ++span.selected;
        }
        ++span.count;
    }
    return span;
}

bool uiComponentTreeDialog::CanMoveUp() const
{
    const SelectionSpan span = GetSelectionSpan();
    return span.count > 0 && span.selected > 0 && span.first > 0;
}

bool uiComponentTreeDialog::CanMoveDown() const
{
    const SelectionSpan span = GetSelectionSpan();
    // The selected test is needed: with no selection last is -1, which would pass the comparison.
    return span.count > 0 && span.selected > 0 && span.last < span.count - 1;
}

void uiComponentTreeDialog::UpdateState()
{
    if (!HasWindow())
        return;
    const bool document = KorvaneCadDoc::GetActive() != nullptr;
    const int shown = document ? m_list.CountVisible() : 0;
    const int hidden = document ? m_list.CountHidden() : 0;
    Window().EnableControl(kCheckBox, shown + hidden > 0);
    Window().EnableControl(kUpButton, CanMoveUp());
    Window().EnableControl(kDownButton, CanMoveDown());
    // Three shown and one hidden give mixed, four shown and none hidden give visible. An empty
    // list counts as hidden.
    SetVisibilityState(shown == 0 ? kHidden : hidden > 0 ? kMixed : kVisible);
}

void uiComponentTreeDialog::ApplyVisibility(int state)
{
    if (!KorvaneCadDoc::GetActive() || (state != kVisible && state != kHidden))
        return;
    m_list.SetAllVisible(state == kVisible);
    if (KorvaneModelManager* models = dynamic_cast<KorvaneModelManager*>(GetTree()))
        models->UpdateCompositeModel(true, true);
    SetActiveDocumentModified();
    UpdateState();
}

int uiComponentTreeDialog::StateAfterMixed() const
{
    // The larger group wins and a tie goes to visible: one shown and three hidden give hidden, two
    // and two give visible.
    return m_list.CountVisible() < m_list.CountHidden() ? kHidden : kVisible;
}

bool uiComponentTreeDialog::MoveComponents(cmObjectNode* reference, bool down, bool rebuild)
{
    // The undo step holds the complete order before and after as ids, so both are read around the
    // move. True is returned only when a step was added.
    const std::vector<GUID> before = m_list.TopLevelOrder();
    m_list.MoveSelectedRelativeTo(reference, down);
    const std::vector<GUID> after = m_list.TopLevelOrder();
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    // A move that changed nothing leaves no undo step.
    if (!document || before == after)
        return false;
    document->AddUndoState(std::make_unique<umComponentOrderChange>(kOrderUndoName, GUID{}, before, after));
    if (rebuild)
        if (KorvaneModelManager* models = dynamic_cast<KorvaneModelManager*>(GetTree()))
            models->UpdateCompositeModel(true, true);
    return true;
}

void uiComponentTreeDialog::Move(bool down)
{
    StopRebuildTimer();
    cmModelTree* tree = GetTree();
    // The click is dropped, but the timer starts again because a rebuild from an earlier click may
    // have been stopped just above.
    if (IsWorking()) {
        StartRebuildTimer();
        return;
    }
    if (!tree || !(down ? CanMoveDown() : CanMoveUp()))
        return;
    const SelectionSpan span = GetSelectionSpan();
    const std::vector<GUID> order = m_list.TopLevelOrder();
    // The neighbour just outside the selection: with places 1 to 3 selected, 0 for up and 4 for
    // down. CanMoveUp and CanMoveDown keep it in range, provided TopLevelOrder lists the same
    // components in the same order as GetSelectionSpan walks them.
    const int at = down ? span.last + 1 : span.first - 1;
    cmObjectNode* reference = tree->FindNodeById(order[size_t(at)]);
    MoveComponents(reference, down, false);
    StartRebuildTimer();
    UpdateState();
}

void uiComponentTreeDialog::StartRebuildTimer()
{
    StopRebuildTimer();
    m_rebuildTimer = GetTimerHost().StartTimer(kRebuildDelayMs, false, [this] {
        // Cleared first, so that a restart from OnRebuildTimer does not kill a timer that has
        // already fired.
        m_rebuildTimer = 0;
        OnRebuildTimer();
    });
}

void uiComponentTreeDialog::StopRebuildTimer()
{
    if (m_rebuildTimer)
        GetTimerHost().KillTimer(m_rebuildTimer);
    m_rebuildTimer = 0;
}

void uiComponentTreeDialog::OnRebuildTimer()
{
    if (IsWorking()) {
        StartRebuildTimer();
        return;
    }
    if (KorvaneModelManager* models = dynamic_cast<KorvaneModelManager*>(GetTree()))
        models->UpdateCompositeModel(true, true);
}

void uiComponentTreeDialog::OnFormDoubleClick(int x, int y, bool left)
{
    if (IsWorking())
        return;
    // A left double click on these controls is left to them; a right one posts its command
    // wherever it falls.
    if (left && HasWindow())
        for (int id : {kUpButton, kDownButton, kCheckBox})
            if (Window().HasControl(id) && Window().GetControlRect(id).Contains(x, y))
                return;
    const int command = left ? kDoubleClickCommand : kRightDoubleClickCommand;
    PostMainWindowCommand(command);
}
