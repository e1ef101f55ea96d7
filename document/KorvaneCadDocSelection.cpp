// The job document's selection rules (all, by layer, open or empty vectors, duplicates, by
// geometry), its layer operations (merging, deleting, filing an object by layer name), the
// dimension objects of the dimensioning tool and the guide lines.
#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadDimensioningObject.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadObjectGroup.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/kcGeometryFilter.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/keEntityGroup.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/kcDrawingAids.h"
#include "document/kcFormNames.h"
#include "document/uiLayerDeleteDialog.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/utMessages.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/MessageBox.h"
#include "text/txtBlock.h"
#include "toolpaths/mcJobServices.h"

namespace {

// Closed contours below these areas count as empty: a two-span contour (a line there and back,
// or a sliver of two arcs) by the looser bound.
constexpr double kEmptyTwoSpanArea = 1e-6;
constexpr double kEmptyArea = 1e-9;

// Contours within this distance of each other are duplicates: 0.05 mm, or the same in inches.
double DuplicateTolerance(bool metric) { return metric ? 0.05 : 0.001968503937; }

// A picture placed in the drawing, not a component's preview.
bool IsPlainBitmap(const kcCadObject* object)
{
    return dynamic_cast<const kcCadBitmap*>(object) && !kcIsComponentPreview(object);
}

bool IsToolpathOutline(const kcCadObject* object) { return dynamic_cast<const kcCadToolpathOutline*>(object); }

// The kinds select-all takes only when asked. An outline is a group too: its own switch decides.
bool IsLeftOutOfSelectAll(const kcCadObject* object, bool textBlocks, bool groups, bool toolpathOutlines)
{
    if (IsToolpathOutline(object))
        return !toolpathOutlines;
    return (!groups && dynamic_cast<const kcCadObjectGroup*>(object)) ||
           (!textBlocks && dynamic_cast<const txtBlock*>(object));
}

bool IsEmptyOrOpen(const kcCadContour& vector)
{
    const kdContour* contour = const_cast<kcCadContour&>(vector).GetContour();
    if (!contour || contour->IsEmpty())
        return false;
    if (!contour->IsClosed())
        return true;
    const double area = contour->GetArea();
    return contour->GetSpanCount() == 2 ? area < kEmptyTwoSpanArea : area < kEmptyArea;
}

} // namespace

// -- Shared steps

bool KorvaneCadDoc::IsSelectionCandidate(kcCadObject* object, const kcCadLayer& layer) const
{
    if (!layer.IsVisible() || layer.IsLocked() || object->GetSheetIndex() != m_layers.GetActiveSheet())
        return false;
    // Most of a drawing is plain vectors: they need no look at their kind.
    if (object->GetRuntimeClass() == CALVORA_CLASS(kcCadContour))
        return true;
    return !dynamic_cast<kcActiveComponentPreview*>(object) && !IsPlainBitmap(object) &&
           !dynamic_cast<kcCadToolpathPreview*>(object);
}

void KorvaneCadDoc::RefreshSelection()
{
    InvalidateCadView(true);
    GetAppShell().RefreshSelectionStatus();
}

// -- Selection rules

void KorvaneCadDoc::SelectAll(bool textBlocks, bool groups, bool toolpathOutlines)
{
    m_selection.Clear();
    for (kcCadLayer* layer : m_layers.GetLayers())
        for (kcCadObject* object : layer->GetObjects()) {
            if (!IsSelectionCandidate(object, *layer))
                continue;
            if (object->GetRuntimeClass() != CALVORA_CLASS(kcCadContour) &&
                IsLeftOutOfSelectAll(object, textBlocks, groups, toolpathOutlines))
                continue;
            m_selection.Add(object, true, true);
        }
    m_selection.NotifyChanged();
    InvalidateCadView(true);
}

void KorvaneCadDoc::SelectLayerObjects(kcCadLayer* layer)
{
    if (IsBusyForCommands() || !layer)
        return;
    if (!IsKeyDown(kKeyShift))
        m_selection.Clear();
    if (layer->IsVisible() && !layer->IsLocked())
        for (kcCadObject* object : layer->GetObjects())
            if (object->GetSheetIndex() == m_layers.GetActiveSheet() && !IsPlainBitmap(object) &&
                !IsToolpathOutline(object) && !object->IsSelected())
                m_selection.Add(object, true, true);
    m_selection.NotifyChanged();
    RefreshSelection();
}

int KorvaneCadDoc::FilterSelection(uint32_t transformKind)
{
    const int removed = m_selection.RemoveRefusingTransform(transformKind);
    if (removed > 0)
        GetAppShell().RefreshSelectionStatus();
    return removed;
}

