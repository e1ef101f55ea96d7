/*
 * Offsets the selected vectors to one or both sides and adds the results to the document as a
 * single undo step. Distance, mode and the busy flag live in function statics shared by all
 * instances, while the check box options belong to the form. Apply reads the fields, computes each
 * side without touching the document, and starts the undo batch once there is something to add.
 * Between applies the form marks the start points of selected open vectors.
 */
#include "forms/drawing/COffsetForm.h"

#include <cmath>
#include <utility>

#include "cad/kcCadContour.h"
#include "cad/kcCadObjectList.h"
#include "cad/keEntityGroup.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/umDocumentUndoStates.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/CopyPlacements.h"
#include "forms/drawing/JoinForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContourGroup.h"

namespace {

constexpr unsigned kOffsetNothingText = 102, kNoOffsetText = 537;
constexpr unsigned kOffsetMessageBox = 128;
constexpr int kOffsetBeepHertz = 3000, kOffsetBeepMilliseconds = 250;
// An offset's rounded corners become sharp where the corner lies within this many distances.
constexpr double kSharpCornerReach = 5.0;

// A null group is not empty: null stands for a failure, or for a second side that was not asked
// for, and Apply treats these apart from an empty result.
bool IsEmptyGroup(const std::unique_ptr<kdContourGroup>& group) { return group && group->IsEmpty(); }

// The form's remembered settings, in the order they are written after each offset. A mode out of
// range reads as the one the form has.
struct OffsetRows {
    int mode;
    double distance;
    bool sharpCorners;
    bool selectNew;
};

bool IsOffsetMode(int mode) { return mode >= COffsetForm::Outwards && mode <= COffsetForm::BothSides; }

// Templated on the rows so that the constructor can fill them and Apply can pass const ones; both
// use the same keys in the same order.
template <class Rows, class Walk> void WalkOffsetSettings(Rows& rows, Walk& walk)
{
    walk.Int("OffsetMode", rows.mode, {.valid = IsOffsetMode});
    walk.Double("OffsetDistance", rows.distance);
    walk.Bool("SharpOffsetCorners", rows.sharpCorners);
    walk.Bool("SelectOffsetNew", rows.selectNew);
}

} // namespace

double& COffsetForm::OffsetDistance()
{
    static double distance = 1.0;
    return distance;
}

int& COffsetForm::OffsetMode()
{
    static int mode = Outwards;
    return mode;
}

uint8_t& COffsetForm::Busy()
{
    static uint8_t busy = 0;
    return busy;
}

void COffsetForm::ResetProgramValues()
{
    OffsetDistance() = 1.0;
    OffsetMode() = Outwards;
    Busy() = 0;
}

COffsetForm::COffsetForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("COffsetForm");
    // The rows start from the program-wide values, so the mode and distance of an earlier opening
    // are what the walk begins with.
    OffsetRows rows{OffsetMode(), OffsetDistance(), false, false};
    utSettingsLoad walk(kSection);
    WalkOffsetSettings(rows, walk);
    OffsetMode() = rows.mode;
    // A stored distance that is infinite or not a number is ignored. The sign is dropped because
    // the side comes from the mode.
    if (std::isfinite(rows.distance))
        OffsetDistance() = std::fabs(rows.distance);
    m_sharpCorners = rows.sharpCorners;
    m_selectNew = rows.selectNew;
    // Deleting the sources is not among the settings, so it is off each time the form opens.
    m_deleteSources = false;
    StartDrawingForm(*this, document, 0, this);
    for (int id : {OutwardRadio, InwardRadio, BothRadio})
        MapCommand(id, [this] { OnModeClicked(); });
    MapCommand(OffsetButton, [this] { Apply(); });
    MapCommand(CloseButton, [this] { RemoveDrawingForm(*this); });
}

COffsetForm::~COffsetForm()
{
    Detach();
    Unregister();
    // The redraw clears the start markers. They are drawn for selected objects alone, so an empty
    // selection needs none.
    if (m_document && !m_document->GetSelection().IsEmpty())
        m_document->InvalidateCadView(true);
}

bool COffsetForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    utIDialogWindow& window = Window();
    window.SetCheck(SharpCheck, m_sharpCorners ? 1 : 0);
    window.SetCheck(DeleteCheck, m_deleteSources ? 1 : 0);
    window.SetCheck(SelectNewCheck, m_selectNew ? 1 : 0);
    ShowSelectNewForMode(OffsetMode());
    window.SetControlText(Units, LoadStringId(IsMetric() ? kMillimetresText : kInchesText));
    // Draws the markers straight away for vectors that were selected before the form opened.
    if (m_document && !m_document->GetSelection().IsEmpty())
        if (kcICadView* view = m_document->GetCadView())
            OnDraw(m_document, view, false);
    return true;
}

void COffsetForm::DoDataExchange(utDataExchange& dx)
{
    int mode = OffsetMode();
    // The buttons are listed in the order of the Mode values, so the radio index is the mode
    // itself.
    dx.Radio({OutwardRadio, InwardRadio, BothRadio}, mode);
    if (dx.IsSaving()) {
        if (mode >= Outwards && mode <= BothSides)
            OffsetMode() = mode;
        // A text that is no number leaves the distance as it was.
        double distance = OffsetDistance();
        if (ReadFormulaField(Window(), Distance, distance))
            OffsetDistance() = std::fabs(distance);
    } else {
        WriteField(Window(), Distance, OffsetDistance());
        ShowSelectNewForMode(OffsetMode());
    }
}

