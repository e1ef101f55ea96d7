/*
 * Runs the dialog that sets up and calculates a pocket toolpath, in a plain mode and an inlay mode
 * with its own caption, settings section and tool file. The parameter record in m_settings is the
 * shared state: ReadSaving fills it from the controls, WriteLoading shows it, and
 * UpdateWindowControls derives the diagram and the enabled controls from it. Its first values come
 * from a parcel, from the remembered settings or from an existing toolpath. Calculating checks the
 * tools, completes the record and creates the toolpath. Switching between the simple and the
 * advanced layout replaces the form by a new one, with the tools and values handed over in a
 * parcel.
 */
#include "forms/toolpath/uiPocketMachineForm.h"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/FormulaField.h"
#include "calc/creation/mcToolpathEditForms.h"
#include "components/KorvaneModelManager.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "output/mcMaterialSetup.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathSettings.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr unsigned kInfoMessage = 128;
constexpr unsigned kTextNoTool = 258, kTextNotUsed = 257, kTextMillimetres = 125, kTextInches = 126;
constexpr unsigned kAngleWarning = 276, kNameFormat = 353, kInlayNameFormat = 692;
// The position in this array is the profile type: OnInitDialog adds the texts in this order and
// the combo index is stored as the type, so 0, 1 and 2 must keep their places.
constexpr unsigned kProfileTypeTexts[] = {490, 491, 492};
// Version 2 added the area clearance tool; version 1 files hold the pocket tool only.
constexpr int kToolFileVersion = 2;
constexpr const char* kFormName = "uiPocketMachineForm";
// The two modes remember their values apart. A changed section name would leave what users have
// stored under the old one unread.
constexpr const char* kSection = "uiPocketMachineForm";
constexpr const char* kInlaySection = "uiPocketMachineFormInlay";
// Read once more when the form opens, to choose its layout (the misspelling is what profiles hold).
constexpr const char* kShowAdvancedKey = "ShowAdvanced0ptions";
constexpr int kInlayIcon = 577;

// Rounds to one decimal, so 22.46 gives "22.5". A number too long for the buffer is cut by
// snprintf instead of running over the end.
std::string OneDecimal(double value)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Answers false as well when no document is active or it has no model manager.
bool HoldsCompositeRelief()
{
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    KorvaneModelManager* models = document ? document->GetModelManager() : nullptr;
    return models && models->GetCompositeRelief() != nullptr;
}

} // namespace

// Picks the one image that matches the choices. Offset clearing depends on the direction alone,
// giving 291 or 292. Raster with profile type 0 gives 439 whatever the direction; with another
// type, direction 1 gives 442 and 0 gives 443.
int uiPocketMachineForm::StrategyDiagram(bool raster, int profileType, int cutDirection)
{
    if (!raster)
        return cutDirection == 1 ? 291 : 292;
    if (profileType == 0)
        return 439;
    return cutDirection == 1 ? 442 : 443;
}

