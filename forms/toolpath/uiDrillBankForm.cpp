/*
 * Runs the form that drills with a multi-spindle head. The constructor gives the record its
 * defaults, which LoadFromToolpath replaces when a toolpath is edited; the record's toolpath id
 * then tells OnInitDialog whether to bring back the remembered cut depth. ReadSaving and
 * WriteLoading carry values between the controls and the record. The one head the form owns,
 * m_template, decides whether Calculate is enabled, and OnCalculate reads the window, checks the
 * head and builds the toolpath from a copy of it.
 */
#include "forms/toolpath/uiDrillBankForm.h"

#include <vector>

#include "calc/creation/DrillToolpathCreation.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utStringTable.h"
#include "output/mcMaterialSetup.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"

namespace {

constexpr int kToolFileVersion = 1;
// The one value the form remembers: read when it opens on a new bank, written when it closes.
constexpr const char* kCutDepthKey = "CutDepth";

// The head a copy of the tool makes, or none for a tool of another kind.
std::unique_ptr<mcDrillBankTemplate> HeadCopy(std::unique_ptr<mcTool> tool)
{
    // The cast only borrows the pointer, so a tool that fails the test is still freed by its
    // unique_ptr. Ownership moves once both class and kind match: release comes first, as two
    // owners would delete the head twice. A null tool gives a null head and returns before GetKind
    // is called.
    auto* head = dynamic_cast<mcDrillBankTemplate*>(tool.get());
    if (!head || tool->GetKind() != mcToolType::DrillBankTemplate)
        return nullptr;
    (void)tool.release();
    return std::unique_ptr<mcDrillBankTemplate>(head);
}

} // namespace

uiDrillBankForm::uiDrillBankForm(bool headers) : ToolpathFormPattern(headers, kTemplateId, kCaptionId)
{
    DeclareFormClass(kSection);
    m_sequencing.SetSingleOption(4);
    SetNewDrillDefaults(m_record);
    (void)ValidatePositionData();
    mcToolpathPosData::GetDefault(m_posData);
    m_record.m_toolpathName = NewToolpathName(uiDrillForm::kNameFormat, "DrillBank");
    SetSelectionControls(false);
    SetClearToolbox(true);

    MapCommand(CalculateButton, [this] { (void)OnCalculate(); });
    MapCommand(CloseButton, [] { CloseToolpathForm(); });
    MapCommand(SelectTemplate, [this] { ChooseTemplate(false); });
    MapCommand(EditTemplate, [this] { ChooseTemplate(true); });
    MapCommand(ShowTemplateData, [this] {
        if (!m_template)
            return;
        m_showTemplate = true;
        if (HasWindow())
            (void)UpdateData(false);
    });
    MapCommand(EmptyLabel, [] {});
}

uiDrillBankForm::~uiDrillBankForm() = default;

const mcTool* uiDrillBankForm::GetSelectedTool(double* cutDepth) const
{
    // The depth is optional and is written even when there is no head. The returned pointer stays
    // owned by the form and dangles once ChooseTemplate or LoadFromToolpath replaces the head, so
    // callers must not keep it.
    if (cutDepth)
        *cutDepth = m_record.m_cutDepth;
    return m_template.get();
}

std::string uiDrillBankForm::GetImageToolTip(int id)
{
    if (id == TemplateText && m_template)
        return m_template->GetData().m_groupPath;
    return {};
}

bool uiDrillBankForm::LoadFromToolpath(mcToolpath* toolpath)
{
    // The head is read into a local first, so a failed read leaves the form's own head in place.
    std::unique_ptr<mcDrillBankTemplate> head;
    if (!ReadDrillBankParameters(toolpath, m_record, m_sequencing, m_filter, head))
        return false;
    // The form owns one head: the one it held goes.
    m_template = std::move(head);
    return true;
}

bool uiDrillBankForm::OnInitDialog()
{
    // A null id means a new toolpath. For an edited one the depth read from the toolpath must
    // stand, so the remembered value is not fetched.
    if (m_record.m_toolpathId.IsNull())
        m_record.m_cutDepth = ProfileGetDouble(kSection, kCutDepthKey, 1.0);
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    for (int id : {HeaderTop, HeaderHead})
        SetUpHeader(id);
    ShowUnits({StartUnits, CutUnits, PitchUnits});
    UpdateControls();
    return true;
}

