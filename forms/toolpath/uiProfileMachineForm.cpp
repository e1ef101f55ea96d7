/*
 * Runs the form that sets up and calculates profile toolpaths, in a plain mode and three inlay
 * modes that share one class. The settings record, the tool and the position data are filled from
 * stored settings, from an existing toolpath, or from a parcel handed over by a form being
 * replaced. ReadSaving and WriteLoading carry values between that record and the controls, while
 * side and direction are also held in two members that must agree with the record. Calculating
 * validates the record, makes sure there are passes and creates the toolpath. Switching layout
 * packs everything into a parcel and opens a new form.
 */
#include "forms/toolpath/uiProfileMachineForm.h"

#include "forms/toolpath/uiPassDepthDialog.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "app/FormulaField.h"
#include "cad/kcCadContour.h"
#include "calc/creation/mcToolpathEditForms.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcFormNames.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiPassDepthDialog.h"
#include "forms/toolpath/uiToolpathDialogData.h"
#include "foundation/ge/geUnits.h"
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
#include "tools/mcToolKinds.h"

namespace {

constexpr unsigned kInfoMessage = 128;
constexpr unsigned kTextNoTool = 258, kTextMillimetres = 125, kTextInches = 126, kTextNothingSelected = 102;
constexpr unsigned kCutNotBelowStep = 699, kNoStepDepth = 701, kNoStepWidth = 700;
constexpr int kToolFileVersion = 1;
constexpr const char* kFormName = "uiProfileMachineForm";
constexpr const char* kTabsSection = "uiTabForm";
// Read once more when the form opens, to choose its layout (the misspelling is what profiles hold).
constexpr const char* kShowAdvancedKey = "ShowAdvanced0ptions";
// The stepdown change below which a hand-edited pass list is kept.
constexpr double kStepdownChange = 0.001;

// Indexed by mode, so the row order is the mode number: 0 plain, 1 male inlay, 2 stepped male
// inlay, 3 female inlay. Each row has its own settings section and tool file, which keeps the
// modes from overwriting each other's remembered values.
constexpr uiProfileModeValues kModes[] = {
    {"uiProfileMachineForm", "\\ProfileMachine.default", 348, 276, 354},
    {"uiProfileMachineFormMaleInlay", "\\ProfileMachineMaleInlay.default", 688, 578, 694},
    {"uiProfileMachineFormSteppedMaleInlay", "\\ProfileMachineSteppedMaleInlay.default", 698, 578, 697},
    {"uiProfileMachineFormFemaleInlay", "\\ProfileMachineFemaleInlay.default", 689, 579, 695},
};

// The file name without the separator the stored names begin with.
std::string ToolFileName(int mode) { return std::string(ProfileModeValues(mode).toolFile).substr(1); }

// Until the tool database's dialog installs its picker: a short list of the usual tools.
class StandInToolPicker : public uiIToolPicker {
public:
    // Returns a new tool owned by the caller, or null when there is nothing to offer, which
    // ChooseTool treats as no change.
    std::unique_ptr<mcTool> PickTool(const std::vector<int>& kinds, const mcTool* current, bool edit) override
    {
        // Editing hands back an unchanged copy in the tool's own units. It has to be a copy,
        // because the caller still owns and reads the current tool.
        if (edit)
            return current ? current->Clone(current->IsMetric()) : nullptr;
        const bool metric = IsMetric();
        mcToolData data;
        data.m_inMM = metric;
        // The cuts follow from the diameter: 6 mm gives a stepdown of 3 and a stepover of 2.4,
        // while 0.25 inch gives 0.125 and 0.1.
        data.m_diameter = metric ? 6.0 : 0.25;
        data.m_stepdown = data.m_diameter / 2;
        data.m_stepover = data.m_diameter * 0.4;
        data.m_feedRate = metric ? 20.0 : 0.8;
        data.m_plungeRate = metric ? 5.0 : 0.2;
        data.m_rateUnits = metric ? RateMMPerSec : RateInchesPerSec;
        data.m_spindleSpeed = 16000;
        // The first kind in the caller's list that can be made here wins, so the order of the list
        // matters. The form's lists begin with the end mill and therefore get one.
        for (int kind : kinds) {
            if (kind == mcToolType::EndMill)
                return std::make_unique<mcEndMillTool>(data);
            if (kind == mcToolType::VBit)
                return std::make_unique<mcVBitTool>(60.0, data);
        }
        return nullptr;
    }
};

// Returned by reference so that UseToolPicker can swap the pointer in place. Null means that no
// picker has been installed.
uiIToolPicker*& InstalledPicker()
{
    static uiIToolPicker* picker = nullptr;
    return picker;
}

// Writes the value only when a formula exists and evaluates; otherwise the number already there
// stands. The result tells the caller whether the value was replaced, which LoadFromToolpath uses
// to decide about the pass list.
bool EvaluateStoredFormula(double& value, const std::string& formula)
{
    double result = 0.0;
    if (formula.empty() || !EvaluateFormula(formula, &result))
        return false;
    value = result;
    return true;
}

void Redraw2d()
{
    if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive())
        document->InvalidateCadView(true);
}

} // namespace

// Returns the picker installed before, so a caller can put it back afterwards. The pointer is not
// owned here and must stay valid while installed; passing null brings back the built-in picker.
uiIToolPicker* UseToolPicker(uiIToolPicker* picker) { return std::exchange(InstalledPicker(), picker); }

uiIToolPicker& GetStandInToolPicker()
{
    static StandInToolPicker standIn;
    return standIn;
}

uiIToolPicker& GetToolPicker()
{
    uiIToolPicker* installed = InstalledPicker();
    return installed ? *installed : GetStandInToolPicker();
}

