// The select tool's mouse handling, selection by click and box, and the centre of rotation.
#include "view2d/kcViewSelectTool.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/kcHitTestQuery.h"
#include "cad/kcSelectionList.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/umUndoRedoState.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"
#include "toolpaths/mcToolpathManager.h"
#include "view2d/kcCadView.h"
#include "view2d/kcGuideLineManager.h"

namespace {

// Red sits in the lowest byte: Rgb(120, 120, 20) is 120 + 120 * 256 + 20 * 65536 = 1341560. A part
// above 255 would run into the next one.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
constexpr uint32_t kBandColour = Rgb(120, 120, 20);
constexpr uint32_t kHighlightColour = Rgb(255, 0, 255);

gePoint2 Centre(const geBox2& box) { return {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2}; }

double Distance2(const gePoint2& a, const gePoint2& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// For these kinds LButtonDown anchors the drag at the grabbed point instead of the handle. The
// bounds depend on the numbering of the hit kinds and must change with it.
bool IsScaleKind(int kind) { return kind >= 6 && kind <= 13; }

} // namespace

kcViewSelectTool::kcViewSelectTool(std::string name, KorvaneCadDoc* document, bool clickOnly, bool transformAllowed,
                                   std::string className)
    : kcSelectTool(std::move(name), document, 0, 0, std::move(className)), m_clickOnly(clickOnly ? 1 : 0),
      m_transformAllowed(transformAllowed ? 1 : 0), m_rubberBand(true, kBandColour)
{
}

kcViewSelectTool::~kcViewSelectTool() = default;

// Turns down null alone. ClickSelect and BoxSelect both ask it before an object may join the
// selection.
bool kcViewSelectTool::CanSelect(kcCadObject* object) { return object != nullptr; }

kcSelectionList* kcViewSelectTool::GetSelection(kcICadView* view) const
{
    (void)view;
    return GetDocument() ? &GetDocument()->GetSelection() : nullptr;
}

// Where transforms are not allowed, the mode is forced off whatever is asked, and the sticky flag
// keeps its value.
void kcViewSelectTool::SetTransformMode(bool on, bool sticky)
{
    if (m_transformAllowed) {
        SetSelectionMode(on ? 1 : 0);
        SetModeFlag(sticky ? 1 : 0);
    } else {
        SetSelectionMode(0);
    }
}

// Forgets the drag, its saved background and its start box, but leaves the transform mode as it
// is. ResetDrag is the one that ends the mode.
void kcViewSelectTool::ClearDragState()
{
    m_dragBackground = {};
    m_dragKind = HitNone;
    m_dragMoved = 0;
    m_dragAnchor = gePoint2();
    m_dragStartBox.reset();
}

// Leaves transform mode unless it is sticky. The start box is kept, so a centre worked out later
// can still use it.
void kcViewSelectTool::ResetDrag()
{
    if (!IsTransformModeSticky())
        SetSelectionMode(0);
    m_dragKind = HitNone;
    m_dragMoved = 0;
    m_dragAnchor = gePoint2();
}

utPixelRect kcViewSelectTool::ClientRect(kcICadView* view) const
{
    return {0, 0, view->GetClientWidth(), view->GetClientHeight()};
}

bool kcViewSelectTool::Activate(kcICadView* view)
{
    if (view) {
        view->SetHighlight(kHighlightColour, true);
        view->SetCursor(IsTransformMode() ? kCursorTransform : kCursorArrow);
    }
    return true;
}

// OnViewDraw paints the handles in transform mode, so the view is redrawn to be rid of them.
void kcViewSelectTool::Deactivate(kcICadView* view)
{
    kcSelectTool::Deactivate(view);
    if (view && IsTransformMode())
        view->Invalidate(true);
}

void kcViewSelectTool::MoveAnchor(const gePoint2& anchor)
{
    SetRotationCentre(anchor.x, anchor.y, GetSelection(nullptr));
}

// ApplyRotationCentre takes the centre from the rotation handle and not from x and y, so the base
// call has to come first.
void kcViewSelectTool::SetRotationCentre(double x, double y, kcSelectionList* selection)
{
    kcSelectTool::MoveAnchor({x, y});
    if (selection)
        ApplyRotationCentre(selection, m_anchorPerSelection != 0);
}

// -- Pressing, moving, releasing

bool kcViewSelectTool::HitsOutline(kcICadView* view, const gePoint2& point, double tolerance)
{
    KorvaneCadDoc* document = GetDocument();
    // Spans alone are tested, so a node with no span in reach does not count as the outline.
    kcHitTestQuery query(view, point, tolerance, kcHitTestQuery::TestSpans);
    return document && document->GetLayerManager()->HitTestLayers(query) && query.result;
}

// Decides what the press begins: a transform drag, a guide drag or a rubber band, in that order.
// Selecting waits for LButtonUp, because a press cannot yet be told from the start of a band.
void kcViewSelectTool::LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    if (!view || IsWorking())
        return;
    // A click on a panel of the open dicer chooses that panel and nothing else.
    if (SelectPanelAt(point))
        return;
    // Comes after the panel test on purpose: LButtonUp does nothing without the capture, so a
    // click that chose a panel cannot also change the selection.
    BeginCapture(view);
    m_downPixel = {x, y};
    m_downPoint = point;
    KorvaneCadDoc* document = GetDocument();
    if (!document)
        return;
    kcSelectionList* selection = &document->GetSelection();
    const double tolerance = view->GetPickTolerance();
    gePoint2 handle, grabbed;
    const int kind = HitTestHandles(view, point, tolerance, document->GetLayerManager(), selection, handle, grabbed);

