/*
 * Nests the selected vectors or component previews and lets the user keep the result or take it
 * back. DoDataExchange moves settings between controls and fields; Nest wraps Run in one undo
 * batch, and Run checks the selection, builds the parts, runs the job, places the results and
 * deletes the sources that were placed. The batch's id, m_lastNestId, links the form to the undo
 * history: while that batch is the newest state it can be taken back, and the next nest replaces
 * it. A failed run is undone and the replaced nest restored.
 */
#include "forms/drawing/uiNestingForm.h"

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "app/KorvaneIdentity.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObject.h"
#include "components/ComponentPreviews.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadTool.h"
#include "document/umDocumentUndoStates.h"
#include "document/umUndoRedoManager.h"
#include "forms/common/DrawingFormPattern.h"
#include "forms/drawing/CopyPlacements.h"
#include "forms/drawing/NestingParts.h"
#include "forms/drawing/uiNestingErrorsDialog.h"
#include "foundation/params/utParameter.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/services/umUndoRedoState.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "platform/MessageBox.h"
#include "tools/mcMaterialBlock.h"

namespace {

// A length kept per unit, so that a value is never read in the other unit.
std::string UnitKey(const char* key) { return std::string(key) + (IsMetric() ? "MM" : "Inch"); }

// A stored 0 fails this test but reads as the default, which is also 0. A NaN fails the
// comparison.
bool IsLength(double value) { return value > 0 && std::isfinite(value); }
bool IsCorner(int corner) { return corner >= 0 && corner <= 3; }
bool IsDirection(int direction) { return direction == 0 || direction == 1; }
// Unlike a length, the angle may be 0, which is kept and not turned into the default of 45.
bool IsStepAngle(double angle) { return angle >= 0 && std::isfinite(angle); }

bool IsComponentPreview(kcCadObject* object) { return dynamic_cast<kcComponentPreview*>(object) != nullptr; }

// The object's contours at five times the job tolerance; none when it gives none.
std::unique_ptr<kdContourGroup> ContoursOf(KorvaneCadDoc& document, kcCadObject* object)
{
    if (!object)
        return nullptr;
    auto group = std::make_unique<kdContourGroup>();
    object->AppendContours(*group, document.GetUnitsTolerance() * 5, nullptr);
    if (group->IsEmpty())
        return nullptr;
    return group;
}

// A field of a length or angle: no number refuses, 0 or less is 0 (written back).
bool ReadNonNegative(utIDialogWindow& window, int id, double& value)
{
    // Read into a local first, so that a field without a number leaves the caller's value alone.
    double read = 0;
    if (!ReadFormulaField(window, id, read))
        return false;
    // Written as a negation so that a NaN, for which every comparison is false, also becomes 0.
    if (!(read > 0)) {
        read = 0;
        window.SetControlText(id, "0");
    }
    value = read;
    return true;
}

void WriteDegrees(utIDialogWindow& window, int id, double value)
{
    // Shown in whole degrees, halves rounded away from zero: 22.5 is shown as 23.
    window.SetControlText(id, std::to_string(static_cast<long long>(std::llround(value))));
}

} // namespace

// The form's remembered settings, in the order they are written. A value out of range reads as
// the default.
template <class Self, class Walk> void uiNestingForm::WalkSettings(Self& self, Walk& walk)
{
    // Self is the form when loading and the const form when saving, so one list serves both and
    // the keys cannot drift apart. The three lengths have a key per unit, such as BorderGapMM and
    // BorderGapInch.
    walk.Int("CornerToNestFrom", self.m_corner, {.def = 0, .valid = IsCorner});
    walk.Int("NestingDirection", self.m_direction, {.def = 0, .valid = IsDirection});
    walk.Double(UnitKey("BorderGap"), self.m_borderGap, {.def = 0.0, .valid = IsLength});
    walk.Double(UnitKey("ToolDiameter"), self.m_parameters.ToolDiameter, {.def = 0.0, .valid = IsLength});
    walk.Double(UnitKey("ClearanceGap"), self.m_parameters.ClearanceGap, {.def = 0.0, .valid = IsLength});
    walk.Bool("PartInPart", self.m_parameters.PartInPart, true);
    walk.Bool("CanRotate", self.m_parameters.CanRotate, true);
    walk.Bool("CanMirror", self.m_parameters.CanMirror, false);
    walk.Double("RotationStepAngle", self.m_parameters.RotationStepAngle, {.def = 45.0, .valid = IsStepAngle});
}

