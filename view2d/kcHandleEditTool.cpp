/*
 * Lets the user reshape one selected object through a list of handles. Mouse and key input changes
 * handles in m_handles first; ApplyEdit then writes them back to the object, while commands that
 * change the vector itself end in AfterVectorChange, which builds the list anew. An undo record
 * has to be made before either step, while the object still has its old shape. The list belongs to
 * a single selection: Selected, Deselected and Cleared drop it, and Refresh makes the next one.
 * m_pressed and m_current refer into that list, so they mean nothing once it is replaced. Input
 * the handles don't claim, such as picking an object or dragging a guide, goes on to
 * kcViewSelectTool.
 */
#include "view2d/kcHandleEditTool.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcContourHandleList.h"
#include "cad/kcHitTestQuery.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/cmComponentUndoStates.h"
#include "components/kcComponentEnvelopeDistorter.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/ge/geBox.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"
#include "platform/MessageBox.h"
#include "text/txtBlock.h"
#include "view2d/kcCadView.h"

namespace {

constexpr int kKeyEscape = 0x1B;
constexpr int kKeyDelete = 0x2E;
// The view's highlight value for "no highlight colour": selected objects keep their own.
constexpr uint32_t kNoHighlight = static_cast<uint32_t>(-2);

// Relies on the four arrow codes forming one unbroken range from kKeyLeft to kKeyDown.
bool IsArrow(int key) { return key >= kKeyLeft && key <= kKeyDown; }

// With Alt held a drag keeps to one axis: the smaller component of the offset goes.
gePoint2 AxisLocked(gePoint2 offset)
{
    if (!IsKeyDown(kKeyAlt))
        return offset;
    // The offset (3, -7) becomes (0, -7). Equal components keep x, so (5, 5) becomes (5, 0).
    if (std::abs(offset.x) < std::abs(offset.y))
        offset.x = 0.0;
    else
        offset.y = 0.0;
    return offset;
}

// The handle list's modifier bits from the tool's mouse flags.
uint32_t HandleFlags(uint32_t flags)
{
    return ((flags & kMouseShift) ? kHandleShift : 0u) | ((flags & kMouseControl) ? kHandleControl : 0u);
}

} // namespace

// Without a document the layer monitor is given no layer manager.
kcHandleEditTool::kcHandleEditTool(std::string name, KorvaneCadDoc* document)
    : kcViewSelectTool(std::move(name), document, true, false, "kcHandleEditTool"),
      kcCadLayerMonitor(document ? document->GetLayerManager() : nullptr)
{
}

kcHandleEditTool::~kcHandleEditTool() = default;

// Forgets the gesture only. The handle list, the current handle and the mouse capture stay as they
// are, and handles already moved are not put back.
void kcHandleEditTool::ResetDragState()
{
    m_dragging = false;
    m_dragStart = gePoint2();
    m_pressed = nullptr;
    m_band = false;
    m_moving = false;
    m_newlySelected = false;
}

// The object may be edited only while it is the single one selected and also the one the handle
// list was made for. Methods that write handles back ask here first, so a list left from another
// selection is not applied to the wrong object.
kcCadObject* kcHandleEditTool::EditedObject() const
{
    KorvaneCadDoc* document = GetDocument();
    if (!document || !m_handles)
        return nullptr;
    kcSelectionList& selection = document->GetSelection();
    if (selection.GetCount() != 1 || selection.GetHead() != m_handles->GetObject())
        return nullptr;
    return selection.GetHead();
}

// The object is reached through the list, so EndNodeEdit has to come before the reset. The current
// index and the pressed handle go too, because both refer to the list just destroyed.
void kcHandleEditTool::DropHandles(bool endEditing)
{
    if (endEditing && m_handles)
        if (kcCadObject* object = m_handles->GetObject())
            object->EndNodeEdit();
    m_handles.reset();
    m_current = -1;
    ResetDragState();
}

void kcHandleEditTool::Selected(kcCadObject*) { m_handles.reset(); }
void kcHandleEditTool::Deselected(kcCadObject*) { m_handles.reset(); }
void kcHandleEditTool::Cleared() { m_handles.reset(); }