    if (IsTransformMode() && kind != HitNone && !selection->IsEmpty()) {
        m_dragKind = kind;
        m_dragAnchor = IsScaleKind(kind) ? grabbed : handle;
        // The anchor and this box stay fixed during the drag. Every move computes the whole
        // transform from them, so rounding does not build up from step to step.
        m_dragStartBox = selection->GetExtents();
        m_dragMoved = 0;
        m_dragTransform = geMatrix3::identity();
        m_dragBackground = {};
        if (kind == HitRotationCentre)
            GetRotationHandle().BeginDrag(view, point, flags);
        // OnViewDraw leaves the handles out during such a drag, so they must be wiped. A press on
        // an object may turn out to be a plain click, which LButtonUp deals with.
        if (kind != HitObject)
            view->Invalidate(true);
        return;
    }

    // Shift on an outline is about to add or remove an object, so transform mode stays on for the
    // changed selection. Any other press here drops the mode unless it is sticky.
    const bool keepMode =
        IsTransformMode() && !selection->IsEmpty() && (flags & kMouseShift) && HitsOutline(view, point, tolerance);
    if (!keepMode)
        ResetDrag();
    if (kcIGuideLine* guide = document->FindGuideAt(view, point)) {
        const auto* line = dynamic_cast<const kcGuideLine*>(guide);
        // A locked guide cannot be dragged: it sets the arrow cursor and lets the press go on to
        // the rubber band.
        if (!line || !line->IsLocked()) {
            m_guideDrag->Start(view, document, guide, point);
            return;
        }
        view->SetCursor(kCursorArrow);
    }
    if (!m_clickOnly && m_rubberBandEnabled)
        m_rubberBand.Begin({x, y}, point);
}

// Begins a guide that does not exist yet. Taking the capture is what makes MouseMove feed the
// dragger and LButtonUp finish it. A guide drag already running is left alone.
void kcViewSelectTool::StartGuideDrag(kcICadView* view, const utPixelPoint& pixel, const gePoint2& point, bool vertical)
{
    if (!GetDocument() || m_guideDrag->IsActive())
        return;
    m_downPixel = pixel;
    m_downPoint = point;
    BeginCapture(view);
    m_guideDrag->StartNew(view, GetDocument(), vertical, point);
}

