/*
 * Turns mouse and key input in the 2D view into placed, kerned, bent and nudged text. The entry
 * tool lets the select tool handle a click first, and hands the point to the text form if nothing
 * is selected afterwards. The kerning tool works on the first selected object: a press either
 * grabs an arc handle, starting a captured drag, or changes the spacing at once. During a drag the
 * live block is bent while a copy from the press is held; the release records copy and result for
 * undo, and a cancel puts the copy back. Handle, start point, copy and moved flag belong together
 * and are cleared together.
 */
#include "view2d/kcTextTools.h"

#include <exception>
#include <utility>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcSelectionList.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/umUndoRedoState.h"
#include "platform/Archive.h"
#include "text/txtArcText.h"
#include "text/txtBlock.h"
#include "text/txtTextHit.h"
#include "view2d/kcDrawingFormLinks.h"
#include "view2d/kcTextFormLink.h"

namespace {

constexpr int kKeyEscape = 27;
// The redraw margins of a kerning change and of a nudge, in pixels.
constexpr int kChangeMargin = 5, kNudgeMargin = 1;

bool IsArrow(int key) { return key == kKeyLeft || key == kKeyUp || key == kKeyRight || key == kKeyDown; }

// The box comes by value, so the union stays local. Old and new extents are both needed, or the
// pixels the text has left would stay on screen: 0 to 10 joined with 4 to 13 repaints 0 to 13,
// widened by the margin.
void InvalidateUnion(kcICadView* view, geBox2 box, const geBox2& other, int margin)
{
    if (!view)
        return;
    box.extend(other);
    view->InvalidateBox(&box, margin);
}

} // namespace

// -- The text entry tool

kcTxtEntryTool::kcTxtEntryTool(std::string name, KorvaneCadDoc* document)
    : kcViewSelectTool(std::move(name), document, true, true, "kcTxtEntryTool")
{
}

// Looked up anew at every use instead of being stored, so a form closed in the meantime leaves no
// stale pointer behind.
kcITextFormLink* kcTxtEntryTool::GetTextForm() { return GetActiveDrawingFormLink<kcITextFormLink>(); }

void kcTxtEntryTool::Deactivate(kcICadView* view)
{
    kcViewSelectTool::Deactivate(view);
    KorvaneCadDoc* document = GetDocument();
    if (view) {
        // With a view but no document the method ends here and leaves the toolbox alone; a null
        // view skips the repaint yet still reaches the toolbox step.
        if (!document)
            return;
        if (!document->GetSelection().IsEmpty())
            view->Invalidate(true);
    }
    // The toolbox is rebuilt only when a text form is showing, so a different form in it survives
    // the tool change.
    if (GetTextForm()) {
        // Emptying the toolbox closes the text form; its command groups come back.
        IKorvaneAppShell& shell = GetAppShell();
        if (KorvaneAppToolbox* toolbox = shell.GetToolbox(IKorvaneAppShell::Toolbox::Drawing))
            toolbox->RemoveAll();
        shell.BuildDrawingToolbox();
    }
}

void kcTxtEntryTool::OnViewDraw(IKorvaneGraphicsView* view, bool before)
{
    kcViewSelectTool::OnViewDraw(view, before);
    KorvaneCadDoc* document = GetDocument();
    // The box belongs to the call with before set, so it is not drawn a second time in the other
    // one.
    if (!before || !view || !document || document->GetSelection().IsEmpty())
        return;
    kcITextFormLink* form = GetTextForm();
    if (!form || !form->IsAutoLayout())
        return;
    const geBox2 box = form->GetTextBox();
    if (box.isUnset())
        return;
    // The fifth point repeats the first corner, which closes the outline after the fourth side.
    const gePoint2 outline[5] = {
        {box.min.x, box.min.y}, {box.max.x, box.min.y}, {box.max.x, box.max.y}, {box.min.x, box.max.y}, box.min};
    view->SetPen(kBoxColour, false, false);
    view->DrawPolyline(outline, 5, false);
}

void kcTxtEntryTool::LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcViewSelectTool::LButtonUp(view, flags, x, y, point);
    KorvaneCadDoc* document = GetDocument();
    // Tested after the base class has handled the release, so a click that selected something
    // places no text.
    if (point.isUnset() || !document || !document->GetSelection().IsEmpty())
        return;
    kcITextFormLink* form = GetTextForm();
    if (form && !form->IsAutoLayout())
        form->PlaceTextAt(point.x, point.y);
}

bool kcTxtEntryTool::IsHandleModeEnabled(uint32_t bits)
{
    // Any query containing the rotate bit is refused, even when it is combined with other bits;
    // the rest goes to the select tool.
    return (bits & CanRotate) == 0 && kcViewSelectTool::IsHandleModeEnabled(bits);
}

// -- The kerning tool