void kcHandleEditTool::LayerHidden(kcCadLayer* layer)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document || !layer)
        return;
    kcSelectionList& selection = document->GetSelection();
    // The count is tested first because the later conditions use the head of the selection
    // unchecked.
    if (selection.GetCount() != 1 || !selection.GetHead()->CanEditNodes() ||
        selection.GetHead()->GetLayerId() != layer->GetId())
        return;
    // Editing ends before the selection is cleared: the Cleared notification drops the list, and
    // after that DropHandles could no longer find the object whose EndNodeEdit is due.
    DropHandles(true);
    document->ClearSelection();
    if (kcICadView* view = document->GetCadView())
        view->Invalidate(true);
}

// Brings the handle list into line with the selection. An empty selection only resets the drag,
// several objects are all deselected, and a single object gets a fresh list or, when it can't give
// one, is deselected as well.
void kcHandleEditTool::Refresh(kcICadView* view)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document)
        return;
    kcSelectionList& selection = document->GetSelection();
    if (selection.IsEmpty()) {
        ResetDragState();
        return;
    }
    if (selection.GetCount() > 1) {
        // This tool keeps at most one object selected.
        document->ClearSelection();
        m_handles.reset();
    } else {
        kcCadObject* object = selection.GetHead();
        // The old list goes before the object is asked for a new one, and the current index with
        // it, since it counted places in the old list.
        m_handles.reset();
        m_current = -1;
        if (object->CanEditNodes() && object->BeginNodeEdit())
            m_handles = object->CreateHandleList();
        if (!m_handles)
            document->ClearSelection();
        // Hands a contour list the same choice of record that MakeSelectionRecord makes, here for
        // the one object passed in.
        if (auto* list = dynamic_cast<kcContourHandleList*>(m_handles.get()))
            list->SetRecordMaker([](int name, kcCadObject* edited) -> std::unique_ptr<umUndoRedoState> {
                if (auto* distorter = dynamic_cast<kcComponentEnvelopeDistorter*>(edited))
                    return std::make_unique<umModelEnvelopeEditState>(name, distorter);
                return std::make_unique<umVectorModifyState>(name, edited);
            });
    }
    if (view)
        view->Invalidate(true);
}

// When the nearest handle is a node and the list has a control point to offer for it, the control
// point is returned in its place. Gives none for an unset point or an empty list, so callers need
// not test for these.
kcHandle* kcHandleEditTool::FindHandleAt(const gePoint2& point, double tolerance) const
{
    if (point.isUnset() || !m_handles || m_handles->GetCount() == 0)
        return nullptr;
    kcHandle* found = m_handles->FindNearest(point, tolerance);
    auto* node = dynamic_cast<kcContourHandle*>(found);
    auto* list = dynamic_cast<kcContourHandleList*>(m_handles.get());
    if (node && list && node->IsNode())
        if (kcContourHandle* control = list->NearestControlPoint(node))
            return control;
    return found;
}

std::unique_ptr<umUndoRedoState> kcHandleEditTool::MakeSelectionRecord(int name, const kcCadObjectList* selection)
{
    if (!selection || selection->IsEmpty())
        return nullptr;
    // Only a distorter selected alone gets the envelope record; among several objects it is
    // recorded like the others.
    if (selection->GetCount() == 1)
        if (auto* distorter = dynamic_cast<const kcComponentEnvelopeDistorter*>(selection->GetHead()))
            return std::make_unique<umModelEnvelopeEditState>(name, distorter);
    return std::make_unique<umVectorModifyState>(name, selection);
}

// Call it while the object still has its old shape, because the record is taken from the selection
// as it stands. Returns false when no object is being edited or the record was not added.
bool kcHandleEditTool::PushRecord(int name)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document || !EditedObject())
        return false;
    std::unique_ptr<umUndoRedoState> record = MakeSelectionRecord(name, &document->GetSelection());
    return record && document->AddUndoState(std::move(record));
}