// Without the capture this just sets the cursor for what lies under the mouse. With it, the move
// goes to the first drag that applies: guide, rotation centre, transform, rubber band.
void kcViewSelectTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcSelectTool::MouseMove(view, flags, x, y, point);
    KorvaneCadDoc* document = GetDocument();
    if (!view || !document)
        return;
    kcSelectionList* selection = &document->GetSelection();

    if (!IsCaptured()) {
        // A guide drag can outlive its capture. It is taken up again while the left button is down
        // and cancelled otherwise, so that a guide does not stay half moved.
        if (m_guideDrag->IsActive()) {
            if (flags & kMouseLeft)
                BeginCapture(view);
            else
                m_guideDrag->Cancel(view);
        }
        gePoint2 handle, grabbed;
        const int kind = HitTestHandles(view, point, view->GetPickTolerance(), document->GetLayerManager(), selection,
                                        handle, grabbed);
        SetHitCursor(view, kind);
        return;
    }
    if (m_guideDrag->IsActive()) {
        m_guideDrag->DragTo(view, point);
        return;
    }
    kcCentreOfRotationHandle& centre = GetRotationHandle();
    if (m_dragKind == HitRotationCentre && centre.IsDragging()) {
        gePoint2 snapped = point;
        int cursor = kCursorCentre;
        // A failed snap may have written to its output, so the raw point is put back.
        if (!SnapPoint(view, point, snapped, &cursor, gePoint2(), nullptr))
            snapped = point;
        centre.DragTo(snapped, view);
        view->SetCursor(cursor);
        ShowCoordinates(snapped);
        return;
    }
    if (m_dragKind != HitNone && m_dragKind != HitRotationCentre) {
        // The objects do not move until the release: the preview is erased from the saved window
        // (or by drawing it again in XOR) and drawn afresh, into a buffer shown once.
        std::optional<kcCadViewBufferedPaint> buffered;
        // The buffer lasts to the end of this block, so that erasing and redrawing are both inside
        // it. A view of another class is drawn on directly.
        if (auto* cadView = dynamic_cast<kcCadView*>(view))
            buffered.emplace(cadView);
        // Erasing needs the transform the preview was drawn with, so it has to happen before
        // m_dragTransform is replaced below.
        if (m_dragMoved) {
            if (!m_dragBackground.IsEmpty())
                RestoreDragBackground(view, m_previewRect);
            else
                DrawOutlines(view, selection, m_dragTransform);
        }
        m_dragTransform = ComputeDragTransform(view, m_dragKind, point, m_dragAnchor, m_dragStartBox,
                                               (flags & kMouseShift) != 0, IsKeyDown(kKeyAlt));
        DrawDragPreview(view, selection, m_dragTransform);
        // Tells the next move that there is a preview to erase, and LButtonUp that this was a drag
        // and not a click.
        m_dragMoved = 1;
        return;
    }
    if (m_dragKind == HitNone && !m_clickOnly && m_rubberBandEnabled && m_rubberBand.IsStarted())
        m_rubberBand.Update(view, {x, y}, point, false, false, true);
}

void kcViewSelectTool::EndTransformDrag(kcICadView* view, kcSelectionList* selection, uint32_t flags, int32_t x,
                                        int32_t y)
{
    KorvaneCadDoc* document = GetDocument();
    m_dragBackground = {};
    // Ctrl copies once the mouse has gone more than 2 pixels along either axis. From a press at
    // (100, 100), a release at (102, 100) still moves the originals, while one at (103, 100)
    // leaves them and places a copy.
    const bool copy = (flags & kMouseControl) && (std::abs(x - m_downPixel.x) > 2 || std::abs(y - m_downPixel.y) > 2);
    if (copy) {
        cmCompositeUpdateLock lock(document->GetModelManager(), false, false);
        document->AddUndoState(std::make_unique<umBatchUndoRedoState>(m_undoNameId, true));
        // The transform record is made after the paste, so it and TransformAll work on the
        // selection as the paste leaves it. If copying or pasting fails, nothing is transformed
        // and the batch is still closed.
        if (document->CopySelection() && document->DoEditPaste(true, false)) {
            document->AddUndoState(std::make_unique<umVectorTransformState>(m_undoNameId, selection, m_dragTransform));
            selection->TransformAll(m_dragTransform);
        }
        document->AddUndoState(std::make_unique<umBatchUndoRedoState>(m_undoNameId, false));
    } else {
        // The record is made before the objects change, as in the copying branch.
        document->AddUndoState(std::make_unique<umVectorTransformState>(m_undoNameId, selection, m_dragTransform));
        cmCompositeUpdateLock lock(document->GetModelManager(), false, false);
        selection->TransformAll(m_dragTransform);
        // The rotation centre goes through the same transform and is then stored again, so it
        // keeps its place relative to the moved objects.
        GetRotationHandle().TransformCentre(m_dragTransform);
        ApplyRotationCentre(selection, m_anchorPerSelection != 0);
    }
    ClearDragState();
    view->Invalidate(true);
}

