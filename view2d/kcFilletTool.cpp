/*
 * Turns mouse events into fillet edits on the document's vectors and adds no state of its own:
 * each handler asks the active fillet form for the type and searches the layers anew. A move only
 * looks, in order to choose a cursor. A left click looks for a corner first, and for a removable
 * rounding arc only when no corner lies there, then applies the edit and repaints. Undo records
 * reach the view through a sink handed to the geometry functions.
 */
#include "view2d/kcFilletTool.h"

#include <utility>

#include "cad/kcCadContour.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/mcMaterialBlockInfo.h"
#include "foundation/services/umUndoRedoState.h"
#include "view2d/kcDrawTool.h"
#include "view2d/kcDrawingFormLinks.h"
#include "view2d/kcFilletGeometry.h"

kcFilletTool::kcFilletTool(std::string name, KorvaneCadDoc* document)
    : kcCadTool(std::move(name), "kcFilletTool", document)
{
}

double kcFilletTool::RemovalLimit()
{
    const mcMaterialBlockInfo* block = GetJobMaterialBlockInfo();
    // A 300 by 200 block gives 2 * (300 + 200) = 1000. Without a block the result is 0, for which
    // FindRemovableFillet finds nothing.
    return block ? 2 * (block->GetWidth() + block->GetHeight()) : 0.0;
}

int kcFilletTool::CursorAt(kcICadView* view, const gePoint2& point)
{
    KorvaneCadDoc* document = GetDocument();
    const kcIFilletFormLink* form = GetActiveDrawingFormLink<kcIFilletFormLink>();
    if (!document || !form || !view)
        return kToolCursor;
    const int type = form->GetFilletType();
    // The view's pick tolerance decides what lies under the mouse; whether the fillet fits is
    // checked with the job's base tolerance instead.
    const double tolerance = view->GetPickTolerance();
    kcFilletCorner corner;
    if (FindCorner(*document->GetLayerManager(), view, point, tolerance, type, corner) &&
        ComputeFillet(form->GetToolRadius(), *corner.first, *corner.second, type, corner.kind, GetJobBaseTolerance()))
        return type == kFilletTBone && corner.kind != 0 ? kTBoneAlongLineCursor : kFilletCursor;
    kcRemovableFillet fillet;
    if (FindRemovableFillet(*document->GetLayerManager(), view, point, tolerance, RemovalLimit(), fillet))
        return kRemoveCursor;
    return kToolCursor;
}

void kcFilletTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcCadTool::MouseMove(view, flags, x, y, point);
    if (view)
        view->SetCursor(CursorAt(view, point));
}

void kcFilletTool::LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcCadTool::LButtonDown(view, flags, x, y, point);
    KorvaneCadDoc* document = GetDocument();
    const kcIFilletFormLink* form = GetActiveDrawingFormLink<kcIFilletFormLink>();
    if (!document || !form || !view)
        return;
    kcCadLayerManager& layers = *document->GetLayerManager();
    const double tolerance = view->GetPickTolerance();
    const auto sink = [view](std::unique_ptr<umUndoRedoState> state) { view->AddUndoState(std::move(state)); };
    kcCadContour* changed = nullptr;
    geBox2 extents;
    const int type = form->GetFilletType();
    kcFilletCorner corner;
    kcRemovableFillet fillet;
    if (FindCorner(layers, view, point, tolerance, type, corner)) {
        // Read before the edit, since the old outline can no longer be measured once the spans are
        // replaced.
        extents = corner.vector->GetExtents();
        if (ApplyFillet(corner, form->GetToolRadius(), type, GetJobBaseTolerance(), sink))
            changed = corner.vector;
    } else if (FindRemovableFillet(layers, view, point, tolerance, RemovalLimit(), fillet)) {
        extents = fillet.vector->GetExtents();
        if (ApplyFilletRemoval(fillet, sink))
            changed = fillet.vector;
    }
    if (!changed)
        return;
    // The union of old and new extents repaints both the outline that vanished and the one that
    // took its place.
    extents.extend(changed->GetExtents());
    view->InvalidateBox(&extents, 5);
}

void kcFilletTool::RButtonUp(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&)
{
    CloseFormAndSelect(GetDocument());
}
