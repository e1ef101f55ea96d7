/*
 * Drives the roughing form around one record, m_record, which settings, an edited toolpath and the
 * controls all fill and which the calculation takes. A new toolpath starts from the remembered
 * settings, an edited one from its own values. Choices of strategy go into the record first, and
 * the enabled lists and pictures are then derived from the record. Calculate reads and checks the
 * controls, saves the settings, creates the toolpath and keeps its id for the next run.
 */
#include "forms/toolpath/uiRoughMachineForm.h"

#include <vector>

#include "calc/creation/ReliefToolpathCreation.h"
#include "calc/creation/mcToolpathEditForms.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiDrillForm.h"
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
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

// Each unit has its own key, so a value remembered in millimetres is never taken for inches.
const char* AllowanceKey() { return IsMetric() ? "RoughingAllowanceMM" : "RoughingAllowanceInches"; }

// The lists' items as the record keeps them: strategy 1 and 2 stay, anything else is 0; profile 0
// and 2 stay, anything else is 1; direction item 1 is 90 degrees, anything else 0.
int StrategyOfItem(int item) { return item == 1 || item == 2 ? item : 0; }
// An item outside the list, such as -1 for no selection, gives profile 1 here, while
// StrategyOfItem turns it into 0.
int ProfileOfItem(int item) { return item == 0 || item == 2 ? item : 1; }
double AngleOfItem(int item) { return item == 1 ? 90.0 : 0.0; }

} // namespace

uiRoughMachineForm::uiRoughMachineForm(bool headers)
    : uiReliefMachineForm(headers, kTemplateId, kCaptionId, {ToolText, SelectTool, EditTool}, kToolFile)
{
    DeclareFormClass(kSection);
    m_record.m_toolpathName = NewToolpathName(kNameFormat, "RoughMachine");

    MapCommand(CalculateButton, [this] { (void)OnCalculate(); });
    MapCommand(CloseButton, [] { CloseToolpathForm(); });
    // The radio and list handlers store the choice before refreshing, because
    // UpdateStrategyControls looks at the record and not at the controls.
    MapCommand(ZLevel, [this] {
        m_record.m_doZLevelRoughing = true;
        UpdateStrategyControls();
    });
    MapCommand(Raster, [this] {
        m_record.m_doZLevelRoughing = false;
        UpdateStrategyControls();
    });
    // Without a window there is no selection to read, so the record keeps its strategy.
    MapCommand(ZLevelStrategy, utNotify::SelChange, [this] {
        if (HasWindow())
            m_record.m_zLevelStrategy = StrategyOfItem(Window().GetCurSel(ZLevelStrategy));
        UpdateStrategyControls();
    });
    MapCommand(RasterDirection, utNotify::SelChange, [this] {
        if (HasWindow())
            m_record.m_roughingRasterAngle = AngleOfItem(Window().GetCurSel(RasterDirection));
        UpdateStrategyControls();
    });
}

uiRoughMachineForm::~uiRoughMachineForm() = default;

// -- Settings

namespace {

// The form's remembered settings, in the order they are written; the roughing allowance has a key
// for each unit. The z-level strategy and profile are read as list items.
template <class Record, class Walk> void WalkRoughSettings(Record& r, Walk& walk, std::string_view allowanceKey)
{
    // Loading and saving share this one walk, so their keys cannot drift apart. Record is a
    // template parameter because SaveSettings passes a const record and LoadSettings one to be
    // filled.
    walk.Double("RoughingRasterAngle", r.m_roughingRasterAngle);
    walk.Double("Allowance", r.m_allowance, 0.0);
    walk.Double(allowanceKey, r.m_roughingAllowance);
    walk.Bool("RoughingDoZlevelRoughing", r.m_doZLevelRoughing, true);
    walk.Int("RoughingZlevelStrategy", r.m_zLevelStrategy, 0);
    walk.Int("RoughingZLevelProfile", r.m_zLevelProfile, 1);
}

} // namespace

void uiRoughMachineForm::LoadSettings()
{
    // The walk gets no default for the roughing allowance, so a starting value is set beforehand:
    // 1 mm or 0.04 inch. The negated comparison catches NaN as well as zero and negative values.
    if (!(m_record.m_roughingAllowance > 0.0))
        m_record.m_roughingAllowance = IsMetric() ? 1.0 : 0.04;
    utSettingsLoad walk(kSection);
    WalkRoughSettings(m_record, walk, AllowanceKey());
    // Stored numbers may lie outside the lists, and WriteLoading uses them directly as rows. A
    // stored 5 becomes strategy 0 and profile 1.
    m_record.m_zLevelStrategy = StrategyOfItem(m_record.m_zLevelStrategy);
    m_record.m_zLevelProfile = ProfileOfItem(m_record.m_zLevelProfile);
    ReadToolFile();
}

