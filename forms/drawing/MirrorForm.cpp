/*
 * Mirrors the selection of the active document and runs the dialog whose buttons ask for it. The
 * buttons and the select tool's mirror interface all end in the static MirrorSelection, to which
 * the form adds just a mode and its two remembered choices. The operation opens an undo batch,
 * pastes copies if asked, mirrors by object id, selects the results again and closes the batch; a
 * failure after the batch opens goes through Abandon. Two file-wide guards, shared by the forms,
 * refuse a nested mirror and a nested selection change.
 */
#include "forms/drawing/MirrorForm.h"

#include <memory>
#include <vector>

#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadToolpathPreview.h"
#include "cad/umVectorUndoRedoState.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/umDocumentUndoStates.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/SelectionTransforms.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/settings/utSettingsWalk.h"
#include "geometry/kdContour.h"
#include "view2d/kcSelectionMirror.h"

namespace {

// The depth of the selection-changed handler of every mirror form.
int g_changing = 0;
// Set while a mirror runs, from the form's buttons or the select tool's keys.
uint8_t g_mirroring = 0;

// Controls that need no more than a selection; the line button is left out because UpdateControls
// gives it a stricter test.
constexpr int kEdgeButtons[] = {
    MirrorForm::MirrorLeft, MirrorForm::MirrorRight,          MirrorForm::MirrorUp,
    MirrorForm::MirrorDown, MirrorForm::MirrorVerticalCentre, MirrorForm::MirrorHorizontalCentre,
    MirrorForm::CreateCopy, MirrorForm::AboutJobCentre};

// Tests the selected objects themselves and does not descend into groups.
bool HoldsToolpathOutline(const kcSelectionList& selection)
{
    for (kcCadObject* object : selection)
        if (object->IsKindOf(CALVORA_CLASS(kcCadToolpathOutline)))
            return true;
    return false;
}

// The last selected object is an open vector: the line of mode 6.
bool LastIsOpenVector(kcSelectionList& selection)
{
    kcCadObject* last = selection.IsEmpty() ? nullptr : selection.GetTail();
    kdContour* contour = last ? last->GetContour() : nullptr;
    return contour && !contour->IsClosed();
}

// The step so far taken back at once: the end marker, then undo when the history took the step.
// The undo command refuses while the application is busy, so the mirror's busy scope ends first.
bool Abandon(KorvaneCadDoc& document, utWorkingFlag& busy)
{
    busy.Cancel();
    if (document.AddUndoState(std::make_unique<umBatchUndoRedoState>(MirrorForm::kUndoName, false)))
        document.OnEditUndo();
    document.InvalidateCadView(true);
    // The fixed false lets MirrorSelection return this call as its own result.
    return false;
}

class FormSelectionMirror : public kcISelectionMirror {
public:
    bool MirrorSelection(int mode, bool copy, bool aboutJobCentre) override
    {
        return MirrorForm::MirrorSelection(mode, copy, aboutJobCentre);
    }
};

// The form's remembered settings: read when it opens, written when it closes.
template <class Walk> void WalkMirrorSettings(bool& createCopy, bool& aboutJobCentre, Walk& walk)
{
    // The load and the save both walk this one list, so their keys cannot drift apart.
    walk.Bool("CreateCopy", createCopy, false);
    walk.Bool("AboutJobCentre", aboutJobCentre, false);
}

} // namespace

MirrorForm::MirrorForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("MirrorForm");
    utSettingsLoad walk(kSection);
    WalkMirrorSettings(m_createCopy, m_aboutJobCentre, walk);
    StartDrawingForm(*this, document, 0, this);
    // The member follows the check box at once, because Mirror reads the member and the destructor
    // saves it.
    MapCommand(CreateCopy, [this] { m_createCopy = Window().GetCheck(CreateCopy) == 1; });
    MapCommand(AboutJobCentre, [this] { m_aboutJobCentre = Window().GetCheck(AboutJobCentre) == 1; });
    MapCommand(MirrorLeft, [this] { Mirror(0, false); });
    MapCommand(MirrorRight, [this] { Mirror(1, false); });
    MapCommand(MirrorUp, [this] { Mirror(2, false); });
    MapCommand(MirrorDown, [this] { Mirror(3, false); });
    // Only modes 4 and 5 can take their line from the job, so the edge and line buttons pass false
    // whatever the box says.
    MapCommand(MirrorVerticalCentre, [this] { Mirror(4, m_aboutJobCentre); });
    MapCommand(MirrorHorizontalCentre, [this] { Mirror(5, m_aboutJobCentre); });
    MapCommand(MirrorAcrossLine, [this] { Mirror(6, false); });
    MapCommand(CloseButton, [this] { CloseDrawingForm(*this, m_document); });
}

