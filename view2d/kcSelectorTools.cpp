/*
 * Carries out a pick, a drawing pass and an activation for three small tools that work on the
 * document's selection. A left click walks the layers to a first hit and passes it to the
 * overridable OnContourPicked, which selects it and hands the view back to the select tool; a
 * right release just hands it back. The nest tool adds its numbers after the base class has drawn,
 * and the bitmap tool sorts out the selection when it becomes active.
 */
#include "view2d/kcSelectorTools.h"

#include <string>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcHitTestQuery.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/params/utParameter.h"
#include "geometry/kdContour.h"

// -- The contour selector

kcContourSelectorTool::kcContourSelectorTool(std::string name, KorvaneCadDoc* document)
    : kcCadTool(name, "kcContourSelectorTool", document)
{
}

void kcContourSelectorTool::LButtonDown(kcICadView* view, uint32_t, int32_t, int32_t, const gePoint2& point)
{
    KorvaneCadDoc* document = GetDocument();
    if (!view || !document || !GetActiveCadDocument() || point.isUnset())
        return;
    kcCadLayerManager* layers = document->GetLayerManager();
    const double tolerance = view->GetPickTolerance();
    // Layers and objects are tried in list order, so where outlines overlap the first one listed
    // is picked, not the nearest.
    for (kcCadLayer* layer : layers->GetLayers()) {
        if (!layer->IsVisible())
            continue;
        kcCadObjectList& objects = layer->GetObjects();
        for (auto it = objects.Begin(); it != objects.End(); ++it) {
            kcCadObject* object = *it;
            if (!object->HasStateFlag(kcCadObject::Shown))
                continue;
            kcHitTestQuery query(view, point, tolerance, kcHitTestQuery::TestSpans);
            if (!object->HitTest(query))
                continue;
            const auto* hit = dynamic_cast<const kcCadContourHitInfo*>(query.result.get());
            kcCadContour* vector = hit ? hit->contourObject : nullptr;
            const kdContour* contour = vector ? vector->GetContour() : nullptr;
            // The contour that was hit can be another object than the listed one. If it has no
            // spans, or the layer manager does not find this very object under its id, the search
            // goes on.
            if (!contour || contour->GetSpanCount() == 0 || layers->FindObjectById(vector->GetId()) != vector)
                continue;
            OnContourPicked(view, vector);
            // The pick has changed the selection and the active tool, so the walk over the lists
            // ends here.
            return;
        }
    }
}

// An override that does something else with the pick has to give the view back itself, since
// LButtonDown does nothing more after this call. The selection is complete before the select tool
// is activated.
void kcContourSelectorTool::OnContourPicked(kcICadView* view, kcCadObject* object)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document)
        return;
    kcSelectionList& selection = document->GetSelection();
    selection.Clear();
    selection.Add(object, true, false);
    GetAppShell().RefreshSelectionStatus();
    document->ActivateSelectTool(0, 0);
    if (view)
        view->Invalidate(true);
}

void kcContourSelectorTool::RButtonUp(kcICadView* view, uint32_t, int32_t, int32_t, const gePoint2&)
{
    if (KorvaneCadDoc* document = GetDocument())
        document->ActivateSelectTool(0, 0);
    if (view)
        view->Invalidate(true);
}

// -- The nest tool

kcNestTool::kcNestTool(std::string name, KorvaneCadDoc* document)
    : kcViewSelectTool(std::move(name), document, false, false, "kcNestTool")
{
}

void kcNestTool::OnViewDraw(IKorvaneGraphicsView* graphics, bool before)
{
    kcViewSelectTool::OnViewDraw(graphics, before);
    KorvaneCadDoc* document = GetDocument();
    if (before || !graphics || !document || document->GetLayerManager()->GetActiveSheet() != 0)
        return;
    for (kcCadObject* object : document->GetSelection()) {
        // The type is asked for too, so a parameter of this name that is not an integer gives no
        // number.
        if (!object->HasParameter("nestNumCopies", utParameter::Int))
            continue;
        const int32_t copies = object->GetIntParameter("nestNumCopies", 0, false);
        if (copies <= 1)
            continue;
        const geBox2& box = object->GetExtents();
        if (box.isUnset())
            continue;
        // The centre is taken in job units and then mapped: extents from (0, 0) to (10, 4) put the
        // number at the pixel of (5, 2).
        const utPixelPoint pixel = graphics->WorldToScreen({(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2});
        graphics->DrawText(std::to_string(copies), pixel.x, pixel.y, nullptr, nullptr, true, 3, kCountColour);
    }
}

// -- The bitmap select tool

kcBitmapSelectTool::kcBitmapSelectTool(std::string name, KorvaneCadDoc* document)
    : kcViewSelectTool(std::move(name), document, true, false, "kcBitmapSelectTool")
{
}

bool kcBitmapSelectTool::Activate(kcICadView* view)
{
    KorvaneCadDoc* document = GetDocument();
    if (!document)
        return true;
    kcSelectionList& selection = document->GetSelection();
    // None or several selected objects end as an empty selection; a single object that is not a
    // bitmap stays selected.
    if (selection.GetCount() != 1) {
        selection.Clear();
        return true;
    }
    auto* bitmap = dynamic_cast<kcCadBitmap*>(selection.GetHead());
    if (!bitmap)
        return true;
    if (bitmap->IsSelected()) {
        bitmap->UpdateSelectionPalette(view);
        if (view)
            view->Invalidate(true);
    }
    return true;
}

void kcBitmapSelectTool::Deactivate(kcICadView* view)
{
    kcSelectTool::Deactivate(view);
    if (view)
        view->Invalidate(true);
}

// The empty override keeps a double click from reaching the select tool's own handling.
void kcBitmapSelectTool::LButtonDblClk(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) {}
