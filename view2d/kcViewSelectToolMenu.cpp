// The select tool's right-click menu: the guide under the cursor, the menu's greying by the
// selection, the two layer submenus and the chosen command.
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcSelectionList.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "components/cmGroupNode.h"
#include "components/kcEnvelopeDistorter.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/kcDrawingAids.h"
#include "document/uiLayerNewDialog.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/services/utPopupMenu.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "text/txtBlock.h"
#include "view2d/kcCadView.h"
#include "view2d/kcViewSelectTool.h"

namespace {

// The two kinds of layer list in the menu.
constexpr int kListCopy = 1, kListMove = 2;

void Grey(std::vector<int>& grey, std::initializer_list<int> ids)
{
    for (int id : ids)
        grey.push_back(id);
}

bool Has(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

} // namespace

// Fills one layer submenu and returns its layers in the order of menu.items, so that the index of
// a chosen item is also the index into the returned vector. RButtonDown relies on this, so an
// entry must be added to both or to neither. Without a document the menu still gets its title and
// the new-layer entry.
std::vector<kcCadLayer*> kcViewSelectTool::BuildLayerMenu(KorvaneCadDoc* document, utPopupListMenu& menu, int kind,
                                                          int titleText, int newLayerCommand, kcCadLayer** common)
{
    std::vector<kcCadLayer*> listed;
    // Cleared before any return, so the caller never reads a stale layer; it stays null when the
    // objects lie on different layers or the shared one is a system layer.
    if (common)
        *common = nullptr;
    menu = {};
    menu.title = LoadStringId(titleText);
    menu.kind = kind;
    menu.trailingCommand = newLayerCommand;
    menu.trailingText = LoadStringId(kTextNewLayer);
    if (!document)
        return listed;
    // The layer every selected object lies on, when they share one.
    kcSelectionList& selection = document->GetSelection();
    kcCadLayerManager* layers = document->GetLayerManager();
    const kcCadLayer* shared = nullptr;
    // An empty selection shares no layer. The loop stops at the first object whose layer is not
    // found or differs from the one before: with layers A, A, B the third object ends it, and the
    // value left in shared is then ignored.
    bool one = !selection.IsEmpty();
    for (auto it = selection.Begin(); one && it != selection.End(); ++it) {
        const kcCadLayer* layer = layers->FindLayerById((*it)->GetLayerId());
        if (!layer || (shared && layer != shared))
            one = false;
        shared = layer;
    }
    for (kcCadLayer* layer : layers->GetLayers()) {
        if (layer->IsSystemLayer())
            continue;
        if (one && layer == shared) {
            // The size before the push is the index this layer is about to get: with two layers
            // already listed, checked becomes 2.
            menu.checked = int(listed.size());
            if (common)
                *common = layer;
        }
        menu.items.push_back(layer->GetName());
        listed.push_back(layer);
    }
    return listed;
}

void kcViewSelectTool::MoveSelectionToLayer(kcICadView* view, kcCadLayer* target)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document || !target || document->GetSelection().IsEmpty())
        return;
    kcSelectionList& selection = document->GetSelection();
    kcCadLayerManager* layers = document->GetLayerManager();
    // Built before the loop, while the objects still lie on their old layers.
    document->AddUndoState(std::make_unique<umVectorLayerMoveState>(kUndoLayerMove, selection, target));
    // The loop runs over its own copy of the pointers, so it does not depend on the selection's
    // iterators while objects leave one layer and enter another.
    std::vector<kcCadObject*> objects(selection.Begin(), selection.End());
    for (kcCadObject* object : objects) {
        kcCadLayer* from = layers->FindLayerById(object->GetLayerId());
        if (!from || from == target)
            continue;
        // Ownership passes from the old layer through the unique_ptr to the target, so the object
        // itself moves and no duplicate is made. When the layer gives nothing back, there is
        // nothing to add.
        std::unique_ptr<kcCadObject> taken = from->RemoveObject(object);
        if (taken)
            target->AddObject(std::move(taken), false);
    }
    if (view)
        view->Redraw();
}

// Copies by way of the document's own copy and paste. The target is made the active layer for the
// paste and the former active layer is put back afterwards; without an active layer to return to,
// nothing is done.
void kcViewSelectTool::CopySelectionToLayer(kcICadView* view, kcCadLayer* target)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document || !target || document->GetSelection().IsEmpty())
        return;
    kcCadLayerManager* layers = document->GetLayerManager();
    kcCadLayer* active = layers->GetActiveLayer();
    if (!active)
        return;
    layers->SetActiveLayer(target);
    // Opens the batch with true; the matching state with false closes it after the paste. The
    // closing state and the return to the former layer lie outside the condition, so they also run
    // when CopySelection fails and the paste is skipped.
    document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoLayerCopy, true));
    if (document->CopySelection())
        document->DoEditPaste(false, false);
    document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoLayerCopy, false));
    layers->SetActiveLayer(active);
    if (view)
        view->Redraw();
}