void KorvaneCadDoc::OnSelectAll()
{
    if (IsBusyForCommands())
        return;
    SelectAll(true, true, true);
    GetAppShell().RefreshSelectionStatus();
}

void KorvaneCadDoc::OnSelectOpenVectors()
{
    if (IsBusyForCommands())
        return;
    m_selection.Clear();
    for (kcCadLayer* layer : m_layers.GetLayers())
        for (kcCadObject* object : layer->GetObjects())
            if (auto* vector = dynamic_cast<kcCadContour*>(object);
                vector && IsSelectionCandidate(object, *layer) && IsEmptyOrOpen(*vector))
                m_selection.Add(object, true, true);
    m_selection.NotifyChanged();
    RefreshSelection();
    if (m_selection.IsEmpty())
        ShowMessageId(TextNoOpenVectors, MB_OK | MB_ICONINFORMATION);
}

void KorvaneCadDoc::OnSelectDuplicates()
{
    if (IsBusyForCommands())
        return;
    SelectAll(false, false, false);
    // The search only reads the contours, so a plain vector lends its own contour; other objects
    // give copies, as they give their contours to every operation. Each contour is traced back to
    // its object by its place in the list.
    kdContourGroup copies(true);
    std::vector<const kdContour*> contours;
    std::vector<kcCadObject*> owners;
    contours.reserve(m_selection.GetCount());
    owners.reserve(m_selection.GetCount());
    bool allMarked = true;
    for (kcCadObject* object : m_selection) {
        if (object->GetRuntimeClass() == CALVORA_CLASS(kcCadContour)) {
            const kdContour* own = object->GetContour();
            if (own && !own->IsEmpty()) {
                contours.push_back(own);
                owners.push_back(object);
            }
            continue;
        }
        const int before = copies.GetCount();
        object->AppendContours(copies, GetJoinTolerance(), &allMarked);
        auto added = copies.GetContourList().begin();
        std::advance(added, before);
        for (; added != copies.GetContourList().end(); ++added) {
            contours.push_back(*added);
            owners.push_back(object);
        }
    }
    if (m_selection.IsEmpty() || contours.empty()) {
        ClearSelection();
        InvalidateCadView(true);
        return;
    }
    const std::vector<bool> duplicate =
        kdContourGroup::FindDuplicateContours(contours, DuplicateTolerance(IsMetric()), false);
    if (std::find(duplicate.begin(), duplicate.end(), true) == duplicate.end()) {
        ShowMessageId(TextNoDuplicates, MB_OK | MB_ICONINFORMATION);
        ClearSelection();
        RefreshSelection();
        return;
    }
    // What stays selected is what was removed: the objects of the kept contours lose their mark,
    // and the selection is rebuilt from the marks that are left.
    for (size_t i = 0; i < owners.size(); ++i)
        if (!duplicate[i])
            owners[i]->SetSelected(false);
    std::vector<kcCadObject*> marked;
    for (kcCadObject* object : m_selection)
        if (object->IsSelected())
            marked.push_back(object);
    m_selection.ForgetAll();
    // Each goes back unmarked, so that adding it does not look for it in the list first.
    for (kcCadObject* object : marked) {
        object->SetSelected(false);
        m_selection.Add(object, true, true);
    }
    m_selection.NotifyChanged();
    RefreshSelection();
}

void KorvaneCadDoc::OnClearSelection()
{
    ClearSelection();
    RefreshSelection();
}

void KorvaneCadDoc::SelectActiveLayerObjects()
{
    if (!IsBusyForCommands())
        SelectLayerObjects(m_layers.GetActiveLayer());
}

void KorvaneCadDoc::OnSelectByGeometry()
{
    kcGeometryFilter filter;
    kcFormArguments arguments;
    arguments.document = this;
    arguments.geometryFilter = &filter;
    std::unique_ptr<utTaskPanelDlg> dialog = MakeForm(kcForms::uiGeometrySelectorDialog.className, arguments);
    if (!dialog || GetAppShell().RunModalDialog(*dialog) != IDOK)
        return;
    if (std::unique_ptr<keEntityGroup> group = filter.SelectMatching(&m_layers, nullptr, nullptr))
        group->SelectInDocument(this, true);
    RefreshSelection();
}

void KorvaneCadDoc::OnActivateSelectionLayer()
{
    if (IsBusyForCommands() || m_selection.IsEmpty())
        return;
    if (kcCadLayer* layer = m_layers.FindLayerById(m_selection.GetHead()->GetLayerId()))
        m_layers.SetActiveLayer(layer);
}

// -- Layers

