/*
 * Holds the steps the drawing forms share, as free functions over a form, a document and its undo
 * records. StartDrawingForm and InitToolForm bring a form up, CloseDrawingForm and
 * RemoveDrawingForm take it down, and EndToolForm puts the select tool back. AddNewObject,
 * ReplaceObject and ChangeInPlace edit the job, recording undo states around the change to a
 * layer. The functions the forms call accept a null document and then skip whatever needs one.
 */
#include "forms/common/DrawingFormPattern.h"

#include <utility>

#include "app/KorvaneApp.h"
#include "app/MainFrame.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcSelectionList.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/services/utTaskPanelDlg.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utStringTable.h"

namespace {

constexpr int kRefusedHertz = 2000, kRefusedMilliseconds = 250;

void MakeVisible(kcCadLayer& layer)
{
    // A layer that is already visible is left alone, so the change is announced only when a hidden
    // layer is really shown.
    if (layer.IsVisible())
        return;
    layer.SetVisible(true);
    layer.NotifyLayerChanged();
}

// The layer an edited object goes back to: its own, else the active one; made visible.
kcCadLayer* LayerOf(kcCadLayerManager& layers, const kcCadObject& object)
{
    kcCadLayer* layer = layers.FindLayerById(object.GetLayerId());
    // The stored id may match no layer; the active layer then takes the object. Null comes back
    // only when there is no active layer either, and callers stop on it before changing the
    // object.
    if (!layer)
        layer = layers.GetActiveLayer();
    if (layer)
        MakeVisible(*layer);
    return layer;
}

void SelectAlone(KorvaneCadDoc& document, kcCadObject* object)
{
    document.ClearSelection();
    document.GetSelection().Add(object, true, false);
}

} // namespace

double ReadField(utIDialogWindow& window, int id)
{
    const utControlText text(window, id);
    return ReadEditValue(text);
}

int ReadFieldInt(utIDialogWindow& window, int id)
{
    const utControlText text(window, id);
    return ReadEditInt(text);
}

void WriteField(utIDialogWindow& window, int id, double value)
{
    utControlText text(window, id);
    WriteEditValue(text, value, IsMetric(), -1);
}

void WriteFieldOneDecimal(utIDialogWindow& window, int id, double value)
{
    window.SetControlText(id, FormatDouble(value, 0, 1, 1));
}

void BeepRefused() { Beep(kRefusedHertz, kRefusedMilliseconds); }

void StartDrawingForm(utTaskPanelDlg& form, KorvaneCadDoc* document, int selectMode, kcSelectionMonitor* monitor)
{
    form.SetClearToolbox(true);
    if (document) {
        document->ActivateSelectTool(static_cast<uint8_t>(selectMode), 0);
        // Attached only with a document, since the monitor watches that document's selection.
        if (monitor)
            monitor->Attach(&document->GetSelection());
    }
    KorvaneApp::AddFormAccelerators(form);
}

void InitToolForm(utTaskPanelDlg& form, KorvaneCadDoc* document, const uiToolFormInit& steps)
{
    const std::string units = LoadStringId(IsMetric() ? kMillimetresText : kInchesText);
    for (int id : steps.unitLabels)
        form.Window().SetControlText(id, units);
    if (steps.updateControls)
        steps.updateControls();
    if (steps.writeValues)
        steps.writeValues();
    if (!document)
        return;
    // The tool is activated before the selection is looked at, so loadSelection runs after the
    // form's own tool was requested.
    document->ActivateTool(steps.toolName);
    if (!document->GetSelection().IsEmpty()) {
        // The selection survives only when canEditSelection is set and returns true. An unset
        // function counts as a refusal, so a form that only creates shapes can leave both
        // callbacks empty and start with nothing selected.
        if (steps.canEditSelection && steps.canEditSelection()) {
            if (steps.loadSelection)
                steps.loadSelection();
        } else {
            document->ClearSelection();
            document->InvalidateCadView(true);
            GetAppShell().RefreshSelectionStatus();
        }
    }
    FocusCadView(document);
}

void FocusCadView(KorvaneCadDoc* document)
{
    if (kcICadView* view = document ? document->GetCadView() : nullptr)
        view->TakeFocus();
}

void CloseDrawingForm(utToolboxForm& form, KorvaneCadDoc* document)
{
    // The form is gone once it is removed: only what was copied out of it is used after.
    RemoveDrawingForm(form);
    if (document)
        document->ActivateSelectTool(0, 0);
}