// Does nothing when no object is being edited. It makes no undo record, so the caller pushes one
// beforehand.
void kcHandleEditTool::ApplyEdit(kcICadView* view)
{
    kcCadObject* object = EditedObject();
    if (!object)
        return;
    object->ApplyHandleEdit(m_handles.get());
    // The positions just applied become the base for the next move: MoveSelectedBy counts from the
    // saved positions, and RestorePositions goes back to them.
    m_handles->SavePositions();
    object->OnNodesChanged();
    kcSelectionList& selection = GetDocument()->GetSelection();
    selection.InvalidateExtents();
    selection.NotifyObjectsEdited();
    if (view)
        view->Invalidate(true);
}

bool kcHandleEditTool::Activate(kcICadView* view)
{
    if (view)
        view->SetHighlight(kNoHighlight, false);
    // Attached before Refresh, so that a selection cleared by Refresh already reaches the
    // notifications.
    if (KorvaneCadDoc* document = GetDocument())
        kcSelectionMonitor::Attach(&document->GetSelection());
    Refresh(view);
    return true;
}

void kcHandleEditTool::Deactivate(kcICadView* view)
{
    // EndNodeEdit is called only if the list's object is still the one selected; otherwise the
    // list is just let go.
    DropHandles(EditedObject() != nullptr);
    if (auto* cadView = dynamic_cast<kcCadView*>(view))
        cadView->ResetHighlight();
    if (view)
        view->Invalidate(true);
    kcSelectionMonitor::Detach();
}

void kcHandleEditTool::OnViewDraw(IKorvaneGraphicsView* view, bool before)
{
    kcViewSelectTool::OnViewDraw(view, before);
    KorvaneCadDoc* document = GetDocument();
    // A list that outlived its selection is discovered at the next drawing, and editing ends here.
    if (m_handles && document && document->GetSelection().IsEmpty()) {
        DropHandles(true);
        return;
    }
    if (!before && m_handles && view)
        m_handles->DrawAll(view, m_moving);
}

// Drawing is in XOR, so a second call with the handles unmoved erases the first. MouseMove
// therefore calls it once before moving the handles and once after.
void kcHandleEditTool::DrawDrag(kcICadView* view)
{
    kcCadObject* object = EditedObject();
    if (!object)
        return;
    object->DrawHandles(view, m_handles.get(), kPreviewColour);
    m_handles->DrawAll(view, true);
}

// Needs a view, whose pick tolerance sets the reach of the test. The caller owns the hit returned.
std::unique_ptr<kCursorHitInfo> kcHandleEditTool::HitOutline(kcICadView* view, const gePoint2& point) const
{
    kcCadObject* object = EditedObject();
    if (!object)
        return nullptr;
    kcHitTestQuery query(view, point, view->GetPickTolerance(), kcHitTestQuery::TestSpans);
    if (!object->HitTest(query) || !query.result)
        return nullptr;
    return std::move(query.result);
}

void kcHandleEditTool::LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    ResetDragState();
    KorvaneCadDoc* document = GetDocument();
    if (!view || !document)
        return;
    if (document->GetSelection().IsEmpty() || !m_handles) {
        kcViewSelectTool::LButtonDown(view, flags, x, y, point);
        return;
    }
    // A handle takes precedence over a guide lying under the same point.
    kcHandle* handle = FindHandleAt(point, view->GetPickTolerance());
    if (!handle && document->FindGuideAt(view, point)) {
        // The select tool drags an unlocked guide.
        kcViewSelectTool::LButtonDown(view, flags, x, y, point);
        return;
    }
    BeginCapture(view);
    // A press on empty ground starts a rubber band; LButtonUp treats it as a click if the band
    // stays small.
    if (!handle) {
        m_band = true;
        m_handleBand.Begin({x, y}, point);
        return;
    }
    if (flags & kMouseShift) {
        if (handle->selected) {
            // Shift on a selected handle only takes it out of the selection. No drag follows, so
            // the capture is given back at once, and if it was the current handle the first one
            // still selected takes over.
            handle->SetSelected(false, m_handles.get(), false);
            EndCapture();
            if (m_handles->HandleAt(m_current) == handle) {
                kcHandle* next = m_handles->FirstSelected();
                m_current = next ? m_handles->IndexOf(next) : -1;
            }
            view->Invalidate(true);
            return;
        }
        handle->SetSelected(true, m_handles.get(), false);
        if (m_current < 0)
            m_current = m_handles->IndexOf(handle);
    } else if (!handle->selected) {
        // A plain press on an unselected handle replaces the selection. A press on a selected one
        // changes nothing, which lets several handles be dragged together.
        m_handles->DeselectAll();
        handle->SetSelected(true, m_handles.get(), true);
        m_newlySelected = true;
        m_current = m_handles->IndexOf(handle);
    }
    m_dragging = true;
    // The drag is measured from the handle, not from the mouse. With a handle at (10, 10) pressed
    // at (10.2, 10) and a snap to (15, 10), the offset is (5, 0) and the handle lands exactly on
    // the snap point.
    m_dragStart = handle->position;
    m_pressed = handle;
    view->Invalidate(true);
}

void kcHandleEditTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    KorvaneCadDoc* document = GetDocument();
    if (!view || !document)
        return;
    if (document->GetSelection().GetCount() > 1) {
        document->ClearSelection();
        ResetDragState();
        view->Invalidate(true);
        return;
    }
    // Without capture the move only chooses a cursor: handle first, then outline, then whatever
    // the select tool finds.
    if (!IsCaptured()) {
        if (FindHandleAt(point, view->GetPickTolerance()))
            SetHitCursor(view, 24);
        else if (HitOutline(view, point))
            SetHitCursor(view, HitObject);
        else
            kcViewSelectTool::MouseMove(view, flags, x, y, point);
        return;
    }
    // Captured with neither a drag nor a band means the select tool began the gesture, for
    // instance on a guide.
    if (!m_dragging) {
        if (m_band)
            m_handleBand.Update(view, {x, y}, point, false, false, false);
        else
            kcViewSelectTool::MouseMove(view, flags, x, y, point);
        return;
    }
    if (m_moving)
        DrawDrag(view); // XOR: erases the previous frame
    gePoint2 reference;
    auto* pressed = dynamic_cast<kcContourHandle*>(m_pressed);
    auto* list = dynamic_cast<kcContourHandleList*>(m_handles.get());
    // One look over the handles for the frame: a drag of a large vector's node moves one of
    // 100,000.
    const bool several = m_handles->HasSeveralSelected();
    if (pressed && list && !several) {
        // A lone control point passes its node to SnapPoint as the reference. The list runs node,
        // first control point, second control point, node, so the second one belongs to the handle
        // after it and the first to the handle before it.
        if (pressed->kind == kcContourHandle::SecondControlPoint) {
            if (kcContourHandle* node = list->NextHandle(pressed))
                reference = node->position;
        } else if (pressed->kind == kcContourHandle::FirstControlPoint) {
            if (kcContourHandle* node = list->PreviousHandle(pressed))
                reference = node->position;
        } else if (pressed->kind == kcContourHandle::StraightMiddle && HitOutline(view, m_dragStart)) {
            // Dragging a straight span's middle puts a node there and drags the node.
            const gePoint2 pressedAt = m_dragStart;
            // The record comes first because the insertion changes the vector. If it can't be
            // pushed, no node is inserted and the middle handle is dragged like any other.
            if (PushRecord(294) && list->InsertNodeAtMiddle(pressed)) {
                m_moving = false;
                EndCapture();
                // Refresh destroys the list that pressed and list point into, so neither may be
                // used from here on and the branch has to return.
                Refresh(view);
                const utPixelPoint pixel = view->WorldToScreen(pressedAt);
                // The press is replayed at the new node to take up the drag in the new list. It
                // gets the copy of the position because LButtonDown clears m_dragStart first.
                LButtonDown(view, flags, pixel.x, pixel.y, pressedAt);
                // The new node is dragged at once (it is a node: no second insert).
                if (m_dragging)
                    MouseMove(view, flags, x, y, point);
                return;
            }
        }
    }
    gePoint2 snapped = point;
    int cursor = kCursorHandle;
    // Shift switches snapping off. The mouse point is assigned again because a failed SnapPoint
    // may have written to snapped.
    if ((flags & kMouseShift) || !SnapPoint(view, point, snapped, &cursor, reference, nullptr))
        snapped = point;
    view->SetCursor(cursor);
    // The axis lock is applied after snapping, so with Alt held the handle follows the snap point
    // along one axis only.
    gePoint2 offset = AxisLocked(snapped - m_dragStart);
    if (pressed && pressed->IsControlPoint() && !several && list) {
        // A control point stops one pick tolerance short of its node.
        kcContourHandle* node = pressed->kind == kcContourHandle::FirstControlPoint ? list->PreviousHandle(pressed)
                                                                                    : list->NextHandle(pressed);
        const double tolerance = view->GetPickTolerance();
        if (node) {
            const gePoint2 from = pressed->savedPosition - node->position;
            const gePoint2 to = pressed->savedPosition + offset - node->position;
            // With tolerance 2, the node at (0, 0) and the control point saved at (10, 0), an
            // offset of (-9, 0) would end 1 from the node. It becomes (0, 0) + (10, 0) * 0.2 -
            // (10, 0) = (-8, 0), which leaves the point at (2, 0). An offset of (-15, 0) ends 5
            // beyond the node and is left alone.
            if (to.length() < tolerance) {
                // A control point that started on its node has no direction to keep, and dividing
                // by its length would fail, so it stays put until the drag leaves the tolerance.
                if (from.length() < document->GetUnitsTolerance())
                    offset = {0, 0};
                else
                    offset = node->position + from * (tolerance / from.length()) - pressed->savedPosition;
            }
        }
    }
    // The offset is the whole way from the start of the drag, not the step since the last frame.
    m_handles->MoveSelectedBy(offset.x, offset.y);
    DrawDrag(view);
    m_moving = true;
}

