// The model manager's component under edit: activating a component, ending the edit with or
// without its changes, recording edits for undo, and splitting the component by vectors.

#include <algorithm>
#include <cmath>
#include <vector>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectList.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmActiveComponentNode.h"
#include "components/cmComponentTexts.h"
#include "components/cmComponentUndoStates.h"
#include "components/cmInstanceNode.h"
#include "components/cmJobDocument.h"
#include "components/cmMeshModel.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/utMessages.h"
#include "geometry/ContourRasterising.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

namespace {

constexpr unsigned StyleInformation = 128;
// Heights closer than this count as unchanged by an edit.
constexpr float EditTolerance = 0.00001f;

void ShowComponentMessage(unsigned id) { ShowMessage(cmComponentText(id), StyleInformation); }

void Invalidate2d()
{
    if (cmJobDocument* job = GetActiveDocument())
        job->Invalidate2dView(false);
}

// The layer of id, else the active layer.
kcCadLayer* LayerOrActive(kcCadLayerManager* layers, const GUID& id)
{
    if (!layers)
        return nullptr;
    // A null id skips the search, and an id whose layer is no longer found falls back in the same
    // way. The result is null only without a manager or without an active layer.
    kcCadLayer* layer = id.IsNull() ? nullptr : layers->FindLayerById(id);
    return layer ? layer : layers->GetActiveLayer();
}

} // namespace

cmActiveComponentNode* KorvaneModelManager::GetActiveComponentNode() const
{
    // The live count spares the tree search when no node for an edit exists. The cast gives null
    // when nothing, or a node of another type, is found under the id.
    if (cmActiveComponentNode::GetLiveCount() <= 0)
        return nullptr;
    return dynamic_cast<cmActiveComponentNode*>(FindNodeById(cmActiveComponentId()));
}

bool KorvaneModelManager::GetActiveComponentId(GUID& id) const
{
    // Cleared first, so that a caller who ignores a false result holds a null id and not an old
    // one.
    id = GUID::Null();
    cmActiveComponentNode* active = GetActiveComponentNode();
    if (!active || !active->GetInner())
        return false;
    id = active->GetInner()->GetId();
    return true;
}

cmMeshModel* KorvaneModelManager::GetActiveComponentModel()
{
    return GetActiveDocument() ? GetEditBaseRelief() : nullptr;
}

bool KorvaneModelManager::ActivateComponent(const GUID& id, bool bakeTiltAndFade, bool callerJudgesChange)
{
    cmCompositeUpdateLock lock(this, true, true);
    IKorvaneCadDocument* document = GetActiveCadDocument();
    if (!document || !GetActiveDocument())
        return false;
    if (id.IsNull()) {
        ShowMessage("Attempt to activate NULL component");
        return false;
    }
    // This is the id of the node that wraps whichever component is under edit, so it never names a
    // component that could be activated.
    if (id == cmActiveComponentId())
        return false;
    // The component under edit is out of the tree, so it is asked for before looking there.
    cmActiveComponentNode* current = GetActiveComponentNode();
    if (current) {
        if (!current->GetInner())
            return false;
        if (current->GetInner()->GetId() == id)
            return true;
    }
    cmInstanceNode* component = GetEditableComponent(id, bakeTiltAndFade);
    if (!component)
        return false;
    // Both are read before the current edit ends. That step changes the tree, so afterwards the
    // component is looked up again by id and the pointer is not used any more.
    const bool missingMaster = component->IsMissingMaster();
    const GUID componentId = component->GetId();
    // Pending changes of the current component are committed before the switch. The flag is kept
    // because the composite then needs an update on the failing path below as well as on the
    // successful one.
    const bool deactivated = current && DeactivateComponent(false, true);
    if (!FindNodeById(componentId))
        return false;

    // The place among the siblings must be read while the component is still in the tree. A null
    // id stands for having no previous sibling.
    GUID before = GUID::Null();
    if (!GetPrevSiblingId(componentId, before))
        before = GUID::Null();
    // The component keeps its link to the root while out of the tree, so that it still finds
    // its master to be rendered into the edit base.
    auto made = std::make_unique<cmActiveComponentNode>(RemoveNode(componentId), this, !callerJudgesChange);
    // Ownership moves into the tree below, so this plain pointer is what the rest of the method
    // works with.
    cmActiveComponentNode* active = made.get();
    cmMeshModel* base = GetEditBaseRelief();
    // A base without heights offers nothing to edit, except for a component whose master is
    // missing, which may start out blank. On refusal the component is taken out of the new node
    // and put back behind its former neighbour.
    if (!active->GetInner() || !base || (base->IsTransparent() && !missingMaster)) {
        if (std::unique_ptr<cmObjectNode> inner = made->TakeInner()) {
            inner->SetParent(nullptr);
            InsertNodeAfter(std::move(inner), before);
        }
        if (base && !missingMaster)
            ShowComponentMessage(TextNothingToEdit);
        if (deactivated)
            UpdateCompositeModel(true, true);
        return false;
    }
    InsertNodeAfter(std::move(made), before);
    UpdateBounds();

    kcCadLayerManager* layers = document->GetLayerManager();
    cmObjectNode* inner = active->GetInner();
    kcCadObject* preview =
        layers && !inner->GetPreviewId().IsNull() ? layers->FindObjectById(inner->GetPreviewId()) : nullptr;
    if (preview) {
        // The layer is remembered on the node because the preview itself is deleted below;
        // RestoreComponentPreview later reads it to put the new preview in the same layer.
        active->SetComponentPreviewId(preview->GetId());
        active->SetPreviewLayerId(preview->GetLayerId());
    }
    RemoveActivePreview(nullptr);
    if (kcCadLayer* layer = LayerOrActive(layers, active->GetPreviewLayerId())) {
        auto standIn = std::make_unique<kcActiveComponentPreview>();
        active->SetActivePreviewId(standIn->GetId());
        if (preview && preview->GetLayerId() == layer->GetId())
            layer->InsertObjectAfter(std::move(standIn), preview->GetId(), true);
        else
            layer->AddObject(std::move(standIn), true);
        active->SetPreviewLayerId(layer->GetId());
    }
    if (preview) {
        kcCadObjectList previews(false);
        previews.AddTail(preview);
        DeletePreviewObjects(previews, false);
    }
    if (deactivated)
        UpdateCompositeModel(true, true);
    Notify(NotifyActivated, active);
    return true;
}