void KorvaneCadDoc::MergeVisibleLayers()
{
    umUndoList records;
    {
        cmCompositeUpdateLock lock(m_modelManager.get(), false, false);
        m_layers.MergeVisibleLayers(&records);
    }
    if (records.IsEmpty())
        return;
    AddUndoState(std::make_unique<umBatchUndoRedoState>(TextMergeLayers, true));
    for (std::unique_ptr<umUndoRedoState>& record : records.Release())
        AddUndoState(std::move(record));
    AddUndoState(std::make_unique<umBatchUndoRedoState>(TextMergeLayers, false));
    m_modified = true;
    InvalidateCadView(true);
}

bool KorvaneCadDoc::DeleteLayer(kcCadLayer* layer)
{
    if (!layer || m_layers.GetLayerIndex(layer->GetId()) < 0)
        return false;
    if (m_layers.CountOrdinaryLayers() <= 1 && !layer->IsBitmapLayer()) {
        ShowMessageId(TextLastLayer, MB_OK | MB_ICONINFORMATION);
        return false;
    }
    kcCadLayer* target = nullptr;
    const bool hasObjects = layer->GetObjectCount() != 0;
    if (hasObjects) {
        uiLayerDeleteDialog dialog(layer, &m_layers);
        if (dialog.DoModal() != IDOK)
            return false;
        if (dialog.GetChoice() == uiLayerDeleteDialog::MoveObjects) {
            target = dialog.GetTargetLayer();
            // A move needs another layer of this job to go to.
            if (!target || target == layer || m_layers.GetLayerIndex(target->GetId()) < 0)
                return false;
        }
    }

    // An empty layer's delete is one record; a batch only joins it to its objects' records.
    if (hasObjects)
        AddUndoState(std::make_unique<umBatchUndoRedoState>(TextDeleteLayer, true));
    if (target) {
        AddUndoState(std::make_unique<umVectorLayerMoveState>(TextDeleteLayer, layer->GetObjects(), layer, target));
        layer->MoveAllObjectsTo(target);
    } else if (hasObjects) {
        cmCompositeUpdateLock lock(m_modelManager.get(), false, false);
        // The selection never refers to an object that is gone.
        bool deselected = false;
        for (kcCadObject* object : layer->GetObjects())
            if (object->IsSelected())
                deselected = m_selection.Remove(object, false) || deselected;
        if (deselected)
            GetAppShell().RefreshSelectionStatus();
        std::vector<GUID> components;
        for (kcCadObject* object : layer->GetObjects())
            if (kcComponentPreview* preview = kcGetComponentPreview(object))
                components.push_back(preview->GetComponentId());
        if (!components.empty() && m_modelManager)
            m_modelManager->DeleteComponentsWithIds(components, true);
        kcCadObjectList& objects = layer->GetObjects();
        if (!objects.IsEmpty()) {
            AddUndoState(std::make_unique<umVectorDeleteState>(TextDeleteLayer, &objects));
            layer->DeleteAllObjects();
        }
    }
    AddUndoState(std::make_unique<umLayerDeleteState>(TextDeleteLayer, layer, &m_layers));
    m_layers.RemoveLayer(layer);
    if (hasObjects)
        AddUndoState(std::make_unique<umBatchUndoRedoState>(TextDeleteLayer, false));
    InvalidateCadView(true);
    m_modified = true;
    return true;
}

bool KorvaneCadDoc::AddObjectToNamedLayer(std::unique_ptr<kcCadObject> object, std::string_view layerName)
{
    if (!object)
        return false;
    AddUndoState(std::make_unique<umBatchUndoRedoState>(TextAddDimension, true));
    kcCadLayer* layer = nullptr;
    if (layerName.empty()) {
        layer = m_layers.GetActiveLayer();
    } else if (!(layer = m_layers.FindLayerByName(layerName))) {
        umUndoList created;
        layer = m_layers.CreateLayer(layerName, -1, 0, false, true, false, &created);
        for (std::unique_ptr<umUndoRedoState>& record : created.Release())
            AddUndoState(std::move(record));
    }
    if (!layer) {
        // Whatever the batch holds is taken back at once.
        if (AddUndoState(std::make_unique<umBatchUndoRedoState>(TextAddDimension, false)))
            OnEditUndo();
        return false;
    }
    if (!layer->IsVisible())
        m_layers.ShowLayer(layer);
    const kcCadObject* added = object.get();
    {
        cmCompositeUpdateLock lock(m_modelManager.get(), false, false);
        if (!layer->AddObject(std::move(object), true)) {
            if (AddUndoState(std::make_unique<umBatchUndoRedoState>(TextAddDimension, false)))
                OnEditUndo();
            return false;
        }
    }
    AddUndoState(std::make_unique<umVectorCreateState>(TextAddDimension, added));
    AddUndoState(std::make_unique<umBatchUndoRedoState>(TextAddDimension, false));
    return true;
}