// A mode outside 0 to 3 gets the plain mode's row, so the table is not read out of bounds.
const uiProfileModeValues& ProfileModeValues(int mode) { return kModes[mode >= 0 && mode <= 3 ? mode : 0]; }

// Each side has two neighbouring pictures, the higher id for direction 0. Side 0 uses 296 and 295,
// side 1 uses 298 and 297, side 2 uses 294 and 293. UpdateWindowControls loops over exactly this
// range, so the two must change together.
int uiProfileMachineForm::SideDirectionImage(int profileType, int cutDirection)
{
    const int first = profileType == 1 ? 298 : profileType == 2 ? 294 : 296;
    return cutDirection == 0 ? first : first - 1;
}

// Sets up a record good enough to choose the template from; the parcel is merely kept here and is
// unpacked in OnInitDialog.
uiProfileMachineForm::uiProfileMachineForm(std::unique_ptr<uiToolpathDialogData> data, int mode, bool headers)
    : ToolpathFormPattern(headers, 0, 0), m_data(std::move(data))
{
    DeclareFormClass(kFormName);
    TakeDepthFromVectors(StartDepth, CutDepth, m_settings.params.m_cutDepthFormula);
    if (mode < 0 || mode > 3)
        mode = 0;
    // One order option until the settings or the parcel say otherwise.
    m_settings.sequencing.SetSingleOption(4);
    // Must be set before ApplyModeFixups, which reads the mode from the record and does nothing
    // for mode 0.
    m_settings.params.m_profileMode = mode;
    m_settings.params.m_tolerance = mcToolpathSettings::GetDefaultTolerance(IsMetric(), 1);
    SetClearToolbox(true);
    m_filter.allowOpen = true;
    FormChangingSelection = false;
    ApplyModeFixups();
    ReadPositionDefaults();
    m_settings.params.m_toolpathName = NewToolpathName(ProfileModeValues(mode).nameFormat, "Profile");
    // Only the plain mode has two layouts. The flag is needed this early because GetTemplateId is
    // asked before OnInitDialog loads the other settings or the parcel.
    if (mode == 0)
        m_settings.params.m_showAdvancedOptions =
            ProfileGetBool(kModes[0].section, kShowAdvancedKey, m_settings.params.m_showAdvancedOptions);
    else
        m_settings.params.m_showAdvancedOptions = true;
    SetSelectionControls(IsAdvanced());

    MapCommand(CalculateButton, [this] { (void)OnCalculate(); });
    MapCommand(CloseButton, [this] { OnClose(); });
    MapCommand(SelectTool, [this] { ChooseTool(false); });
    MapCommand(EditTool, [this] { ChooseTool(true); });
    MapCommand(EditTabs, [this] { OnEditTabs(); });
    MapCommand(EditPasses, [this] { OnEditPasses(); });
    MapCommand(AdvancedLayout, [this] { ToggleLayout(); });
    MapCommand(SideOutside, [this] { SetSide(0); });
    MapCommand(SideInside, [this] { SetSide(1); });
    MapCommand(SideOn, [this] { SetSide(2); });
    MapCommand(DirectionClimb, [this] { SetDirection(0); });
    MapCommand(DirectionConventional, [this] { SetDirection(1); });
    // The record is switched first and the shared show flag set from it, so that the redraw asked
    // for last finds both up to date.
    MapCommand(KeepStartPoints, [this] {
        m_settings.params.m_keepStartPoints = !m_settings.params.m_keepStartPoints;
        UpdateControls();
        ShowStartPoints = m_settings.params.m_keepStartPoints;
        Redraw2d();
    });
    MapCommand(UseTabs, [this] {
        m_settings.params.m_useTabs = !m_settings.params.m_useTabs;
        UpdateControls();
        Redraw2d();
    });
    // Unlike the tabs box, this one does not touch the record: UpdateWindowControls and ReadSaving
    // take the ramping state from the check box itself.
    MapCommand(Ramping, [this] { OnRefreshControls(); });
    // Runs on each edit of the depth, so the pass list follows the typing. A hand-edited list is
    // replaced as well.
    MapCommand(CutDepth, utNotify::EditChange, [this] {
        if (IsAdvanced())
            (void)m_tabs.UpdatePages();
        RecomputePasses();
    });
    MapCommand(OptionTabs, utNotify::SelChange, [this] { m_tabs.SelectPage(Window().GetCurSel(OptionTabs)); });
}

// The show flags are cleared before the redraw is asked for, so that tabs and start points do not
// stay in the view once the form is gone.
uiProfileMachineForm::~uiProfileMachineForm()
{
    ShowToolpathTabs = false;
    ShowStartPoints = false;
    Redraw2d();
}

// An inlay's side is fixed by its mode: the female inlay is cut inside (1), the other two outside
// (0), and both corner options are off. Because loading can bring in other values, this has to run
// again after the record is filled, as LoadSettings and OnInitDialog do. The plain mode keeps what
// it has.
void uiProfileMachineForm::ApplyModeFixups()
{
    mcProfileParameterData& p = m_settings.params;
    if (p.m_profileMode == 0)
        return;
    if (p.m_profileMode != 3)
        p.m_profileType = 0;
    else
        p.m_profileType = 1;
    m_side = p.m_profileType;
    p.m_squareCorners = p.m_cornerSharpen = false;
}

void uiProfileMachineForm::ReadPositionDefaults()
{
    (void)ValidatePositionData();
    mcToolpathPosData::GetDefault(m_posData);
}

// The stepped form is tested first, so its own template wins whatever the layout flag says.
int uiProfileMachineForm::GetTemplateId() const
{
    if (IsStepped())
        return kTemplateStepped;
    return IsAdvanced() ? kTemplateAdvanced : kTemplateSimple;
}

int uiProfileMachineForm::GetCaptionId() const { return ProfileModeValues(GetMode()).caption; }
int uiProfileMachineForm::GetIconId() const { return ProfileModeValues(GetMode()).icon; }

