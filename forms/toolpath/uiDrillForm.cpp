/*
 * Runs the drilling form for an ordinary drill or a drill bank head, and supplies helpers for
 * depths, defaults and sequencing. The record holds the settings: remembered values or a loaded
 * toolpath fill it, WriteLoading shows it, and ReadSaving takes the controls back into it.
 * UpdateWindowControls then enables controls to suit the tool, and may itself switch pecking off
 * in the record. OnCalculate validates first, which reads the window, and then creates the
 * toolpath from the record.
 */
#include "forms/toolpath/uiDrillForm.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/FormulaField.h"
#include "calc/creation/mcDrillBankTemplate.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/utStringTable.h"
#include "output/mcMaterialSetup.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

constexpr unsigned kTextMillimetres = 125, kTextInches = 126;

// The tool's stepdown with 3 decimals (mm) or 4 (inch), trailing zeros dropped but one kept.
std::string StepdownText(double stepdown)
{
    char text[64];
    std::snprintf(text, sizeof text, IsMetric() ? "%.3f" : "%.4f", stepdown);
    std::string out = text;
    // In metric 2.5 prints as 2.500 and is cut to 2.5, while 3 prints as 3.000 and stops at 3.0,
    // because the last zero follows the point. The size test keeps the index size() - 2 valid.
    while (out.size() > 2 && out.back() == '0' && out[out.size() - 2] != '.')
        out.pop_back();
    return out;
}

} // namespace

std::string DrillUnitsText() { return LoadStringId(IsMetric() ? kTextMillimetres : kTextInches); }

// Replaces the value only when the formula is present, evaluates and gives a finite number;
// otherwise the stored value stays. The sign is dropped, so a formula giving -3 yields a depth of
// 3.
void EvaluateStoredDepth(double& value, const std::string& formula)
{
    double result = 0.0;
    if (!formula.empty() && EvaluateFormula(formula, &result) && std::isfinite(result))
        value = std::fabs(result);
}

void SetSelectionOrderOptions(mcSequencingData& sequencing, bool useSelectionOrder)
{
    // Clearing first lets ReadSaving call this on each read without options from the earlier
    // choice staying set. Option 10 is set in both cases; 0, 2 and 6 are added only when the
    // selection order is not used.
    sequencing.Clear();
    if (useSelectionOrder) {
        sequencing.SetOption(10, true);
    } else {
        for (int option : {10, 0, 2, 6})
            sequencing.SetOption(option, true);
    }
}

// Sets just these three fields and leaves the rest of the record alone. The drill bank form's
// constructor uses it too, so a change here alters both forms.
void SetNewDrillDefaults(mcDrillParameterData& record)
{
    record.m_cutDepth = 1.0;
    record.m_retractAboveModel = true;
    record.m_useDwell = false;
}

bool DrillBankAllowsPecking(const mcDrillBankTemplate& head) { return head.GetHead().Flag1; }

namespace {

// The form's remembered settings, in the order they are written.
template <class Record, class Walk> void WalkDrillSettings(Record& r, Walk& walk)
{
    // Each call pairs a key with a record field and its default. Start depth is not in the list,
    // so it is not remembered between uses. Renaming a key would orphan the value stored under the
    // old one.
    walk.Double("CutDepth", r.m_cutDepth, 1.0);
    walk.Bool("PeckDrill", r.m_peckDrill, false);
    walk.Double("RetractGap", r.m_retractGap, 0.0);
    walk.Double("DwellTime", r.m_dwellTime, 0.0);
    walk.Bool("RetractAboveModel", r.m_retractAboveModel, true);
    walk.Bool("UseDwell", r.m_useDwell, false);
}

} // namespace

uiDrillForm::uiDrillForm(bool headers)
    : ToolpathToolForm(headers, kTemplateId, kCaptionId, kToolControls, CuttingToolKinds({mcToolType::Drill}))
{
    DeclareFormClass(kSection);
    TakeDepthFromVectors(StartDepth, CutDepth, m_record.m_cutDepthFormula);
    // This only registers the walk; nothing is loaded here. OnInitDialog calls LoadSettings later,
    // and only for a new toolpath.
    RememberSettings(kSection, kToolFile, [this](auto& walk) { WalkDrillSettings(m_record, walk); });
    // Stands only until the first ReadSaving, which replaces it with the options that follow from
    // the selection order box.
    m_sequencing.SetSingleOption(4);
    SetNewDrillDefaults(m_record);
    (void)ValidatePositionData();
    mcToolpathPosData::GetDefault(m_posData);
    m_record.m_toolpathName = NewToolpathName(kNameFormat, "Drill");
    SetClearToolbox(true);

    MapCommand(CalculateButton, [this] { (void)OnCalculate(); });
    MapCommand(CloseButton, [] { CloseToolpathForm(); });
    MapCommand(PeckDrill, [this] {
        // The command flips the record's flag and does not read the box; UpdateWindowControls then
        // sets the box from the record, so the two agree.
        m_record.m_peckDrill = !m_record.m_peckDrill;
        UpdateControls();
    });
    MapCommand(UseDwell, [this] {
        // Tests the state before the flip. Switching off a dwell of 2.0 therefore sets the time to
        // 0.0 and shows it, while switching on leaves the time as it was.
        if (m_record.m_useDwell)
            m_record.m_dwellTime = 0.0;
        m_record.m_useDwell = !m_record.m_useDwell;
        if (HasWindow())
            WriteDrillNumber(Window(), DwellTime, m_record.m_dwellTime);
        UpdateControls();
    });
    MapCommand(RetractAboveModel, [this] { OnRefreshControls(); });
    MapCommand(RetractByGap, [this] { OnRefreshControls(); });
    MapCommand(DwellTime, [] {});
}