// Ends the edit in one of two ways. Without commit, or with nothing modified, the inner component
// returns to the tree as it was. Otherwise the old component is deleted with undo and a new one is
// made from the edit base under the same id. With reactivate, the new component is put under edit
// again at once.
bool KorvaneModelManager::DeactivateComponent(bool reactivate, bool commit)
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    cmActiveComponentNode* active = document && GetActiveDocument() ? GetActiveComponentNode() : nullptr;
    if (!active)
        return false;
    cmMeshModel* base = GetEditBaseRelief();
    // An overlay still being previewed is merged into the base before the modified state is read.
    // A negative mode means there is none to apply. It is blanked afterwards so that it cannot be
    // combined a second time.
    if (base && m_previewOverlay && m_previewOverlayMode >= 0 && m_previewOverlay->SameSize(*base) &&
        !m_previewOverlay->IsTransparent()) {
        base->CombineReliefs(m_previewOverlay, static_cast<cmCombineMode>(m_previewOverlayMode));
        m_previewOverlay->Reset(utFloatGrid::NoValue);
    }
    const bool modified = active->IsModified();
    // Nothing to commit means nothing to reactivate: the edit stays open exactly as it was.
    // SplitActiveComponent relies on this and carries on with the same node.
    if (reactivate && (!commit || !modified))
        return false;
    std::unique_ptr<cmObjectNode> inner = active->TakeInner();
    if (!inner)
        return false;
    inner->SetParent(nullptr);
    const GUID keptId = inner->GetId();

    if (!commit || !modified) {
        bool result = false;
        // A component without its master is not put back. It is destroyed together with the edit,
        // and the result is then false.
        if (!inner->IsMissingMaster()) {
            cmObjectNode* back = inner.get();
            InsertNodeAfter(std::move(inner), cmActiveComponentId());
            RestoreComponentPreview(back, active);
            result = true;
        }
        inner.reset();
        std::unique_ptr<cmObjectNode> node = RemoveNode(cmActiveComponentId());
        RemoveActivePreview(active);
        UpdateBounds();
        return result;
    }

    // The old component goes with undo, so that undoing the edit brings its heights back.
    if (!inner->IsMissingMaster()) {
        // It returns to the tree, with a preview, just to be deleted again: the deletion goes by
        // id and records the state that undo brings back.
        cmObjectNode* back = inner.get();
        InsertNodeBefore(std::move(inner), cmActiveComponentId());
        RestoreComponentPreview(back, active);
        DeleteComponentWithId(keptId, true);
    }
    inner.reset();

    base = GetEditBaseRelief();
    if (!base)
        return false;
    if (base->IsTransparent()) {
        // Nothing is left to show: the stand-in of a component without master goes too.
        std::unique_ptr<cmObjectNode> node = RemoveNode(cmActiveComponentId());
        RemoveActivePreview(active);
        UpdateBounds();
        return true;
    }
    // The edit ends before the component is made: out of the tree, the node asks no more for the
    // base, whose cells become the component's; the next edit makes a base anew.
    GUID before = GUID::Null();
    GetPrevSiblingId(cmActiveComponentId(), before);
    // Holding the node keeps the active pointer valid while its name, combine mode, settings and
    // preview ids are read below.
    std::unique_ptr<cmObjectNode> node = RemoveNode(cmActiveComponentId());
    if (!node)
        return false;
    const cmObjectNode* after = before.IsNull() ? nullptr : FindNodeById(before);
    cmInstanceNode* made = AddComponentFromRelief(std::move(m_editBaseRelief), active->GetCombineMode(), false,
                                                  active->GetName(), false, after, false, false);
    if (made) {
        // The id is set after the copy, so that the old component's id wins whatever CopyFrom
        // brings along. The reactivation below finds the component by it.
        made->CopyFrom(active);
        made->SetId(keptId);
        made->UpdateWorldBounds();
        RestoreComponentPreview(made, active);
    }
    // Data too thin for a component leaves the edit with the old component deleted.
    RemoveActivePreview(active);
    // Added after the deletion's undo state and once the component has its final id and settings.
    // Undo runs backwards, so it takes the new component away before the old one returns.
    if (made)
        document->AddUndoState(std::make_unique<umComponentCreate>(UndoEditComponent, made, false));
    UpdateBounds();
    // The old node must be gone before ActivateComponent makes another one under the same fixed
    // id. The active pointer is invalid from here on.
    node.reset();
    if (reactivate && made)
        ActivateComponent(keptId, false);
    return true;
}