// Going back to one side enables the box again but does not restore its tick.
void COffsetForm::ShowSelectNewForMode(int mode)
{
    // Both sides never select the new vectors.
    if (mode == BothSides)
        Window().SetCheck(SelectNewCheck, 0);
    Window().EnableControl(SelectNewCheck, mode != BothSides);
}

// Just the difference between both sides and one side matters here, so Outwards stands for either
// single side. The program-wide mode is left for DoDataExchange to set.
void COffsetForm::OnModeClicked() { ShowSelectNewForMode(Window().GetCheck(BothRadio) ? BothSides : Outwards); }

bool COffsetForm::OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before)
{
    // The markers belong to the pass after the drawing, on top of the vectors.
    if (before || !document || !view)
        return false;
    for (kcCadObject* object : document->GetSelection()) {
        auto* vector = dynamic_cast<kcCadContour*>(object);
        if (!vector || vector->IsClosed())
            continue;
        const gePoint3& start = vector->GetStartPoint();
        view->DrawMarker({start.x, start.y}, kMarkerHalfSize, 0x000000, false, true, kMarkerFill);
    }
    return false;
}

std::unique_ptr<kdContourGroup> COffsetForm::OffsetOneSide(KorvaneCadDoc& document, keEntityGroup& objects,
                                                           bool outward, double distance, bool sharp)
{
    // The contours are built afresh on each call, so the two sides of a both-sides offset do not
    // work on each other's result.
    std::unique_ptr<kdContourGroup> sources = document.ContoursFromGroup(&objects, true, false, true, nullptr, nullptr);
    if (!sources || sources->IsEmpty())
        return nullptr;
    std::unique_ptr<kdContourGroup> offset =
        sources->CreateOffsetWithOpenContours(outward ? distance : -distance, 0, 1, true, false, nullptr);
    if (!offset) {
        // Nothing is left of closed shapes offset inwards by more than their size: an empty
        // result, not a failure.
        if (!outward && sources->GetOpenContourCount() == 0)
            return std::make_unique<kdContourGroup>(true);
        return nullptr;
    }
    // Here the distance stays positive and the side goes separately. With a distance of 2, corners
    // are sharpened within a reach of 10.
    if (sharp && !offset->IsEmpty())
        offset->SharpenArcCorners(distance, outward, kSharpCornerReach * distance);
    return offset;
}

void COffsetForm::Apply()
{
    // Stops a second apply from starting while one is still running, for instance from another
    // instance, as the flag is shared.
    if (Busy())
        return;
    utWorkingFlag busy(&Busy());
    UpdateData(true);
    const double distance = OffsetDistance();
    const int mode = OffsetMode();
    if (distance == 0 || !m_document) {
        Beep(kOffsetBeepHertz, kOffsetBeepMilliseconds);
        return;
    }
    // Gathered while the selection is intact; the same group later serves to delete the sources or
    // select them again.
    keEntityGroup objects(m_document, true, true);
    if (objects.GetCount() == 0) {
        ShowMessageId(kOffsetNothingText, kOffsetMessageBox);
        return;
    }
    utIDialogWindow& window = Window();
    const bool sharp = window.GetCheck(SharpCheck) != 0;
    const bool deleteSources = window.GetCheck(DeleteCheck) != 0;
    const bool selectNew = mode != BothSides && window.GetCheck(SelectNewCheck) != 0;
    cmCompositeUpdateLock lock(m_document->GetModelManager(), true, true);

    // Outwards and both sides start with the outer offset; the inner one follows below for both
    // sides. Both are finished before the document changes, so a failure leaves it as it was.
    std::unique_ptr<kdContourGroup> first = OffsetOneSide(*m_document, objects, mode != Inwards, distance, sharp);
    std::unique_ptr<kdContourGroup> second;
    if (mode == BothSides && first)
        second = OffsetOneSide(*m_document, objects, false, distance, sharp);
    if (!first || (mode == BothSides && !second)) {
        ShowMessageId(kNoOffsetText, kOffsetMessageBox);
        return;
    }
    // An empty result ends the apply without a message, before any option, setting or undo state
    // is changed.
    if (IsEmptyGroup(first) || IsEmptyGroup(second))
        return;

    m_sharpCorners = sharp;
    m_deleteSources = deleteSources;
    // With both sides the box is forced off, so the user's earlier choice is kept rather than
    // overwritten.
    if (mode != BothSides)
        m_selectNew = selectNew;
    // Opens the undo batch closed near the end. No return lies between the two, and the selection
    // is recorded before it is cleared so that undo can bring it back.
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, true));
    m_document->AddUndoState(std::make_unique<umSelectionState>(kUndoName, m_document));
    m_document->GetSelection().Clear();
    if (deleteSources)
        TakeOutVectors(*m_document, objects);
    kcCadObjectList made(false);
    // Only this call collects what it makes: the list is used for selecting new vectors, which
    // both sides rule out.
    m_document->AddContourGroup(std::move(first), false, true, kUndoName, false, &made, -1, GUID::Null());
    if (second)
        m_document->AddContourGroup(std::move(second), false, true, kUndoName, false, nullptr, -1, GUID::Null());
    if (selectNew)
        m_document->GetSelection().AppendList(made, true);
    else if (!deleteSources)
        m_document->SelectGroup(&objects);
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
    m_document->InvalidateCadView(true);

    // Saved at the very end, so a refused or failed apply does not change the remembered settings.
    const OffsetRows rows{mode, distance, m_sharpCorners, m_selectNew};
    utSettingsSave walk(kSection);
    WalkOffsetSettings(rows, walk);
}