// The parcel is only held here. Its tools and values are taken over in OnInitDialog, so until then
// the record has the defaults set below, apart from the layout choice, which the parcel's template
// id already decides.
uiPocketMachineForm::uiPocketMachineForm(std::unique_ptr<uiToolpathDialogData> data, int mode, bool headers)
    : ToolpathFormPattern(headers, 0, 0), m_data(std::move(data))
{
    DeclareFormClass(kFormName);
    TakeDepthFromVectors(StartDepth, CutDepth, m_settings.params.m_cutDepthFormula);
    mcPocketParameterData& p = m_settings.params;
    // Any mode other than 0 counts as inlay and is stored as 1.
    p.m_pocketMode = mode != 0 ? 1 : 0;
    p.m_tolerance = mcToolpathSettings::GetDefaultTolerance(IsMetric(), 1);
    SetClearToolbox(true);
    (void)ValidatePositionData();
    mcToolpathPosData::GetDefault(m_posData);
    p.m_toolpathName = NewToolpathName(GetMode() ? kInlayNameFormat : kNameFormat, "Pocket");
    // The layout must be known before the window exists, because the caller asks for the template
    // id first. Inlay has just the advanced layout, a parcel brings the layout it was made for,
    // and otherwise the profile decides, with the record's present value as the default.
    if (GetMode() != 0)
        p.m_showAdvancedOptions = true;
    else if (m_data)
        p.m_showAdvancedOptions = m_data->GetTemplateId() != kTemplateSimple;
    else
        p.m_showAdvancedOptions = ProfileGetBool(kSection, kShowAdvancedKey, p.m_showAdvancedOptions);
    SetSelectionControls(IsAdvanced());

    MapCommand(CalculateButton, [this] { (void)OnCalculate(); });
    MapCommand(CloseButton, [] { CloseToolpathForm(); });
    MapCommand(AdvancedLayout, [this] { ToggleLayout(); });
    MapCommand(SelectTool, [this] { ChooseTool(false, false); });
    MapCommand(EditTool, [this] { ChooseTool(false, true); });
    MapCommand(SelectAreaClearTool, [this] { ChooseTool(true, false); });
    MapCommand(EditAreaClearTool, [this] { ChooseTool(true, true); });
    MapCommand(UseAreaClearTool, [this] {
        // The record is flipped and the box then set from it, rather than the box being read, so
        // the command works without a window too.
        m_settings.params.m_useAreaClearTool = !m_settings.params.m_useAreaClearTool;
        if (HasWindow()) // the box and the record agree, whoever clicked
            Window().SetCheck(UseAreaClearTool, m_settings.params.m_useAreaClearTool ? 1 : 0);
        UpdateControls();
    });
    MapCommand(DirectionZero, [this] { SetDirection(0); });
    MapCommand(DirectionOne, [this] { SetDirection(1); });
    for (int id : {static_cast<int>(StrategyOffset), static_cast<int>(StrategyRaster), static_cast<int>(Ramping)})
        MapCommand(id, [this] { OnRefreshControls(); });
    MapCommand(RasterProfile, utNotify::SelChange, [this] { OnRefreshControls(); });
    MapCommand(Allowance, utNotify::EditChange, [this] { OnRefreshControls(); });
}

uiPocketMachineForm::~uiPocketMachineForm() = default;

int uiPocketMachineForm::GetTemplateId() const { return IsAdvanced() ? kTemplateAdvanced : kTemplateSimple; }
int uiPocketMachineForm::GetCaptionId() const { return GetMode() != 0 ? 691 : 352; }
// The plain mode uses its template id as the icon id, so the icon changes with the layout; inlay
// has one fixed icon.
int uiPocketMachineForm::GetIconId() const { return GetMode() != 0 ? kInlayIcon : GetTemplateId(); }
const char* uiPocketMachineForm::SettingsSection() const { return GetMode() != 0 ? kInlaySection : kSection; }
std::string uiPocketMachineForm::ToolFileName() const
{
    return GetMode() != 0 ? "PocketMachineInlay.default" : "PocketMachine.default";
}

// The tool stays owned by the form, and the pointer is null while none is chosen. The depth is
// optional: a null cutDepth is skipped.
const mcTool* uiPocketMachineForm::GetSelectedTool(double* cutDepth) const
{
    if (cutDepth)
        *cutDepth = m_settings.params.m_cutDepth;
    return m_tool.get();
}

// The tool that does the area clearing: the area clearance tool when it is switched on and
// present, else the pocket tool. The result is null when the form has neither.
const mcTool* uiPocketMachineForm::ClearingTool() const
{
    if (m_settings.params.m_useAreaClearTool && m_clearanceTool)
        return m_clearanceTool.get();
    return m_tool.get();
}

// -- Settings