// The tool stays owned by the form and is null when none is chosen. The depth is optional: callers
// that do not want it pass null.
const mcTool* uiProfileMachineForm::GetSelectedTool(double* cutDepth) const
{
    if (cutDepth)
        *cutDepth = m_settings.params.m_cutDepth;
    return m_tool.get();
}

// The flag alone is not enough: with a tool that is not tapered the option may be on and still
// have no effect, and the allowance stays available.
bool uiProfileMachineForm::SharpensCorners() const
{
    return m_settings.params.m_cornerSharpen && IsTaperedProfileTool(m_tool.get(), m_settings.params);
}

std::string uiProfileMachineForm::UnitsText() const
{
    return LoadStringId(IsMetric() ? kTextMillimetres : kTextInches);
}

// -- Settings

namespace {

// The form's remembered settings under its mode's section, in the order they are written. The
// position data goes to its own section between the form's values and its parts'.
template <class Settings, class Walk>
void WalkProfileSettings(Settings& s, Walk& walk, int mode, const mcToolpathPosData& posData)
{
    // One walk serves both loading and saving, so a key or its place in the order cannot differ
    // between the two.
    auto& p = s.params;
    walk.Double("CutDepth", p.m_cutDepth, 1.0);
    walk.Double("Allowance", p.m_allowance, {.use = utKeyUse::WriteOnly});
    walk.Int("CutDirection", p.m_cutDirection);
    walk.Int("ProfileType", p.m_profileType);
    walk.Bool("KeepStartPoints", p.m_keepStartPoints);
    walk.Bool("SquareCorners", p.m_squareCorners);
    walk.Bool("CornerSharpen", p.m_cornerSharpen);
    walk.Bool("UseTabs", p.m_useTabs);
    walk.Double("TabLength", p.m_tabLength);
    walk.Double("TabThickness", p.m_tabThickness);
    walk.Bool("3dTabs", p.m_tabs3d);
    // The inlay modes have a single layout, so they neither read nor write this key.
    if (mode == 0)
        walk.Bool(kShowAdvancedKey, p.m_showAdvancedOptions);
    // The position data is const here and can only be written; when loading, LoadSettings fetches
    // it through GetDefault instead.
    if constexpr (Walk::kSaving)
        posData.WriteSettings("Material");
    walk.Settings(s.ramping);
    walk.Settings(s.leads);
    walk.Settings(s.sequencing);
    // Read in every mode, written by the inlay mode only.
    if (Walk::kLoading || mode == 2) {
        walk.Double("InlayStepDepth", p.m_inlayStepDepth);
        walk.Double("InlayStepWidth", p.m_inlayStepWidth);
    }
}

} // namespace

// Fills the record from the mode's section, then corrects it in steps: ranges first, then what the
// mode dictates, then what the simple layout leaves off. The tool comes last, from its own file.
void uiProfileMachineForm::LoadSettings()
{
    const int mode = GetMode();
    mcProfileParameterData& p = m_settings.params;
    utSettingsLoad walk(ProfileModeValues(mode).section);
    WalkProfileSettings(m_settings, walk, mode, m_posData);
    p.m_allowance = 0.0; // stored, but every new form starts beside the vector
    // Stored numbers can be anything, while the side buttons know 0 to 2 and the direction buttons
    // 0 and 1. A stored side of 5 becomes 0; without this no button would be checked.
    if (p.m_profileType < 0 || p.m_profileType > 2)
        p.m_profileType = 0;
    if (p.m_cutDirection < 0 || p.m_cutDirection > 1)
        p.m_cutDirection = 0;
    ApplyModeFixups();
    // The advanced layout may have stored these as on. The simple one opens with them off, so that
    // options without a control on it do not shape the toolpath unseen.
    if (!IsAdvanced()) {
        p.m_squareCorners = p.m_cornerSharpen = p.m_useTabs = false;
        p.m_keepStartPoints = false;
        m_settings.leads.m_doLeadIn = false;
    }
    // ReadSaving copies these two back into the record, so if they lagged behind, the next read of
    // the controls would undo the loaded side and direction.
    m_side = p.m_profileType;
    m_direction = p.m_cutDirection;
    mcToolpathPosData::GetDefault(m_posData);
    m_posData.Validate();
    std::vector<std::unique_ptr<mcTool>> tools =
        ReadDefaultToolFile(DefaultToolFilePath(ToolFileName(mode)), kToolFileVersion, 1);
    // Takes the first tool of the file. If nothing could be read, the form keeps the tool it had,
    // which may be none.
    if (!tools.empty() && tools.front())
        m_tool = std::move(tools.front());
}

// Writes the settings and then the tool to its own file. It must run before PackData, which moves
// the tool out of the form.
void uiProfileMachineForm::SaveSettings() const
{
    const int mode = GetMode();
    utSettingsSave walk(ProfileModeValues(mode).section);
    WalkProfileSettings(m_settings, walk, mode, m_posData);
    (void)WriteDefaultToolFile(DefaultToolFilePath(ToolFileName(mode)), kToolFileVersion, {m_tool.get()});
}

// -- The parcel