MirrorForm::~MirrorForm()
{
    utSettingsSave walk(kSection);
    WalkMirrorSettings(m_createCopy, m_aboutJobCentre, walk);
    Detach();
}

bool MirrorForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    UpdateControls();
    return true;
}

bool MirrorForm::UpdateControls()
{
    utIDialogWindow& window = Window();
    kcSelectionList* selection = GetSelection();
    const bool enabled = selection && !selection->IsEmpty();
    for (int id : kEdgeButtons)
        window.EnableControl(id, enabled);
    // Mode 6 needs the line itself and something to mirror, hence two objects. The enabled test
    // stands first because it also covers a null selection.
    window.EnableControl(MirrorAcrossLine, enabled && selection->GetCount() >= 2 && LastIsOpenVector(*selection));
    window.SetCheck(CreateCopy, m_createCopy ? 1 : 0);
    window.SetCheck(AboutJobCentre, m_aboutJobCentre ? 1 : 0);
    return true;
}

void MirrorForm::Mirror(int mode, bool aboutJobCentre)
{
    MirrorSelection(mode, m_createCopy, aboutJobCentre);
    // Mode 6 takes the line out of the selection, so the button states have to be worked out
    // again.
    UpdateControls();
}

bool MirrorForm::IsMirroring() { return g_mirroring != 0; }

bool MirrorForm::MirrorSelection(int mode, bool copy, bool aboutJobCentre)
{
    if (g_mirroring)
        return false;
    // Raised until the method returns, so a mirror asked for meanwhile is refused by the test
    // above; Abandon lowers it sooner.
    utWorkingFlag busy(&g_mirroring);
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (!document || document->GetSelection().IsEmpty())
        return false;
    kcSelectionList& selection = document->GetSelection();

    gePoint2 a, b;
    if (mode == 6) {
        if (selection.GetCount() < 2)
            return false;
        // The line leaves the selection before anything is copied or mirrored, so it stays where
        // it was drawn.
        kcCadObject* line = selection.RemoveTail();
        kdContour* contour = line ? line->GetContour() : nullptr;
        if (!contour || contour->IsClosed())
            return false;
        a = {contour->StartPoint().x, contour->StartPoint().y};
        b = {contour->EndPoint().x, contour->EndPoint().y};
    }

    // From here on each exit has to close the batch, at the end or through Abandon. The refusals
    // above return before it opens and so leave no undo step.
    document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, true));
    // Ctrl is read as the mirror runs, so it works for buttons and keys alike and leaves the check
    // box untouched.
    copy = (copy || IsKeyDown(kKeyControl)) && !HoldsToolpathOutline(selection);
    cmCompositeUpdateLock lock(document->GetModelManager(), false, false);
    // Recorded before the paste and the clearing below change the selection; in mode 6 the line
    // has already left it.
    document->AddUndoState(std::make_unique<umSelectionState>(kUndoName, document));
    // A copy that cannot be made stops the mirror: mirroring the originals in its place would
    // change what the user meant to keep.
    if (copy && (!document->CopySelection() || !document->DoEditPaste(true, false)))
        return Abandon(*document, busy);

    // After a paste this relies on the copies being the selection. Ids carry the objects across
    // the mirror, since the selection is emptied and later refilled by looking them up.
    std::vector<GUID> ids;
    for (kcCadObject* object : selection)
        ids.push_back(object->GetId());
    document->ClearSelection();
    geMatrix3 matrix;
    if (!document->MirrorObjects(ids, mode, a, b, copy, aboutJobCentre, &matrix))
        return Abandon(*document, busy);

    if (std::unique_ptr<kcCadObjectList> mirrored = document->GetLayers().CollectObjectsById(ids))
        selection.AppendList(*mirrored, false);
    // The state takes the selection, so the mirrored objects must be back in it first.
    document->AddUndoState(std::make_unique<umVectorTransformState>(kUndoName, &selection, matrix));
    document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
    document->InvalidateCadView(true);
    GetAppShell().RefreshSelectionStatus();
    return true;
}

void MirrorForm::Changed()
{
    // Activating the tool below may change the selection again; the shared depth count ignores
    // such a nested call, for any mirror form.
    if (g_changing > 0 || !m_document)
        return;
    kcReentryScope scope(g_changing);
    if (m_document->IsSelectToolActive(nullptr) && !m_document->GetSelection().IsEmpty()) {
        m_document->ActivateSelectTool(1, 0);
        // Clears the choice itself and not just the box, so copying stays off, and is saved as
        // off, until the user ticks it again.
        if (HoldsToolpathOutline(m_document->GetSelection()))
            m_createCopy = false;
    }
    UpdateControls();
}

void RegisterMirrorFormKeys()
{
    // Static because its address is what gets registered, so it must outlive this call.
    static FormSelectionMirror mirror;
    RegisterSelectionMirror(&mirror);
}
