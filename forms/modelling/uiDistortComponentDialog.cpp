/*
 * Turns the current selection into an envelope and later bakes that envelope back. A selection
 * change or a new rail count leads to UpdateControls, which gathers the counts and the last two
 * objects, asks DistortReadiness and shows the answer in the status text, the images and OK.
 * Distort branches on whether component nodes are selected: without any it calls DistortVectors,
 * otherwise DistortComponents. Both find the rails by their place at the tail of the selection, so
 * the order of picking matters, and both enclose their work in a pair of batch undo states.
 * FinishDistortion goes the other way and returns the form to select mode.
 */
#include "forms/modelling/uiDistortComponentDialog.h"

#include <iterator>
#include <memory>

#include "app/KorvaneApp.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "components/cmObjectNode.h"
#include "components/kcComponentEnvelopeDistorter.h"
#include "components/kcEnvelopeDistorter.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/text/utStringTable.h"

namespace {

using Dlg = uiDistortComponentDialog;

// The selected object `back` places before the last (0: the last); none when there are fewer.
kcCadObject* FromTail(const kcSelectionList& selection, size_t back)
{
    // Testing the count first keeps the backward step inside the list: with 2 objects, `back` 1
    // reaches the first one and `back` 2 gives null.
    if (selection.GetCount() <= back)
        return nullptr;
    auto position = selection.end();
    // end() lies one past the last object, hence the extra step: `back` 0 moves by -1. The cast
    // comes before the minus because negating an unsigned size_t would wrap round.
    std::advance(position, -static_cast<std::ptrdiff_t>(back + 1));
    return *position;
}

bool IsRail(const kcCadObject* object) { return object && IsUsableRail(object); }

// Null for a null object, for one that is no kcCadContour and for one that cannot serve as a rail,
// so the result of FromTail can be passed in without a test.
const kdContour* RailContour(kcCadObject* object)
{
    auto* vector = dynamic_cast<kcCadContour*>(object);
    return vector && IsUsableRail(object) ? vector->GetContour() : nullptr;
}

} // namespace

// Apart from the rails, the selection must hold components only or no components at all. With 4
// objects and one rail, 0 or 3 components are accepted; with two rails, 0 or 2. A mixture of
// vectors and components is not ready.
uiDistortStatus DistortReadiness(int objects, int components, int railCount, bool lastIsRail, bool beforeLastIsRail)
{
    uiDistortStatus status;
    const int n = objects, c = components;
    switch (railCount) {
    case 0: status.ready = n > 0 && (c == 0 || c == n); break;
    case 1: status.ready = n > 1 && (c == 0 || c == n - 1); break;
    default: status.ready = n > 2 && lastIsRail && beforeLastIsRail && (c == 0 || c == n - 2); break;
    }
    status.lines.push_back(status.ready ? Dlg::kTextReady : Dlg::kTextNotReady);
    if (railCount >= 2)
        status.lines.push_back(beforeLastIsRail ? Dlg::kTextSecondRail : Dlg::kTextNoSecondRail);
    if (railCount >= 1) {
        status.lines.push_back(lastIsRail ? Dlg::kTextFirstRail : Dlg::kTextNoFirstRail);
        // The one-rail case above looks at counts alone, so a last object that is no rail is
        // turned down here.
        if (!lastIsRail)
            status.ready = false;
    }
    // The first line was chosen before the rail check could clear `ready`; this brings the two
    // back into step.
    if (!status.ready)
        status.lines.front() = Dlg::kTextNotReady;
    return status;
}

uiDistortComponentDialog::uiDistortComponentDialog(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiDistortComponentDialog");
    SetClearToolbox(true);
    if (m_document) {
        m_document->ActivateSelectTool(1, 0);
        // UpdateControls returns early while there is no window, so a change reported before
        // OnInitDialog has no effect.
        kcSelectionMonitor::Attach(&m_document->GetSelection());
    }
    KorvaneApp::AddFormAccelerators(*this);
    MapCommand(Rails0, [this] { SetRailCount(0); });
    MapCommand(Rails1, [this] { SetRailCount(1); });
    MapCommand(Rails2, [this] { SetRailCount(2); });
    MapCommand(SelectMode, [this] { OnSelectMode(); });
    MapCommand(EditMode, [this] { OnEditMode(); });
    MapCommand(Finish, [this] { FinishDistortion(); });
    MapCommand(Ok, [this] { Distort(); });
    MapCommand(Close, [this] { RemoveDrawingForm(*this); });
}

// Ends the monitoring so that the selection does not call Changed on a form that is gone. This
// runs also for a form made without a document, where nothing was attached.
uiDistortComponentDialog::~uiDistortComponentDialog() { kcSelectionMonitor::Detach(); }

