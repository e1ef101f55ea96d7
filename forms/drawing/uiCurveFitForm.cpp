/*
 * Replaces or supplements the selected contours with curves fitted within a tolerance, and lets
 * the user try again before accepting. Calculate first takes back its own previous fit, then fits
 * the selection and remembers the id of the resulting undo state. While that state is still the
 * newest, the fit can be revoked: OK forgets the id and keeps the fit, Close undoes it. A change
 * of selection also accepts the fit. The options live in one program-wide set of values, which the
 * settings, the fields and the fit all use.
 */
#include "forms/drawing/uiCurveFitForm.h"

#include <cmath>
#include <memory>
#include <utility>

#include "app/KorvaneApp.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadObjectList.h"
#include "cad/keEntityGroup.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/umDocumentUndoStates.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/CopyPlacements.h"
#include "forms/drawing/JoinForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdSpan.h"

namespace {

constexpr unsigned kFitNothingText = 102, kFitFailedText = 597;
constexpr unsigned kFitMessageBox = 128;

// A number field's value when it reads as one; the value as it was otherwise.
void ReadAbsolute(const utIDialogWindow& window, int id, double& value)
{
    double read = value;
    // The sign is dropped, so a typed -0.5 is kept as 0.5.
    if (ReadFormulaField(window, id, read))
        value = std::fabs(read);
}

// The form's remembered settings, in the order they are written. A tolerance or an angle that is
// not a number reads as the one the program has.
template <class Values, class Walk> void WalkCurveFitSettings(Values& v, Walk& walk)
{
    walk.Int("CurveFitMode", v.mode);
    walk.Int("ToleranceSide", v.side);
    walk.Double("Tolerance", v.tolerance, {.valid = utFinite});
    walk.Bool("PreserveCorners", v.preserveCorners);
    walk.Double("SharpCornerAngle", v.cornerAngle, {.valid = utFinite});
    walk.Bool("ReplaceSelection", v.replaceSelection);
    walk.Bool("UseFillets", v.useFillets);
    walk.Bool("UseDV", v.useDV);
}

} // namespace

uiCurveFitForm::Values& uiCurveFitForm::ProgramValues()
{
    // All instances share these values, so a form opened later starts with what the last one held,
    // after the stored settings are read over them.
    static Values values;
    return values;
}

void uiCurveFitForm::SideTolerances(int side, double tolerance, double& left, double& right)
{
    // Side 0 allows deviation on both sides, 1 on the left only and 2 on the right only. Side 1
    // with a tolerance of 0.1 gives left 0.1 and right 0; another number gives 0 for both.
    left = side == 0 || side == 1 ? tolerance : 0.0;
    right = side == 0 || side == 2 ? tolerance : 0.0;
}

uiCurveFitForm::uiCurveFitForm(KorvaneCadDoc* document) : m_document(document)
{
    DeclareFormClass("uiCurveFitForm");
    SetClearToolbox(true);
    Values& v = ProgramValues();
    utSettingsLoad walk(kSection);
    WalkCurveFitSettings(v, walk);
    // Stored values get the same treatment as typed ones in ReadAbsolute, so a negative number in
    // the settings does no harm.
    v.tolerance = std::fabs(v.tolerance);
    v.cornerAngle = std::fabs(v.cornerAngle);
    if (document)
        kcSelectionMonitor::Attach(&document->GetSelection());
    KorvaneApp::AddFormAccelerators(*this);
    MapCommand(PreserveCheck, [this] {
        // The check box must be read into the values first, because UpdateControls decides from
        // them and would otherwise act on the state before the click.
        UpdateData(true);
        UpdateControls();
    });
    MapCommand(CalculateButton, [this] { Calculate(); });
    MapCommand(OkButton, [this] { OnOk(); });
    MapCommand(CloseButton, [this] { OnClose(); });
}

uiCurveFitForm::~uiCurveFitForm()
{
    Unregister();
    // The form draws markers on the selected contours, so the view is redrawn when it goes; with
    // nothing selected there are none to remove.
    if (m_document && !m_document->GetSelection().IsEmpty())
        m_document->InvalidateCadView(true);
    kcSelectionMonitor::Detach();
}

bool uiCurveFitForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    UpdateControls();
    if (m_document)
        m_document->ActivateSelectTool(0, 0);
    Window().SetControlText(Units, LoadStringId(IsMetric() ? kMillimetresText : kInchesText));
    if (m_document && !m_document->GetSelection().IsEmpty())
        m_document->InvalidateCadView(true);
    return true;
}

void uiCurveFitForm::DoDataExchange(utDataExchange& dx)
{
    Values& v = ProgramValues();
    utIDialogWindow& window = Window();
    // The radio choice goes through a local, so a result outside 0 to 2, such as none chosen,
    // leaves the stored mode as it was.
    int mode = v.mode;
    dx.Radio({ArcsRadio, BezierRadio, LinesRadio}, mode);
    dx.Check(PreserveCheck, v.preserveCorners);
    dx.Check(ReplaceCheck, v.replaceSelection);
    dx.Check(FilletsCheck, v.useFillets);
    dx.Check(DvCheck, v.useDV);
    if (dx.IsSaving()) {
        if (mode >= 0 && mode <= 2)
            v.mode = mode;
        ReadAbsolute(window, Tolerance, v.tolerance);
        ReadAbsolute(window, CornerAngle, v.cornerAngle);
    } else {
        WriteField(window, Tolerance, v.tolerance);
        WriteField(window, CornerAngle, v.cornerAngle);
    }
}