// Having no edit open counts as success. The result does not tell whether DeactivateComponent put
// a component back; false means only that the node has no inner component.
bool KorvaneModelManager::FinishComponentEditing(bool commit)
{
    cmActiveComponentNode* active = GetActiveComponentNode();
    if (!active)
        return true;
    cmCompositeUpdateLock lock(this, true, true);
    cmObjectNode* inner = active->GetInner();
    if (!inner)
        return false;
    // Sent while the component still belongs to the node, since DeactivateComponent takes it out
    // and may destroy it.
    Notify(NotifyEditingFinished, inner);
    if (DeactivateComponent(false, commit))
        UpdateCompositeModel(true, true);
    return true;
}

// Compares the edit base with the snapshot cell by cell and records the snapshot with the
// rectangle around all changed cells. The snapshot itself is left alone, so this has to run before
// SyncEditSnapshot, after which no difference would be found.
bool KorvaneModelManager::RecordActiveEdit(int nameId)
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    cmMeshModel* base = GetActiveDocument() ? GetEditBaseRelief() : nullptr;
    cmMeshModel* snapshot = GetEditSnapshot();
    if (!document || !base || !snapshot || base->IsEmpty() || !base->SameSize(*snapshot))
        return false;
    cmCellRect rect;
    bool any = false;
    for (int r = 0; r < base->GetRows(); ++r) {
        for (int c = 0; c < base->GetColumns(); ++c) {
            const float now = base->Get(c, r), was = snapshot->Get(c, r);
            const bool nowHas = now != utFloatGrid::NoValue, wasHas = was != utFloatGrid::NoValue;
            // A cell has changed if it gained or lost its height, or moved by more than the
            // tolerance. From 1.0 to 1.000005 is skipped, from 1.0 to 1.0001 counts. Two empty
            // cells are equal without any arithmetic on NoValue.
            if (nowHas == wasHas && (!nowHas || std::abs(now - was) <= EditTolerance))
                continue;
            if (!any) {
                // The first changed cell starts the rectangle, whose edges are inclusive. Changes
                // at column 7, row 2 and column 3, row 5 give left 3, bottom 2, right 7, top 5.
                rect = {c, r, c, r};
                any = true;
            }
            rect.left = std::min(rect.left, c);
            rect.right = std::max(rect.right, c);
            rect.bottom = std::min(rect.bottom, r);
            rect.top = std::max(rect.top, r);
        }
    }
    if (!any)
        return false;
    document->AddUndoState(std::make_unique<umActiveComponentModelModify>(nameId, snapshot, rect));
    return true;
}

