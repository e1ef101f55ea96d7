/*
 * Runs the fluting form, whose ramps are given either by length or by ratio. Remembered settings
 * or an edited toolpath fill the record, WriteLoading shows it, and ReadSaving reads it back and
 * gathers failures in m_exchangeFailed. The ratio is a fraction in the record but a percentage in
 * its edit box, so both of these convert it. Once the window is open, m_startPoints keeps the
 * start points drawn until it is destroyed. Calculate passes through ValidateTool before it
 * creates the toolpath, and may also end as cancelled.
 */
#include "forms/toolpath/uiFlutingForm.h"

#include <cmath>
#include <string>
#include <vector>

#include "cad/kcCadContour.h"
#include "calc/creation/FlutingToolpathCreation.h"
#include "calc/creation/FlutingToolpathRules.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utStringTable.h"
#include "output/mcMaterialSetup.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

void RedrawDrawing()
{
    if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive())
        document->InvalidateCadView(true);
}

} // namespace

// Undoes only its own Show: if Show was never called, the flag is left alone and nothing is
// redrawn.
uiStartPointsShown::~uiStartPointsShown()
{
    if (!m_shown)
        return;
    // Cleared before the redraw, so that the new drawing already leaves the points out.
    ShowStartPoints = false;
    RedrawDrawing();
}

void uiStartPointsShown::Show()
{
    m_shown = true;
    ShowStartPoints = true;
    RedrawDrawing();
}

namespace {

// The form's remembered settings, in the order they are written.
template <class Record, class Walk> void WalkFlutingSettings(Record& r, Walk& walk)
{
    walk.Double("CutDepth", r.m_cutDepth, 1.0);
    // Stored values outside their ranges are the defaults'.
    walk.Int("FluteType", r.m_fluteType, {.def = 0, .valid = [](int type) { return type >= 0 && type <= 2; }});
    walk.Int("RampType", r.m_rampType, {.def = 0, .valid = [](int type) { return type == 0 || type == 1; }});
    walk.Bool("UseRampRatio", r.m_useRampRatio, true);
    // A fraction, so this default appears as 100 in the edit box.
    walk.Double("RampRatio", r.m_rampRatio, 1.0);
    walk.Double("RampLength", r.m_rampLength, 0.0);
}

} // namespace

uiFlutingForm::uiFlutingForm(bool headers)
    : ToolpathToolForm(headers, kTemplateId, kCaptionId, kToolControls, CuttingToolKinds())
{
    DeclareFormClass(kSection);
    TakeDepthFromVectors(StartDepth, CutDepth, m_record.m_cutDepthFormula);
    RememberSettings(kSection, kToolFile, [this](auto& walk) { WalkFlutingSettings(m_record, walk); });
    // Holds only until the controls are first read, when ReadSaving sets the options from the
    // selection-order box.
    m_sequencing.SetSingleOption(4);
    (void)ValidatePositionData();
    mcToolpathPosData::GetDefault(m_posData);
    m_record.m_toolpathName = NewToolpathName(kNameFormat, "Fluting");
    SetClearToolbox(true);

    MapCommand(CalculateButton, [this] { (void)OnCalculate(); });
    MapCommand(CloseButton, [] { CloseToolpathForm(); });
    // These radios decide which ramp fields are enabled, so each one asks for a refresh.
    for (int id : {FluteWhole, FluteStart, FluteBothEnds, RampByLength, RampByRatio, RampLinear, RampSmooth})
        MapCommand(id, [this] { OnRefreshControls(); });
    // Up is passed on as -1 and down as 1, and StepFluteRatio has to take the sign that way round.
    MapCommand(RampRatioSpin, utNotify::SpinUp, [this] { OnRatioSpin(-1); });
    MapCommand(RampRatioSpin, utNotify::SpinDown, [this] { OnRatioSpin(1); });
}

uiFlutingForm::~uiFlutingForm() = default;

std::string uiFlutingForm::GetImageToolTip(int id)
{
    if (id == ToolText)
        return ToolpathToolForm::GetImageToolTip(id);
    // The tip is the formula last read into the record, which can lag behind the text now in the
    // edit.
    if ((id == StartDepth || id == CutDepth) && HasWindow())
        return id == StartDepth ? m_record.m_startDepthFormula : m_record.m_cutDepthFormula;
    return {};
}

// -- Reading a toolpath