// Finishes what LButtonDown began. Guide, centre and transform drags are settled first, each with
// its own return, and what is left is a click or a band that changes the selection.
void kcViewSelectTool::LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    if (!view || !IsCaptured())
        return;
    // The plain dragger's End is false for an existing guide that did not move, so a mere click on
    // a guide carries on below as an ordinary click.
    if (m_guideDrag->IsActive() && m_guideDrag->End(view, point)) {
        EndCapture();
        return;
    }
    // Worked out before the capture ends, and the band is erased but not yet reset: its box and
    // direction are still read further down.
    const bool banding = !m_clickOnly && m_rubberBandEnabled && m_rubberBand.IsStarted();
    if (banding)
        m_rubberBand.Erase(view, true);
    EndCapture();

    KorvaneCadDoc* document = GetDocument();
    // With no active document, or with the job setup open, the release selects nothing. Drag and
    // band are dropped so that nothing carries over to the next press.
    if (!document || !GetActiveCadDocument() || IsJobSetupOpen()) {
        ClearDragState();
        m_rubberBand.Reset();
        return;
    }
    kcSelectionList* selection = &document->GetSelection();
    kcCadLayerManager* layers = document->GetLayerManager();
    const double tolerance = view->GetPickTolerance();
    kcCentreOfRotationHandle& centre = GetRotationHandle();

    if (m_dragKind == HitRotationCentre && centre.IsDragging()) {
        gePoint2 snapped = point;
        int cursor = kCursorCentre;
        if (!SnapPoint(view, point, snapped, &cursor, gePoint2(), nullptr))
            snapped = point;
        centre.EndDrag(snapped, view);
        ApplyRotationCentre(selection, m_anchorPerSelection != 0);
        view->SetCursor(cursor);
        ShowCoordinates(snapped);
        ClearDragState();
        return;
    }
    // If the mouse never moved, the press was a click: on an object in transform mode it leaves
    // that mode unless sticky, and on the centre it puts the rotation centre back.
    if (m_dragKind != HitNone && m_dragKind != HitRotationCentre) {
        if (m_dragMoved) {
            EndTransformDrag(view, selection, flags, x, y);
        } else if (m_dragKind == HitObject && IsTransformMode()) {
            ResetDrag();
            ApplyRotationCentre(selection, m_anchorPerSelection != 0);
            view->Invalidate(true);
        } else if (m_dragKind == HitCentre && IsTransformMode()) {
            ResetRotationCentre(view, selection);
            // ResetRotationCentre has already cleared the drag state and redrawn the view.
            return;
        }
        ClearDragState();
        return;
    }

    // A click or a rubber band.
    geBox2 band;
    // The longer side decides. With a tolerance of 0.5, a band of 0.3 by 0.4 is taken as a click,
    // while one of 0.1 by 2 is a box.
    const bool isBox = banding && m_rubberBand.GetBox(band) && std::max(band.width(), band.height()) > tolerance;
    const bool crossing = m_rubberBand.IsDraggedLeft();
    m_rubberBand.Reset();
    // A click-only tool ignores Shift, so each of its clicks replaces the selection instead of
    // adding to it.
    const bool shift = !m_clickOnly && (flags & kMouseShift) != 0;
    bool redraw = !shift && !selection->IsEmpty();
    bool changed = false;
    bool clickedSelected = false;
    bool picked = false;
    if (isBox) {
        changed = BoxSelect(shift, band, crossing, layers, selection, view);
        m_dragStartBox.reset();
    } else if (!m_clickNeedsShift || shift) {
        // The change count also shows a swap of one object for another, which the number of
        // selected objects would hide.
        const int32_t before = selection->GetChangeCount();
        const bool hit = ClickSelect(view, shift, point, tolerance, layers, selection, clickedSelected, picked);
        changed = selection->GetChangeCount() != before;
        if (!hit && !selection->IsEmpty()) {
            // A miss can be set to keep the selection, and a miss with Shift keeps it in any case.
            // Nothing has changed by then, so there is nothing to redraw.
            if (!m_clearOnEmptyClick || shift)
                return;
            selection->Clear();
            selection->GetRotationAnchor().SetPoint(gePoint2());
            changed = true;
        }
    }
    bool modeChanged = false;
    if (selection->IsEmpty()) {
        redraw = redraw || IsTransformMode();
        // Read before ResetDrag, which may switch the mode off.
        modeChanged = IsTransformMode() && !IsTransformModeSticky();
        ResetDrag();
    } else if (clickedSelected && !shift) {
        if (IsTransformMode())
            ResetDrag();
        else if (m_transformAllowed)
            SetTransformMode(true, IsTransformModeSticky());
        modeChanged = true;
    }
    if (picked || selection->IsEmpty()) {
        m_centreShownByClick = 0;
        SyncRotationCentre(selection, true, false, 3 * tolerance, m_anchorPerSelection != 0);
    }
    if (changed || redraw || modeChanged) {
        view->Invalidate(true);
        GetAppShell().RefreshSelectionStatus();
    }
}