void kcViewSelectTool::ToNewLayer(kcICadView* view, bool copy)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document || document->GetSelection().IsEmpty())
        return;
    // The copy goes back to the active layer afterwards: there is one before the dialog.
    document->GetLayerManager()->GetActiveLayer();
    kcCadLayer* layer = nullptr;
    // An installed hook replaces the dialog. Either way a null layer, as after a cancelled dialog,
    // leaves the selection where it is.
    if (m_hooks.newLayer) {
        layer = m_hooks.newLayer(document, view);
    } else {
        uiLayerNewDialog dialog(document, true);
        if (dialog.DoModal() == IDOK)
            layer = dialog.GetCreatedLayer();
    }
    if (layer)
        copy ? CopySelectionToLayer(view, layer) : MoveSelectionToLayer(view, layer);
}

// Works out which commands are greyed for the present selection and point. The caller must have a
// document, and may ask for kMenuComponent only with an object selected, since the first one is
// read without a check; RButtonDown chooses that menu for exactly one preview.
utPopupMenuState kcViewSelectTool::MenuState(kcICadView* view, const gePoint2& point, int menu)
{
    KorvaneCadDoc* document = GetDocument();
    utPopupMenuState state;
    std::vector<int>& grey = state.greyed;
    kcSelectionList& selection = document->GetSelection();
    const size_t count = selection.GetCount();
    if (menu == kMenuComponent) {
        auto* preview = dynamic_cast<kcComponentPreview*>(*selection.Begin());
        if (!preview || !dynamic_cast<cmGroupNode*>(preview->GetComponent()))
            grey.push_back(kCommandUngroupComponent);
        return state;
    }
    bool text = false, multiLine = false, envelope = false, group = false;
    for (auto it = selection.Begin(); it != selection.End(); ++it) {
        if (auto* block = dynamic_cast<txtBlock*>(*it)) {
            text = true;
            multiLine = multiLine || block->GetLineCount() > 1;
        }
        envelope = envelope || dynamic_cast<kcEnvelopeDistorter*>(*it) != nullptr;
        group = group || dynamic_cast<kcCadObjectGroup*>(*it) != nullptr;
    }
    // Text decides before envelopes. One single-line block greys 33132 (splitting text) but leaves
    // 33077 (conversion to curves) live; a block with two lines leaves both live; an envelope
    // without text leaves only 33077; anything else, an empty selection included, loses both.
    if (text) {
        if (!multiLine)
            grey.push_back(33132);
    } else if (envelope) {
        grey.push_back(33132);
    } else {
        Grey(grey, {33077, 33132});
    }
    // RButtonDown answers a click on a guide without a menu unless the view holds the capture, so
    // 33150 can be live only in that case.
    if (!document->FindGuideAt(view, point))
        grey.push_back(33150);
    if (count) {
        if (count > 1)
            grey.push_back(33220);
        if (count == 1) {
            // Grouping needs at least two objects, while properties (33220) need exactly one that
            // has a dialog.
            grey.push_back(33078);
            if (!(*selection.Begin())->HasPropertiesDialog())
                grey.push_back(33220);
        }
        if (!group)
            Grey(grey, {33370, 33371});
        // The three join commands need a selection of two open vectors or of one.
        if (!IsTwoOpenVectors(selection) && !IsOneOpenVector(selection))
            Grey(grey, {33091, 33092, 33093});
    } else {
        Grey(grey, {57635, 57634, 33082, 33078, 33370, 33371, 33091, 33092, 33093, 33220});
    }
    return state;
}