void kcHandleEditTool::LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    KorvaneCadDoc* document = GetDocument();
    if (!view || !document)
        return;
    // Nothing was being edited, so the select tool completes its pick, and what it selected is
    // then taken up for editing.
    if (document->GetSelection().IsEmpty() || (!m_handles && !m_dragging && !m_band)) {
        kcViewSelectTool::LButtonUp(view, flags, x, y, point);
        if (!document->GetSelection().IsEmpty())
            BeginEditingPicked(view);
        return;
    }
    // The capture is already gone, for example after a Shift press that deselected a handle.
    if (!IsCaptured())
        return;
    if (!m_dragging && !m_band) {
        kcViewSelectTool::LButtonUp(view, flags, x, y, point);
        return;
    }
    EndCapture();
    const double tolerance = view->GetPickTolerance();
    if (!m_dragging) {
        m_handleBand.Erase(view, false);
        geBox2 box;
        const bool hasBox = m_handleBand.GetBox(box);
        m_handleBand.Reset();
        m_band = false;
        // The longer side decides: with tolerance 3 a band of 2 by 3 is a click, one of 1 by 5
        // selects handles.
        if (!hasBox || std::max(box.max.x - box.min.x, box.max.y - box.min.y) <= tolerance) {
            // A click: what lies under it becomes the object edited, or nothing.
            bool clickedSelected = false, picked = false;
            // Editing ends before ClickSelect changes the selection, whose notifications would
            // drop the list without EndNodeEdit.
            DropHandles(true);
            ClickSelect(view, false, point, tolerance, document->GetLayerManager(), &document->GetSelection(),
                        clickedSelected, picked);
            // This pick goes straight to Refresh, so an object without editable nodes is let go
            // without the question BeginEditingPicked asks.
            Refresh(view);
        } else if (m_handles && m_handles->SelectInBox(box, (flags & kMouseShift) != 0)) {
            // The current handle is kept if the band left it selected; otherwise the first
            // selected one replaces it.
            if (!m_handles->HandleAt(m_current) || !m_handles->HandleAt(m_current)->selected) {
                kcHandle* first = m_handles->FirstSelected();
                m_current = first ? m_handles->IndexOf(first) : -1;
            }
        } else {
            ResetDragState();
        }
        view->Invalidate(true);
        return;
    }
    // Measured from where the pressed handle really is, so snapping and the stop short of a node
    // are included.
    const gePoint2 offset = AxisLocked((m_pressed ? m_pressed->position : m_dragStart) - m_dragStart);
    if (!m_moving || offset.length() <= tolerance) {
        m_handles->RestorePositions();
    } else if (EditedObject()) {
        // Only the handles have moved so far; the object takes them in ApplyEdit, so the record
        // still holds the old shape.
        PushRecord(kUndoMoveHandles);
        ApplyEdit(view);
        // A handle selected by this very press is deselected after a real drag, whereas a mere
        // click leaves it selected.
        if (m_newlySelected && m_pressed)
            m_pressed->SetSelected(false, m_handles.get(), true);
    }
    ResetDragState();
    view->Invalidate(true);
}