namespace {

// The form's remembered settings under its mode's section, in the order they are written.
template <class Params, class Walk> void WalkPocketSettings(Params& p, Walk& walk, int mode)
{
    // Loading and saving share this one walk, so the keys and their types cannot drift apart. The
    // start depth, the profile type and the formulas are not part of it; a depth given by a
    // formula is remembered as its number.
    walk.Double("CutDepth", p.m_cutDepth, 1.0);
    // Write-only: the key is stored but not read back, in line with LoadSettings, which starts the
    // allowance at 0.
    walk.Double("PocketAllowance", p.m_allowance, {.use = utKeyUse::WriteOnly});
    walk.Bool("UseAreaClearTool", p.m_useAreaClearTool, false);
    walk.Int("CutDirection", p.m_cutDirection);
    walk.Bool("DoRaster", p.m_doRaster);
    walk.Double("RasterAngle", p.m_rasterAngle);
    walk.Double("RasterAllowance", p.m_rasterAllowance);
    walk.Double("RampDistance", p.m_rampDistance);
    // Inlay has no choice of layout, so its section gets no such key.
    if (mode == 0)
        walk.Bool(kShowAdvancedKey, p.m_showAdvancedOptions);
}

} // namespace

// Fills the record from the mode's section, and with withTools also the tools from the default
// tool file. LoadFromToolpath passes false, since its tools come from the toolpath.
void uiPocketMachineForm::LoadSettings(bool withTools)
{
    mcPocketParameterData& p = m_settings.params;
    utSettingsLoad walk(SettingsSection());
    WalkPocketSettings(p, walk, GetMode());
    // Brings a stored number into the two values the direction buttons know: 5 becomes 1, and -3
    // becomes 0.
    p.m_cutDirection = p.m_cutDirection > 0 ? 1 : 0;
    // Stored, but every new form starts without allowance and ramps.
    p.m_allowance = 0.0;
    // The ramp distance read above is kept, so switching ramps on offers the last distance again.
    p.m_doRamping = false;
    mcToolpathPosData::GetDefault(m_posData);
    m_posData.Validate();
    if (!withTools)
        return;
    // Versions up to 2 hold the pocket tool first; the area clearance tool follows from version 2
    // when the count says two. The read gives all its tools or none, so a damaged file leaves the
    // tools as they were.
    mcDefaultTools read = ReadDefaultTools(
        DefaultToolFilePath(ToolFileName()), [](int32_t version) { return version <= kToolFileVersion; },
        [](int32_t version, int32_t count) { return version >= kToolFileVersion && count > 1 ? 2 : 1; });
    // An empty result covers an unreadable file as well as one of a newer version, which the first
    // lambda turns down: version 3 is refused, and version 1 with a count of 2 still gives one
    // tool.
    if (read.tools.empty())
        return;
    m_tool = std::move(read.tools[0]);
    // A file with a single tool leaves the area clearance tool as it was, while a repeated one
    // empties it.
    if (read.tools.size() > 1) {
        // The pocket tool stored again is no area clearance tool of its own.
        if (read.repeated[1])
            m_clearanceTool.reset();
        else
            m_clearanceTool = std::move(read.tools[1]);
    }
}

// Needs the tools still in the form: it writes both slots to the tool file, so it has to run
// before MakeDialogData moves them out.
void uiPocketMachineForm::SaveSettings() const
{
    utSettingsSave walk(SettingsSection());
    WalkPocketSettings(m_settings.params, walk, GetMode());
    m_posData.WriteSettings("Material");
    (void)WriteDefaultToolFile(DefaultToolFilePath(ToolFileName()), kToolFileVersion,
                               {m_tool.get(), m_clearanceTool.get()});
}

// -- The parcel