bool uiDistortComponentDialog::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    OnSelectMode();
    // Agrees with the initial m_railCount of 0. The count is not read from the radio buttons but
    // set by their commands, so the two have to start out equal.
    Window().SetCheck(Rails0, 1);
    UpdateControls();
    return true;
}

// Expects 0, 1 or 2: DistortReadiness treats any other value as two rails, while DistortVectors
// and DistortComponents test for exactly 2.
void uiDistortComponentDialog::SetRailCount(int count)
{
    m_railCount = count;
    UpdateControls();
}

bool uiDistortComponentDialog::SelectionIsOneEnvelope() const
{
    if (!m_document || m_document->GetSelection().GetCount() != 1)
        return false;
    return dynamic_cast<const kcEnvelopeDistorter*>(m_document->GetSelection().GetHead()) != nullptr;
}

bool uiDistortComponentDialog::UpdateControls()
{
    if (!HasWindow())
        return true;
    utIDialogWindow& window = Window();
    // The form has two exclusive states. One selected envelope enables node editing, select mode
    // and finishing; any other selection enables the rail choice and, if it is ready, OK.
    const bool envelope = SelectionIsOneEnvelope();
    for (int id : {Rails0, Rails1, Rails2, Ok})
        window.EnableControl(id, !envelope);
    for (int id : {EditMode, SelectMode, Finish})
        window.EnableControl(id, envelope);
    // Readiness concerns the making of an envelope, so with one already selected the text is
    // blanked and both images get state 0.
    if (envelope) {
        window.SetControlText(Status, " ");
        SetImageState(kReadyImage, 0);
        SetImageState(kNotReadyImage, 0);
        return true;
    }
    int objects = 0, components = 0;
    bool lastIsRail = false, beforeLastIsRail = false;
    // Without a document the counts stay 0, which DistortReadiness reports as not ready at each
    // rail count.
    if (m_document) {
        const kcSelectionList& selection = m_document->GetSelection();
        objects = static_cast<int>(selection.GetCount());
        lastIsRail = IsRail(FromTail(selection, 0));
        beforeLastIsRail = IsRail(FromTail(selection, 1));
        if (KorvaneModelManager* models = m_document->GetModelManager()) {
            std::vector<cmObjectNode*> nodes;
            models->GetSelectedNodes(nodes, false);
            components = static_cast<int>(nodes.size());
        }
    }
    const uiDistortStatus status = DistortReadiness(objects, components, m_railCount, lastIsRail, beforeLastIsRail);
    std::string text;
    for (unsigned id : status.lines) {
        if (!text.empty())
            text += "\r\n";
        text += LoadStringId(id);
    }
    SetImageState(kReadyImage, status.ready ? 1 : 0);
    SetImageState(kNotReadyImage, status.ready ? 0 : 1);
    // Narrows the enabling done by the loop above, where OK was switched on for any selection but
    // a lone envelope.
    window.EnableControl(Ok, status.ready);
    window.SetControlText(Status, text);
    return true;
}

void uiDistortComponentDialog::OnSelectMode()
{
    // The mode buttons are check boxes, which do not exclude each other as radio buttons do, so
    // both states are set here and in OnEditMode.
    if (HasWindow()) {
        Window().SetCheck(SelectMode, 1);
        Window().SetCheck(EditMode, 0);
    }
    if (m_document)
        m_document->ActivateSelectTool(1, 1);
}

void uiDistortComponentDialog::OnEditMode()
{
    if (HasWindow()) {
        Window().SetCheck(EditMode, 1);
        Window().SetCheck(SelectMode, 0);
    }
    if (m_document)
        m_document->OnEditNodes();
}

void uiDistortComponentDialog::Distort()
{
    if (!m_document || !m_document->GetModelManager() || m_document->GetSelection().IsEmpty())
        return;
    // Distort is public, so this holds even for a call that does not come from the button
    // UpdateControls disables.
    if (SelectionIsOneEnvelope())
        return;
    GUID layerId;
    m_document->GetSelection().GetCommonLayerId(layerId);
    std::vector<cmObjectNode*> nodes;
    m_document->GetModelManager()->GetSelectedNodes(nodes, false);
    if (nodes.empty())
        DistortVectors(layerId);
    else
        DistortComponents(layerId);
}