// The selection must not be empty, as its head is used unchecked.
void kcHandleEditTool::BeginEditingPicked(kcICadView* view)
{
    KorvaneCadDoc* document = GetDocument();
    kcCadObject* picked = document->GetSelection().GetHead();
    if (picked->CanEditNodes()) {
        Refresh(view);
        return;
    }
    // Text and groups are offered the conversion that makes their vectors editable; whatever
    // the answer, the object picked does not stay selected.
    if (dynamic_cast<txtBlock*>(picked)) {
        // Neither conversion is passed the object, so both need it still selected; that is why the
        // selection is cleared only after the answer.
        if (ShowMessageId(kTextConvertText, MB_YESNO) == IDYES)
            document->ConvertTextToCurves(view);
    } else if (dynamic_cast<kcCadObjectGroup*>(picked)) {
        if (ShowMessageId(kTextUngroup, MB_YESNO) == IDYES)
            document->UngroupSelection(view, true, true);
    }
    document->ClearSelection();
    if (view)
        view->Invalidate(true);
}

void kcHandleEditTool::AfterVectorChange(kcICadView* view)
{
    KorvaneCadDoc* document = GetDocument();
    // The distorter is updated before the list is rebuilt, because EditedObject needs the present
    // list to find it.
    if (auto* distorter = dynamic_cast<kcEnvelopeDistorter*>(EditedObject()))
        distorter->UpdateDistortion();
    if (document && !document->GetSelection().IsEmpty())
        Refresh(view);
    else
        m_handles.reset();
    if (document)
        document->GetSelection().InvalidateExtents();
    if (view)
        view->Invalidate(true);
}

void kcHandleEditTool::RButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    ResetDragState();
    KorvaneCadDoc* document = GetDocument();
    if (!view || !document)
        return;
    if (document->GetSelection().IsEmpty()) {
        PostMainWindowCommand(kCommandSelectTool);
        return;
    }
    if (!m_handles)
        return;
    const utPixelPoint pixel{x, y};
    if (kcHandle* handle = FindHandleAt(point, view->GetPickTolerance())) {
        if (handle->ShowContextMenu(m_handles.get(), view, HandleFlags(flags), pixel, point))
            AfterVectorChange(view);
        return;
    }
    if (std::unique_ptr<kCursorHitInfo> hit = HitOutline(view, point)) {
        if (m_handles->ShowSpanMenu(hit.get(), view, HandleFlags(flags), pixel, point))
            AfterVectorChange(view);
        return;
    }
    // A right click on empty ground lets the object go and keeps the tool; the next one finds
    // nothing selected and posts the select tool's command.
    document->ClearSelection();
    view->Invalidate(true);
}