uiNestingForm::uiNestingForm(KorvaneCadDoc* document)
    : kcCadLayerMonitor(document ? document->GetLayerManager() : nullptr), m_document(document)
{
    DeclareFormClass("uiNestingForm");
    // Loaded before the form is started, so that the first filling of the controls already shows
    // the remembered values.
    utSettingsLoad walk(kSection);
    WalkSettings(*this, walk);
    StartDrawingForm(*this, document, 0, this);
    if (document) {
        document->ActivateTool(kToolName);
        document->AddEventCallback(this);
    }

    // Any of these buttons reads the whole form, not just itself, because one choice can enable or
    // disable other controls.
    for (int id : {CanRotateCheck, CanMirrorCheck, PartInPartCheck, Refresh1, Refresh2, Refresh3, InVectorCheck,
                   Corner1, Corner2, Corner3, Corner4, DirectionX, DirectionY})
        MapCommand(id, [this] {
            ReadControls();
            UpdateControls();
        });
    MapCommand(Copies, utNotify::EditChange, [this] { UpdateControls(); });
    // Up passes -1 and down passes 1; OnSpin turns the sign round.
    MapCommand(CopiesSpin, utNotify::SpinUp, [this] { OnSpin(-1); });
    MapCommand(CopiesSpin, utNotify::SpinDown, [this] { OnSpin(1); });
    MapCommand(ApplyCopiesButton, [this] { ApplyCopies(); });
    MapCommand(SheetCombo, utNotify::SelChange, [this] { OnSheetChosen(); });
    MapCommand(NestButton, [this] { Nest(); });
    MapCommand(TakeBackButton, [this] { TakeBack(); });
    MapCommand(KeepButton, [this] { OnKeepAndClose(); });
    MapCommand(TakeBackCloseButton, [this] { OnTakeBackAndClose(); });
}

uiNestingForm::~uiNestingForm()
{
    // Detached first, so that the clean-up below cannot reach this form as a change of the
    // selection while it is being destroyed.
    kcSelectionMonitor::Detach();
    if (m_document) {
        m_document->RemoveEventCallback(this);
        EndToolForm(m_document, {kToolName});
    }
}

bool uiNestingForm::OnInitDialog()
{
    if (!uiDrawingPanelDialog::OnInitDialog())
        return false;
    // UpdateControls does nothing until this is set, so it has to come before the calls below.
    m_initialised = true;
    const std::string units = LoadStringId(IsMetric() ? kMillimetresText : kInchesText);
    for (int id : {ToolUnits, ClearanceUnits, BorderUnits})
        Window().SetControlText(id, units);
    UpdateControls();
    FocusCadView(m_document);
    if (m_document && !m_document->GetSelection().IsEmpty())
        m_document->InvalidateCadView(true);
    RefreshCopies();
    FillSheets();
    return true;
}