void uiRoughMachineForm::SaveSettings() const
{
    utSettingsSave walk(kSection);
    WalkRoughSettings(m_record, walk, AllowanceKey());
    WriteToolFile();
}

// -- Reading a toolpath

bool uiRoughMachineForm::LoadFromToolpath(mcToolpath* toolpath)
{
    // The tool is read into a local, so a refused toolpath does not replace the form's current
    // tool.
    std::unique_ptr<mcTool> tool;
    if (!ReadRoughParameters(toolpath, m_record, m_filter, tool))
        return false;
    m_tool = std::move(tool);
    // The name comes from the toolpath itself and replaces the one in the record. The pointer is
    // used only after the reader has accepted it.
    m_record.m_toolpathName = TrimmedName(toolpath->GetName());
    (void)SelectToolpathVectors(toolpath, m_filter);
    // Failing to select the vectors does not fail the load, since the record, filter and tool are
    // already in place.
    return true;
}

// -- The window

bool uiRoughMachineForm::OnInitDialog()
{
    // A null id means a new toolpath. For an edited one the remembered settings would overwrite
    // the values just loaded from it.
    if (m_record.m_objectId.IsNull())
        LoadSettings();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    for (int id : {HeaderTop, HeaderStrategy, HeaderOptions})
        SetUpHeader(id);
    utIDialogWindow& w = Window();
    // The lists' rows are the template's own captions 30 onwards.
    const struct {
        int id, first, count;
    } lists[] = {{ZLevelStrategy, 30, 3}, {ZLevelProfile, 33, 3}, {RasterDirection, 36, 2}};
    // The lists are filled before the record is shown, because a row can only be selected once it
    // exists. The record keeps row numbers, so the order of the captions is part of their meaning:
    // 30 to 32 are strategies 0 to 2, 33 to 35 profiles 0 to 2, and 36 and 37 the directions 0 and
    // 90 degrees.
    for (const auto& list : lists) {
        w.ResetContent(list.id);
        for (int n = 0; n < list.count; ++n)
            w.AddString(list.id, LoadStringId(utTemplateTextId(kTemplateId, list.first + n)));
    }
    (void)UpdateData(false);
    // The controls read back into the record: the allowance clamp applies.
    (void)UpdateData(true);
    ShowUnits({AllowanceUnits, OffsetUnits});
    UpdateControls();
    return true;
}

void uiRoughMachineForm::ReadSaving(utDataExchange&)
{
    utIDialogWindow& w = Window();
    bool ok = ReadNumberField(w, RoughingAllowance, m_record.m_roughingAllowance);
    // A negative roughing allowance becomes 0 and the field is rewritten to match, so -0.5 does
    // not stay on screen while 0 is used. The boundary offset below has no such limit and may be
    // negative.
    if (m_record.m_roughingAllowance < 0.0) {
        m_record.m_roughingAllowance = 0.0;
        w.SetControlText(RoughingAllowance, FormatLength(0.0));
    }
    m_record.m_doZLevelRoughing = w.GetCheck(ZLevel) == 1;
    m_record.m_roughingRasterAngle = AngleOfItem(w.GetCurSel(RasterDirection));
    m_record.m_zLevelStrategy = StrategyOfItem(w.GetCurSel(ZLevelStrategy));
    m_record.m_zLevelProfile = ProfileOfItem(w.GetCurSel(ZLevelProfile));
    // The read stands before "&& ok" on purpose: the other way round, a bad roughing allowance
    // would short-circuit it and leave this field unread.
    ok = ReadNumberField(w, Allowance, m_record.m_allowance) && ok;
    m_record.m_toolpathName = w.GetControlText(ToolpathName);
    m_exchangeFailed = !ok;
}