// A toolpath preview opens its toolpath for editing, and another object shows its properties if
// Ctrl is down. Any hit object uses up the double click, so the active sheet can change just when
// nothing was hit.
void kcViewSelectTool::LButtonDblClk(kcICadView* view, uint32_t flags, int32_t, int32_t, const gePoint2& point)
{
    KorvaneCadDoc* document = GetDocument();
    if (!view || !document)
        return;
    kcCadLayerManager* layers = document->GetLayerManager();
    kcHitTestQuery query(view, point, view->GetPickTolerance(),
                         kcHitTestQuery::TestSpans | kcHitTestQuery::TestToolpathPreviews);
    if (layers->HitTestLayers(query) && query.result && query.result->object) {
        kcCadObject* object = query.result->object;
        if (auto* preview = dynamic_cast<kcCadToolpathPreview*>(object)) {
            mcToolpathManager& manager = document->GetToolpathManager();
            const int index = manager.IndexOf(preview->GetToolpathId());
            if (index >= 0)
                manager.EditToolpath(index);
        } else if ((flags & kMouseControl) && object->HasPropertiesDialog()) {
            object->ShowPropertiesDialog();
        }
        return;
    }
    if (layers->GetSheetCount() > 1) {
        const int32_t sheet = layers->FindSheetAt(point, true);
        if (sheet >= 0 && layers->SetActiveSheet(sheet))
            view->Invalidate(true);
    }
}

// -- Selecting

bool kcViewSelectTool::ClickSelect(kcICadView* view, bool shift, const gePoint2& point, double tolerance,
                                   kcCadLayerManager* layers, kcSelectionList* selection, bool& clickedSelected,
                                   bool& picked)
{
    // The result says that something was hit, not that it was selected: an object CanSelect
    // refuses still gives true, and without Shift it clears the selection. The caller learns of an
    // addition through picked.
    clickedSelected = picked = false;
    kcHitTestQuery query(view, point, tolerance,
                         kcHitTestQuery::TestNodes | kcHitTestQuery::TestSpans | kcHitTestQuery::TestBitmaps |
                             kcHitTestQuery::TestDimensions);
    if (!layers || !layers->HitTestLayers(query) || !query.result || !query.result->object)
        return false;
    kcCadObject* object = query.result->object;
    const bool selectable = CanSelect(object);
    if (selectable && object->IsSelected()) {
        if (shift)
            selection->Remove(object, false);
        else
            clickedSelected = true;
        return true;
    }
    if (!shift)
        selection->Clear();
    if (selectable)
        picked = selection->Add(object, true, false);
    // The start box and the shared anchor belong to the former selection. With both unset,
    // SyncRotationCentre works the centre out anew.
    m_dragStartBox.reset();
    selection->GetRotationAnchor().SetPoint(gePoint2());
    SyncRotationCentre(selection, true, false, 2 * tolerance, m_anchorPerSelection != 0);
    return true;
}