void uiDistortComponentDialog::DistortVectors(const GUID& layerId)
{
    kcSelectionList& selection = m_document->GetSelection();
    auto envelope =
        std::make_unique<kcContourEnvelopeDistorter>(&selection, 10.0 * m_document->GetUnitsTolerance(), m_railCount);
    // Up to here this method has added no undo state and deleted nothing, so it can leave without
    // closing a batch.
    if (!envelope->GetDistortable())
        return;
    // The rails stay in the drawing: they leave the selection before it is deleted.
    const auto dropRail = [&selection] {
        kcCadObject* last = selection.GetTail();
        if (IsRail(last))
            selection.Remove(last, false);
    };
    // The rails go from the tail inward. With two rails and 5 objects, the last is dropped, then
    // the one before it, now the tail, and 3 objects remain to be deleted. The count tests keep at
    // least one object in the selection.
    if (m_railCount == 2 && selection.GetCount() > 2)
        dropRail();
    if (m_railCount >= 1 && selection.GetCount() > 1)
        dropRail();
    // Opens the undo batch. The state with `false` further down closes it, so each path from here
    // on has to reach that state, also when no layer takes the envelope.
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, true));
    m_document->DeleteSelection(nullptr);
    kcCadLayerManager& layers = m_document->GetLayers();
    kcCadLayer* layer = layers.FindLayerById(layerId);
    // The objects may have had no layer in common, or the layer may be gone; the active layer then
    // takes the envelope.
    if (!layer)
        layer = layers.GetActiveLayer();
    // Kept because `envelope` is null after the move into the layer, while the selection still
    // needs the object.
    kcCadObject* placed = envelope.get();
    bool added = false;
    if (layer) {
        // The envelope is about to be edited by its nodes, which calls for a visible layer.
        if (!layer->IsVisible()) {
            layer->SetVisible(true);
            layer->NotifyLayerChanged();
        }
        m_document->AddUndoState(std::make_unique<umVectorCreateState>(kUndoName, placed));
        added = layer->AddObject(std::move(envelope), true);
    }
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
    // The batch is closed by now, so this return leaves no undo step open. Only an envelope that a
    // layer accepted is selected and edited.
    if (!added)
        return;
    selection.Add(placed, true, false);
    OnEditMode();
    m_document->InvalidateCadView(true);
    FocusCadView(m_document);
}

void uiDistortComponentDialog::DistortComponents(const GUID& layerId)
{
    KorvaneModelManager* models = m_document->GetModelManager();
    kcSelectionList& selection = m_document->GetSelection();
    std::vector<cmObjectNode*> nodes;
    models->GetSelectedNodes(nodes, false);
    bool hasPreviewDistorter = false;
    // Counts the objects that are neither component previews nor component envelopes, since only
    // these can be rails.
    size_t vectors = 0;
    for (kcCadObject* object : selection) {
        const bool distorter = dynamic_cast<kcComponentEnvelopeDistorter*>(object) != nullptr;
        hasPreviewDistorter = hasPreviewDistorter || distorter;
        if (!distorter && !kcIsComponentPreview(object))
            ++vectors;
    }
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, true));
    // Distort comes here only after the same query found at least one node, so front() has an
    // element.
    GUID id = nodes.front()->GetId();
    // DistortComponent takes a single id, so several nodes are first grouped into one. A lone node
    // is grouped too if a component envelope is selected; otherwise it keeps its own id.
    if (nodes.size() > 1 || hasPreviewDistorter) {
        std::vector<GUID> ids;
        for (cmObjectNode* node : nodes)
            ids.push_back(node->GetId());
        id = models->GroupComponentList(ids, true);
    }
    // Grouping gave no component. The batch is already open and must be closed before leaving.
    if (id.IsNull()) {
        m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
        return;
    }
    // The rails: the last selected object, and with two the one before it, when open vectors.
    const kdContour* rail1 = nullptr;
    const kdContour* rail2 = nullptr;
    if (m_railCount >= 1 && vectors >= 1) {
        rail1 = RailContour(FromTail(selection, 0));
        // With two rails the one before the last becomes rail1 and the last becomes rail2. If the
        // one before is not usable, rail1 stays the last object and rail2 stays null.
        if (m_railCount == 2 && vectors >= 2)
            if (const kdContour* before = RailContour(FromTail(selection, 1))) {
                rail2 = rail1;
                rail1 = before;
            }
    }
    // The rails had to be looked up before this, because FromTail finds nothing in an empty
    // selection.
    m_document->ClearSelection();
    models->DistortComponent(id, layerId, GUID::Null(), GUID::Null(), true, true, rail1, rail2, true);
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
    OnEditMode();
    FocusCadView(m_document);
}

void uiDistortComponentDialog::FinishDistortion()
{
    if (!m_document || !m_document->GetModelManager() || !SelectionIsOneEnvelope())
        return;
    KorvaneModelManager* models = m_document->GetModelManager();
    std::vector<cmObjectNode*> nodes;
    models->GetSelectedNodes(nodes, false);
    // Nodes mean that the envelope belongs to a component, and grouping bakes it, even for a
    // single node. Without nodes it surrounds vectors, which are converted to curves.
    if (!nodes.empty()) {
        std::vector<GUID> ids;
        for (cmObjectNode* node : nodes)
            ids.push_back(node->GetId());
        // When grouping fails, the form keeps its present mode.
        if (models->GroupComponentList(ids, true).IsNull())
            return;
    } else {
        m_document->ConvertSelectionToCurves();
    }
    OnSelectMode();
    UpdateControls();
}