void kcHandleEditTool::KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                               const gePoint2& point)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document)
        return;
    if (document->GetSelection().IsEmpty() || !m_handles) {
        if (key == kKeyEscape)
            PostMainWindowCommand(kCommandSelectTool);
        else
            kcViewSelectTool::KeyDown(view, key, repeat, flags, x, y, point);
        return;
    }
    if (key == kKeyEscape) {
        kcViewSelectTool::KeyDown(view, key, repeat, flags, x, y, point);
        DropHandles(true);
        PostMainWindowCommand(kCommandSelectTool);
        return;
    }
    // During a drag or band every key but Escape is ignored, so no command can replace the list in
    // the middle of it.
    if (IsCaptured())
        return;
    // The commands below use EditedObject without testing it again.
    if (!EditedObject()) {
        ResetDragState();
        return;
    }
    if (IsArrow(key)) {
        const gePoint2 nudge = GetNudgeOffset(key, view, (flags & kMouseShift) != 0, (flags & kMouseControl) != 0);
        m_handles->MoveSelectedBy(nudge.x, nudge.y);
        // Pushed after the handles move but before ApplyEdit changes the object, as at the end of
        // a drag.
        PushRecord(kUndoNudge);
        ApplyEdit(view);
        return;
    }
    // Delete goes to the document's own delete command; selected nodes are removed with D or L.
    if (key == kKeyDelete) {
        document->OnEditDelete();
        ResetDragState();
        return;
    }
    if (key == 'X' || key == 'Y') {
        kcHandle* current = m_handles->HandleAt(m_current);
        // The current handle gives the coordinate: with handles at x 2, 5 and 9 and the one at 5
        // current, X aligns to x = 5. Without a selected current handle, or with fewer than two
        // selected, the key goes on to the handle or span under the cursor.
        if (current && current->selected && m_handles->HasSeveralSelected()) {
            const bool alongX = key == 'X';
            m_handles->AlignSelected(alongX, alongX ? current->position.x : current->position.y);
            PushRecord(alongX ? kUndoAlignX : kUndoAlignY);
            ApplyEdit(view);
            ResetDragState();
            return;
        }
        m_current = -1;
    }
    if ((key == 'D' || key == 'L') && m_handles->HasSeveralSelected()) {
        // An object that doesn't allow these commands still uses up the key, so it never reaches
        // the handle under the cursor.
        if (EditedObject()->AllowsKeyNodeCommands()) {
            PushRecord(kUndoDeleteNodes);
            m_handles->DeleteSelectedNodes();
            EditedObject()->InvalidateExtents();
            AfterVectorChange(view);
        }
        return;
    }
    if (key == 'S' && m_handles->HasSeveralSelected()) {
        // The record holds the state before; it is pushed only when something changed.
        std::unique_ptr<umUndoRedoState> record = MakeSelectionRecord(kUndoSmoothNodes, &document->GetSelection());
        if (m_handles->SmoothSelectedNodes() && record) {
            document->AddUndoState(std::move(record));
            EditedObject()->InvalidateExtents();
            AfterVectorChange(view);
        }
        return;
    }
    if (!view || point.isUnset())
        return;
    kcHandle* handle = FindHandleAt(point, view->GetPickTolerance());
    bool changed = false;
    // An insert point gives way to the span it lies on and gets the key only when no span is hit;
    // other handles come before the span.
    if (handle && !handle->IsInsertPoint()) {
        changed = handle->OnKey(m_handles.get(), view, key, HandleFlags(flags));
    } else if (std::unique_ptr<kCursorHitInfo> hit = HitOutline(view, point)) {
        changed = m_handles->OnSpanKey(hit.get(), view, key, HandleFlags(flags));
    } else if (handle) {
        changed = handle->OnKey(m_handles.get(), view, key, HandleFlags(flags));
    }
    if (changed)
        AfterVectorChange(view);
}

void kcHandleEditTool::SetHitCursor(kcICadView* view, int kind)
{
    if (!view)
        return;
    switch (kind) {
    case HitObject: view->SetCursor(kCursorObject); break;
    case 24: view->SetCursor(kCursorHandle); break;
    // Guide cursors are left to the select tool; a kind not listed here gets the default cursor.
    case HitVerticalGuide:
    case HitHorizontalGuide: kcViewSelectTool::SetHitCursor(view, kind); break;
    default: view->SetCursor(kCursorDefault); break;
    }
}