// When saving, the four number fields are taken together or not at all, and m_fieldsValid tells
// Nest whether they were good. The check boxes are taken in either case.
void uiNestingForm::DoDataExchange(utDataExchange& dx)
{
    utIDialogWindow& window = Window();
    if (dx.IsSaving()) {
        double tool = 0, clearance = 0, border = 0, step = 0;
        // The chain stops at the first field that holds no number, so the fields after it are not
        // read, nor is a negative value there rewritten as 0.
        m_fieldsValid = ReadNonNegative(window, ToolDiameter, tool) && ReadNonNegative(window, Clearance, clearance) &&
                        ReadNonNegative(window, BorderGap, border) && ReadNonNegative(window, RotationStep, step);
        if (m_fieldsValid) {
            m_parameters.ToolDiameter = tool;
            m_parameters.ClearanceGap = clearance;
            m_borderGap = border;
            m_parameters.RotationStepAngle = step;
        }
        m_parameters.CanRotate = window.GetCheck(CanRotateCheck) != 0;
        m_parameters.CanMirror = window.GetCheck(CanMirrorCheck) != 0;
        m_parameters.PartInPart = window.GetCheck(PartInPartCheck) != 0;
        m_nestInSelectedVector = window.GetCheck(InVectorCheck) != 0;
        // Relies on the four corner ids being consecutive. When none is checked, the old corner
        // stays.
        for (int corner = 0; corner < 4; ++corner)
            if (window.GetCheck(Corner1 + corner))
                m_corner = corner;
        m_direction = window.GetCheck(DirectionY) ? 1 : 0;
    } else {
        WriteField(window, ToolDiameter, m_parameters.ToolDiameter);
        WriteField(window, Clearance, m_parameters.ClearanceGap);
        WriteField(window, BorderGap, m_borderGap);
        WriteDegrees(window, RotationStep, m_parameters.RotationStepAngle);
        window.SetCheck(CanRotateCheck, m_parameters.CanRotate ? 1 : 0);
        window.SetCheck(CanMirrorCheck, m_parameters.CanMirror ? 1 : 0);
        window.SetCheck(PartInPartCheck, m_parameters.PartInPart ? 1 : 0);
        window.SetCheck(InVectorCheck, m_nestInSelectedVector ? 1 : 0);
        for (int corner = 0; corner < 4; ++corner)
            window.SetCheck(Corner1 + corner, corner == m_corner ? 1 : 0);
        window.SetCheck(DirectionX, m_direction == 0 ? 1 : 0);
        window.SetCheck(DirectionY, m_direction == 1 ? 1 : 0);
    }
}

void uiNestingForm::ReadControls() { UpdateData(true); }

bool uiNestingForm::SelectionHasComponent() const
{
    if (!m_document)
        return false;
    for (kcCadObject* object : m_document->GetSelection())
        if (IsComponentPreview(object))
            return true;
    return false;
}

bool uiNestingForm::FirstSelectedGivesContours() const
{
    if (!m_document || m_document->GetSelection().IsEmpty())
        return false;
    // The first object is the one that matters, as Run takes it as the sheet. The contours are
    // built just for this test and dropped again.
    return ContoursOf(*m_document, *m_document->GetSelection().begin()) != nullptr;
}

// True only while the last nest is the newest undo state. Once another edit lies on top, an undo
// would reverse that edit and not the nest.
bool uiNestingForm::CanTakeBack() const
{
    GUID newest{};
    return m_document && !utUuidIsNil(m_lastNestId) && m_document->GetLastUndoStateId(newest) && newest == m_lastNestId;
}

bool uiNestingForm::UpdateControls()
{
    if (!m_initialised)
        return true;
    utIDialogWindow& window = Window();
    for (int id : {StepLabel, RotationStep, StepUnits})
        window.EnableControl(id, m_parameters.CanRotate);
    window.EnableControl(PartInPartCheck, !SelectionHasComponent());
    const bool selected = m_document && !m_document->GetSelection().IsEmpty();
    // Stays enabled with nothing selected; it is greyed only when the first selected object cannot
    // serve as a sheet outline.
    window.EnableControl(InVectorCheck, !m_document || !selected || FirstSelectedGivesContours());
    for (int id : {HeaderCopies, CopiesLabel, Copies, CopiesSpin})
        window.EnableControl(id, selected);
    const std::string copies = window.GetControlText(Copies);
    // A blank field, as RefreshCopies leaves it for differing counts, offers nothing to apply.
    window.EnableControl(ApplyCopiesButton, selected && copies.find_first_not_of(" \t") != std::string::npos);
    const bool takeBack = CanTakeBack();
    window.EnableControl(TakeBackButton, takeBack);
    window.EnableControl(KeepButton, takeBack);
    // Nest is also possible without a selection while the last nest can be taken back, because it
    // begins by undoing that nest.
    window.EnableControl(NestButton, selected || takeBack);
    return true;
}