std::unique_ptr<uiToolpathDialogData> uiProfileMachineForm::PackData()
{
    // Gives the tool away along with the values: afterwards the form has none, so this belongs at
    // the very end of its life. The keys are matched by spelling in UnpackData, and a new value
    // has to be added in both places.
    const mcProfileParameterData& p = m_settings.params;
    auto data = std::make_unique<uiToolpathDialogData>(p.m_objectId, GUID::Null(), p.m_toolpathName, std::move(m_tool),
                                                       nullptr, GetMode(), GetTemplateId());
    data->SetString("EditingDialog", kFormName);
    data->SetDouble("StartDepth", p.m_startDepth);
    data->SetDouble("CutDepth", p.m_cutDepth);
    data->SetDouble("Allowance", p.m_allowance);
    data->SetDouble("Tolerance", p.m_tolerance);
    data->SetBool("ShowAdvancedOptions", p.m_showAdvancedOptions);
    data->SetBool("KeepStartPoints", p.m_keepStartPoints);
    data->SetBool("SquareCorners", p.m_squareCorners);
    data->SetBool("CornerSharpen", p.m_cornerSharpen);
    data->SetBool("UseTabs", p.m_useTabs);
    data->SetDouble("TabLength", p.m_tabLength);
    data->SetDouble("TabThickness", p.m_tabThickness);
    data->SetBool("3dTabs", p.m_tabs3d);
    // Records which units the lengths are in, so that the receiving form can convert them if the
    // job's units differ.
    data->SetBool("InMM", IsMetric());
    data->SetInt("CutDirection", p.m_cutDirection);
    data->SetInt("ProfileType", p.m_profileType);
    data->SetBool("ProjectToolpath", p.m_projectToolpath);
    data->SetBool("DioFluting", p.m_doFluting);
    data->SetDouble("InlayStepDepth", p.m_inlayStepDepth);
    data->SetDouble("InlayStepWidth", p.m_inlayStepWidth);
    m_settings.ramping.Write(data.get());
    m_settings.leads.Write(data.get());
    m_settings.sequencing.Write(data.get());
    m_settings.depths.WriteKeys(data.get());
    m_filter.WriteParameters(&data->GetParameters()); // the base holds the live filter
    m_settings.tabs.Write(data.get());
    return data;
}

// The counterpart of PackData. The parcel's id and name replace the form's own, so a replaced form
// goes on editing the same toolpath.
void uiProfileMachineForm::UnpackData(uiToolpathDialogData& data)
{
    // A parcel without a tool leaves the present one in place.
    if (std::unique_ptr<mcTool> tool = data.TakeTool())
        m_tool = std::move(tool);
    m_settings.tabs.Read(&data);
    m_settings.ramping.Read(&data);
    m_settings.leads.Read(&data);
    m_settings.sequencing.Read(&data);
    m_settings.depths.ReadKeys(&data);
    m_settings.filter.ReadParameters(&data.GetParameters(), nullptr);
    m_filter = m_settings.filter;
    mcProfileParameterData& p = m_settings.params;
    p.m_objectId = data.GetToolpathId();
    p.m_toolpathName = data.GetName();
    // From here on each getter is given the present value as its fallback, so the record should
    // already hold sensible defaults when the parcel is unpacked.
    p.m_startDepth = data.GetDouble("StartDepth", p.m_startDepth, false);
    p.m_cutDepth = data.GetDouble("CutDepth", p.m_cutDepth, false);
    p.m_allowance = data.GetDouble("Allowance", p.m_allowance, false);
    p.m_tolerance = data.GetDouble("Tolerance", p.m_tolerance, false);
    p.m_showAdvancedOptions = data.GetBool("ShowAdvancedOptions", p.m_showAdvancedOptions, false);
    p.m_keepStartPoints = data.GetBool("KeepStartPoints", p.m_keepStartPoints, false);
    p.m_squareCorners = data.GetBool("SquareCorners", p.m_squareCorners, false);
    p.m_cornerSharpen = data.GetBool("CornerSharpen", p.m_cornerSharpen, false);
    p.m_useTabs = data.GetBool("UseTabs", p.m_useTabs, false);
    p.m_tabLength = data.GetDouble("TabLength", p.m_tabLength, false);
    p.m_tabThickness = data.GetDouble("TabThickness", p.m_tabThickness, false);
    p.m_tabs3d = data.GetBool("3dTabs", p.m_tabs3d, false);
    p.m_cutDirection = data.GetInt("CutDirection", p.m_cutDirection, false);
    p.m_profileType = data.GetInt("ProfileType", p.m_profileType, false);
    p.m_projectToolpath = data.GetBool("ProjectToolpath", p.m_projectToolpath, false);
    p.m_doFluting = data.GetBool("DioFluting", p.m_doFluting, false);
    p.m_inlayStepDepth = data.GetDouble("InlayStepDepth", p.m_inlayStepDepth, false);
    p.m_inlayStepWidth = data.GetDouble("InlayStepWidth", p.m_inlayStepWidth, false);
    const bool inMM = data.GetBool("InMM", IsMetric(), false);
    if (inMM != IsMetric()) {
        // Converts from the parcel's units to the job's: a depth of 12.7 from a millimetre parcel
        // becomes 0.5 in an inch job, and 0.5 from an inch parcel becomes 12.7 in a metric one.
        const double factor = inMM ? kInchesPerMillimetre : kMillimetresPerInch;
        for (double* length :
             {&p.m_startDepth, &p.m_cutDepth, &p.m_allowance, &p.m_tolerance, &p.m_inlayStepDepth, &p.m_inlayStepWidth})
            *length *= factor;
    }
    m_side = p.m_profileType;
    m_direction = p.m_cutDirection;
    SetSelectionControls(IsAdvanced());
}

// -- Reading a toolpath