// Makes the current base the state that the next RecordActiveEdit measures from. Grids of
// different size are refused.
bool KorvaneModelManager::SyncEditSnapshot()
{
    cmMeshModel* base = GetActiveDocument() ? GetEditBaseRelief() : nullptr;
    cmMeshModel* snapshot = GetEditSnapshot();
    if (!base || !snapshot || !base->SameSize(*snapshot))
        return false;
    return snapshot->CombineReliefs(base, cmCombineMode::Replace);
}

bool KorvaneModelManager::RestoreComponentPreview(cmObjectNode* component, cmActiveComponentNode* active)
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    kcCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    if (component && !component->IsMissingMaster()) {
        auto preview = std::make_unique<kcCadModelPreview>(component);
        kcCadLayer* layer = LayerOrActive(layers, active ? active->GetPreviewLayerId() : GUID::Null());
        if (layer) {
            component->SetPreviewId(preview->GetId());
            if (!layer->IsVisible())
                layers->ShowLayer(layer);
            // Kept for the selection below, because the owning pointer is empty once the layer has
            // accepted the preview.
            kcCadObject* placed = preview.get();
            const GUID standIn = active ? active->GetActivePreviewId() : GUID::Null();
            if (standIn.IsNull())
                layer->AddObject(std::move(preview), true);
            else
                layer->InsertObjectAfter(std::move(preview), standIn, true);
            if (preview)
                preview->ClearComponentId(); // refused: unlinked before it goes
            else if (component->IsSelected())
                document->AddToSelection(placed);
        } else {
            // Unlinked first: deleting a preview deletes its component.
            preview->ClearComponentId();
        }
    }
    RemoveActivePreview(active);
    return true;
}

bool KorvaneModelManager::RemoveActivePreview(cmActiveComponentNode* active)
{
    if (kcActiveComponentPreview::GetLiveCount() <= 0)
        return true;
    IKorvaneCadDocument* document = GetActiveCadDocument();
    kcCadLayerManager* layers = document ? document->GetLayerManager() : nullptr;
    if (!layers)
        return true;
    std::vector<std::unique_ptr<kcCadObject>> taken;
    kcCadLayer* layer = active ? layers->FindLayerById(active->GetPreviewLayerId()) : nullptr;
    if (layer && !active->GetActivePreviewId().IsNull()) {
        const kcCadObjectList::Position at = layer->FindObjectPosition(active->GetActivePreviewId());
        if (at != layer->NoPosition())
            taken.push_back(layer->RemoveAt(at));
    }
    if (taken.empty()) {
        // Every stand-in goes, not only the last one found: none may outlive the edit.
        for (kcCadLayer* each : layers->GetLayers()) {
            // Collected first and removed in a second loop, so that the layer's list does not
            // change while it is being walked.
            std::vector<kcCadObject*> found;
            for (kcCadObject* object : each->GetObjects())
                if (object && object->IsKindOf(CALVORA_CLASS(kcActiveComponentPreview)))
                    found.push_back(object);
            for (kcCadObject* object : found)
                if (std::unique_ptr<kcCadObject> removed = each->RemoveObject(object))
                    taken.push_back(std::move(removed));
        }
    }
    // The objects are destroyed when this method returns, so they must leave the selection while
    // they still exist.
    for (const std::unique_ptr<kcCadObject>& object : taken)
        if (object->IsSelected())
            document->RemoveFromSelection(object.get());
    if (active)
        active->SetActivePreviewId(GUID::Null());
    return true;
}