// A change from outside the form gives up the last nest, which greys the take-back and keep
// buttons. The form's own work must be ignored here, or Run's edits would refresh the controls and
// reset the id in the middle of a nest.
void uiNestingForm::Changed()
{
    if (m_busy || IsWorking() || !HasWindow())
        return;
    m_lastNestId = GUID{};
    UpdateControls();
    RefreshCopies();
}

// Shows the copy count when all selected objects share it and a blank when they differ: 2, 2, 2
// shows 2, while 2, 5, 5 shows a blank.
void uiNestingForm::RefreshCopies()
{
    m_copiesEdited = false;
    if (!HasWindow())
        return;
    std::string shown = " ";
    if (m_document && !m_document->GetSelection().IsEmpty()) {
        int common = -1;
        bool same = true;
        for (kcCadObject* object : m_document->GetSelection()) {
            const int copies = NestCopiesOf(object);
            // Comparing with the previous object is enough, since one difference anywhere clears
            // the flag for good. The -1 stands for no object seen yet.
            if (common != -1 && copies != common)
                same = false;
            common = copies;
        }
        if (same)
            shown = std::to_string(common);
    }
    Window().SetControlText(Copies, shown);
    UpdateControls();
}

void uiNestingForm::OnSpin(int delta)
{
    const int now = std::atoi(Window().GetControlText(Copies).c_str());
    // From 3, up gives 4 and down gives 2. A blank field counts as 0, so up gives 1, and a step
    // that would reach 0 is refused.
    const int next = delta <= 0 ? now + 1 : now - 1;
    if (next <= 0)
        return;
    Window().SetControlText(Copies, std::to_string(next));
    // Remembered so that Run can ask whether a count that was changed but not applied should be
    // used.
    m_copiesEdited = true;
    UpdateControls();
}

void uiNestingForm::ApplyCopies()
{
    m_copiesEdited = false;
    if (!m_document)
        return;
    const std::string text = Window().GetControlText(Copies);
    if (text.find_first_not_of(" \t") == std::string::npos)
        return;
    // Text that is no number reads as 0 and, like 0 and negative counts, becomes 1.
    const int copies = std::max(1, std::atoi(text.c_str()));
    // A count of 1 is written only to objects that already carry one; the rest are left without
    // the parameter.
    for (kcCadObject* object : m_document->GetSelection())
        if (copies > 1 || object->HasParameter(kNestCopiesParameter, utParameter::Int) ||
            object->HasParameter(kNestCopiesParameter, utParameter::String)) {
            // The string form is removed before the integer is set, so that the object does not
            // keep an old count under the same name.
            object->RemoveParameter(kNestCopiesParameter, utParameter::String);
            object->SetIntParameter(kNestCopiesParameter, copies);
        }
    m_document->InvalidateCadView(true);
}

void uiNestingForm::FillSheets()
{
    if (!m_document || !HasWindow())
        return;
    utIDialogWindow& window = Window();
    kcCadLayerManager& layers = m_document->GetLayers();
    window.ResetContent(SheetCombo);
    // Sheets are added in order from 0, so an entry's index is its sheet number; OnSheetChosen
    // relies on that.
    for (int32_t sheet = 0; sheet < layers.GetSheetCount(); ++sheet)
        window.AddString(SheetCombo, std::to_string(sheet));
    window.SetCurSel(SheetCombo, layers.GetActiveSheet());
}

void uiNestingForm::LayerListChanged() { FillSheets(); }

void uiNestingForm::OnSheetChosen()
{
    if (!m_document)
        return;
    const int chosen = Window().GetCurSel(SheetCombo);
    // A negative index means that nothing is chosen. The document is marked as modified only after
    // the sheet has really been switched.
    if (chosen < 0 || !m_document->GetLayers().SetActiveSheet(chosen))
        return;
    m_document->SetModifiedFlag(true);
    m_document->InvalidateCadView(true);
    FocusCadView(m_document);
}