std::unique_ptr<uiToolpathDialogData> uiPocketMachineForm::MakeDialogData()
{
    // On success the tools belong to the parcel and both slots of this form are empty, so the form
    // is fit only for being replaced. The ids and the name travel as fields of the parcel, and the
    // template id tells the next form which layout to take.
    const mcPocketParameterData& p = m_settings.params;
    auto data = std::make_unique<uiToolpathDialogData>(p.m_objectId, p.m_calculationGroupId, p.m_toolpathName,
                                                       std::move(m_tool), std::move(m_clearanceTool), GetMode(),
                                                       GetTemplateId());
    data->SetString("EditingDialog", kFormName);
    // The tools have already moved when the write is tried, so a failure has to fetch them back
    // before the parcel is destroyed.
    if (!p.Write(data.get())) {
        // The form keeps its tools when no parcel can be made.
        m_tool = data->TakeTool();
        m_clearanceTool = data->TakeSecondTool();
        return nullptr;
    }
    m_settings.sequencing.Write(data.get());
    m_filter.WriteParameters(&data->GetParameters()); // the base holds the live filter
    return data;
}

// The counterpart of MakeDialogData. It empties the parcel of its tools, so a parcel can serve one
// form only.
void uiPocketMachineForm::RestoreFromDialogData(uiToolpathDialogData& data)
{
    m_tool = data.TakeTool();
    m_clearanceTool = data.TakeSecondTool();
    // The filter goes into the settings and from there into the live filter that the form works
    // with; both must agree afterwards.
    m_settings.filter.ReadParameters(&data.GetParameters(), nullptr);
    m_filter = m_settings.filter;
    m_settings.sequencing.Read(&data);
    mcPocketParameterData& p = m_settings.params;
    // The form's own mode outlives the read, because caption, settings section and tool file
    // depend on it.
    const int mode = p.m_pocketMode;
    (void)p.Read(&data);
    p.m_pocketMode = mode;
    // Set after the read, so the parcel's own ids and name win over whatever the parameters
    // brought.
    p.m_objectId = data.GetToolpathId();
    p.m_calculationGroupId = data.GetSecondId();
    p.m_toolpathName = data.GetName();
    if (mode != 0)
        p.m_showAdvancedOptions = true;
    SetSelectionControls(IsAdvanced());
}

// -- Reading a toolpath

bool uiPocketMachineForm::LoadFromToolpath(mcToolpath* toolpath)
{
    if (!toolpath)
        return false;
    LoadSettings(false);
    std::unique_ptr<mcTool> tool, clearanceTool;
    const bool read = ReadPocketParameters(toolpath, m_settings, tool, clearanceTool);
    // A toolpath without one of the tools leaves that slot as it was.
    if (tool)
        m_tool = std::move(tool);
    if (clearanceTool)
        m_clearanceTool = std::move(clearanceTool);
    m_filter = m_settings.filter;
    mcPocketParameterData& p = m_settings.params;
    if (p.m_pocketMode != 0)
        p.m_showAdvancedOptions = true;
    SetSelectionControls(IsAdvanced());
    if (!read)
        return false;
    // Both depths are worked out anew, since what a formula refers to may have changed since the
    // toolpath was made. Without a formula, or when it cannot be evaluated, the stored number
    // stays.
    for (auto [value, formula] :
         {std::pair{&p.m_startDepth, &p.m_startDepthFormula}, std::pair{&p.m_cutDepth, &p.m_cutDepthFormula}}) {
        double evaluated = 0.0;
        if (!formula->empty() && EvaluateFormula(*formula, &evaluated))
            *value = evaluated;
    }
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    // With this filter option and something selected, the depth comes from the selection instead
    // of the stored value.
    if (m_filter.setDepthFromGeometry && document && document->GetSelection().GetCount() > 0) {
        double depth = p.m_cutDepth;
        if (!DepthFromMaterialAtSelection(m_filter, *toolpath, p.m_startDepth, true, depth))
            return false;
        p.m_cutDepth = depth;
        // The formula has to go, or it would stand beside a depth it did not produce and could
        // replace it at the next evaluation.
        p.m_cutDepthFormula.clear();
    }
    return true;
}

// -- The window