void uiRoughMachineForm::WriteLoading()
{
    utIDialogWindow& w = Window();
    w.SetControlText(RoughingAllowance, FormatLength(m_record.m_roughingAllowance));
    w.SetCheck(ZLevel, m_record.m_doZLevelRoughing ? 1 : 0);
    w.SetCheck(Raster, m_record.m_doZLevelRoughing ? 0 : 1);
    // The list knows only two directions, so other angles go to one side of 45: 30 selects row 0
    // and 60 selects row 1. ReadSaving then stores 0 or 90, so such an angle does not survive a
    // round trip through the window.
    w.SetCurSel(RasterDirection, m_record.m_roughingRasterAngle <= 45.0 ? 0 : 1);
    w.SetCurSel(ZLevelStrategy, m_record.m_zLevelStrategy);
    w.SetCurSel(ZLevelProfile, m_record.m_zLevelProfile);
    w.SetControlText(Allowance, FormatLength(m_record.m_allowance));
    ShowToolpathPosition(w, m_posData, SafeZ, HomePosition);
    w.SetControlText(ToolpathName, m_record.m_toolpathName);
}

void uiRoughMachineForm::UpdateStrategyControls()
{
    if (!HasWindow())
        return;
    utIDialogWindow& w = Window();
    const bool levels = m_record.m_doZLevelRoughing;
    // The level lists and the raster direction exclude each other. Disabling a list does not clear
    // it, so its choice is still there when the user switches back.
    for (int id : {ZLevelStrategy, ProfileCaption, ZLevelProfile})
        w.EnableControl(id, levels);
    w.EnableControl(RasterDirection, !levels);
    if (levels) {
        // The pictures of the other mode are switched off first; otherwise a raster picture would
        // remain beside the level picture after a change of mode.
        for (int id : kRasterPictures)
            SetImageState(id, 0);
        // The strategy indexes kLevelPictures, whose ids are not in ascending order: strategy 1
        // shows 536 and switches 534 and 535 off.
        const int strategy = m_record.m_zLevelStrategy;
        // A strategy outside the three changes no picture.
        if (strategy >= 0 && strategy <= 2)
            for (int n = 0; n < 3; ++n)
                SetImageState(kLevelPictures[n], n == strategy ? 1 : 0);
    } else {
        for (int id : kLevelPictures)
            SetImageState(id, 0);
        // This is the same limit of 45 as in WriteLoading, so the picture and the selected row
        // agree.
        const bool along = m_record.m_roughingRasterAngle <= 45.0;
        SetImageState(kRasterPictures[0], along ? 1 : 0);
        SetImageState(kRasterPictures[1], along ? 0 : 1);
    }
}

bool uiRoughMachineForm::UpdateWindowControls(utIDialogWindow&)
{
    // The answer depends on the tool alone, but the strategy controls are refreshed in either
    // case.
    const bool tool = ShowTool();
    UpdateStrategyControls();
    return tool;
}

// -- Calculate

mcToolpath* uiRoughMachineForm::OnCalculate()
{
    // Without an active document nothing happens at all: no check runs and no settings are saved.
    if (!GetActiveToolpathDocument())
        return nullptr;
    // A failed calculation leaves the edited toolpath's previews as they are.
    GUID editedId = m_record.m_objectId;
    // The steps refer to this form and to the local editedId, so they must not be kept beyond this
    // call.
    uiCalculateSteps steps;
    steps.validate = [this] { return ControlsAndToolPass(m_exchangeFailed); };
    steps.prepare = [this] { SaveSettings(); };
    steps.create = [this, &editedId](bool previews) -> mcToolpath* {
        utIDialogWindow* w = HasWindow() ? &Window() : nullptr;
        const int buttons[] = {CalculateButton, CloseButton, SelectTool, EditTool};
        // These buttons are disabled because the calculation is interactive. A click could
        // otherwise start a second run, close the form or replace the tool whose raw pointer is in
        // use.
        if (w)
            for (int id : buttons)
                w->EnableControl(id, false);
        mcToolpath* made = CreateRoughToolpath(m_record, m_posData, m_filter, m_tool.get(),
                                               {.interactive = true, .makePreview = previews});
        // The buttons come back before the result is looked at, so a calculation that made nothing
        // leaves them usable too.
        if (w)
            for (int id : buttons)
                w->EnableControl(id, true);
        // Only the local copy is cleared. The record keeps its id, so the form still belongs to
        // the toolpath it was editing and Calculate can be tried again.
        if (!made)
            editedId = GUID::Null();
        return made;
    };
    mcToolpath* made = RunToolpathCalculate(steps, editedId);
    // After a success the id left in editedId goes into the record, and the next Calculate starts
    // from it as the edited toolpath.
    if (made)
        m_record.m_objectId = editedId;
    return made;
}