void uiNestingForm::TakeBack()
{
    if (m_busy)
        return;
    // When something newer lies on top, nothing is undone and the nest is merely forgotten.
    if (CanTakeBack())
        m_document->OnEditUndo();
    m_lastNestId = GUID{};
    UpdateControls();
}

void uiNestingForm::OnKeepAndClose()
{
    // With the id gone, CanTakeBack is false, so the call below closes the form without undoing
    // anything.
    m_lastNestId = GUID{};
    OnTakeBackAndClose();
}

void uiNestingForm::OnTakeBackAndClose()
{
    if (m_busy)
        return;
    if (CanTakeBack())
        m_document->OnEditUndo();
    m_lastNestId = GUID{};
    // Closing comes last, after the undo, and no member is used after it.
    CloseDrawingForm(*this, m_document);
}

void uiNestingForm::SaveSettings() const
{
    utSettingsSave walk(kSection);
    WalkSettings(*this, walk);
}

// A quick test that can rule a part out but not promise a fit. On a 100 x 50 sheet the limits are
// a diagonal of 111.8 and a side of 100: a part of 80 x 80 fails with its diagonal of 113.1, while
// 60 x 60 passes although it is higher than the sheet. No parts, or a sheet without size, answers
// false.
bool uiNestingForm::PartsFitSheet(const nestJob::PartList& parts, double width, double height)
{
    if (!(width > 0) || !(height > 0) || parts.empty())
        return false;
    const double diagonal = std::hypot(width, height);
    const double side = std::max(width, height);
    for (const std::unique_ptr<nestPartData>& part : parts)
        if (std::hypot(part->Width, part->Height) > diagonal || std::max(part->Width, part->Height) > side)
            return false;
    return true;
}

// Run passes a progress bar for components and none for vectors, and judges the outcome by whether
// the list is empty, not by the answer.
bool uiNestingForm::BuildParts(const std::vector<kcCadObject*>& sources, nestJob::PartList& parts,
                               utProgressBar* progress)
{
    if (!m_document)
        return false;
    nestPartOptions options;
    options.canRotate = m_parameters.CanRotate;
    options.rotationStep = m_parameters.RotationStepAngle;
    options.canMirror = m_parameters.CanMirror;
    uiNestingPartsBuilder builder(*m_document, options, progress);
    return builder.Build(sources, parts);
}

bool uiNestingForm::PlacePart(const nestNestedPart& nested, bool multiSheet, const geMatrix3& sheetTransform,
                              std::vector<kcCadObject*>* components)
{
    return m_document && PlaceNestedPart(nested, multiSheet, sheetTransform, *m_document, components);
}

// Replaces the last nest if that is still the newest state, then runs a new one between the
// opening and closing states of a batch, so that a single undo takes it back. The form's id is set
// again only on success or when the replaced nest has been restored.
void uiNestingForm::Nest()
{
    if (!m_document || !ReadFieldsForAction(*this, m_busy != 0, m_fieldsValid))
        return;
    umUndoRedoManager& history = m_document->GetUndoManager();
    // The nest this one replaces, kept aside so that a failure can put it back.
    std::unique_ptr<umUndoRedoState> replaced;
    if (CanTakeBack()) {
        m_document->OnEditUndo();
        // The undone nest now lies on the redo side. Moving it to the undo side and popping it
        // takes it out of the history while its state stays alive in replaced.
        if (history.GetRedoCount() != 0) {
            m_document->MoveLastRedoToUndo();
            replaced = history.PopLastState();
        }
    }
    m_lastNestId = GUID{};
    m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, true));
    if (Run()) {
        m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false));
        // The batch just closed is the newest state, so this is the id that CanTakeBack will
        // compare with.
        m_document->GetLastUndoStateId(m_lastNestId);
        SaveSettings();
    } else {
        // The history has no abort: the batch is closed, and when it holds something, undone with
        // its redo dropped, so that no half-made nest can be redone.
        if (m_document->AddUndoState(std::make_unique<umBatchUndoRedoState>(kUndoName, false))) {
            m_document->OnEditUndo();
            history.ClearRedo();
        }
        if (replaced) {
            // Puts the earlier nest back by the reverse route: added as an undo state, moved to
            // the redo side and then redone, which applies it to the drawing again. Its id is
            // fetched afresh so that it can still be taken back.
            m_document->AddUndoState(std::move(replaced));
            m_document->MoveLastUndoToRedo();
            m_document->OnEditRedo();
            m_document->GetLastUndoStateId(m_lastNestId);
        }
        m_document->InvalidateCadView(true);
    }
    RefreshCopies();
    UpdateControls();
}