bool uiPocketMachineForm::OnInitDialog()
{
    mcPocketParameterData& p = m_settings.params;
    // With an object id set, the record is taken as it stands. Otherwise a waiting parcel comes
    // first, and the remembered settings and tools serve when there is none. This must come before
    // the base call below, which needs the values ready.
    if (p.m_objectId.IsNull()) {
        if (m_data) {
            RestoreFromDialogData(*m_data);
            m_data.reset();
        } else {
            LoadSettings(true);
        }
    }
    if (p.m_calculationGroupId.IsNull())
        p.m_calculationGroupId = GUID::Create();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    for (int id : {HeaderTop, HeaderTool, HeaderStrategy, HeaderAreaClear, HeaderOptions})
        SetUpHeader(id); // the last two only in the advanced layout
    utIDialogWindow& w = Window();
    // Emptying the combo drops its selection, so the index is noted first and put back once the
    // translated texts are in.
    const int selected = w.GetCurSel(RasterProfile);
    w.ResetContent(RasterProfile);
    for (unsigned text : kProfileTypeTexts)
        w.AddString(RasterProfile, LoadStringId(text));
    w.SetCurSel(RasterProfile, selected);
    (void)UpdateData(true);
    const std::string units = LoadStringId(IsMetric() ? kTextMillimetres : kTextInches);
    // The simple layout lacks some of these controls, so each is looked up before its text is set.
    for (int id : {StartUnits, CutUnits, RampUnits, AllowanceUnits})
        if (w.HasControl(id))
            w.SetControlText(id, units);
    UpdateControls();
    return true;
}

// Controls to record. A field that cannot be read does not stop the others; the failure is kept in
// m_exchangeFailed, which ValidateTools checks before a calculation.
void uiPocketMachineForm::ReadSaving(utDataExchange& dx)
{
    utIDialogWindow& w = Window();
    mcPocketParameterData& p = m_settings.params;
    const bool advanced = IsAdvanced();
    bool ok = ReadFormulaField(w, StartDepth, p.m_startDepth, p.m_startDepthFormula, false);
    // The read stands before "&& ok" on purpose: the other way round, one failed field would
    // short-circuit the reads after it and leave their values stale. The lines below follow the
    // same order.
    ok = ReadFormulaField(w, CutDepth, p.m_cutDepth, p.m_cutDepthFormula, false) && ok;
    // Tied to the advanced layout, so an area clearance tool chosen there cannot take effect from
    // the simple layout, where it is not shown.
    p.m_useAreaClearTool = advanced && w.GetCheck(UseAreaClearTool) == 1;
    dx.Text(ToolpathName, p.m_toolpathName);
    // With neither button checked the direction stays as it was.
    if (w.GetCheck(DirectionOne) == 1)
        p.m_cutDirection = 1;
    else if (w.GetCheck(DirectionZero) == 1)
        p.m_cutDirection = 0;
    p.m_doRaster = w.GetCheck(StrategyRaster) == 1;
    ok = ReadNumberField(w, RasterAngle, p.m_rasterAngle) && ok;
    const int profileType = w.GetCurSel(RasterProfile);
    // An empty selection is reported as -1 and must not reach the record, where the type also
    // chooses the diagram.
    if (profileType >= 0 && profileType <= 2)
        p.m_pocketProfileType = profileType;
    if (advanced) {
        ok = ReadFormulaField(w, Allowance, p.m_allowance, p.m_allowanceFormula, true) && ok;
    } else {
        // The simple layout has no allowance field, so a value left from the advanced one is
        // cleared rather than applied unseen.
        p.m_allowance = 0.0;
        p.m_allowanceFormula.clear();
    }
    p.m_doRamping = w.GetCheck(Ramping) == 1;
    ok = ReadNumberField(w, RampDistance, p.m_rampDistance) && ok;
    p.m_projectToolpath = advanced && w.GetCheck(ProjectToolpath) == 1;
    p.m_useSelectionOrder = advanced && w.GetCheck(UseSelectionOrder) == 1;
    // Built anew at each read, so no option of an earlier choice lingers: option 10 alone for the
    // selection order, else 10, 0, 2 and 6 together.
    m_settings.sequencing.Clear();
    if (p.m_useSelectionOrder) {
        m_settings.sequencing.SetOption(10, true);
    } else {
        for (int option : {10, 0, 2, 6})
            m_settings.sequencing.SetOption(option, true);
    }
    m_exchangeFailed = !ok; // a refused field keeps the record's last good value
}

