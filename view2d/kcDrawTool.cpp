/*
 * Turns a press, drag and release into a rubber-band box and hands its end point to a derived
 * tool's CreateShape, which can pass its contour to CommitShape for the layer, undo and selection
 * work. The press starts the capture and stores a snapped release point, a captured move stretches
 * the band and clears that point, and the release erases the band before it decides between drag
 * and click. Leaving the tool goes through CancelDrag first, so band and capture end together.
 */
#include "view2d/kcDrawTool.h"

#include <algorithm>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcHitTestQuery.h"
#include "cad/kcSelectionList.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"

namespace {
constexpr uint32_t kBandColour = 120 | (120 << 8) | (20 << 16);
} // namespace

kcDrawTool::kcDrawTool(std::string name, KorvaneCadDoc* document, int cursor, std::string className)
    : kcCadTool(name, className.empty() ? name : std::move(className), document), m_rubberBand(true, kBandColour),
      m_cursor(cursor)
{
}

bool kcDrawTool::Activate(kcICadView* view)
{
    m_rubberBand.Reset();
    m_heldRelease = gePoint2();
    if (view && m_cursor)
        view->SetCursor(m_cursor);
    return true;
}

void kcDrawTool::OnViewDraw(IKorvaneGraphicsView* view, bool before)
{
    auto* cadView = dynamic_cast<kcICadView*>(view);
    EraseCursorText(nullptr);
    // The picture under the band was painted afresh: the band is drawn on it again.
    if (!before && cadView && IsCaptured() && m_drawBox)
        m_rubberBand.Draw(cadView);
}

// The cursor variable starts as the tool's own, so a snap that leaves it alone still shows the
// tool's cursor; a cursor of 0 is never set. Without a snap the point comes back unchanged.
gePoint2 kcDrawTool::SnapAndSetCursor(kcICadView* view, const gePoint2& point)
{
    gePoint2 snapped = point;
    int cursor = m_cursor;
    if (IsSnapping() && SnapPoint(view, point, snapped, &cursor, gePoint2(), nullptr)) {
        if (view && cursor)
            view->SetCursor(cursor);
        return snapped;
    }
    if (view && m_cursor)
        view->SetCursor(m_cursor);
    return point;
}

void kcDrawTool::LButtonDown(kcICadView* view, uint32_t, int32_t x, int32_t y, const gePoint2& point)
{
    BeginCapture(view);
    const gePoint2 at = SnapAndSetCursor(view, point);
    m_pressPixel = {x, y};
    m_pressPoint = at;
    m_lastPoint = at;
    m_rubberBand.Begin({x, y}, at);
    // Kept so that a click without a move releases on exactly the point it was pressed on, without
    // a second snap.
    m_heldRelease = at;
}

void kcDrawTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcCadTool::MouseMove(view, flags, x, y, point);
    if (!GetDocument())
        return;
    const gePoint2 at = SnapAndSetCursor(view, point);
    ShowCoordinates(at);
    const bool fromCentre = m_alwaysFromCentre || (flags & kMouseShift);
    const bool square = m_alwaysSquare || (flags & kMouseControl);
    // A move with the button up, or without the capture, still snaps and shows coordinates but
    // leaves the band alone.
    if (IsCaptured() && (flags & kMouseLeft)) {
        m_rubberBand.Update(view, {x, y}, at, fromCentre, square, m_drawBox);
        // The release ends where the drag went, not where it was pressed.
        m_heldRelease = gePoint2();
    }
    m_lastPoint = at;
}

void kcDrawTool::LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    // A release whose press was not captured here, or whose drag was already cancelled, is
    // ignored.
    if (!IsCaptured())
        return;
    const gePoint2 release = m_heldRelease.isUnset() ? SnapAndSetCursor(view, point) : m_heldRelease;
    m_rubberBand.Erase(view, m_drawBox);
    EndCapture();
    const double tolerance = view ? view->GetPickTolerance() : 0.0;
    geBox2 box;
    // One side longer than the tolerance is enough: with a tolerance of 3, a 2 by 4 box is a drag
    // and a 2 by 3 box a click. Without a view the tolerance is 0.
    const bool dragged = m_rubberBand.GetBox(box) && std::max(box.width(), box.height()) > tolerance;
    KorvaneCadDoc* document = GetDocument();
    if (dragged || !document || m_createOnClick) {
        m_heldRelease = gePoint2();
        // The band is reset only after the call, so CreateShape can still read the drag box
        // through GetRubberBand.
        CreateShape(view, flags, x, y, release);
        m_rubberBand.Reset();
        return;
    }
    // A click picks a shape the tool's form can edit.
    PickEditable(view, release);
    m_heldRelease = gePoint2();
    m_rubberBand.Reset();
}