uiDrillForm::~uiDrillForm() = default;

bool uiDrillForm::IsDrillBank() const { return m_tool && m_tool->IsDrillBank(); }

// -- Reading a toolpath

bool uiDrillForm::LoadFromToolpath(mcToolpath* toolpath)
{
    if (!toolpath)
        return false;
    std::unique_ptr<mcTool> tool;
    const bool read = ReadDrillParameters(toolpath, m_record, m_sequencing, m_filter, tool);
    // A tool that was read is taken even when the rest of the read failed; when none came back,
    // the form keeps the one it had.
    if (tool)
        m_tool = std::move(tool);
    if (!read)
        return false;
    // The formulas are worked out again after a successful read, so the depths follow what the
    // formulas give now and not the number saved with them.
    EvaluateStoredDepth(m_record.m_startDepth, m_record.m_startDepthFormula);
    EvaluateStoredDepth(m_record.m_cutDepth, m_record.m_cutDepthFormula);
    return true;
}

// -- The window

bool uiDrillForm::OnInitDialog()
{
    // Remembered settings are for a new toolpath only; loading them for an edited one would
    // overwrite the values read from it.
    if (m_record.m_toolpathId.IsNull())
        LoadSettings();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    for (int id : {HeaderTop, HeaderTool, HeaderPecking, HeaderOptions})
        SetUpHeader(id);
    ShowUnits({StartUnits, CutUnits, GapUnits});
    UpdateControls();
    return true;
}

void uiDrillForm::ReadSaving(utDataExchange&)
{
    utIDialogWindow& w = Window();
    m_exchangeFailed = false;
    bool ok = ReadFormulaField(w, StartDepth, m_record.m_startDepth, m_record.m_startDepthFormula, false);
    // Each read comes before && ok, so one bad field does not keep the later ones from being read.
    ok = ReadFormulaField(w, CutDepth, m_record.m_cutDepth, m_record.m_cutDepthFormula, false) && ok;
    m_record.m_peckDrill = w.GetCheck(PeckDrill) == 1;
    ok = ReadNumberField(w, RetractGap, m_record.m_retractGap) && ok;
    // Retracting above the model is the fallback: it holds whenever the gap button is not checked,
    // even if neither button is.
    m_record.m_retractAboveModel = w.GetCheck(RetractByGap) != 1;
    m_record.m_useDwell = w.GetCheck(UseDwell) == 1;
    // The time is read only while dwell is on, so whatever stands in the disabled field can
    // neither fail the exchange nor change the record.
    if (m_record.m_useDwell)
        ok = ReadNumberField(w, DwellTime, m_record.m_dwellTime) && ok;
    m_record.m_toolpathName = w.GetControlText(ToolpathName);
    m_record.m_projectToolpath = w.GetCheck(ProjectToolpath) == 1;
    m_record.m_useSelectionOrder = w.GetCheck(UseSelectionOrder) == 1;
    SetSelectionOrderOptions(m_sequencing, m_record.m_useSelectionOrder);
    m_exchangeFailed = !ok;
}

void uiDrillForm::WriteLoading()
{
    utIDialogWindow& w = Window();
    WriteFormulaField(w, StartDepth, m_record.m_startDepth, m_record.m_startDepthFormula);
    WriteFormulaField(w, CutDepth, m_record.m_cutDepth, m_record.m_cutDepthFormula);
    w.SetCheck(PeckDrill, m_record.m_peckDrill ? 1 : 0);
    WriteDrillNumber(w, RetractGap, m_record.m_retractGap);
    WriteDrillNumber(w, DwellTime, m_record.m_dwellTime);
    w.SetCheck(RetractAboveModel, m_record.m_retractAboveModel ? 1 : 0);
    w.SetCheck(RetractByGap, m_record.m_retractAboveModel ? 0 : 1);
    w.SetCheck(UseDwell, m_record.m_useDwell ? 1 : 0);
    ShowToolpathPosition(w, m_posData, SafeZ, HomePosition);
    w.SetControlText(ToolpathName, m_record.m_toolpathName);
    ShowToolStepdown();
    w.SetCheck(ProjectToolpath, m_record.m_projectToolpath ? 1 : 0);
    w.SetCheck(UseSelectionOrder, m_record.m_useSelectionOrder ? 1 : 0);
}