void uiDrillBankForm::ReadSaving(utDataExchange&)
{
    utIDialogWindow& w = Window();
    bool ok = ReadFormulaField(w, StartDepth, m_record.m_startDepth, m_record.m_startDepthFormula, false);
    // The read stands before && ok so that the cut depth is read even when the start depth failed;
    // the other way round, short-circuiting would skip it.
    ok = ReadFormulaField(w, CutDepth, m_record.m_cutDepth, m_record.m_cutDepthFormula, false) && ok;
    m_record.m_toolpathName = w.GetControlText(ToolpathName);
    m_exchangeFailed = !ok;
}

void uiDrillBankForm::WriteLoading()
{
    utIDialogWindow& w = Window();
    WriteFormulaField(w, StartDepth, m_record.m_startDepth, m_record.m_startDepthFormula);
    WriteFormulaField(w, CutDepth, m_record.m_cutDepth, m_record.m_cutDepthFormula);
    ShowToolpathPosition(w, m_posData, SafeZ, HomePosition);
    w.SetControlText(ToolpathName, m_record.m_toolpathName);
    // The head's figures are written only after the user picked a head or asked for its data. The
    // reference spindle is stored counting from 0 and shown counting from 1, so a stored 0 appears
    // as 1.
    if (m_showTemplate && m_template) {
        const mcDrillBankData& head = m_template->GetHead();
        w.SetControlText(FirstSpindleCount, FormatTextInt("%d", head.SpindlesX));
        w.SetControlText(SecondSpindleCount, FormatTextInt("%d", head.SpindlesY));
        w.SetControlText(ReferenceSpindle, FormatTextInt("%d", head.ReferenceSpindle + 1));
        WriteDrillNumber(w, Pitch, head.Pitch);
    }
}

bool uiDrillBankForm::UpdateWindowControls(utIDialogWindow& w)
{
    ShowFormTool(w, m_template.get(), {TemplateText, SelectTemplate, EditTemplate});
    w.EnableControl(CalculateButton, m_template != nullptr);
    return m_template != nullptr;
}

void uiDrillBankForm::ChooseTemplate(bool edit)
{
    if (edit && !m_template)
        return;
    if (!edit)
        m_showTemplate = false;
    std::unique_ptr<mcDrillBankTemplate> head =
        HeadCopy(GetToolPicker().PickTool({mcToolType::DrillBankTemplate}, m_template.get(), edit));
    // A tool of another kind is dropped and the head stays.
    if (!head)
        return;
    // Typed values are taken into the record before the head changes, because the
    // UpdateData(false) below rewrites the controls from the record and would otherwise undo them.
    if (HasWindow())
        (void)UpdateData(true);
    m_template = std::move(head);
    m_showTemplate = true;
    if (HasWindow())
        (void)UpdateData(false);
    UpdateControls();
}

void uiDrillBankForm::SaveSettings() const
{
    ProfileSetDouble(kSection, kCutDepthKey, m_record.m_cutDepth);
    m_posData.WriteSettings("Material");
    (void)WriteDefaultToolFile(DefaultToolFilePath(uiDrillForm::kToolFile), kToolFileVersion, {m_template.get()});
}

mcToolpath* uiDrillBankForm::OnCalculate()
{
    uiCalculateSteps steps;
    steps.validate = [this] {
        // With a window, both a failed exchange and a field that ReadSaving could not read stop
        // the calculation. Without one, the record is used as it stands.
        if (HasWindow() && (!UpdateData(true) || m_exchangeFailed))
            return false;
        if (!m_template || m_template->GetKind() != mcToolType::DrillBankTemplate)
            return false;
        return m_template->GetData().Validate(true, false, false, nullptr, true);
    };
    steps.create = [this](bool) -> mcToolpath* {
        // The clone keeps the head's own units. The creation call gets this copy as the head to
        // work with and the form's head as a separate argument, so m_template stays with the form
        // for the next calculation.
        std::unique_ptr<mcDrillBankTemplate> copy = HeadCopy(m_template->Clone(m_template->IsMetric()));
        if (!copy)
            return nullptr;
        return CreateDrillBankToolpath(true, *copy, m_record, m_sequencing, m_posData, *m_template, true);
    };
    steps.saveSettings = [this] { SaveSettings(); };
    return RunToolpathCalculate(steps, m_record.m_toolpathId);
}