// Record to controls. Controls found just in the advanced template are written under the advanced
// check at the end.
void uiPocketMachineForm::WriteLoading()
{
    utIDialogWindow& w = Window();
    const mcPocketParameterData& p = m_settings.params;
    const bool advanced = IsAdvanced();
    WriteFormulaField(w, StartDepth, p.m_startDepth, p.m_startDepthFormula);
    WriteFormulaField(w, CutDepth, p.m_cutDepth, p.m_cutDepthFormula);
    w.SetCheck(AdvancedLayout, p.m_showAdvancedOptions ? 1 : 0);
    ShowToolpathPosition(w, m_posData, SafeZ, HomePosition);
    w.SetControlText(ToolpathName, p.m_toolpathName);
    w.SetCheck(DirectionZero, p.m_cutDirection == 0);
    w.SetCheck(DirectionOne, p.m_cutDirection == 1);
    w.SetCheck(StrategyOffset, !p.m_doRaster);
    w.SetCheck(StrategyRaster, p.m_doRaster);
    w.SetControlText(RasterAngle, OneDecimal(p.m_rasterAngle));
    // The entry is selected only if the combo already has it: type 2 needs three entries, and
    // before OnInitDialog fills the list there may be fewer.
    if (p.m_pocketProfileType >= 0 && p.m_pocketProfileType <= 2 && w.GetCount(RasterProfile) > p.m_pocketProfileType)
        w.SetCurSel(RasterProfile, p.m_pocketProfileType);
    WriteFormulaField(w, RampDistance, p.m_rampDistance);
    w.SetCheck(Ramping, p.m_doRamping ? 1 : 0);
    if (advanced) {
        w.SetCheck(UseAreaClearTool, p.m_useAreaClearTool ? 1 : 0);
        WriteFormulaField(w, Allowance, p.m_allowance, p.m_allowanceFormula);
        w.SetCheck(ProjectToolpath, p.m_projectToolpath ? 1 : 0);
        w.SetCheck(UseSelectionOrder, p.m_useSelectionOrder ? 1 : 0);
    }
}