// Selects by rubber band. Without Shift the old selection goes first, while with Shift unselected
// hits join and selected ones leave. The result tells whether the selection changed, including by
// that first clearing.
bool kcViewSelectTool::BoxSelect(bool shift, const geBox2& box, bool crossing, kcCadLayerManager* layers,
                                 kcSelectionList* selection, kcICadView* view)
{
    bool changed = false;
    if (!shift && !selection->IsEmpty()) {
        selection->Clear();
        changed = true;
    }
    if (!layers)
        return changed;
    // First the objects whose known extents may pass the box test, in a tight loop (an object
    // whose extents miss the band, or without crossing leave it, cannot pass; most objects of a
    // large drawing end here), then the full tests for those.
    const auto mayPass = [&](const geBox2& known) {
        // Unset extents are not yet known, so the object goes on to the full test instead of being
        // lost.
        if (known.isUnset())
            return true;
        // Crossing needs an overlap, otherwise the object must lie inside. For a band from 0 to
        // 10, an object from 8 to 12 passes with crossing and fails without. A shared edge passes
        // both ways.
        return crossing ? !(known.max.x < box.min.x || known.min.x > box.max.x || known.max.y < box.min.y ||
                            known.min.y > box.max.y)
                        : !(known.min.x < box.min.x || known.max.x > box.max.x || known.min.y < box.min.y ||
                            known.max.y > box.max.y);
    };
    m_boxCandidates.clear();
    const int32_t sheet = layers->GetActiveSheet();
    for (kcCadLayer* layer : layers->GetLayers()) {
        // Whole layers that are hidden or locked are passed over, so none of their objects can be
        // selected by a band.
        if (!layer->IsVisible() || layer->IsLocked())
            continue;
        kcCadObjectList& objects = layer->GetObjects();
        for (auto it = objects.Begin(); it != objects.End(); ++it)
            if (mayPass((*it)->GetCachedExtents()) && (*it)->GetSheetIndex() == sheet)
                m_boxCandidates.push_back(*it);
    }
    // A drawing holds few classes, mostly in runs: the class test is asked once per new class.
    const RuntimeClass* lastClass = nullptr;
    bool lastIsPreview = false;
    const auto isPreview = [&](const kcCadObject* object) {
        const RuntimeClass* cls = object->GetRuntimeClass();
        if (cls != lastClass) {
            lastClass = cls;
            lastIsPreview = cls->IsDerivedFrom(CALVORA_CLASS(kcCadToolpathPreview));
        }
        return lastIsPreview;
    };
    // The hits that join are added in one run, in order, each tested just before; with Shift a
    // selected hit leaves at once.
    changed = selection->AddQuietWhere(m_boxCandidates, [&](kcCadObject* object) {
        if (isPreview(object) || !CanSelect(object) || !object->IsInBox(box, crossing, view))
            return false;
        if (!object->IsSelected())
            return true;
        if (shift)
            changed = selection->Remove(object, true) || changed;
        return false;
    }) || changed;
    // The list is a member reused from one band to the next. Emptying it here keeps it from
    // holding objects that may be deleted later.
    m_boxCandidates.clear();
    if (changed) {
        // The additions above are quiet, so a single notice covers the whole band however many
        // objects it caught.
        selection->NotifyChanged();
        m_dragStartBox.reset();
        selection->GetRotationAnchor().SetPoint(gePoint2());
        SyncRotationCentre(selection, true, false, view ? view->GetPickTolerance() : 0.0, m_anchorPerSelection != 0);
    }
    return changed;
}

bool kcViewSelectTool::IsTwoOpenVectors(const kcCadObjectList& list)
{
    // With exactly two entries, head and tail are the two different objects.
    if (list.GetCount() != 2)
        return false;
    const auto* first = dynamic_cast<const kcCadContour*>(list.GetHead());
    const auto* second = dynamic_cast<const kcCadContour*>(list.GetTail());
    return first && second && !first->IsClosed() && !second->IsClosed();
}