// The two flags are separate because the check box must stay usable while pecking is off:
// peckCheck governs the box alone, peckControls the gap, stepdown and retract controls that depend
// on it.
void uiDrillForm::EnablePeckControls(bool peckCheck, bool peckControls)
{
    utIDialogWindow& w = Window();
    w.EnableControl(PeckDrill, peckCheck);
    for (int id :
         {PeckCaption, RetractGap, GapCaption, ToolStepdown, StepCaption, GapUnits, RetractAboveModel, RetractByGap})
        w.EnableControl(id, peckControls);
}

void uiDrillForm::ShowToolStepdown()
{
    if (!HasWindow())
        return;
    const auto* head = dynamic_cast<const mcDrillBankTemplate*>(m_tool.get());
    // With no tool, or a head that does not allow pecking, the stepdown is blanked. Only the head
    // also clears the peck flag; with no tool the user's choice is kept for the next one.
    if (!m_tool || (head && !DrillBankAllowsPecking(*head))) {
        Window().SetControlText(ToolStepdown, " ");
        if (head)
            m_record.m_peckDrill = false;
        return;
    }
    Window().SetControlText(ToolStepdown, StepdownText(m_tool->GetStepdown(IsMetric())) + " " + DrillUnitsText());
}

bool uiDrillForm::UpdateWindowControls(utIDialogWindow& w)
{
    w.EnableControl(ProjectToolpath, true);
    // Everything is enabled first and then narrowed, so that limits set by an earlier tool do not
    // linger after another is chosen.
    EnablePeckControls(true, true);
    w.EnableControl(UseSelectionOrder, true);
    const auto* head = dynamic_cast<const mcDrillBankTemplate*>(m_tool.get());
    if (m_tool) {
        if (head) {
            const bool pecks = DrillBankAllowsPecking(*head);
            if (!pecks)
                m_record.m_peckDrill = false;
            // For a head without pecking both arguments are false, so the box and its controls are
            // all disabled. For one that allows it, the box is enabled and the rest follow the
            // peck flag.
            EnablePeckControls(pecks, pecks && m_record.m_peckDrill);
            w.EnableControl(ProjectToolpath, false);
            w.EnableControl(UseSelectionOrder, false);
        }
    }
    ShowTool();
    if (!head)
        EnablePeckControls(true, m_record.m_peckDrill);
    // Must come after the tool tests above, which may have cleared the flag; set earlier, the box
    // could still show a tick.
    w.SetCheck(PeckDrill, m_record.m_peckDrill ? 1 : 0);
    for (int id : {DwellCaption, DwellUnits, DwellTime})
        w.EnableControl(id, m_record.m_useDwell);
    ShowToolStepdown();
    // Projection is offered while the job has models, and needs its composite relief and an
    // ordinary tool.
    cmJobDocument* job = GetActiveDocument();
    KorvaneModelManager* models = job ? job->GetModelManager() : nullptr;
    w.ShowControl(ProjectToolpath, models != nullptr);
    // This call has the last word on the projection box, whatever was set further up. The null
    // test on models comes first because there may be no active job.
    w.EnableControl(ProjectToolpath, models && models->GetCompositeRelief() && !head);
    w.EnableControl(CalculateButton, m_tool != nullptr);
    // Read from the window and not the record, since clicking a retract button changes the control
    // before ReadSaving copies it into the record.
    const bool above = w.GetCheck(RetractByGap) != 1;
    SetImageState(RetractAbovePicture, above ? 1 : 0);
    SetImageState(RetractGapPicture, above ? 0 : 1);
    return m_tool != nullptr;
}

// -- Calculate

bool uiDrillForm::ValidateTool()
{
    if (HasWindow() && (!UpdateData(true) || m_exchangeFailed))
        return false;
    if (!m_tool)
        return false;
    const bool bank = IsDrillBank();
    // For a bank this makes the same call as the drill bank form's own check; for an ordinary
    // drill the second and last flags are reversed.
    return m_tool->GetData().Validate(true, !bank, false, nullptr, bank);
}

mcToolpath* uiDrillForm::OnCalculate()
{
    // A cancelled depth question is the user's answer: the edited toolpath keeps its previews.
    uiCalculateSteps steps;
    steps.validate = [this] { return ValidateTool(); };
    steps.saveSettings = [this] { SaveSettings(); };
    return RunCancellableCalculate(steps, m_record.m_toolpathId, [this](bool previews, bool& cancelled) {
        mcDrillOutcome outcome;
        mcToolpath* made =
            CreateDrillToolpath(true, m_record, m_sequencing, m_posData, m_filter, m_tool.get(), previews, &outcome);
        // Both a cancel and a failure can end without a toolpath, so the outcome is passed out
        // separately for the caller to tell them apart.
        cancelled = outcome.cancelled;
        return made;
    });
}