// Derives the look of the window from the record and the tool slots without changing either, so it
// can be run after any change of them.
bool uiPocketMachineForm::UpdateWindowControls(utIDialogWindow& w)
{
    const mcPocketParameterData& p = m_settings.params;
    const bool advanced = IsAdvanced();
    const int shown = StrategyDiagram(p.m_doRaster, p.m_pocketProfileType, p.m_cutDirection);
    for (int image : kDiagrams)
        SetImageState(image, image == shown ? 1 : 0);
    if (advanced && GetMode() != 0)
        w.ShowControl(ProjectToolpath, false);
    ShowFormTool(w, m_tool.get(), {ToolText, SelectTool, EditTool});
    if (advanced) {
        const bool use = p.m_useAreaClearTool;
        // Switched on and present are separate: switched on without a tool shows the "no tool"
        // text and leaves the select button usable, while switched off shows "not used" and
        // disables the choice.
        const bool present = use && m_clearanceTool;
        w.EnableControl(SelectAreaClearTool, use);
        w.SetControlText(AreaClearToolText, present
                                                ? m_clearanceTool->GetName().value_or(m_clearanceTool->GetSizeText())
                                                : LoadStringId(use ? kTextNoTool : kTextNotUsed));
        w.EnableControl(AreaClearToolText, present);
        w.EnableControl(EditAreaClearTool, present);
    }
    // Raster with profile type 0 is the one case where the direction makes no difference, as in
    // StrategyDiagram, so its controls are greyed there.
    const bool direction = !p.m_doRaster || p.m_pocketProfileType != 0;
    for (int id : {DirectionCaption, DirectionZero, DirectionOne})
        w.EnableControl(id, direction);
    for (int id : {RasterAngleCaption, RasterAngle, RasterUnitsCaption, RasterProfileCaption, RasterProfile})
        w.EnableControl(id, p.m_doRaster);
    for (int id : {RampCaption, RampDistance, RampUnits})
        w.EnableControl(id, p.m_doRamping);
    // With a model manager the box stays visible and is enabled just while there is a composite
    // relief to project onto; without a document or manager it is hidden.
    if (advanced && GetMode() == 0) {
        if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive(); document && document->GetModelManager())
            w.EnableControl(ProjectToolpath, HoldsCompositeRelief());
        else
            w.ShowControl(ProjectToolpath, false);
    }
    // Mirrors the tool demands of ValidateTools: a pocket tool, plus an area clearance tool when
    // the advanced layout asks for one. With the option on and that slot empty the button stays
    // grey.
    w.EnableControl(CalculateButton, m_tool && (!advanced || !p.m_useAreaClearTool || m_clearanceTool));
    if (GetMode() != 0)
        w.ShowControl(AdvancedLayout, false);
    return true;
}

// Shows the group path of the tool in the matching slot; an empty slot or another control gives no
// tip.
std::string uiPocketMachineForm::GetImageToolTip(int id)
{
    if (id == ToolText && m_tool)
        return m_tool->GetData().m_groupPath;
    if (id == AreaClearToolText && m_clearanceTool)
        return m_clearanceTool->GetData().m_groupPath;
    return {};
}

// The record is set before UpdateControls, which reads the direction from it to pick the diagram.
void uiPocketMachineForm::SetDirection(int direction)
{
    m_settings.params.m_cutDirection = direction;
    if (HasWindow()) {
        Window().SetCheck(DirectionZero, direction == 0);
        Window().SetCheck(DirectionOne, direction == 1);
    }
    UpdateControls();
}

// Serves both slots, for choosing as well as editing. The slot is a reference to the member, so
// the final move replaces the form's own tool.
void uiPocketMachineForm::ChooseTool(bool clearance, bool edit)
{
    std::unique_ptr<mcTool>& slot = clearance ? m_clearanceTool : m_tool;
    if (edit && !slot)
        return;
    // Area clearing accepts three kinds; the pocket tool also takes radiused end mills, V-bits,
    // radiused engraving tools and form tools.
    const std::vector<int> kinds =
        clearance ? std::vector<int>{mcToolType::EndMill, mcToolType::Engraving, mcToolType::BallNose}
                  : std::vector<int>{mcToolType::EndMill,  mcToolType::RadiusedEndMill, mcToolType::VBit,
                                     mcToolType::BallNose, mcToolType::Engraving,       mcToolType::RadiusedEngraving,
                                     mcToolType::FormTool};
    // The present tool is lent to the picker and stays in its slot until a new one comes back, so
    // cancelling changes nothing.
    std::unique_ptr<mcTool> picked = GetToolPicker().PickTool(kinds, slot.get(), edit);
    if (!picked)
        return;
    slot = std::move(picked);
    UpdateControls();
}

// -- Calculate