bool kcViewSelectTool::IsOneOpenVector(const kcCadObjectList& list)
{
    if (list.GetCount() != 1)
        return false;
    auto* vector = dynamic_cast<kcCadContour*>(list.GetHead());
    if (!vector || vector->IsClosed())
        return false;
    const kdContour* contour = vector->GetContour();
    // Several spans, or no contour to look at, are enough for a yes. Just a single span has its
    // type examined.
    if (!contour || contour->GetSpanCount() != 1)
        return true;
    const int type = contour->GetSpan(0)->GetType();
    // A single span with a type in these ranges is refused: type 8 gives false, type 5 gives true.
    const bool line = (type >= 1 && type <= 4) || (type >= 7 && type <= 10) || type == 14 || type == 15;
    return !line;
}

// -- The centre of rotation

void kcViewSelectTool::SyncRotationCentre(kcSelectionList* selection, bool shown, bool force, double threshold,
                                          bool perSelection)
{
    // Brings the handle into line with the selection: the stored anchor if there is one, otherwise
    // the centre of a box, which is then stored as the anchor. An empty selection resets the
    // handle.
    kcCentreOfRotationHandle& handle = GetRotationHandle();
    if (!selection || selection->IsEmpty()) {
        handle.Reset();
        if (selection)
            selection->InvalidateExtents();
        return;
    }
    gePoint2 anchor;
    gePoint2 centre;
    // A lone object keeps the anchor itself, so its centre returns when it is picked again.
    // Several objects, or perSelection, use the anchor of the selection.
    if (selection->GetCount() == 1 && !perSelection) {
        kcCadObject* object = selection->GetHead();
        anchor = object->GetRotationAnchor().GetPoint();
        if (anchor.isUnset())
            anchor = m_dragStartBox.isUnset() ? Centre(selection->GetExtents()) : Centre(m_dragStartBox);
        handle.SetCentre(anchor);
        object->GetRotationAnchor().SetPoint(anchor);
        centre = Centre(object->GetExtents());
    } else {
        anchor = selection->GetRotationAnchor().GetPoint();
        if (anchor.isUnset()) {
            // The box is kept so that a later call can start from the same centre. ClickSelect and
            // BoxSelect unset it when the selection changes.
            if (m_dragStartBox.isUnset())
                m_dragStartBox = selection->GetExtents();
            anchor = Centre(m_dragStartBox);
        }
        handle.SetCentre(anchor);
        selection->GetRotationAnchor().SetPoint(anchor);
        centre = Centre(selection->GetExtents());
    }
    if (force || Distance2(anchor, centre) > threshold)
        handle.SetVisible(shown);
}

// The opposite direction to SyncRotationCentre: the handle's centre is written to the anchor. The
// choice between object and selection must match the one made there, or the next sync would read
// an anchor that was not updated.
void kcViewSelectTool::ApplyRotationCentre(kcSelectionList* selection, bool perSelection)
{
    const kcCentreOfRotationHandle& handle = GetRotationHandle();
    if (!selection || !handle.HasCentre())
        return;
    if (selection->GetCount() == 1 && !perSelection)
        selection->GetHead()->GetRotationAnchor().SetPoint(handle.GetCentre());
    else
        selection->GetRotationAnchor().SetPoint(handle.GetCentre());
}

void kcViewSelectTool::ResetRotationCentre(kcICadView* view, kcSelectionList* selection)
{
    kcCentreOfRotationHandle& handle = GetRotationHandle();
    handle.Reset();
    // Uses the box saved at the press, so it must run before ClearDragState below unsets it.
    // Without a box the handle has no centre, and ApplyRotationCentre then stores nothing.
    if (!m_dragStartBox.isUnset())
        handle.SetCentre(Centre(m_dragStartBox));
    handle.SetVisible(true);
    ApplyRotationCentre(selection, m_anchorPerSelection != 0);
    ClearDragState();
    m_centreShownByClick = 1;
    if (view)
        view->Invalidate(true);
}

// -- Drawing