bool uiFlutingForm::LoadFromToolpath(mcToolpath* toolpath)
{
    if (!toolpath)
        return false;
    std::unique_ptr<mcTool> tool;
    if (!ReadFlutingParameters(toolpath, m_record, m_sequencing, m_filter, tool))
        return false;
    m_tool = std::move(tool);
    // The formulas come first because the start depth they give is handed to
    // DepthFromMaterialAtSelection below.
    EvaluateStoredDepth(m_record.m_startDepth, m_record.m_startDepthFormula);
    EvaluateStoredDepth(m_record.m_cutDepth, m_record.m_cutDepthFormula);
    if (m_filter.setDepthFromGeometry) {
        KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
        // With no document or nothing selected there is no geometry to measure, and the stored cut
        // depth stays.
        if (document && document->GetSelection().GetCount() > 0) {
            // Works on a copy, so the record's cut depth changes only when the depth was found.
            double depth = m_record.m_cutDepth;
            if (!DepthFromMaterialAtSelection(m_filter, *toolpath, m_record.m_startDepth, true, depth))
                return false;
            // The formula stays: the depth from the vectors is taken afresh at every read.
            m_record.m_cutDepth = depth;
        }
    }
    return true;
}

// -- The window

bool uiFlutingForm::OnInitDialog()
{
    // An edited toolpath keeps the values LoadFromToolpath read; only a new one takes the
    // remembered settings.
    if (m_record.m_toolpathId.IsNull())
        LoadSettings();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    for (int id : {HeaderTop, HeaderTool, HeaderFlute, HeaderOptions})
        SetUpHeader(id);
    (void)UpdateData(true);
    ShowUnits({StartUnits, CutUnits, RampLengthUnits});
    UpdateControls();
    // Comes after the early return, so a window that fails to open leaves no start points in the
    // drawing.
    m_startPoints.Show();
    return true;
}

void uiFlutingForm::ReadSaving(utDataExchange&)
{
    utIDialogWindow& w = Window();
    m_exchangeFailed = false;
    bool ok = ReadFormulaField(w, StartDepth, m_record.m_startDepth, m_record.m_startDepthFormula, false);
    // Each read stands before the test of ok, so one bad field does not keep the later ones from
    // being read.
    ok = ReadFormulaField(w, CutDepth, m_record.m_cutDepth, m_record.m_cutDepthFormula, false) && ok;
    // Both ends is asked first, then start; with neither checked the flute is whole.
    m_record.m_fluteType = w.GetCheck(FluteBothEnds) == 1 ? 2 : w.GetCheck(FluteStart) == 1 ? 1 : 0;
    m_record.m_rampType = w.GetCheck(RampSmooth) == 1 ? 1 : 0;
    // Tests the length radio, so the ratio applies when neither is checked, in line with the
    // default of the settings.
    m_record.m_useRampRatio = w.GetCheck(RampByLength) != 1;
    ok = ReadNumberField(w, RampLength, m_record.m_rampLength) && ok;
    double percent = 0.0;
    // A typed 150 becomes 1.5. If the read fails, the record keeps its earlier ratio.
    if (ReadNumberField(w, RampRatio, percent))
        m_record.m_rampRatio = percent / 100.0;
    else
        ok = false;
    m_record.m_toolpathName = w.GetControlText(ToolpathName);
    m_record.m_projectToolpath = w.GetCheck(ProjectToolpath) == 1;
    m_record.m_useSelectionOrder = w.GetCheck(UseSelectionOrder) == 1;
    SetSelectionOrderOptions(m_sequencing, m_record.m_useSelectionOrder);
    m_exchangeFailed = !ok;
}