void kcViewSelectTool::RButtonDown(kcICadView* view, uint32_t, int32_t x, int32_t y, const gePoint2& point)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document || !view || GetWorkingCount() > 0)
        return;
    if (!view->HasCapture()) {
        if (kcIGuideLine* guide = document->FindGuideAt(view, point)) {
            // The tool's own hook first; else the dialog the drawing forms installed.
            if (m_hooks.showGuideProperties)
                m_hooks.showGuideProperties(guide, view);
            else if (const kcGuidePropertiesOpener& open = GetGuidePropertiesOpener())
                open(guide, view);
            return;
        }
    }
    kcSelectionList& selection = document->GetSelection();
    // A component preview gets its own menu only when it is the sole selected object.
    const int menu = selection.GetCount() == 1 && dynamic_cast<kcComponentPreview*>(*selection.Begin()) ? kMenuComponent
                                                                                                        : kMenuVectors;
    utPopupMenuState state = MenuState(view, point, menu);
    state.lists.resize(2);
    kcCadLayer* common = nullptr;
    // Only this call asks for the common layer: both lists are built from the same selection, so
    // the one answer serves for copy and move.
    const std::vector<kcCadLayer*> copyTo =
        BuildLayerMenu(document, state.lists[0], kListCopy, kTextCopyToLayer, kCommandCopyToNewLayer, &common);
    const std::vector<kcCadLayer*> moveTo =
        BuildLayerMenu(document, state.lists[1], kListMove, kTextMoveToLayer, kCommandMoveToNewLayer, nullptr);
    utPopupListChoice item;
    state.listChoice = &item;
    utPixelPoint at{x + 2, y + 2};
    // Only a kcCadView is asked to convert the point; for another kind of view it stays as
    // computed.
    if (auto* cadView = dynamic_cast<kcCadView*>(view))
        at = cadView->ClientToScreen(at);
    const int command = TrackPopupMenu(menu, at, state);
    // Read after the menu has closed, so what counts is whether Shift is down when the command is
    // chosen, not at the right click.
    const bool shift = IsKeyDown(kKeyShift);

    if (item.kind == kListCopy || item.kind == kListMove) {
        const std::vector<kcCadLayer*>& listed = item.kind == kListCopy ? copyTo : moveTo;
        // Besides an index outside the list, the layer that already holds the whole selection is
        // refused, for copying as well as for moving.
        if (item.index < 0 || size_t(item.index) >= listed.size() || listed[size_t(item.index)] == common)
            return;
        if (item.kind == kListCopy)
            CopySelectionToLayer(view, listed[size_t(item.index)]);
        else
            MoveSelectionToLayer(view, listed[size_t(item.index)]);
        return;
    }
    // Zero means no command to run. A greyed one is refused here too, whatever the menu returned.
    if (!command || Has(state.greyed, command))
        return;
    switch (command) {
    case kCommandMoveToNewLayer: ToNewLayer(view, false); break;
    case kCommandCopyToNewLayer: ToNewLayer(view, true); break;
    case 33061:
        document->OnEditDelete();
        kcCadView::TakeFocus(view);
        break;
    case 33077: document->ConvertSelectionToCurves(); break;
    case 33078: document->GroupSelection(view); break;
    case 33091:
    case 33092:
    // The offset gives the join mode: 33091 is 0, 33092 is 1 and 33093 is 2, so the three ids must
    // stay consecutive.
    case 33093: document->JoinSelectedVectors(command - 33091); break;
    // The closing modes do not follow the ids: 33096 is 0, 33095 is 1 and 33097 is 2, so no
    // subtraction would do here.
    case 33096: document->CloseSelectedVector(0); break;
    case 33095: document->CloseSelectedVector(1); break;
    case 33097: document->CloseSelectedVector(2); break;
    case 33132: document->SplitTextBlocks(view); break;
    case 33148: document->AddHorizontalGuide(view, point); break;
    case 33149: document->AddVerticalGuide(view, point); break;
    case 33150: document->DeleteGuideAt(view, point); break;
    case 33220:
        if (selection.GetCount() == 1 && (*selection.Begin())->HasPropertiesDialog())
            (*selection.Begin())->ShowPropertiesDialog();
        break;
    case 33225:
    case 33226:
        // To the end of its layer's drawing order (drawn last, on top), or to its start.
        if (selection.GetCount() == 1) {
            kcCadObject* object = *selection.Begin();
            if (kcCadLayer* layer = document->GetLayerManager()->FindLayerById(object->GetLayerId())) {
                layer->MoveObjectInOrder(object, command == 33226);
                view->Redraw();
            }
        }
        break;
    case kCommandUngroupComponent:
    case 33370: document->UngroupSelection(view, shift, true); break;
    case 33371: document->UngroupSelection(view, shift, false); break;
    // Posted under another id, 33076, unlike the group below, which is passed on unchanged.
    // Without the hook these commands do nothing.
    case 33098:
        if (m_hooks.postCommand)
            m_hooks.postCommand(33076);
        break;
    case 32981:
    case 32995:
    case 33002:
    case 33082:
    case 33141:
    case 33645:
    case 57634:
    case 57635:
    case 57637:
    case 57643:
    case 57644:
        if (m_hooks.postCommand)
            m_hooks.postCommand(command);
        break;
    default: break;
    }
}