void kcDrawTool::PickEditable(kcICadView* view, const gePoint2& point)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document)
        return;
    const double tolerance = view ? view->GetPickTolerance() : 0.0;
    kcSelectionList& selection = document->GetSelection();
    kcHitTestQuery query(view, point, tolerance, kcHitTestQuery::TestNodes | kcHitTestQuery::TestSpans);
    kcCadObject* hit =
        document->GetLayerManager()->HitTestLayers(query) && query.result ? query.result->object : nullptr;
    // A hit the form cannot edit is treated like empty space: it clears the selection.
    if (hit && CanEditObject(hit)) {
        if (!selection.IsEmpty())
            selection.Clear();
        selection.Add(hit, true, false);
        if (view)
            view->Invalidate(true);
    } else if (!selection.IsEmpty()) {
        selection.Clear();
        if (view)
            view->Invalidate(true);
    }
}

void kcDrawTool::RButtonUp(kcICadView* view, uint32_t, int32_t, int32_t, const gePoint2&) { ReturnToSelectTool(view); }

void kcDrawTool::KeyDown(kcICadView* view, int key, int, uint32_t, int32_t, int32_t, const gePoint2&)
{
    if (key == kKeyEscape)
        ReturnToSelectTool(view);
}

void kcDrawTool::CancelDrag(kcICadView* view)
{
    // A drag left running would keep its band on screen and the capture for the next tool.
    if (IsCaptured())
        m_rubberBand.Erase(view, m_drawBox);
    EndCapture();
    m_rubberBand.Reset();
    m_heldRelease = gePoint2();
}

void kcDrawTool::ReturnToSelectTool(kcICadView* view)
{
    CancelDrag(view);
    CloseFormAndSelect(GetDocument());
}

// Works without a document too: the form is still removed, but no tool is activated.
void CloseFormAndSelect(KorvaneCadDoc* document)
{
    IKorvaneAppShell& shell = GetAppShell();
    if (KorvaneAppToolbox* toolbox = shell.GetToolbox(IKorvaneAppShell::Toolbox::Drawing);
        toolbox && toolbox->HasForm()) {
        toolbox->RemoveForm();
        shell.BuildDrawingToolbox();
    }
    if (document) {
        document->ActivateSelectTool(0, 0);
        document->InvalidateCadView(true);
    }
}

// The layer stays visible afterwards, even when the caller then adds nothing to it.
kcCadLayer* kcDrawTool::PrepareActiveLayer()
{
    KorvaneCadDoc* document = GetDocument();
    kcCadLayer* layer = document ? document->GetLayerManager()->GetActiveLayer() : nullptr;
    if (layer && !layer->IsVisible()) {
        layer->SetVisible(true);
        layer->NotifyLayerChanged();
    }
    return layer;
}

void kcDrawTool::CommitShape(kcICadView* view, std::unique_ptr<kcCadContour> shape, int undoName)
{
    KorvaneCadDoc* document = GetDocument();
    kcCadLayer* layer = shape ? PrepareActiveLayer() : nullptr;
    if (!layer)
        return;
    // The raw address is taken before the move empties the unique_ptr, as the undo record and the
    // selection need it.
    kcCadContour* placed = shape.get();
    if (!layer->AddObject(std::move(shape), true))
        return;
    // The record is made only once the layer has taken the shape, so a refused shape leaves no
    // undo step.
    auto record = std::make_unique<umVectorCreateState>(undoName, placed);
    if (view)
        view->AddUndoState(std::move(record));
    else
        document->AddUndoState(std::move(record));
    document->InvalidateCadView(true);
    document->ClearSelection();
    document->GetSelection().Add(placed, true, false);
    GetAppShell().RefreshSelectionStatus();
}

void kcDrawTool::CreateShape(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) {}

bool kcDrawTool::CanEditObject(kcCadObject*) { return false; }