bool uiProfileMachineForm::LoadFromToolpath(mcToolpath* toolpath)
{
    // Fills the form from an existing toolpath. The record is read first, then stored formulas are
    // evaluated again, and the depth may finally be measured from the selection. False means that
    // the form could not be filled.
    if (!toolpath)
        return false;
    ReadPositionDefaults();
    // Remembers whether the toolpath carries a profile record at all, as the layout and the mode
    // are set by hand further down when it does not.
    const bool hadRecord = mcProfileParameterData::IsPresent(toolpath);
    std::unique_ptr<mcTool> tool;
    // The read below is given the whole settings record, so the form's mode is kept aside to be
    // put back for a toolpath without a record.
    const int mode = GetMode();
    const bool read = ReadProfileParameters(toolpath, m_settings, tool);
    if (tool)
        m_tool = std::move(tool);
    mcProfileParameterData& p = m_settings.params;
    p.m_toolpathName = toolpath->GetName();
    // Strips blanks from both ends of the name. The empty test comes first because back and front
    // must not be called on an empty string, as a name of blanks alone would become.
    while (!p.m_toolpathName.empty() && p.m_toolpathName.back() == ' ')
        p.m_toolpathName.pop_back();
    while (!p.m_toolpathName.empty() && p.m_toolpathName.front() == ' ')
        p.m_toolpathName.erase(0, 1);
    if (!hadRecord) {
        // Older toolpaths knew only the advanced layout.
        p.m_showAdvancedOptions = true;
        p.m_profileMode = mode;
    }
    m_filter = m_settings.filter;
    // By now the name and the filter have been taken over, so after a false result the form is no
    // longer in its earlier state.
    if (!read)
        return false;
    const double stepdown = m_tool ? m_tool->GetStepdown(IsMetric()) : 0.0;
    (void)EvaluateStoredFormula(p.m_startDepth, p.m_startDepthFormula);
    // A formula may give another depth than the one stored, so the passes are built anew from it.
    // Without a usable formula the stored list stays, including edits made by hand, and is built
    // only if it is empty.
    if (EvaluateStoredFormula(p.m_cutDepth, p.m_cutDepthFormula))
        m_settings.depths.BuildPasses(p.m_cutDepth, stepdown);
    else if (m_settings.depths.m_depths.GetCount() == 0)
        m_settings.depths.BuildPasses(p.m_cutDepth, stepdown);
    (void)EvaluateStoredFormula(p.m_allowance, p.m_allowanceFormula);
    if (m_filter.setDepthFromGeometry) {
        KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
        // With nothing selected there is nothing to measure, and the depth read from the toolpath
        // stands.
        if (document && document->GetSelection().GetCount() > 0) {
            double depth = p.m_cutDepth;
            if (!DepthFromMaterialAtSelection(m_filter, *toolpath, p.m_startDepth, true, depth))
                return false;
            p.m_cutDepth = depth;
            // The formula has to go together with the old depth; if kept, it would bring that
            // depth back the next time it is evaluated.
            p.m_cutDepthFormula.clear();
            m_settings.depths.BuildPasses(p.m_cutDepth, stepdown);
        }
    }
    m_side = p.m_profileType;
    m_direction = p.m_cutDirection;
    SetSelectionControls(IsAdvanced());
    return true;
}

// -- The window

bool uiProfileMachineForm::OnInitDialog()
{
    mcProfileParameterData& p = m_settings.params;
    // This is the form's own id, which is null until a toolpath has been loaded. A parcel's id
    // arrives only with UnpackData, so a form replacing one that edits a toolpath also takes this
    // branch. After LoadFromToolpath the record is filled already and must not be overwritten
    // here.
    if (p.m_objectId.IsNull()) {
        const char* section = ProfileModeValues(GetMode()).section;
        m_settings.tabs.ReadFromProfile(kTabsSection);
        m_settings.ramping.ReadFromProfile(section);
        m_settings.leads.ReadFromProfile(section);
        m_settings.sequencing.ReadFromProfile(section);
        // The remembered parts were read just above, so the parcel's values come on top of them.
        // It is used once and then released, its tool having been taken out.
        if (m_data) {
            UnpackData(*m_data);
            m_data.reset();
        } else {
            LoadSettings();
            // A new form starts plain whatever was stored; the distances stay as stored.
            m_settings.ramping.m_doRamping = false;
            m_settings.leads.m_doLeadIn = false;
            p.m_useTabs = false;
            // Builds a first pass list if there is a tool to give the stepdown and no valid list
            // yet. The start depth is set before that so the list starts from the right level.
            if (m_tool && !m_settings.depths.m_valid) {
                m_settings.depths.m_depths.SetStartDepth(p.m_startDepth);
                m_settings.depths.BuildPasses(p.m_cutDepth, m_tool->GetStepdown(IsMetric()));
            }
        }
    }
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    for (int id : {HeaderTop, HeaderTool, HeaderSimpleTop, HeaderSimpleBottom})
        SetUpHeader(id);
    // The parcel or settings may have brought a side that does not suit the mode, so the fixed
    // values are applied once more before the controls are read or updated.
    ApplyModeFixups();
    // An inlay's side is not the user's to choose, so its buttons are hidden.
    if (GetMode() != 0) {
        for (int id : {SideOutside, SideInside, SideOn})
            Window().ShowControl(id, false);
        if (Window().HasControl(ProjectToolpath))
            Window().ShowControl(ProjectToolpath, false);
    }
    (void)UpdateData(true);
    const std::string units = UnitsText();
    // The layouts hold different controls, so each label is looked for before it is written.
    for (int id : {StartUnits, CutUnits, AllowanceUnits, RampUnits, TabLengthUnits, TabThicknessUnits})
        if (Window().HasControl(id))
            Window().SetControlText(id, units);
    if (IsAdvanced()) {
        // The pages take the form's background.
        m_tabs.SetPagesBackground(GetBackgroundColour());
        m_tabs.CreatePages(*this, GetMode() == 0, true, !IsStepped(), true, true);
    }
    UpdateControls();
    // Start points already kept in the record must appear at once, as the button that normally
    // turns them on has not been pressed.
    if (p.m_keepStartPoints) {
        ShowStartPoints = true;
        Redraw2d();
    }
    return true;
}

