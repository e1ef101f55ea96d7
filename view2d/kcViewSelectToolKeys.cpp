// The select tool's keys: Escape, the arrow-key nudge, deletion, quick rotation, grouping and
// mirroring.
#include <utility>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcSelectionList.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"
#include "view2d/kcCadView.h"
#include "view2d/kcSelectionMirror.h"
#include "view2d/kcViewSelectTool.h"

namespace {

// Turns the select tool's key presses into edits of the document's selection. Escape first drops
// the selection and resets the tool, an arrow key that can nudge ends the handling there, and the
// other keys go on to the document, the mirror or RotateSelectionBy. Nudge and rotation share one
// pattern: the undo state is added with the matrix before TransformAll applies it under an update
// lock, and the redraw is asked for once the lock is gone.
constexpr int kKeyEscape = 27, kKeyDelete = 46, kKey0 = 48, kKey9 = 57;
constexpr int kKeyG = 71, kKeyH = 72, kKeyU = 85, kKeyV = 86;
// The redraw margin of a nudge in pixels, and the handles' further reach in transform mode.
constexpr int kNudgeMargin = 8, kHandleReach = 34;

// A flag set for the life of the guard: a nudge that comes in while one runs is dropped.
class NudgeGuard {
public:
    // The flag has to be clear beforehand, which KeyDown checks: the destructor writes 0 instead
    // of restoring an earlier value, so a nested guard would clear the flag while the outer nudge
    // still runs.
    explicit NudgeGuard(uint8_t& flag) : m_flag(flag) { m_flag = 1; }
    ~NudgeGuard() { m_flag = 0; }
    NudgeGuard(const NudgeGuard&) = delete;
    NudgeGuard& operator=(const NudgeGuard&) = delete;

private:
    uint8_t& m_flag;
};

} // namespace

void kcViewSelectTool::KeyDown(kcICadView* view, int key, int, uint32_t, int32_t, int32_t, const gePoint2&)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document)
        return;
    const bool shift = IsKeyDown(kKeyShift), ctrl = IsKeyDown(kKeyControl);
    kcSelectionList& selection = document->GetSelection();

    // Set only when Escape really emptied a selection; with nothing selected, Escape still resets
    // the tool but asks for no repaint here.
    bool clearedSelection = false;
    if (key == kKeyEscape) {
        if (!selection.IsEmpty()) {
            selection.Clear();
            clearedSelection = true;
        }
        SetSelectionMode(0);
        SetModeFlag(0);
        ClearDragState();
    }

    const bool arrow = key == kKeyLeft || key == kKeyUp || key == kKeyRight || key == kKeyDown;
    if (arrow && view && !selection.IsEmpty() && m_transformAllowed && !m_nudging) {
        NudgeGuard guard(m_nudging);
        const gePoint2 offset = GetNudgeOffset(key, view, shift, ctrl);
        // Taken before the move and extended by the new extents afterwards, so that the redraw
        // covers both where the objects were and where they are now.
        geBox2 redraw = selection.GetExtents();
        // 8 pixels, or 8 + 34 = 42 in transform mode.
        const int margin = kNudgeMargin + (IsTransformMode() ? kHandleReach : 0);
        const geMatrix3 move = geMatrix3::translation(offset);
        view->AddUndoState(std::make_unique<umVectorTransformState>(kUndoNudge, &selection, move));
        {
            cmCompositeUpdateLock lock(document->GetModelManager(), false, false);
            selection.TransformAll(move);
        }
        GetRotationHandle().TransformCentre(move);
        redraw.extend(selection.GetExtents());
        view->InvalidateBox(&redraw, margin);
        // The key may have come through another window: the view takes the keyboard back.
        kcCadView::TakeFocus(view);
        return;
    }

    if (!clearedSelection) {
        switch (key) {
        case kKeyDelete:
            document->OnEditDelete();
            kcCadView::TakeFocus(view);
            break;
        case kKey0: RotateSelectionBy(-45, view); break;
        case kKey9: RotateSelectionBy(45, view); break;
        case kKeyG: document->GroupSelection(view); break;
        // Plain U passes the same last flag as menu command 33370, Ctrl+U the same as 33371.
        case kKeyU: document->UngroupSelection(view, shift, !ctrl); break;
        case kKeyH:
        case kKeyV:
            // An installed hook takes the place of the mirror object. The two calls pass the shift
            // and ctrl flags in opposite order.
            if (m_hooks.mirrorSelection)
                m_hooks.mirrorSelection(document, view, key == kKeyH ? kMirrorLeftRight : kMirrorTopBottom, shift,
                                        ctrl);
            else if (kcISelectionMirror* mirror = GetSelectionMirror())
                mirror->MirrorSelection(key == kKeyH ? kMirrorLeftRight : kMirrorTopBottom, ctrl, shift);
            break;
        default: break;
        }
    }
    if (clearedSelection && view)
        view->Invalidate(true);
}

void kcViewSelectTool::RotateSelectionBy(double angle, kcICadView* view)
{
    KorvaneCadDoc* document = GetDocument();
    if (angle == 0 || !document || !GetActiveCadDocument())
        return;
    // A count above zero brings up the message but does not end the rotation: whatever is still
    // selected goes on to turn, hence the check for an empty selection after it.
    if (document->FilterSelection(CanRotate) > 0) {
        ShowMessageId(kTextCannotRotate);
        if (view)
            view->Redraw();
    }
    kcSelectionList& selection = document->GetSelection();
    if (selection.IsEmpty())
        return;
    const geBox2 extents = selection.GetExtents();
    if (extents.isUnset())
        return;
    // The middle of the extents: a box from (0, 0) to (10, 4) turns about (5, 2).
    const gePoint2 centre{(extents.min.x + extents.max.x) / 2, (extents.min.y + extents.max.y) / 2};
    const geMatrix3 rotation = geMatrix3::rotation(angle, centre);
    document->AddUndoState(std::make_unique<umVectorTransformState>(kUndoRotate, &selection, rotation));
    {
        cmCompositeUpdateLock lock(document->GetModelManager(), false, false);
        selection.TransformAll(rotation);
    }
    if (view)
        view->Redraw();
}