// -- Dimensions

bool KorvaneCadDoc::AddLinearDimension(int32_t kind, const gePoint2& first, const gePoint2& second,
                                       const DimensionStyle& style, std::string_view layerName)
{
    if (!style.settings)
        return false;
    std::unique_ptr<kcCadObject> dimension = CreateLinearDimension(
        kind, first, second, *style.settings, style.precision, style.gap, style.arrowWidth, style.arrowLength);
    return dimension && AddObjectToNamedLayer(std::move(dimension), layerName);
}

bool KorvaneCadDoc::AddArcDimension(const GUID& vectorId, int spanIndex, const DimensionStyle& style,
                                    std::string_view layerName)
{
    auto* vector = dynamic_cast<kcCadContour*>(m_layers.FindObjectById(vectorId));
    const kdContour* contour = vector ? vector->GetContour() : nullptr;
    if (!style.settings || !contour || spanIndex < 0)
        return false;
    std::unique_ptr<kcCadObject> dimension =
        CreateArcDimension(vector, contour->GetSpan(spanIndex), *style.settings, style.precision, style.gap,
                           style.arrowWidth, style.arrowLength);
    return dimension && AddObjectToNamedLayer(std::move(dimension), layerName);
}

bool KorvaneCadDoc::AddAngleDimension(const gePoint2& vertex, const gePoint2& first, const gePoint2& second,
                                      const DimensionStyle& style, std::string_view layerName)
{
    if (!style.settings)
        return false;
    std::unique_ptr<kcCadObject> dimension = CreateAngleDimension(
        vertex, first, second, *style.settings, style.precision, style.gap, style.arrowWidth, style.arrowLength);
    return dimension && AddObjectToNamedLayer(std::move(dimension), layerName);
}

// -- Guide lines

kcIGuideLine* KorvaneCadDoc::AddGuideThrough(kcICadView* view, const gePoint2& point, double angle)
{
    kcIGuideLine* guide = m_guides ? m_guides->AddGuideAt(point, angle) : nullptr;
    if (guide && view)
        view->Invalidate(true);
    return guide;
}

kcIGuideLine* KorvaneCadDoc::AddHorizontalGuide(kcICadView* view, const gePoint2& point)
{
    return AddGuideThrough(view, point, 0.0);
}

kcIGuideLine* KorvaneCadDoc::AddVerticalGuide(kcICadView* view, const gePoint2& point)
{
    return AddGuideThrough(view, point, 90.0);
}

bool KorvaneCadDoc::AddGuide(std::unique_ptr<kcIGuideLine> guide, kcICadView* view, bool redraw)
{
    if (!m_guides || !m_guides->AdoptGuide(std::move(guide)))
        return false;
    if (redraw && view)
        view->Invalidate(true);
    return true;
}

kcIGuideLine* KorvaneCadDoc::FindGuideAt(kcICadView* view, const gePoint2& point)
{
    if (!m_guides || !m_guides->AreVisible())
        return nullptr;
    kcICadView* picking = view ? view : GetCadView();
    return m_guides->FindNearestGuide(point, picking ? picking->GetPickTolerance() : 0.0);
}

bool KorvaneCadDoc::RemoveGuide(kcICadView* view, kcIGuideLine* guide, bool redraw)
{
    if (!m_guides || !m_guides->DeleteGuide(guide))
        return false;
    if (redraw && view)
        view->Invalidate(true);
    return true;
}

namespace {

kcGuidePropertiesOpener& GuidePropertiesOpener()
{
    static kcGuidePropertiesOpener opener;
    return opener;
}

} // namespace

kcGuidePropertiesOpener InstallGuidePropertiesOpener(kcGuidePropertiesOpener opener)
{
    return std::exchange(GuidePropertiesOpener(), std::move(opener));
}

const kcGuidePropertiesOpener& GetGuidePropertiesOpener() { return GuidePropertiesOpener(); }

bool KorvaneCadDoc::DeleteGuideAt(kcICadView* view, const gePoint2& point)
{
    kcIGuideLine* guide = FindGuideAt(view, point);
    return guide && RemoveGuide(view, guide, true);
}

void KorvaneCadDoc::OnShowGuideLines()
{
    if (!m_guides)
        return;
    m_guides->SetVisible(!m_guides->AreVisible());
    InvalidateCadView(true);
}

void KorvaneCadDoc::OnDeleteGuideLines()
{
    if (m_guides)
        m_guides->DeleteAllGuides();
    InvalidateCadView(true);
}
