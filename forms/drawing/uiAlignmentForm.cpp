/*
 * Turns the panel's buttons into moves of the selected objects. The alignment buttons pass two
 * numbers from their table row straight to the document. Distribute does more itself: it takes the
 * end objects out of the selection, has the document space the others across a reference box,
 * records the moves as one undo batch and puts the selection together again. Extents and ids must
 * be read before the selection is cleared, and a flag shared by all forms of this class stops a
 * second distribution from starting inside a running one.
 */
#include "forms/drawing/uiAlignmentForm.h"

#include <memory>
#include <vector>

#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/common/DrawingFormPattern.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/settings/AppDefaults.h"

namespace {

// Set while a distribution runs.
uint8_t g_distributing = 0;

} // namespace

uiAlignmentForm::uiAlignmentForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiAlignmentForm");
    StartDrawingForm(*this, document, 0, this);
    for (const AlignButton& button : kAlignButtons)
        MapCommand(button.id, [this, button] {
            if (m_document)
                m_document->AlignSelection(button.type, button.reference);
        });
    MapCommand(DistributeHorizontally, [this] { Distribute(kHorizontal); });
    MapCommand(DistributeVertically, [this] { Distribute(kVertical); });
    MapCommand(ShowAlignmentTools, [] { SetShowAlignmentTools(!GetShowAlignmentTools()); });
    MapCommand(CloseButton, [this] { CloseDrawingForm(*this, m_document); });
}

uiAlignmentForm::~uiAlignmentForm() { Detach(); }

bool uiAlignmentForm::OnInitDialog()
{
    if (!utTaskPanelDlg::OnInitDialog())
        return false;
    UpdateControls();
    // The two boxes start from the same values at each opening; UpdateData then carries them to
    // the controls.
    m_gapsAtEnds = 1;
    m_lastIsReference = 0;
    UpdateData(false);
    return true;
}

void uiAlignmentForm::DoDataExchange(utDataExchange& dx)
{
    dx.Check(GapsAtEnds, m_gapsAtEnds);
    dx.Check(LastIsReference, m_lastIsReference);
    // The preference is not a member, so it is only shown here. Saving skips it, as its own
    // command changes it.
    if (!dx.IsSaving())
        Window().SetCheck(ShowAlignmentTools, GetShowAlignmentTools() ? 1 : 0);
}

void uiAlignmentForm::Distribute(int direction)
{
    UpdateData(true);
    if (g_distributing)
        return;
    // Clears the flag again on every return below.
    utWorkingFlag busy(&g_distributing);
    if (!m_document || m_document->GetSelection().IsEmpty())
        return;
    kcSelectionList& selection = m_document->GetSelection();
    const bool lastIsReference = m_lastIsReference != 0;
    const bool endGaps = m_gapsAtEnds != 0;
    const int count = selection.GetCount();
    // With the last object as reference one other is enough, so 2 are needed; otherwise two ends
    // and one between, so 3. Three objects without end gaps pass here but leave 1 to space and
    // stop below.
    if (count < (lastIsReference ? 2 : 3))
        return;
    // One object left without end gaps has no gap to share: nothing to do, and no step.
    const int spaced = count - (lastIsReference ? 1 : 2);
    if (!endGaps && spaced < 2)
        return;

    kcCadObject* first = nullptr;
    kcCadObject* last = nullptr;
    geBox2 reference;
    if (lastIsReference) {
        // The extents are read before the object leaves the list, and it leaves so that it will
        // not be moved itself.
        reference = selection.GetTail()->GetExtents();
        last = selection.RemoveTail();
    } else {
        const geBox2 firstBox = selection.GetHead()->GetExtents();
        const geBox2 lastBox = selection.GetTail()->GetExtents();
        // The box covers the space between the two ends, not the ends themselves: with the first
        // at x 0 to 10 and the last at x 50 to 60 it runs from 10 to 50.
        if (!firstBox.isUnset() && !lastBox.isUnset()) {
            reference.extend(gePoint2{firstBox.max.x, firstBox.min.y});
            reference.extend(gePoint2{lastBox.min.x, lastBox.max.y});
        }
        first = selection.RemoveHead();
        last = selection.RemoveTail();
    }

    cmCompositeUpdateLock lock(m_document->GetModelManager(), false, false);
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, true));
    // Taken after the ends were removed, so only the objects to be spaced are listed.
    std::vector<GUID> ids;
    for (kcCadObject* object : selection)
        ids.push_back(object->GetId());
    m_document->ClearSelection();

    std::vector<geMatrix3> matrices;
    std::vector<GUID> moved;
    const bool spacedOut = m_document->SpaceObjectsEvenly(ids, direction, reference, endGaps, matrices, &moved);
    if (spacedOut) {
        // Each record pairs a move with the object it moved, so undo puts back exactly those.
        kcCadLayerManager& layers = m_document->GetLayers();
        for (size_t i = 0; i < moved.size() && i < matrices.size(); ++i)
            if (kcCadObject* object = layers.FindObjectById(moved[i]))
                m_document->AddUndoState(std::make_unique<umVectorTransformState>(kUndoName, object, matrices[i]));
        m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
    } else {
        // The undo command refuses while the application is busy: the scope ends first.
        busy.Cancel();
        // Closes the batch and takes it back at once, but only if the closing record was accepted.
        if (m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false)))
            m_document->OnEditUndo();
    }

    // The selection as it was: the spaced objects between the first and the last.
    std::unique_ptr<kcCadObjectList> objects = m_document->GetLayers().CollectObjectsById(ids);
    if (objects) {
        // The ends are not among the ids, so they return through the pointers kept from the
        // removal.
        if (first)
            objects->AddHead(first);
        if (last)
            objects->AddTail(last);
        selection.AppendList(*objects, false);
    }
    m_document->InvalidateCadView(true);
    GetAppShell().RefreshSelectionStatus();
}