bool uiPocketMachineForm::ValidateTools()
{
    // Brings the typed values into the record first. Without a window the record is checked as it
    // stands.
    if (HasWindow() && (!UpdateData(true) || m_exchangeFailed))
        return false;
    if (!m_tool || !m_tool->GetData().Validate(true, true, false, nullptr, false))
        return false;
    const bool useClearance = m_settings.params.m_useAreaClearTool;
    if (useClearance && (!m_clearanceTool || !m_clearanceTool->GetData().Validate(true, true, false, nullptr, false)))
        return false;
    // A notice only, which does not stop the calculation. With a pocket tool of angle 60, an area
    // clearance tool of 90 brings it up and one of 60 does not; a pocket tool without an angle
    // skips the comparison.
    if (useClearance && m_tool->GetAngle() > 0 && m_clearanceTool->GetAngle() > m_tool->GetAngle())
        ShowMessage(mcFormatText(LoadStringId(kAngleWarning),
                                 {OneDecimal(m_clearanceTool->GetAngle()), OneDecimal(m_tool->GetAngle())}),
                    kInfoMessage);
    return true;
}

// Supplies the steps and leaves running them to RunToolpathCalculate. The lambdas capture this, so
// the form must live until that call returns.
mcToolpath* uiPocketMachineForm::OnCalculate()
{
    uiCalculateSteps steps;
    steps.validate = [this] { return ValidateTools(); };
    steps.prepare = [this] {
        mcPocketParameterData& p = m_settings.params;
        // A fifth of the stepover of the tool that does the clearing, so a stepover of 5 leaves 1.
        // ClearingTool is used without a null check: this step relies on ValidateTools having
        // passed.
        p.m_rasterAllowance = 0.2 * ClearingTool()->GetStepover(IsMetric());
        if (p.m_useAreaClearTool && m_clearanceTool)
            p.m_preserveArcs = false;
        // The user edits the live filter, so it is copied into the settings just before they are
        // used.
        m_settings.filter = m_filter;
        m_settings.detectSlots = true;
    };
    steps.create = [this](bool previews) -> mcToolpath* {
        // The slot may still hold an area clearance tool after the option was switched off; null
        // keeps it out of the toolpath.
        const mcTool* second = m_settings.params.m_useAreaClearTool ? m_clearanceTool.get() : nullptr;
        mcToolpath* made = mcCreatePocketToolpath(m_settings, m_posData, m_tool.get(), second,
                                                  {.interactive = true, .makePreview = previews});
        // Without an active document the result is withdrawn and null reported, as if nothing had
        // been made.
        if (made && !KorvaneCadDoc::GetActive()) {
            // The manager owns what it was given: it takes the toolpath out again, leaving no
            // entry behind.
            if (mcIToolpathDocument* document = GetActiveToolpathDocument())
                (void)GetDocumentToolpathManager(document).Remove(made->GetId());
            return nullptr;
        }
        return made;
    };
    steps.saveSettings = [this] { SaveSettings(); };
    return RunToolpathCalculate(steps, m_settings.params.m_objectId);
}

// -- Replacing the form

void uiPocketMachineForm::ToggleLayout()
{
    // The typed values go with the parcel: the controls are read first.
    if (HasWindow())
        (void)UpdateData(true);
    // Flipped before the parcel is made, because the parcel records the template id and the new
    // form picks its layout from that.
    m_settings.params.m_showAdvancedOptions = !m_settings.params.m_showAdvancedOptions;
    // Must come before MakeDialogData, which empties the tool slots; saved after it, the tool file
    // would lose both tools.
    SaveSettings();
    std::unique_ptr<uiToolpathDialogData> data = MakeDialogData();
    if (!data) {
        // No parcel, no change of form: MakeDialogData has put the tools back, and the flag
        // returns to the layout still on screen.
        m_settings.params.m_showAdvancedOptions = !m_settings.params.m_showAdvancedOptions;
        UpdateControls();
        return;
    }
    auto form = std::make_unique<uiPocketMachineForm>(std::move(data), GetMode(), true);
    // Read into locals first: in the call below the form is moved away, and the order in which
    // arguments are evaluated is not fixed.
    const int templateId = form->GetTemplateId(), caption = form->GetCaptionId(), icon = form->GetIconId();
    // Clearing the toolbox deletes this form: nothing of it is touched afterwards.
    RemoveAllFromToolpathToolbox();
    ShowToolpathForm(std::move(form), templateId, caption, icon);
}