kcTxtKernTool::kcTxtKernTool(std::string name, KorvaneCadDoc* document)
    : kcViewSelectTool(std::move(name), document, true, false, "kcTxtKernTool")
{
}

kcTxtKernTool::~kcTxtKernTool() = default;

// The hit kind picks a pair of cursors and Shift picks within it: a character gives 307, or 308
// with Shift.
int kcTxtKernTool::KernCursor(bool shift, int hitKind)
{
    switch (hitKind) {
    case txtTextHit::LineGap: return shift ? kCursorLineGapShift : kCursorLineGap;
    case txtTextHit::SpaceChar: return shift ? kCursorSpaceShift : kCursorSpace;
    case txtTextHit::Char: return shift ? kCursorCharShift : kCursorChar;
    default: return kCursorText;
    }
}

int kcTxtKernTool::ArcHandleCursor(int handle)
{
    // Handles come in pairs with a common cursor, except 1 and 2, which differ by bending side,
    // and 7, which stands alone. Handle 6, for example, gives 315.
    switch (handle) {
    case 1: return kCursorBendAbove;
    case 2: return kCursorBendBelow;
    case 3:
    case 4: return kCursorStretch;
    case 5:
    case 6: return kCursorTurn;
    case 7: return kCursorSizeAll;
    default: return kCursorText;
    }
}

// The unnamed argument is Ctrl: it alters the size of a kerning step, not the cursor.
void kcTxtKernTool::SetKernCursor(kcICadView* view, bool shift, bool, int hitKind)
{
    if (view)
        view->SetCursor(KernCursor(shift, hitKind));
}

void kcTxtKernTool::SetArcHandleCursor(kcICadView* view, bool, bool, int handle)
{
    if (view)
        view->SetCursor(ArcHandleCursor(handle));
}

bool kcTxtKernTool::CanSelect(kcCadObject* object) { return dynamic_cast<txtBlock*>(object) != nullptr; }

std::unique_ptr<txtBlock> kcTxtKernTool::CopyBlock(const txtBlock& block)
{
    // Writes the block to memory and reads it back as a new object owned by the caller. The inner
    // braces end the storing archive before the rewind, so whatever it completes on destruction is
    // in the stream before loading starts.
    MemoryArchiveStream stream;
    try {
        {
            Archive ar(stream, Archive::Store);
            ar.WriteObject(&block);
        }
        stream.Rewind();
        Archive ar(stream, Archive::Load);
        return std::unique_ptr<txtBlock>(ar.ReadObjectAs<txtBlock>());
    } catch (const std::exception&) {
        // A failed write or read becomes null, which the release and the cancel test before they
        // use the copy.
        return nullptr;
    }
}

// Looks at the head of the selection alone; a head of another type gives null, as does a lack of
// document.
txtBlock* kcTxtKernTool::SelectedBlock() const
{
    KorvaneCadDoc* document = GetDocument();
    return document ? dynamic_cast<txtBlock*>(document->GetSelection().GetHead()) : nullptr;
}

// True means a layout was created just now, which callers take as the sign to repaint. A block
// that already has one, or that follows a curve, is left as it is and answers false.
bool kcTxtKernTool::EnsureArcLayout(txtBlock& block)
{
    if (block.HasArcText() || block.IsWrappedOnCurve())
        return false;
    return block.CreateArcText();
}

// Also destroys the held copy, so whoever still needs it must use it first. Mouse capture is not
// touched; callers end it themselves.
void kcTxtKernTool::ResetDrag()
{
    m_handle = 0;
    m_dragStart = gePoint2();
    m_before.reset();
    m_dragged = false;
}

void kcTxtKernTool::CancelDrag(kcICadView* view)
{
    KorvaneCadDoc* document = GetDocument();
    txtBlock* block = SelectedBlock();
    // The id comparison makes sure the selected block is still the one the drag began on;
    // otherwise nothing is exchanged. No undo step is recorded, since the block returns to its
    // earlier state.
    if (m_dragged && m_before && block && document && block->GetId() == m_before->GetId()) {
        // The bent block goes and its copy from before the drag takes its place (same GUID).
        kcCadLayerManager& layers = *document->GetLayerManager();
        // The layer is found before the block is removed, with the active layer as substitute when
        // the block's own is not found.
        kcCadLayer* layer = layers.FindLayerById(block->GetLayerId());
        if (!layer)
            layer = layers.GetActiveLayer();
        if (layer) {
            // Extents are read now because the block is not to be touched after its removal. It
            // leaves the selection before the layer, so the selection never points to a removed
            // object.
            const geBox2 bent = block->GetExtents();
            document->GetSelection().Remove(block, true);
            layers.RemoveObject(block);
            // The move below empties m_before, so the plain pointer is kept for selecting and
            // measuring the restored block.
            txtBlock* restored = m_before.get();
            if (layer->AddObject(std::move(m_before), false)) {
                document->GetSelection().Add(restored, true, true);
                InvalidateUnion(view, bent, restored->GetExtents(), kChangeMargin);
            }
        }
    }
    // Reached on every path, so calling this without a drag in progress merely clears the state
    // and the capture.
    ResetDrag();
    EndCapture();
}