// Reads the controls into the record. What the layout has no control for is set to a fixed value
// instead, so nothing left from another layout stays in force.
void uiProfileMachineForm::ReadSaving(utDataExchange& dx)
{
    utIDialogWindow& w = Window();
    mcProfileParameterData& p = m_settings.params;
    // Cleared on each read and set at the end if a field was refused; Validate checks it right
    // after UpdateData.
    m_exchangeFailed = false;
    bool ok = ReadFormulaField(w, StartDepth, p.m_startDepth, p.m_startDepthFormula, false);
    // The call stands before "&& ok" on purpose: the other way round, a refused start depth would
    // keep the remaining fields from being read.
    ok = ReadFormulaField(w, CutDepth, p.m_cutDepth, p.m_cutDepthFormula, false) && ok;
    m_settings.depths.m_depths.SetStartDepth(p.m_startDepth);
    const bool advanced = IsAdvanced();
    if (advanced) {
        ok = ReadFormulaField(w, Allowance, p.m_allowance, p.m_allowanceFormula, true) && ok;
    } else {
        p.m_allowance = 0.0;
        p.m_allowanceFormula.clear();
    }
    // Side and direction come from the members rather than from the buttons, which is why whatever
    // changes the record must also update the members.
    p.m_cutDirection = m_direction;
    p.m_profileType = m_side;
    p.m_doFluting = false;
    // Testing the layout first means the check box is asked for only where the advanced layout is
    // in use.
    p.m_projectToolpath = advanced && w.GetCheck(ProjectToolpath) == 1;
    dx.Text(ToolpathName, p.m_toolpathName);
    if (advanced)
        (void)m_tabs.ExchangePages(true);
    p.m_keepStartPoints = advanced && w.GetCheck(KeepStartPoints) == 1;
    // The control for the step depth is the one the simple layout uses for the ramp distance. The
    // sign is dropped: a typed -3 is stored as 3.
    if (IsStepped()) {
        double depth = p.m_inlayStepDepth, width = p.m_inlayStepWidth;
        ok = ReadNumberField(w, RampDistanceOrStepDepth, depth) && ok;
        ok = ReadNumberField(w, StepWidth, width) && ok;
        p.m_inlayStepDepth = std::fabs(depth);
        p.m_inlayStepWidth = std::fabs(width);
    }
    if (!advanced) {
        m_settings.ramping.m_doRamping = w.GetCheck(Ramping) == 1;
        ok = ReadNumberField(w, RampDistanceOrStepDepth, m_settings.ramping.m_rampingDistance) && ok;
        // The simple layout offers no choice of ramp type, so it is fixed here.
        m_settings.ramping.m_rampingType = 1;
        p.m_useTabs = w.GetCheck(UseTabs) == 1;
        ok = ReadNumberField(w, TabLength, p.m_tabLength) && ok;
        ok = ReadNumberField(w, TabThickness, p.m_tabThickness) && ok;
        p.m_tabs3d = false;
        // Cleared first so that order options chosen in the advanced layout do not mix with the
        // fixed set of 0, 2 and 6.
        m_settings.sequencing.Clear();
        for (int option : {0, 2, 6})
            m_settings.sequencing.SetOption(option, true);
    }
    if (!ok)
        m_exchangeFailed = true; // a refused field keeps the record's last good value
}

// Shows the record in the controls, the reverse of ReadSaving, and changes nothing in it. Side and
// direction are again taken from the members.
void uiProfileMachineForm::WriteLoading()
{
    utIDialogWindow& w = Window();
    const mcProfileParameterData& p = m_settings.params;
    WriteFormulaField(w, StartDepth, p.m_startDepth, p.m_startDepthFormula);
    WriteFormulaField(w, CutDepth, p.m_cutDepth, p.m_cutDepthFormula);
    if (w.HasControl(AdvancedLayout))
        w.SetCheck(AdvancedLayout, p.m_showAdvancedOptions ? 1 : 0);
    w.SetCheck(SideOutside, m_side == 0);
    w.SetCheck(SideInside, m_side == 1);
    w.SetCheck(SideOn, m_side == 2);
    w.SetCheck(DirectionClimb, m_direction == 0);
    w.SetCheck(DirectionConventional, m_direction == 1);
    const bool advanced = IsAdvanced();
    if (advanced) {
        WriteFormulaField(w, Allowance, p.m_allowance, p.m_allowanceFormula);
        w.SetCheck(KeepStartPoints, p.m_keepStartPoints ? 1 : 0);
        w.SetCheck(ProjectToolpath, p.m_projectToolpath ? 1 : 0);
        (void)m_tabs.ExchangePages(false);
    }
    ShowToolpathPosition(w, m_posData, SafeZ, HomePosition);
    w.SetControlText(ToolpathName, p.m_toolpathName);
    // This branch and the simple one below write the same control, so a form must not be stepped
    // and simple at once; the ramp distance would replace the step depth.
    if (IsStepped()) {
        WriteDrillNumber(w, RampDistanceOrStepDepth, p.m_inlayStepDepth);
        WriteDrillNumber(w, StepWidth, p.m_inlayStepWidth);
    }
    if (!advanced) {
        w.SetCheck(Ramping, m_settings.ramping.m_doRamping ? 1 : 0);
        WriteDrillNumber(w, RampDistanceOrStepDepth, m_settings.ramping.m_rampingDistance);
        w.SetCheck(UseTabs, p.m_useTabs ? 1 : 0);
        WriteDrillNumber(w, TabLength, p.m_tabLength);
        WriteDrillNumber(w, TabThickness, p.m_tabThickness);
    }
}