void kcViewSelectTool::OnViewDraw(IKorvaneGraphicsView* graphics, bool before)
{
    auto* view = dynamic_cast<kcICadView*>(graphics);
    KorvaneCadDoc* document = GetDocument();
    if (!view || !document)
        return;
    // The band is drawn on top of the finished drawing, and only while the mouse is captured with
    // no other drag under way.
    if (!before && IsCaptured() && !m_clickOnly && m_rubberBandEnabled && m_dragKind == HitNone)
        m_rubberBand.Draw(view);
    kcSelectionList* selection = &document->GetSelection();
    if (!selection->IsEmpty() && IsTransformMode()) {
        // During a move, scale or other transform drag neither branch applies: the handles stay
        // hidden while the preview is shown.
        if (m_dragKind == HitNone && !before) {
            DrawHandles(view, selection);
        } else if (m_dragKind == HitRotationCentre) {
            DrawHandles(view, selection);
            GetRotationHandle().Draw(view, false);
        }
    } else if (selection->IsEmpty()) {
        // The selection can also become empty without a click in this tool, so leaving transform
        // mode is repeated here.
        if (!IsTransformModeSticky())
            SetSelectionMode(0);
        m_dragMoved = 0;
    }
}

// -- The plain guide dragger

bool kcPlainGuideDragger::Start(kcICadView* view, KorvaneCadDoc* document, kcIGuideLine* guide, const gePoint2& point)
{
    (void)view;
    auto* line = dynamic_cast<kcGuideLine*>(guide);
    // An angled guide is refused, because DragTo changes a single coordinate and works for
    // vertical and horizontal guides alone.
    if (!line || line->GetKind() == kcGuideLine::Angled)
        return false;
    m_active = true;
    m_new = false;
    m_moved = false;
    m_vertical = line->GetKind() == kcGuideLine::Vertical;
    m_document = document;
    m_guide = guide;
    m_start = point;
    // Kept for Cancel, and as the base for DragTo, which starts from it on every move.
    m_startPosition = line->GetPosition();
    return true;
}

// No guide exists during this drag: with m_guide null, DragTo merely notes the movement, and End
// creates the guide at the release point.
bool kcPlainGuideDragger::StartNew(kcICadView* view, KorvaneCadDoc* document, bool vertical, const gePoint2& point)
{
    (void)view;
    m_active = true;
    m_new = true;
    m_moved = false;
    m_vertical = vertical;
    m_document = document;
    m_guide = nullptr;
    m_start = m_startPosition = point;
    return true;
}

void kcPlainGuideDragger::DragTo(kcICadView* view, const gePoint2& point)
{
    if (!m_active || point.isUnset())
        return;
    // Once set it stays set, so dragging a guide away and back to its start still counts as a
    // move.
    m_moved = m_moved || point.x != m_start.x || point.y != m_start.y;
    if (auto* line = dynamic_cast<kcGuideLine*>(m_guide)) {
        // Just the coordinate across the guide follows the mouse. A vertical guide at (40, 0)
        // dragged to (55, 30) ends at (55, 0).
        gePoint2 position = m_startPosition;
        (m_vertical ? position.x : position.y) = m_vertical ? point.x : point.y;
        line->SetPosition(position);
        if (view)
            view->Invalidate(true);
    }
}

// For a new guide the result tells whether it was added, for an existing one whether it moved. An
// unset release point adds no guide.
bool kcPlainGuideDragger::End(kcICadView* view, const gePoint2& point)
{
    if (!m_active)
        return false;
    // Applies the release point while the drag is still active, since DragTo ignores calls once
    // m_active is false.
    DragTo(view, point);
    m_active = false;
    if (m_new && m_document && !point.isUnset()) {
        kcIGuideLine* added =
            m_vertical ? m_document->AddVerticalGuide(view, point) : m_document->AddHorizontalGuide(view, point);
        return added != nullptr;
    }
    return m_moved;
}

void kcPlainGuideDragger::Cancel(kcICadView* view)
{
    if (!m_active)
        return;
    // Returns an existing guide to where the drag found it. A new one was never added, so there is
    // nothing to take back.
    if (auto* line = dynamic_cast<kcGuideLine*>(m_guide))
        line->SetPosition(m_startPosition);
    m_active = false;
    if (view)
        view->Invalidate(true);
}