void RemoveDrawingForm(utToolboxForm& form)
{
    bool closed = false;
    if (KorvaneApp* app = KorvaneApp::Get())
        if (MainFrame* frame = app->GetMainFrame())
            closed = frame->CloseForm(&form);
    // Reached when there is no application, no main frame, or CloseForm returned false. The
    // toolbox is emptied only if it still shows this very form, so a form that has taken its place
    // is not removed by mistake.
    if (!closed)
        if (KorvaneAppToolbox* toolbox = GetAppShell().GetToolbox(IKorvaneAppShell::Toolbox::Drawing))
            if (toolbox->GetForm() == &form)
                toolbox->RemoveForm();
}

void EndToolForm(KorvaneCadDoc* document, std::initializer_list<std::string_view> toolNames)
{
    if (!document)
        return;
    // The first match ends the search, so the select tool is activated at most once. When no name
    // matches, whatever tool is active stays.
    for (std::string_view name : toolNames)
        if (document->IsToolActive(name)) {
            document->ActivateSelectTool(0, 0);
            return;
        }
}

kcCadObject* SingleSelectedObject(KorvaneCadDoc* document)
{
    if (!document || document->GetSelection().GetCount() != 1)
        return nullptr;
    return document->GetSelection().GetHead();
}

void ClearSelectionAndRefresh(KorvaneCadDoc* document)
{
    if (!document)
        return;
    document->ClearSelection();
    document->InvalidateCadView(true);
    GetAppShell().RefreshSelectionStatus();
}

kcCadObject* AddNewObject(KorvaneCadDoc* document, std::unique_ptr<kcCadObject> object, int undoName, bool select)
{
    if (!document || !object)
        return nullptr;
    kcCadLayer* layer = document->GetLayerManager()->GetActiveLayer();
    if (!layer)
        return nullptr;
    MakeVisible(*layer);
    // The plain pointer is taken before the move: ownership passes to the layer, while the undo
    // record, the selection and the return value still need the object.
    kcCadObject* placed = object.get();
    if (!layer->AddObject(std::move(object), true))
        return nullptr;
    // Recorded only after the layer accepted the object, so a refused object leaves no undo step.
    document->AddUndoState(std::make_unique<umVectorCreateState>(undoName, placed));
    if (select)
        SelectAlone(*document, placed);
    GetAppShell().RefreshSelectionStatus();
    document->InvalidateCadView(true);
    return placed;
}

kcCadObject* ReplaceObject(KorvaneCadDoc* document, kcCadObject* old, std::unique_ptr<kcCadObject> replacement,
                           int undoName)
{
    if (!document || !old || !replacement)
        return nullptr;
    kcCadLayerManager& layers = *document->GetLayerManager();
    kcCadLayer* layer = LayerOf(layers, *old);
    if (!layer)
        return nullptr;
    // The old object is deleted below: the selection must not keep it.
    if (old->IsSelected())
        document->ClearSelection();
    // Both calls read old, so they have to come before RemoveObject.
    replacement->CopyAttributes(old);
    replacement->SetId(old->GetId());
    // Opens the batch that the record with false closes; the delete and creation records between
    // them undo together. The delete record needs old alive, so it too is made before the removal.
    document->AddUndoState(std::make_unique<umBatchUndoRedoState>(undoName, true));
    document->AddUndoState(std::make_unique<umVectorDeleteState>(undoName, old));
    layers.RemoveObject(old); // deletes it
    kcCadObject* placed = replacement.get();
    document->AddUndoState(std::make_unique<umVectorCreateState>(undoName, placed));
    const bool added = layer->AddObject(std::move(replacement), true);
    // Closed whether or not the layer took the object, so the batch is not left open for later
    // edits.
    document->AddUndoState(std::make_unique<umBatchUndoRedoState>(undoName, false));
    return added ? placed : nullptr;
}

bool ChangeInPlace(KorvaneCadDoc* document, kcCadObject* object, const std::function<void(kcCadObject&)>& change,
                   int undoName)
{
    if (!document || !object || !change)
        return false;
    kcCadLayerManager& layers = *document->GetLayerManager();
    kcCadLayer* layer = LayerOf(layers, *object);
    if (!layer)
        return false;
    document->AddUndoState(std::make_unique<umBatchUndoRedoState>(undoName, true));
    document->AddUndoState(std::make_unique<umVectorDeleteState>(undoName, object));
    // The returned owner is kept here; ReplaceObject drops it, which deletes the object. Holding
    // it keeps the object pointer valid while change works on it outside its layer.
    std::unique_ptr<kcCadObject> held = layers.RemoveObject(object);
    change(*object);
    // The change may have altered the shape, so the extents are worked out again before the
    // creation record is made and the object goes back.
    object->CalculateExtents();
    document->AddUndoState(std::make_unique<umVectorCreateState>(undoName, object));
    bool added = false;
    if (held)
        added = layer->AddObject(std::move(held), true);
    document->AddUndoState(std::make_unique<umBatchUndoRedoState>(undoName, false));
    return added;
}