// Brings the enabled states, pictures and labels in line with the record. It reads the record
// rather than the fields, apart from the ramping box.
bool uiProfileMachineForm::UpdateWindowControls(utIDialogWindow& w)
{
    const mcProfileParameterData& p = m_settings.params;
    const bool advanced = IsAdvanced();
    if (advanced && !IsStepped()) {
        ShowPassCount();
        w.EnableControl(EditPasses, m_tool != nullptr);
    }
    // Walks all six pictures and turns on just one: inside (1) with conventional direction (1)
    // gives 297, and the other five go off.
    const int shown = SideDirectionImage(m_side, m_direction);
    for (int image = 293; image <= 298; ++image)
        SetImageState(image, image == shown ? 1 : 0);
    if (advanced) {
        // An allowance has no meaning when cutting on the vector (type 2), and it is also
        // unavailable while corners are being sharpened.
        const bool allowance = p.m_profileType != 2 && !SharpensCorners();
        w.EnableControl(AllowanceCaption, allowance);
        w.EnableControl(Allowance, allowance);
        (void)m_tabs.UpdatePages();
    }
    ShowFormTool(w, m_tool.get(), {ToolText, SelectTool, EditTool});
    if (!advanced) {
        // Taken from the check box because its command only refreshes the controls. The tabs state
        // below comes from the record, which the tabs command has already switched.
        const bool ramping = w.GetCheck(Ramping) == 1;
        for (int id : {RampCaption, RampDistanceOrStepDepth, RampUnits})
            w.EnableControl(id, ramping);
        w.EnableControl(UseTabs, true);
        for (int id : {TabLength, TabLengthCaption, TabThickness, TabThicknessCaption, EditTabs, TabLengthUnits,
                       TabThicknessUnits})
            w.EnableControl(id, p.m_useTabs);
        ShowToolpathTabs = p.m_useTabs;
    }
    w.EnableControl(CalculateButton, m_tool != nullptr);
    // The inlay modes have one layout each, so there is nothing to switch to.
    if (GetMode() != 0)
        w.ShowControl(AdvancedLayout, false);
    return true;
}

void uiProfileMachineForm::ShowPassCount()
{
    // Can be called before the window exists and in layouts without a count, and does nothing in
    // either case.
    if (!HasWindow() || !Window().HasControl(PassCount))
        return;
    // Without a tool the count shows 0, even if the list still holds passes.
    const int passes = m_tool ? static_cast<int>(m_settings.depths.m_depths.GetCount()) : 0;
    Window().SetControlText(PassCount, FormatTextInt("%d", passes));
}

// The stepdown is asked for in the job's units, so a changed job needs a new pass list. Before the
// window exists there is nothing to refresh.
void uiProfileMachineForm::OnJobSetupChangedLate()
{
    if (HasWindow())
        RecomputePasses();
}

void uiProfileMachineForm::OnBackgroundColourChanged()
{
    if (IsAdvanced())
        m_tabs.SetPagesBackground(GetBackgroundColour());
}

// Shows where the chosen tool is filed when the pointer is over the tool text. Other controls, or
// no tool, get an empty tip.
std::string uiProfileMachineForm::GetImageToolTip(int id)
{
    if (id == ToolText && m_tool)
        return m_tool->GetData().m_groupPath;
    return {};
}

// Rebuilds the pass list from the depth now in the field and the tool's stepdown, discarding edits
// made by hand. Callers that want to keep such edits have to check first, as ChooseTool does.
void uiProfileMachineForm::RecomputePasses()
{
    if (HasWindow()) {
        double depth = m_settings.params.m_cutDepth;
        // If the text is no number, as while it is being typed, the last good depth is used. The
        // sign is dropped, so -12 counts as 12.
        if (ReadNumberField(Window(), CutDepth, depth))
            m_settings.params.m_cutDepth = std::fabs(depth);
    }
    const double stepdown = m_tool ? m_tool->GetStepdown(IsMetric()) : 0.0;
    m_settings.depths.BuildPasses(m_settings.params.m_cutDepth, stepdown);
    ShowPassCount();
}

// The passes are rebuilt only if the depth was really written, which leaves a hand-edited list
// alone otherwise.
void uiProfileMachineForm::SetCutDepthFromVectorZ(double middleZ, double depthOffset)
{
    if (WriteCutDepthFromVectorZ(middleZ, depthOffset))
        RecomputePasses();
}

// Sets the member and the record together: ReadSaving copies from the member, while the controls'
// states are worked out from both.
void uiProfileMachineForm::SetSide(int side)
{
    m_side = side;
    m_settings.params.m_profileType = side;
    UpdateControls();
}

void uiProfileMachineForm::SetDirection(int direction)
{
    m_direction = direction;
    m_settings.params.m_cutDirection = direction;
    UpdateControls();
}

// Picks or edits the tool and replaces the form's own with the result. Editing needs a tool to
// start from.
void uiProfileMachineForm::ChooseTool(bool edit)
{
    if (edit && !m_tool)
        return;
    // The plain mode takes seven kinds; the inlay modes accept end mills only.
    const std::vector<int> kinds =
        GetMode() == 0
            ? std::vector<int>{mcToolType::EndMill,  mcToolType::RadiusedEndMill, mcToolType::VBit,
                               mcToolType::BallNose, mcToolType::Engraving,       mcToolType::RadiusedEngraving,
                               mcToolType::FormTool}
            : std::vector<int>{mcToolType::EndMill};
    std::unique_ptr<mcTool> picked = GetToolPicker().PickTool(kinds, m_tool.get(), edit);
    if (!picked)
        return;
    const bool metric = IsMetric();
    // Has to be read before the new tool is moved in, since that destroys the old one. With no
    // tool before it counts as 0, so a first tool normally causes the passes to be built.
    const double oldStepdown = m_tool ? m_tool->GetStepdown(metric) : 0.0;
    m_tool = std::move(picked);
    // Going from a stepdown of 3.0 to 3.0005 keeps the present list, while 3.0 to 2.5 rebuilds it.
    if (std::fabs(m_tool->GetStepdown(metric) - oldStepdown) > kStepdownChange)
        RecomputePasses();
    (void)UpdateData(true);
    UpdateControls();
}