void uiNestingForm::ShowErrors(const nestJob& job)
{
    const uiNestingReport report = BuildNestingReport(job.GetErrors());
    m_errorMarkers.clear();
    for (std::size_t i = 0; i < job.GetErrors().size(); ++i) {
        // An error without a part or an outline has no place in the drawing; it appears in the
        // text alone.
        const nestPartData* part = job.GetErrors()[i]->Part;
        const kdContourGroup* outline = part ? part->GetOutline() : nullptr;
        if (!outline || !outline->FirstContour())
            continue;
        const gePoint3& start = outline->FirstContour()->StartPoint();
        // The marker carries the number used in the report, so the user can find a listed part in
        // the drawing.
        m_errorMarkers.push_back({report.numbers[i], start.x, start.y});
    }
    m_document->InvalidateCadView(true);
    uiNestingErrorsDialog dialog(report.text);
    // The markers live only while this modal call runs: OnDraw paints them behind the dialog, and
    // they are cleared and the view redrawn once it closes.
    dialog.DoModal();
    m_errorMarkers.clear();
    m_document->InvalidateCadView(true);
}

// Does the nest itself. It may answer false at any stage, even with copies already placed, because
// Nest then undoes the whole batch; so document changes here must go through the undo history.
bool uiNestingForm::Run()
{
    utWorkingFlag working(&m_busy);
    ReadControls();
    const utFormDisabledScope disabled(HasWindow() ? &Window() : nullptr);
    // Recorded before anything below changes the selection, which is emptied and rebuilt on the
    // way.
    m_document->AddUndoState(std::make_unique<umSelectionState>(kUndoName, m_document));
    kcCadLayerManager& layers = m_document->GetLayers();
    if (layers.GetActiveSheet() != 0) {
        ShowMessageId(kNotSheetZeroText, MB_OK | MB_ICONWARNING);
        return false;
    }
    if (m_copiesEdited) {
        if (ShowMessageId(kCopiesNotAppliedText, MB_YESNO | MB_ICONQUESTION) == IDYES)
            ApplyCopies();
        m_copiesEdited = false;
    }
    if (layers.GetSheetCount() >= 2 && layers.HasObjectsOnOtherSheets() &&
        ShowMessageId(kOtherSheetsText, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return false;
    kcSelectionList& selection = m_document->GetSelection();
    if (selection.IsEmpty()) {
        ShowMessageId(kNothingText, MB_OK | MB_ICONWARNING);
        return false;
    }

    // The sheet: the first selected vector's outline, or the material block.
    std::unique_ptr<kdContourGroup> outline;
    // The outline vector leaves the selection so that it is not nested into itself. If it gives no
    // contours it stays a part, and the material block serves as the sheet.
    if (m_nestInSelectedVector) {
        kcCadObject* first = *selection.begin();
        outline = ContoursOf(*m_document, first);
        if (outline)
            selection.Remove(first, true);
    }
    const bool inVector = outline != nullptr;

    std::vector<kcCadObject*> vectors;
    std::vector<kcCadObject*> previews;
    std::vector<GUID> components;
    for (kcCadObject* object : selection) {
        if (auto* preview = dynamic_cast<kcComponentPreview*>(object)) {
            if (!utUuidIsNil(preview->GetComponentId())) {
                // Both lists grow together, so components[i] is the id of previews[i]; the
                // deletion at the end depends on it.
                components.push_back(preview->GetComponentId());
                previews.push_back(object);
            }
        } else {
            vectors.push_back(object);
        }
    }
    if (!vectors.empty() && !components.empty()) {
        ShowMessageId(kMixedText, MB_OK | MB_ICONWARNING);
        return false;
    }
    long long asked = 0;
    for (kcCadObject* object : vectors)
        asked += NestCopiesOf(object);
    for (kcCadObject* object : previews)
        asked += NestCopiesOf(object);
    // Checked before the outlines are built, so that an excessive request stops early. The sum is
    // a long long, so large counts on many objects do not overflow it.
    if (asked > kMaximumCopies) {
        ShowMessageId(kFailedText, MB_OK | MB_ICONWARNING);
        return false;
    }
    // The objects are already copied into vectors and previews, so emptying the selection loses
    // none of them.
    m_document->ClearSelection();
    nestPartData::ResetSerial(1);

    auto parts = std::make_unique<nestJob::PartList>();
    if (previews.empty()) {
        BuildParts(vectors, *parts);
    } else {
        uiProgressBar outlines(LoadStringId(KorvaneCadDoc::TextBoundaryProgress), false, true);
        BuildParts(previews, *parts, &outlines);
    }
    if (parts->empty()) {
        ShowMessageId(kNothingText, MB_OK | MB_ICONWARNING);
        return false;
    }
    long long total = 0;
    // Counted again from the parts actually built, whose quantities need not add up to the number
    // asked for.
    for (const std::unique_ptr<nestPartData>& part : *parts)
        total += part->Quantity;
    if (total > kMaximumCopies) {
        ShowMessageId(kFailedText, MB_OK | MB_ICONWARNING);
        return false;
    }

    uiProgressBar progress(LoadStringId(kProgressText), true);
    nestJob job(LoadStringId(kJobNameText), &progress);
    if (job.IsFailed()) {
        ShowMessageId(kFailedText, MB_OK | MB_ICONWARNING);
        return false;
    }
    // A copy, so that switching PartInPart off for components does not alter the user's setting,
    // which SaveSettings writes later.
    nestParameters parameters = m_parameters;
    parameters.ReadResolution();
    if (!components.empty())
        parameters.PartInPart = false;
    // The job takes the list over below; this plain pointer lets PartsFitSheet look at it
    // afterwards, so the job must keep the list alive until then.
    const nestJob::PartList* partList = parts.get();
    if (!job.SetParameters(parameters) || !job.SetParts(std::move(parts))) {
        ShowMessageId(kFailedText, MB_OK | MB_ICONWARNING);
        return false;
    }

    geBox2 material;
    m_document->GetMaterialExtents(material);
    const mcMaterialBlock* block = GetJobMaterialBlock();
    const double thickness = block ? block->Thickness() : 0;
    std::unique_ptr<nestSheetData> sheet =
        inVector ? std::make_unique<nestSheetData>("Sheet - Vectors", 999, std::move(outline))
                 : std::make_unique<nestSheetData>("Sheet", 999, material.width(), material.height());
    sheet->CallerValue = thickness;
    sheet->BorderGap = m_borderGap;
    // The form counts corners from 0 to 3 and the sheet from 1 to 4.
    sheet->Corner = m_corner + 1;
    sheet->Direction = m_direction == 0 ? 'X' : 'Y';
    sheet->Passed = 'N';
    // Copied before the sheet is handed to the job, because the sizes are still needed for the fit
    // question.
    const double sheetWidth = sheet->Width, sheetHeight = sheet->Height;
    if (!job.AddSheet(sheet)) {
        ShowMessageId(kFailedText, MB_OK | MB_ICONWARNING);
        return false;
    }
    // Asked only for a vector sheet, and OK goes on regardless, since the test is a rough one.
    if (inVector && !PartsFitSheet(*partList, sheetWidth, sheetHeight) &&
        ShowMessageId(kTooLargeText, MB_OKCANCEL | MB_ICONQUESTION) != IDOK)
        return false;

    const nestJob::Results* results = job.Run();
    // One error is enough to reject the whole run, even if other parts found a place. The bar is
    // closed first so that it does not stand beside the report.
    if (!job.GetErrors().empty()) {
        progress.Close();
        ShowErrors(job);
        return false;
    }
    if (progress.IsCancelled())
        return false; // the user's own stop: rolled back without a message
    if (!results || results->empty()) {
        ShowMessageId(kFailedText, MB_OK | MB_ICONWARNING);
        return false;
    }
    progress.Close();

    cmCompositeUpdateLock lock(m_document->GetModelManager(), false, false);
    const int sheetsUsed = job.GetSheetCount();
    const bool multiSheet = sheetsUsed > 1;
    // Sheet 0 is kept besides the nested ones, so vectors on 3 sheets need 4. Components, or a
    // nest that fits one sheet, need a single sheet.
    const int32_t sheets = multiSheet && !vectors.empty() ? sheetsUsed + 1 : 1;
    layers.SetupSheets(sheets, material, false);
    m_document->AddUndoState(std::make_unique<umSheetCreateState>(kUndoName, sheets));
    // Results for the material block are moved to the block's lower corner; with a minimum at (50,
    // 20), a part at (10, 10) lands at (60, 30). In a vector sheet they are used as they are.
    const geMatrix3 sheetTransform =
        inVector || material.isUnset() ? geMatrix3::identity() : geMatrix3::translation(material.min);

    std::set<GUID> placed;
    std::vector<kcCadObject*> placedPreviews;
    for (const std::unique_ptr<nestNestedPart>& nested : *results) {
        if (!PlacePart(*nested, multiSheet, sheetTransform, &placedPreviews))
            return false;
        const nestPartData* part = nested->Part;
        // Both the part's source and each contour of its outline are noted, so that every vector
        // that went into a part, such as a hole, can be recognised as placed.
        placed.insert(part->SourceGuid);
        for (const kdContour* contour : part->GetOutline()->GetContourList())
            placed.insert(contour->GetGuid());
    }

    if (!previews.empty()) {
        GroupNestedComponents(*m_document, placedPreviews, sheetsUsed);
        if (sheetsUsed > 1) {
            const std::string count = std::to_string(sheetsUsed);
            ShowMessage(FormatMessageId(kComponentSheetsText, {count, count}), MB_OK | MB_ICONINFORMATION);
        }
    }

    // Only the sources with a placed copy go; the others (open vectors, objects not nested) stay
    // selected.
    m_document->ClearSelection();
    std::vector<GUID> goneComponents;
    for (std::size_t i = 0; i < previews.size(); ++i)
        if (placed.count(previews[i]->GetId()))
            goneComponents.push_back(components[i]);
    // Components are deleted through the model manager, by id, whereas vectors go by way of the
    // selection below.
    if (!goneComponents.empty() && m_document->GetModelManager())
        m_document->GetModelManager()->DeleteComponentsWithIds(goneComponents, true);
    std::vector<kcCadObject*> kept;
    for (kcCadObject* object : vectors) {
        // The selection is used as the list of what to delete, so objects to be kept are set aside
        // and selected again only after the deletion.
        if (placed.count(object->GetId()))
            selection.Add(object, true, false);
        else
            kept.push_back(object);
    }
    if (!selection.IsEmpty())
        m_document->DeleteSelection(nullptr);
    for (kcCadObject* object : kept)
        selection.Add(object, true, false);
    if (multiSheet && !vectors.empty())
        layers.SetActiveSheet(1);
    m_document->InvalidateCadView(true);
    return true;
}

// Draws in the pass after the drawing's own, so that the numbers lie on top. Outside ShowErrors
// the marker list is empty and nothing is drawn.
bool uiNestingForm::OnDraw(KorvaneCadDoc*, IKorvaneGraphicsView* view, bool before)
{
    if (before || !view)
        return false;
    for (const uiNF_DrawableError& marker : m_errorMarkers) {
        const utPixelPoint pixel = view->WorldToScreen({marker.x, marker.y});
        view->DrawText(std::to_string(marker.number), pixel.x, pixel.y, nullptr, nullptr, true, 3, 255);
    }
    return false;
}