void uiFlutingForm::WriteLoading()
{
    utIDialogWindow& w = Window();
    WriteFormulaField(w, StartDepth, m_record.m_startDepth, m_record.m_startDepthFormula);
    WriteFormulaField(w, CutDepth, m_record.m_cutDepth, m_record.m_cutDepthFormula);
    WriteDrillNumber(w, RampLength, m_record.m_rampLength);
    // Only whole percents are shown: 0.333 gives 33, which reads back as 0.33.
    const double percent = std::trunc(m_record.m_rampRatio * 100.0);
    // A NaN or infinite ratio shows as 100, since converting it to an integer would be undefined.
    w.SetControlText(RampRatio, std::to_string(std::isfinite(percent) ? static_cast<long long>(percent) : 100));
    const int flute = m_record.m_fluteType;
    // A type other than 1 and 2 shows as whole, so one radio of the three is always checked.
    w.SetCheck(FluteWhole, flute != 1 && flute != 2 ? 1 : 0);
    w.SetCheck(FluteStart, flute == 1 ? 1 : 0);
    w.SetCheck(FluteBothEnds, flute == 2 ? 1 : 0);
    w.SetCheck(RampLinear, m_record.m_rampType != 1 ? 1 : 0);
    w.SetCheck(RampSmooth, m_record.m_rampType == 1 ? 1 : 0);
    w.SetCheck(RampByLength, m_record.m_useRampRatio ? 0 : 1);
    w.SetCheck(RampByRatio, m_record.m_useRampRatio ? 1 : 0);
    ShowToolpathPosition(w, m_posData, SafeZ, HomePosition);
    w.SetControlText(ToolpathName, m_record.m_toolpathName);
    w.SetCheck(ProjectToolpath, m_record.m_projectToolpath ? 1 : 0);
    w.SetCheck(UseSelectionOrder, m_record.m_useSelectionOrder ? 1 : 0);
}

bool uiFlutingForm::UpdateWindowControls(utIDialogWindow& w)
{
    ShowTool();
    // The ramp's length and ratio controls are open only for types 1 and 2, and of the two amounts
    // only the one in use.
    const bool ramped = m_record.m_fluteType == 1 || m_record.m_fluteType == 2;
    w.EnableControl(RampByLength, ramped);
    w.EnableControl(RampByRatio, ramped);
    for (int id : {RampRatio, RampRatioLabel, RampRatioSpin})
        w.EnableControl(id, ramped && m_record.m_useRampRatio);
    for (int id : {RampLength, RampLengthUnits})
        w.EnableControl(id, ramped && !m_record.m_useRampRatio);
    cmJobDocument* job = GetActiveDocument();
    KorvaneModelManager* models = job ? job->GetModelManager() : nullptr;
    // The box is hidden without a model manager, but only disabled when there is one with no
    // composite relief to project onto.
    w.ShowControl(ProjectToolpath, models != nullptr);
    w.EnableControl(ProjectToolpath, models && models->GetCompositeRelief());
    w.EnableControl(CalculateButton, m_tool != nullptr);
    return m_tool != nullptr;
}

void uiFlutingForm::OnRatioSpin(int delta)
{
    if (!HasWindow())
        return;
    double percent = 0.0;
    // The limit of 1e9 keeps the conversion to int below in range, as a 32-bit int ends near
    // 2.147e9.
    if (!ReadNumberField(Window(), RampRatio, percent) || !std::isfinite(percent) || std::fabs(percent) > 1e9)
        return;
    // Steps from the whole percent, so 33.7 counts as 33. An empty answer leaves the text as it
    // is.
    const std::optional<int> next = StepFluteRatio(static_cast<int>(std::trunc(percent)), delta);
    if (next)
        Window().SetControlText(RampRatio, std::to_string(*next));
}

// -- Calculate

bool uiFlutingForm::ValidateTool()
{
    // With a window, the controls are read first so that the checks below see current values;
    // without one, the record is judged as it stands. Fields that could not be read show up in
    // m_exchangeFailed, hence the second test.
    if (HasWindow() && (!UpdateData(true) || m_exchangeFailed))
        return false;
    if (!m_tool || !m_tool->GetData().Validate(true, true, false, nullptr, false))
        return false;
    // The ratio is judged last, on the values just read, and is the one failure here that shows
    // its own message.
    if (!FluteRampRatioValid(m_record)) {
        mcShowToolpathMessage(mcMsgFluteRampRatio);
        return false;
    }
    return true;
}

mcToolpath* uiFlutingForm::OnCalculate()
{
    // A cancelled depth question is the user's answer: the edited toolpath keeps its previews.
    uiCalculateSteps steps;
    steps.validate = [this] { return ValidateTool(); };
    steps.saveSettings = [this] { SaveSettings(); };
    return RunCancellableCalculate(steps, m_record.m_toolpathId, [this](bool previews, bool& cancelled) {
        mcFlutingOutcome outcome;
        mcToolpath* made = CreateFlutingToolpath(true, m_record, m_sequencing, m_posData, m_filter, m_tool.get(),
                                                 nullptr, previews, &outcome);
        // A null toolpath alone could not tell a cancelled question from a failed calculation, so
        // the outcome is passed out separately.
        cancelled = outcome.cancelled;
        return made;
    });
}