// Copies the base's heights on one side of the selected vectors into a component "A" and the rest
// into "B", then deletes the original. From the first new component on, all steps share one undo
// batch.
bool KorvaneModelManager::SplitActiveComponent()
{
    IKorvaneCadDocument* document = GetActiveCadDocument();
    if (GetWorkingCount() > 0 || !document || !GetActiveDocument() || !GetActiveComponentNode())
        return false;
    cmCompositeUpdateLock lock(this, true, true);
    // Pending edits become a component of their own, which is then the one under edit.
    DeactivateComponent(true, true);
    // Fetched again, because committing pending edits replaces the node.
    cmActiveComponentNode* active = GetActiveComponentNode();
    cmMeshModel* base = GetEditBaseRelief();
    if (!active || !active->GetInner() || !base)
        return false;

    const kcCadObjectList* selected = document->GetSelectionObjects();
    if (!selected || selected->GetCount() == 0)
        return false;
    kdContourGroup contours(true);
    for (kcCadObject* object : *selected)
        if (object)
            object->AppendContours(contours, 10 * GetJobBaseTolerance(), nullptr);
    bool anyOpen = false;
    for (const kdContour* contour : contours.GetContourList())
        anyOpen = anyOpen || !contour->IsClosed();
    // Accepted are any number of closed contours or a single open one. Two closed contours pass;
    // an open one together with a closed one is refused.
    if (contours.IsEmpty() || (anyOpen && contours.GetCount() > 1)) {
        ShowComponentMessage(TextSplitNeedsVectors);
        return false;
    }

    utMonoBitmap mask;
    if (!InitMonoBitmap(mask, base->GetColumns(), base->GetRows()))
        return false;
    if (anyOpen) {
        std::unique_ptr<utProgressWindow> progress = CreateProgressWindow(" ", true, false, 0);
        if (!RasteriseContourToMask(&mask, base, contours.GetContourList().front(), progress.get()))
            return false;
    } else if (!RasteriseContourGroup(&mask, KorvaneModelManager::SampleCentredBox(*base), &contours)) {
        return false;
    }

    ClearWorkingModel();
    rlfDrawableRelief* working = GetWorkingModel();
    if (!working)
        return false;
    working->Reset(utFloatGrid::NoValue);
    bool leftOut = false;
    // Both sides must receive something. If nothing was copied, or no height was left out, the
    // vectors do not divide the component, and this is found before the undo batch opens.
    if (!CopyMaskedHeights(working, base, &mask, true, leftOut) || !leftOut) {
        ShowComponentMessage(TextSplitOneSided);
        return false;
    }

    // Every exit after the opening state must call this, or later undo states would land in the
    // unfinished batch.
    auto endBatch = [&] { document->AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoSplitComponent, false)); };
    document->AddUndoState(std::make_unique<umBatchUndoRedoState>(UndoSplitComponent, true));
    // Copied now, as the node is gone once the edit finishes.
    const cmCombineMode mode = active->GetCombineMode();
    const std::string name = active->GetName();
    cmInstanceNode* partA = AddComponentFromRelief(working, mode, false, name + " - A", true, active, true, true);
    if (!partA) {
        endBatch();
        return false;
    }
    // Blanked again so that no heights of part A remain in part B.
    working->Reset(utFloatGrid::NoValue);
    if (!CopyMaskedHeights(working, base, &mask, false, leftOut) || !leftOut) {
        ShowComponentMessage(TextSplitOneSided);
        endBatch();
        return false;
    }
    cmInstanceNode* partB = AddComponentFromRelief(working, mode, false, name + " - B", true, partA, true, true);
    if (!partB) {
        endBatch();
        return false;
    }
    // The id is read while the node still holds the component. Finishing without commit puts the
    // original back into the tree, where the deletion can find it by id and record it for undo.
    const GUID splitId = active->GetInner()->GetId();
    base->Reset(utFloatGrid::NoValue);
    FinishComponentEditing(false);
    DeleteComponentWithId(splitId, true);
    endBatch();
    UpdateCompositeModel(true, true);

    // A copy is walked because each removal changes the selection's own list. Part A's preview is
    // selected afterwards, in place of the vectors.
    std::vector<kcCadObject*> members(selected->begin(), selected->end());
    for (kcCadObject* object : members)
        document->RemoveFromSelection(object);
    kcCadLayerManager* layers = document->GetLayerManager();
    if (kcCadObject* preview = layers ? layers->FindObjectById(partA->GetPreviewId()) : nullptr)
        document->AddToSelection(preview);
    Invalidate2d();
    return true;
}

// The rasteriser takes a cell's centre, the relief samples at its cell's lower corner, so the box
// starts half a cell back. It is built from the relief's own cell sizes, so that the centres land
// on the samples and not a rounding away from them.
geBox2 KorvaneModelManager::SampleCentredBox(const cmMeshModel& relief)
{
    // With origin 0, cell size 2 and 10 columns the box runs from -1 to 19. The first cell's
    // centre is then 0 and the last one's 18, which are the positions of the first and last
    // samples.
    const double cx = relief.GetCellSizeX(), cy = relief.GetCellSizeY();
    const gePoint2 min(relief.GetOriginX() - cx / 2.0, relief.GetOriginY() - cy / 2.0);
    return geBox2(min, gePoint2(min.x + relief.GetColumns() * cx, min.y + relief.GetRows() * cy));
}