// -- Calculate

bool uiProfileMachineForm::Validate()
{
    // With a window the controls are read first, and a refused field stops the calculation. The
    // read has to come before the flag is tested, because it sets it. Without a window the record
    // is checked as it stands.
    if (HasWindow() && (!UpdateData(true) || m_exchangeFailed))
        return false;
    if (!m_tool)
        return false;
    if (!m_tool->GetData().Validate(true, true, false, nullptr, false))
        return false;
    mcProfileParameterData& p = m_settings.params;
    if (IsStepped()) {
        unsigned refused = 0;
        // The first failing test decides the message. The cut must go deeper than the step: a cut
        // of 5 with a step of 5 is refused, a cut of 6 passes on to the next tests.
        if (p.m_cutDepth <= p.m_inlayStepDepth)
            refused = kCutNotBelowStep;
        else if (p.m_inlayStepDepth <= 0)
            refused = kNoStepDepth;
        else if (p.m_inlayStepWidth <= 0)
            refused = kNoStepWidth;
        if (refused) {
            ShowMessageId(refused, kInfoMessage);
            return false;
        }
    } else {
        // Step sizes can be loaded in every mode, so they are zeroed here to keep them out of a
        // toolpath that has no steps.
        p.m_inlayStepDepth = p.m_inlayStepWidth = 0.0;
    }
    return true;
}

// Supplies the steps as functions and leaves running them to RunToolpathCalculate. They capture
// this form and refer to local state, so they are meant for this call only.
mcToolpath* uiProfileMachineForm::OnCalculate()
{
    uiCalculateSteps steps;
    steps.validate = [this] { return Validate(); };
    steps.prepare = [this] {
        // Fills in a missing pass list and leaves an existing one, perhaps edited by hand, as it
        // is. The tool is used without a test, which relies on Validate having refused a missing
        // one.
        if (m_settings.depths.m_depths.GetCount() == 0)
            m_settings.depths.BuildPasses(m_settings.params.m_cutDepth, m_tool->GetStepdown(IsMetric()));
    };
    steps.create = [this](bool previews) -> mcToolpath* {
        if (!m_tool)
            return nullptr;
        // The live filter belongs to the base, so it is copied into the record just before the
        // toolpath is made from it; loading does the opposite.
        m_settings.filter = m_filter;
        return mcCreateProfileToolpath(m_settings, m_posData, m_tool.get(),
                                       {.interactive = true, .makePreview = previews});
    };
    steps.saveSettings = [this] { SaveSettings(); };
    mcToolpath* made = RunToolpathCalculate(steps, m_settings.params.m_objectId);
    // If no toolpath results, the start points are switched off.
    if (!made)
        ShowStartPoints = false;
    return made;
}

// -- Replacing the form

void uiProfileMachineForm::ToggleLayout()
{
    // The typed values go with the parcel: the controls are read first, as edit tabs does.
    if (HasWindow())
        (void)UpdateData(true);
    // Switched before both the save and the packing, so that each carries the new layout.
    m_settings.params.m_showAdvancedOptions = !m_settings.params.m_showAdvancedOptions;
    // The new form's constructor reads the layout flag from the stored settings and its template
    // is chosen before the parcel is unpacked. Without this save it would open with the old
    // template. It also comes before PackData because the tool is still here to be stored.
    SaveSettings();
    ShowStartPoints = false;
    Redraw2d();
    auto form = std::make_unique<uiProfileMachineForm>(PackData(), GetMode(), ShowsHeaders());
    // The ids are taken while the pointer still holds the form, as it is moved away in the call
    // that shows it.
    const int templateId = form->GetTemplateId(), caption = form->GetCaptionId(), icon = form->GetIconId();
    // Clearing the toolbox deletes this form: nothing of it is touched afterwards.
    RemoveAllFromToolpathToolbox();
    ShowToolpathForm(std::move(form), templateId, caption, icon);
}

void uiProfileMachineForm::OnEditPasses()
{
    // Passes depend on the tool's stepdown, so without a tool there is nothing to edit.
    if (!m_tool)
        return;
    if (HasWindow())
        (void)UpdateData(true);
    // The dialog writes the record only on OK.
    uiPassDepthDialog dialog(m_settings.params.m_cutDepth, m_tool.get(), &m_settings.depths);
    (void)GetAppShell().RunModalDialog(dialog);
    // Refreshed whether or not the dialog was accepted; after a cancel the count is simply the
    // same.
    ShowPassCount();
}

// Replaces this form with the tabs form. Everything that can fail is checked first, so that this
// form stays open if the other cannot be shown.
void uiProfileMachineForm::OnEditTabs()
{
    if (HasWindow())
        (void)UpdateData(true);
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (!document)
        return;
    if (document->GetSelection().GetCount() == 0) {
        ShowMessageId(kTextNothingSelected, kInfoMessage);
        return;
    }
    kcFormArguments arguments;
    arguments.document = document;
    // The tabs form is another share's; until it is registered the button does nothing.
    if (GetFormFactories().count(kcForms::uiTabForm.className) == 0)
        return;
    // Made before the toolbox is emptied, so a failure leaves the present form in place.
    std::unique_ptr<utTaskPanelDlg> tabs = MakeForm(kcForms::uiTabForm.className, arguments);
    if (!tabs)
        return;
    // This deletes the form, as in ToggleLayout, so only local variables and constants may be used
    // from here on.
    RemoveAllFromToolpathToolbox();
    ShowToolpathForm(std::move(tabs), kcForms::uiTabForm.templateId, 347, 275);
}

// The flag and the redraw come before the closing call, as the form should not be relied on after
// it.
void uiProfileMachineForm::OnClose()
{
    ShowStartPoints = false;
    Redraw2d();
    CloseToolpathForm();
}