bool uiCurveFitForm::UpdateControls()
{
    const bool preserve = ProgramValues().preserveCorners;
    for (int id : {CornerAngle, CornerAngleLabel, CornerAngleUnits})
        Window().EnableControl(id, preserve);
    ApplyButtonRule();
    return true;
}

bool uiCurveFitForm::ResultIsNewest() const
{
    // An edit made after the fit puts its own state on top and the ids differ. The form then no
    // longer undoes anything, since it would take back the user's later work. A null id means that
    // no fit is pending.
    GUID newest{};
    return m_document && !m_resultId.IsNull() && m_document->GetLastUndoStateId(newest) && newest == m_resultId;
}

void uiCurveFitForm::ApplyButtonRule()
{
    if (!HasWindow())
        return;
    const bool revocable = ResultIsNewest();
    const bool selection = m_document && !m_document->GetSelection().IsEmpty();
    // Calculate stays available with nothing selected while a fit can be revoked, because it
    // undoes that fit before it collects the objects.
    Window().EnableControl(CalculateButton, selection || revocable);
    Window().EnableControl(OkButton, revocable);
}

void uiCurveFitForm::Changed()
{
    // A changed selection accepts the last fit.
    m_resultId = GUID{};
    ApplyButtonRule();
}

bool uiCurveFitForm::OnDraw(KorvaneCadDoc* document, IKorvaneGraphicsView* view, bool before)
{
    if (before || !document || !view)
        return false;
    const auto mark = [view](const gePoint3& p) {
        view->DrawMarker({p.x, p.y}, kMarkerHalfSize, 0x000000, false, true, kMarkerFill);
    };
    for (kcCadObject* object : document->GetSelection()) {
        auto* vector = dynamic_cast<kcCadContour*>(object);
        const kdContour* contour = vector ? vector->GetContour() : nullptr;
        if (!contour || contour->IsEmpty())
            continue;
        // Each span marks its start, which covers every joint. Only an open contour needs its last
        // end as well, since on a closed one that is the first start: three spans give four
        // markers when open and three when closed.
        for (const kdSpan* span : contour->GetSpanList())
            mark(span->GetStart());
        if (!contour->IsClosed())
            mark(contour->LastSpan()->GetEnd());
    }
    return false;
}

void uiCurveFitForm::SaveSettings() const
{
    utSettingsSave walk(kSection);
    WalkCurveFitSettings(ProgramValues(), walk);
}

void uiCurveFitForm::Calculate()
{
    UpdateData(true);
    const Values v = ProgramValues();
    // Written as a negated comparison so that a tolerance that is not a number is refused along
    // with 0.
    if (!(v.tolerance > 0) || !m_document)
        return;
    // A repeated Calculate starts from the original contours instead of fitting the last result
    // again. This must come before the objects are collected, as the undo changes what the
    // document holds.
    if (ResultIsNewest()) {
        m_document->OnEditUndo();
        m_resultId = GUID{};
    }
    keEntityGroup objects(m_document, true, true);
    if (objects.GetCount() == 0) {
        ShowMessageId(kFitNothingText, kFitMessageBox);
        ApplyButtonRule();
        return;
    }
    std::unique_ptr<kdContourGroup> sources =
        m_document->ContoursFromGroup(&objects, true, false, true, nullptr, nullptr);
    if (!sources) {
        // The buttons are set again on the early exits too, because the undo above may already
        // have removed the revocable fit.
        ApplyButtonRule();
        return;
    }
    kdContourGroup::CurveFitOptions options;
    options.mode = v.mode;
    SideTolerances(v.side, v.tolerance, options.leftTolerance, options.rightTolerance);
    options.smoothJoins = v.useFillets;
    options.jointBand = v.useDV;
    options.keepOrientation = false;
    options.piecewise = true;
    // An angle of 0 is passed when corners need not be preserved, whatever the disabled field
    // still shows.
    options.cornerAngle = v.preserveCorners ? v.cornerAngle : 0.0;
    options.cornerMinLength = 0;
    std::unique_ptr<kdContourGroup> fitted = sources->CreateCurveFitted(options);
    sources.reset();
    if (!fitted || fitted->IsEmpty()) {
        ShowMessageId(kFitFailedText, kFitMessageBox);
    } else {
        // The opening and closing batch states make the whole change one undo step. The selection
        // is recorded first, so an undo, which runs backwards, restores it last, after the objects
        // are back.
        m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, true));
        m_document->AddUndoState(std::make_unique<umSelectionState>(kUndoName, m_document));
        if (v.replaceSelection)
            TakeOutVectors(*m_document, objects);
        kcCadObjectList made(false);
        m_document->AddContourGroup(std::move(fitted), false, true, kUndoName, false, &made, -1, GUID::Null());
        m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
        m_document->ClearSelection();
        m_document->GetSelection().AppendList(made, true);
        // The id is read only now: the batch must be closed for its state to be the newest, and
        // the selection changes just above can call Changed, which clears the id.
        m_document->GetLastUndoStateId(m_resultId);
        m_document->InvalidateCadView(true);
    }
    SaveSettings();
    ApplyButtonRule();
}

void uiCurveFitForm::OnOk()
{
    // With the id cleared, OnClose finds nothing to revoke, so the fit stays in the document.
    m_resultId = GUID{};
    OnClose();
}

void uiCurveFitForm::OnClose()
{
    // A true result also guarantees a document, so no separate null check is needed. The form is
    // removed last, after its members have been used.
    if (ResultIsNewest())
        m_document->OnEditUndo();
    m_resultId = GUID{};
    RemoveDrawingForm(*this);
}
