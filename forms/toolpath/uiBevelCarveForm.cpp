/*
 * Runs the form that gathers depths, direction, order and tool for a bevel carving and has the
 * toolpath made. ReadSaving takes the window's fields into the record and the sequencing,
 * WriteLoading shows them, and Calculate reads the window again before it checks and creates.
 * m_direction is the form's own copy of the cut direction and has to agree with the one in the
 * record. A null toolpath id in the record marks a new toolpath; remembered settings are loaded on
 * opening for such a record alone.
 */
#include "forms/toolpath/uiBevelCarveForm.h"

#include <algorithm>
#include <cmath>

#include "calc/creation/mcToolpathEditForms.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiCarvingFormFields.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utStringTable.h"
#include "output/mcMaterialSetup.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr const char* kFormName = "uiBevelCarveForm";
constexpr const char* kToolFile = "BevelCarving.default";
constexpr int32_t kSelectionOrderOption = 10;

} // namespace

namespace {

// The form's remembered settings, in the order they are written; the position data follows in its
// own section. The direction is read as the form's and kept in the record.
template <class Record, class Walk> void WalkBevelSettings(Record& r, Walk& walk)
{
    walk.Double("CutDepth", r.m_cutDepth, 1.0);
    // No default is given here: with nothing stored the record keeps the direction it has, which
    // LoadSettings has just set from the form.
    walk.Int("CutDirection", r.m_cutDirection);
}

} // namespace

uiBevelCarveForm::uiBevelCarveForm(bool headers)
    : ToolpathToolForm(headers, kTemplateId, kCaptionId, kToolControls, {mcToolType::VBit})
{
    DeclareFormClass(kFormName);
    RememberSettings(kFormName, kToolFile, [this](auto& walk) { WalkBevelSettings(m_record, walk); });
    SetClearToolbox(true);
    // The template has no select-vectors controls: the form works on the selection as it is.
    SetSelectionControls(false);
    // Stands until the window is read; ReadSaving then clears the options and sets its own.
    m_sequencing.SetSingleOption(4);
    (void)ValidatePositionData();
    mcToolpathPosData::GetDefault(m_posData);
    m_record.m_toolpathName = NewToolpathName(kNameFormat, "BevelCarve");

    MapCommand(CalculateButton, [this] { (void)OnCalculate(); });
    MapCommand(CloseButton, [] { CloseToolpathForm(); });
    MapCommand(CalculateDepth, [this] { OnCalculateDepth(); });
}

uiBevelCarveForm::~uiBevelCarveForm() = default;

bool uiBevelCarveForm::LoadFromToolpath(mcToolpath* toolpath)
{
    // Read into a local, so a toolpath that cannot be read leaves the form's present tool in
    // place.
    std::unique_ptr<mcTool> tool;
    if (!ReadBevelCarveParameters(toolpath, m_record, m_sequencing, m_filter, tool))
        return false;
    m_tool = std::move(tool);
    m_direction = m_record.m_cutDirection;
    (void)EvaluateCarvingFormula(m_record.m_startDepth, m_record.m_startDepthFormula);
    (void)EvaluateCarvingFormula(m_record.m_cutDepth, m_record.m_cutDepthFormula);
    // A formula that is empty or fails to evaluate is no error: the number stored with it stands.
    return true;
}

// -- Settings

void uiBevelCarveForm::LoadSettings()
{
    // Must come before the base reads the settings, since this value is what remains when no
    // direction is stored.
    m_record.m_cutDirection = m_direction;
    ToolpathToolForm::LoadSettings();
}

void uiBevelCarveForm::SettingsRead()
{
    // A stored direction outside the pair would reach the calculation as it stands.
    m_direction = std::clamp(m_record.m_cutDirection, 0, 1);
    // A stored 5 has become 1 and a stored -1 has become 0. The record takes the clamped value
    // too, so both copies agree.
    m_record.m_cutDirection = m_direction;
}

// -- The window

bool uiBevelCarveForm::OnInitDialog()
{
    // A record with an id describes an existing toolpath, whose values must not be replaced by the
    // remembered settings.
    if (m_record.m_toolpathId.IsNull())
        LoadSettings();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    for (int id : {HeaderTop, HeaderTool, HeaderBottom})
        SetUpHeader(id);
    (void)UpdateData(true);
    ShowUnits({StartUnits, CutUnits});
    UpdateControls();
    return true;
}

