/*
 * Runs the 3D finishing form from remembered settings or an edited toolpath to the calculation.
 * The pocket record is the state in the middle: settings or LoadFromToolpath fill it, WriteLoading
 * puts it into the controls, ReadSaving takes it back, and UpdateWindowControls picks the picture
 * and enables the controls that suit it. The direction is held both in the record and in
 * m_direction, which SettingsRead, loading and SetDirection bring together. Calculate hands over
 * its checks, the preparation of tool and depth, the creation and the saving of settings as
 * separate steps.
 */
#include "forms/toolpath/uiFinishMachineForm.h"

#include <algorithm>
#include <vector>

#include "calc/creation/ReliefToolpathCreation.h"
#include "calc/creation/mcToolpathEditForms.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/ge/geUnits.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utStringTable.h"
#include "geometry/kdProgress.h"
#include "output/mcMaterialSetup.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr unsigned kTextCalculating = 116;

} // namespace

// A raster with boundary option 1, no raster allowance and direction 0 passes the first two tests
// and gets 441.
int uiFinishMachineForm::StrategyPicture(const mcPocketParameterData& record)
{
    const bool one = record.m_cutDirection != 0;
    if (!record.m_doRaster)
        return one ? 291 : 292;
    // Direction makes no difference here, which matches UpdateWindowControls disabling the
    // direction controls in the same case.
    if (record.m_pocketProfileType == 0)
        return 439;
    // The comparison is exact, so even a tiny or negative allowance counts as having one.
    if (record.m_rasterAllowance == 0.0)
        return one ? 440 : 441;
    return one ? 442 : 443;
}

namespace {

// The form's remembered settings, in the order they are written; the position data follows in its
// own section.
template <class Record, class Walk> void WalkFinishSettings(Record& r, Walk& walk)
{
    walk.Double("CutDepth", r.m_cutDepth, 1.0);
    walk.Double("Allowance", r.m_allowance, 0.0);
    walk.Int("CutDirection", r.m_cutDirection, 0);
    walk.Bool("DoRaster", r.m_doRaster, false);
}

} // namespace

uiFinishMachineForm::uiFinishMachineForm(bool headers)
    : uiReliefMachineForm(headers, kTemplateId, kCaptionId, {ToolText, SelectTool, EditTool}, kToolFile)
{
    DeclareFormClass(kSection);
    // The walk is generic, so one list of keys, order and defaults serves whichever walker is
    // passed in.
    RememberSettings(kSection, kToolFile, [this](auto& walk) { WalkFinishSettings(m_record, walk); });
    m_record.m_pocketProfileType = 0;
    m_record.m_preserveArcs = false;
    m_record.m_cutDepth = 1.0;
    m_record.m_toolpathName = NewToolpathName(kNameFormat, "FinishMachine");

    MapCommand(CalculateButton, [this] { (void)OnCalculate(); });
    MapCommand(CloseButton, [] { CloseToolpathForm(); });
    MapCommand(DirectionZero, [this] { SetDirection(0); });
    MapCommand(DirectionOne, [this] { SetDirection(1); });
    // A change of strategy alters both the picture and which controls are enabled, so each radio
    // asks for a refresh.
    for (int id : {StrategyOffset, StrategyRaster})
        MapCommand(id, [this] { OnRefreshControls(); });
}

uiFinishMachineForm::~uiFinishMachineForm() = default;

// -- Settings

void uiFinishMachineForm::SettingsRead()
{
    // A stored direction outside 0 and 1 goes to the nearer end, so 7 becomes 1, and the member
    // and the record start out equal.
    m_direction = std::clamp(m_record.m_cutDirection, 0, 1);
    m_record.m_cutDirection = m_direction;
    m_record.m_rampDistance = 0.0;
    m_record.m_preserveArcs = false;
}

// -- Reading a toolpath

bool uiFinishMachineForm::LoadFromToolpath(mcToolpath* toolpath)
{
    // The tool is read into a local first, so a refused toolpath leaves m_tool as it was.
    std::unique_ptr<mcTool> tool;
    if (!ReadFinishParameters(toolpath, m_record, m_filter, tool))
        return false;
    m_tool = std::move(tool);
    m_record.m_toolpathName = TrimmedName(toolpath->GetName());
    m_direction = std::clamp<int32_t>(m_record.m_cutDirection, 0, 1);
    m_record.m_cutDirection = m_direction;
    (void)SelectToolpathVectors(toolpath, m_filter);
    return true;
}

// -- The window

bool uiFinishMachineForm::OnInitDialog()
{
    // Remembered settings are for a new toolpath only. With an id set, they would overwrite the
    // values read from the edited one.
    if (m_record.m_objectId.IsNull())
        LoadSettings();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    for (int id : {HeaderTop, HeaderOptions})
        SetUpHeader(id);
    // The controls, filled, read back into the record.
    (void)UpdateData(true);
    Window().SetControlText(AllowanceUnits, DrillUnitsText());
    UpdateControls();
    return true;
}