bool kcTxtKernTool::Activate(kcICadView* view)
{
    if (view) {
        view->SetHighlight(kSelectionColour, false);
        view->SetCursor(kCursorText);
    }
    if (KorvaneCadDoc* document = GetDocument()) {
        kcSelectionList& selection = document->GetSelection();
        auto* block = dynamic_cast<txtBlock*>(selection.GetHead());
        // Only a selection of exactly one text block is kept. Two blocks, or a single object of
        // another type, are cleared; the one kept gets an arc layout so that its handles can be
        // offered at once.
        if (selection.GetCount() > 1 || (selection.GetCount() == 1 && !block))
            selection.Clear();
        else if (block && EnsureArcLayout(*block) && view)
            view->Invalidate(true);
        if (!selection.IsEmpty() && view)
            view->Invalidate(true);
    }
    ResetDrag();
    return true;
}

// CancelDrag finds the block through the selection, so it has to run before the selection is
// cleared below.
void kcTxtKernTool::Deactivate(kcICadView* view)
{
    // A drag cut short by the tool switch puts the block back first.
    CancelDrag(view);
    kcViewSelectTool::Deactivate(view);
    KorvaneCadDoc* document = GetDocument();
    if (view && document && !document->GetSelection().IsEmpty()) {
        document->GetSelection().Clear();
        view->Invalidate(true);
    }
}

// The change is recorded as deleting the old block and creating the new one, between an opening
// (true) and a closing (false) batch state, so that both are undone together.
void kcTxtKernTool::RecordChange(kcICadView* view, const txtBlock& before, txtBlock& after, int undoName)
{
    if (!view)
        return;
    view->AddUndoState(std::make_unique<umBatchUndoRedoState>(undoName, true));
    view->AddUndoState(std::make_unique<umVectorDeleteState>(undoName, &before));
    view->AddUndoState(std::make_unique<umVectorCreateState>(undoName, &after));
    view->AddUndoState(std::make_unique<umBatchUndoRedoState>(undoName, false));
}

// Tries the arc handles first, then the text, and leaves the press to the select tool only when
// neither is hit.
void kcTxtKernTool::LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    txtBlock* block = SelectedBlock();
    if (block && view && !point.isUnset()) {
        EnsureArcLayout(*block);
        if (txtArcText* arc = block->GetArcText()) {
            gePoint2 at;
            const int handle = arc->HitTestHandles(point, view->GetPickTolerance(), &at);
            if (handle != 0) {
                m_handle = handle;
                // The drag starts from the point the hit test reports, not from the raw mouse
                // position; DragHandle gets it with every move.
                m_dragStart = at;
                m_dragged = false;
                BeginCapture(view);
                // Copied before the first move can bend the block, so it holds the state that undo
                // and cancel return to.
                m_before = CopyBlock(*block);
                return;
            }
        }
        txtTextHit hit;
        if (block->HitTestCursor(point, &hit)) {
            const geBox2 old = block->GetExtents();
            // Ctrl makes the step four times as large. Ctrl with Shift therefore calls
            // AdjustSpacing with false and 0.2 twice, a plain click with true and 0.05 twice.
            const double step = (flags & kMouseControl) ? kCtrlStep : kStep;
            // The record of the block as it was is its saved copy: no second copy is made.
            auto before = std::make_unique<umVectorDeleteState>(kUndoKern, block);
            // When nothing was adjusted the prepared delete state is simply dropped and the undo
            // list stays as it was.
            if (block->AdjustSpacing(&hit, (flags & kMouseShift) == 0, step, step)) {
                block->CalculateExtents();
                InvalidateUnion(view, old, block->GetExtents(), kChangeMargin);
                view->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoKern, true));
                view->AddUndoState(std::move(before));
                view->AddUndoState(std::make_unique<umVectorCreateState>(kUndoKern, block));
                view->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoKern, false));
            }
            // A press on the text ends here even if the spacing did not change, so it never starts
            // a selection.
            return;
        }
    }
    kcViewSelectTool::LButtonDown(view, flags, x, y, point);
}

void kcTxtKernTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    KorvaneCadDoc* document = GetDocument();
    const bool shift = (flags & kMouseShift) != 0, ctrl = (flags & kMouseControl) != 0;
    if (!document || document->GetSelection().IsEmpty()) {
        if (!IsCaptured())
            ResetDrag();
        kcViewSelectTool::MouseMove(view, flags, x, y, point);
        // Set after the base class has run, so that the text cursor wins over any cursor chosen
        // there.
        if (view)
            view->SetCursor(kCursorText);
        return;
    }
    txtBlock* block = SelectedBlock();
    if (!block) {
        SetKernCursor(view, shift, ctrl, txtTextHit::Nothing);
        return;
    }
    if (point.isUnset())
        return;
    if (IsCaptured()) {
        txtArcText* arc = block->GetArcText();
        // A capture without a grabbed handle moves nothing.
        if (m_handle == 0 || !arc)
            return;
        // Must be read before DragHandle changes the block, or the old outline could not be
        // repainted.
        const geBox2 old = block->GetExtents();
        const gePoint2 moved = arc->DragHandle(m_handle, point, ctrl, m_dragStart);
        // An unset result counts as no movement and leaves m_dragged alone, so a mere click on a
        // handle records no undo step.
        if (moved.isUnset())
            return;
        block->CalculateExtents();
        InvalidateUnion(view, old, block->GetExtents(), kChangeMargin);
        m_dragged = true;
        return;
    }
    // Tested in the same order as in LButtonDown, handles before text, so the cursor announces
    // what a press would do.
    if (txtArcText* arc = block->GetArcText(); arc && view) {
        const int handle = arc->HitTestHandles(point, view->GetPickTolerance());
        if (handle != 0) {
            SetArcHandleCursor(view, shift, ctrl, handle);
            return;
        }
    }
    txtTextHit hit;
    block->HitTestCursor(point, &hit);
    SetKernCursor(view, shift, ctrl, hit.kind);
}

void kcTxtKernTool::LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    // The base class never saw the press that grabbed the handle, so its release is kept from it
    // too.
    if (m_handle != 0) {
        txtBlock* block = SelectedBlock();
        // Recording comes before ResetDrag, which destroys the copy it reads.
        if (m_dragged && m_before && block)
            RecordChange(view, *m_before, *block, kUndoHandleDrag);
        ResetDrag();
        EndCapture();
        return;
    }
    kcViewSelectTool::LButtonUp(view, flags, x, y, point);
    // The release may have selected another block; it gets its arc layout here, and the repaint
    // lets its handles appear.
    if (txtBlock* block = SelectedBlock(); block && EnsureArcLayout(*block) && view)
        view->Invalidate(true);
}

void kcTxtKernTool::OnViewDraw(IKorvaneGraphicsView* view, bool before)
{
    kcViewSelectTool::OnViewDraw(view, before);
    txtBlock* block = SelectedBlock();
    // Markers are drawn in the later call, when before is false, and only for a block of one line.
    if (before || !view || !block || block->GetLineCount() != 1)
        return;
    txtArcText* arc = block->GetArcText();
    if (!arc)
        return;
    constexpr uint32_t kBlack = 0;
    for (int handle = 1; handle <= 7; ++handle) {
        const gePoint2 at = arc->GetHandlePoint(handle);
        if (at.isUnset())
            continue;
        // Handles 1 and 2 are green, 3 and 4 red, 5 to 7 blue; handle 7 is set apart from 5 and 6
        // by the flag passed as handle != 7.
        const uint32_t fill = handle <= 2 ? kGreen : handle <= 4 ? kRed : kBlue;
        view->DrawMarker(at, kHandleHalfSize, kBlack, false, handle != 7, fill);
    }
}

void kcTxtKernTool::KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                            const gePoint2& point)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document)
        return;
    kcSelectionList& selection = document->GetSelection();
    if (key == kKeyEscape) {
        // Comes before the clearing, because the dragged block is reached through the selection.
        CancelDrag(view);
        if (!selection.IsEmpty())
            selection.Clear();
        EndCapture();
        document->ActivateSelectTool(0, 0);
        if (view)
            view->Invalidate(true);
        return;
    }
    if (selection.IsEmpty()) {
        kcViewSelectTool::KeyDown(view, key, repeat, flags, x, y, point);
        return;
    }
    if (!IsArrow(key) || !view)
        return;
    // Shift and Ctrl are read from the keyboard here, not taken from flags.
    const gePoint2 offset = GetNudgeOffset(key, view, IsKeyDown(kKeyShift), IsKeyDown(kKeyControl));
    // Collects the extents before and after the move: a selection from 0 to 10 nudged by 2
    // repaints 0 to 12. The move applies to the whole selection, not just its first block.
    geBox2 redraw = selection.GetExtents();
    const geMatrix3 move = geMatrix3::translation(offset);
    view->AddUndoState(std::make_unique<umVectorTransformState>(kUndoNudge, &selection, move));
    selection.TransformAll(move);
    redraw.extend(selection.GetExtents());
    view->InvalidateBox(&redraw, kNudgeMargin);
}