void uiBevelCarveForm::ReadSaving(utDataExchange&)
{
    utIDialogWindow& w = Window();
    // With neither button checked the direction stays as it was.
    if (w.GetCheck(DirectionClimb) == 1)
        m_direction = 0;
    else if (w.GetCheck(DirectionConventional) == 1)
        m_direction = 1;
    bool ok = ReadCarvingDepth(w, StartDepth, m_record.m_startDepth, m_record.m_startDepthFormula);
    // The call stands before "&& ok" so that the second depth is read even when the first was
    // refused.
    ok = ReadCarvingDepth(w, CutDepth, m_record.m_cutDepth, m_record.m_cutDepthFormula) && ok;
    m_record.m_cutDirection = m_direction;
    m_record.m_toolpathName = w.GetControlText(ToolpathName);
    m_record.m_useSelectionOrder = w.GetCheck(UseSelectionOrder) == 1;
    // Options add up, so the old ones go first. Option 10 is set either way; without the selection
    // order 0, 2 and 6 join it.
    m_sequencing.Clear();
    if (m_record.m_useSelectionOrder)
        m_sequencing.SetOption(kSelectionOrderOption, true);
    else
        for (int option : {10, 0, 2, 6})
            m_sequencing.SetOption(option, true);
    // A refused field keeps the record's last good value and stops Calculate.
    m_exchangeFailed = !ok;
}

void uiBevelCarveForm::WriteLoading()
{
    utIDialogWindow& w = Window();
    w.SetCheck(DirectionClimb, m_direction == 0 ? 1 : 0);
    w.SetCheck(DirectionConventional, m_direction == 1 ? 1 : 0);
    ShowCarvingDepth(w, StartDepth, m_record.m_startDepth, m_record.m_startDepthFormula);
    ShowCarvingDepth(w, CutDepth, m_record.m_cutDepth, m_record.m_cutDepthFormula);
    ShowCarvingPosition(w, m_posData, SafeZ, HomePosition);
    w.SetControlText(ToolpathName, m_record.m_toolpathName);
    w.SetCheck(UseSelectionOrder, m_record.m_useSelectionOrder ? 1 : 0);
}

bool uiBevelCarveForm::UpdateWindowControls(utIDialogWindow& w)
{
    ShowCarvingTool(w, m_tool.get(), ToolText, SelectTool, EditTool);
    w.EnableControl(CalculateButton, m_tool != nullptr);
    return true;
}

// -- Calculate

bool uiBevelCarveForm::ToolPassesCheck() const
{
    // The check refuses a stepdown not above 0, which the level rule divides by.
    return m_tool && m_tool->GetData().Validate(true, true, false, nullptr, false);
}

bool uiBevelCarveForm::Validate()
{
    // Without a window the record is used as it stands, so the form can calculate unseen. With
    // one, a refused field stops here although the exchange itself went through.
    if (HasWindow() && (!UpdateData(true) || m_exchangeFailed))
        return false;
    if (!ToolPassesCheck())
        return false;
    const double thickness = GetMaterialThickness();
    const double deepest = m_record.m_startDepth + m_record.m_cutDepth;
    // In material 6 thick, a start depth of 2 and a cut of 4 pass without a question, since 6 is
    // not deeper than 6. A cut of 5 reaches 7, and the answer to the question decides.
    return !(deepest > thickness) || mcAskCutBelowMaterial(thickness, deepest);
}

mcToolpath* uiBevelCarveForm::OnCalculate()
{
    uiCalculateSteps steps;
    steps.validate = [this] { return Validate(); };
    steps.create = [this](bool previews) -> mcToolpath* {
        return CreateBevelCarveToolpath(true, m_record, m_sequencing, m_posData, m_filter, m_tool.get(), nullptr,
                                        previews);
    };
    steps.saveSettings = [this] { SaveSettings(); };
    // The creation itself keeps the edited toolpath's previews when it fails (a No at the depth
    // question included), so the skeleton is given no id to delete them by.
    GUID newId = GUID::Null();
    mcToolpath* made = RunToolpathCalculate(steps, newId);
    // The record takes the id of the toolpath just made and counts as an existing one from here
    // on. An id it already has is left alone.
    if (made && m_record.m_toolpathId.IsNull() && !newId.IsNull())
        m_record.m_toolpathId = newId;
    return made;
}

void uiBevelCarveForm::OnCalculateDepth()
{
    // The result is ignored because a refused cut depth does not matter here: the field is about
    // to be overwritten.
    if (HasWindow())
        (void)UpdateData(true);
    if (!ToolPassesCheck())
        return;
    const double depth = BevelDepthForSelection(*m_tool, true);
    // A depth of 0 or less leaves the field and its formula as they are.
    if (depth > 0.0 && HasWindow()) {
        Window().SetControlText(CutDepth, FormatLength(depth));
        // A formula left here would be shown in place of the new depth. m_cutDepth itself follows
        // when the window is next read.
        m_record.m_cutDepthFormula.clear();
    }
}