void uiFinishMachineForm::ReadSaving(utDataExchange&)
{
    utIDialogWindow& w = Window();
    m_record.m_toolpathName = w.GetControlText(ToolpathName);
    // Taken from the member that the direction commands maintain, not from the radios.
    m_record.m_cutDirection = m_direction;
    m_record.m_doRaster = w.GetCheck(StrategyRaster) == 1;
    bool ok = ReadNumberField(w, RasterAngle, m_record.m_rasterAngle);
    m_record.m_doRamping = false;
    m_record.m_rampDistance = 0.0;
    // The read stands before the test of ok, so the allowance is still read when the raster angle
    // has failed.
    ok = ReadNumberField(w, Allowance, m_record.m_allowance) && ok;
    // Calculate passes this flag to ControlsAndToolPass.
    m_exchangeFailed = !ok;
}

void uiFinishMachineForm::WriteLoading()
{
    utIDialogWindow& w = Window();
    w.SetCheck(DirectionZero, m_record.m_cutDirection == 0 ? 1 : 0);
    w.SetCheck(DirectionOne, m_record.m_cutDirection == 0 ? 0 : 1);
    w.SetCheck(StrategyOffset, m_record.m_doRaster ? 0 : 1);
    w.SetCheck(StrategyRaster, m_record.m_doRaster ? 1 : 0);
    w.SetControlText(RasterAngle, FormatDouble(m_record.m_rasterAngle, 0, 1, 1));
    w.SetControlText(Allowance, FormatLength(m_record.m_allowance));
    ShowToolpathPosition(w, m_posData, SafeZ, HomePosition);
    w.SetControlText(ToolpathName, m_record.m_toolpathName);
}

// Both copies must change together: ReadSaving writes m_direction over the record's value, so a
// direction set in the record alone would be lost at the next read.
void uiFinishMachineForm::SetDirection(int direction)
{
    m_direction = direction;
    m_record.m_cutDirection = direction;
    UpdateControls();
}

bool uiFinishMachineForm::UpdateWindowControls(utIDialogWindow& w)
{
    const int picture = StrategyPicture(m_record);
    // The pictures share one rectangle in the template, so every one but the chosen is set to 0 at
    // each update.
    for (int id : kPictures)
        SetImageState(id, id == picture ? 1 : 0);
    const bool tool = ShowTool();
    // Offsets always offer a direction, a raster only when its boundary option is not 0.
    const bool direction = !m_record.m_doRaster || m_record.m_pocketProfileType != 0;
    for (int id : {DirectionCaption, DirectionZero, DirectionOne})
        w.EnableControl(id, direction);
    for (int id : {RasterAngleCaption, RasterAngle, RasterUnitsCaption})
        w.EnableControl(id, m_record.m_doRaster);
    return tool;
}

// -- Calculate

void uiFinishMachineForm::StepdownFromMaterial()
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!block || !m_tool || block->GetBox().isUnset())
        return;
    // Five percent more than the thickness: a block 20 thick gives a stepdown of 21, deeper than
    // the whole material.
    const double stepdown = 1.05 * block->Thickness();
    // Written as a negated test so that a NaN thickness is turned away along with zero and
    // negative ones.
    if (!(stepdown > 0.0))
        return;
    // The thickness is in the job's units, the tool's data in its own.
    const bool jobMetric = IsMetric(), toolMetric = m_tool->IsMetric();
    // With equal units the value passes unchanged. In a metric job, 21 mm for an inch tool becomes
    // 21 / 25.4, about 0.827.
    double own = stepdown;
    if (jobMetric && !toolMetric)
        own = stepdown / kMillimetresPerInch;
    else if (!jobMetric && toolMetric)
        own = stepdown * kMillimetresPerInch;
    m_tool->GetData().m_stepdown = own;
    WriteToolFile();
}

mcToolpath* uiFinishMachineForm::OnCalculate()
{
    uiCalculateSteps steps;
    steps.validate = [this] { return ControlsAndToolPass(m_exchangeFailed); };
    steps.prepare = [this] {
        // Has to come before the creation, which takes the same tool and so sees the new stepdown.
        StepdownFromMaterial();
        // The pattern lies at depth 0, so the record's cut depth, 1.0 by default, must not reach
        // the calculation.
        m_record.m_cutDepth = 0.0;
    };
    steps.create = [this](bool previews) -> mcToolpath* {
        kdProgress progress(LoadStringId(kTextCalculating));
        mcToolpath* made = CreateFinishToolpath(m_record, m_posData, m_filter, m_tool.get(),
                                                {.interactive = true, .makePreview = previews, .progress = &progress});
        // Reached for a null result too, so the progress is finished whether or not a toolpath was
        // made.
        progress.Finish();
        return made;
    };
    steps.saveSettings = [this] { SaveSettings(); };
    return RunToolpathCalculate(steps, m_record.m_objectId);
}
