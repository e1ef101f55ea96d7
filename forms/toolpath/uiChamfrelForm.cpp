/*
 * Runs the form for a chamfrel toolpath: a carving tool, an optional flat bottom and an optional
 * second tool that clears the flat area. The settings hold two records, the chamfrel's own and a
 * pocket's for the flat area, and depths, direction and name are copied from the form into the
 * pocket so that the two agree. ReadSaving and WriteLoading carry values between window and
 * records, and UpdateWindowControls derives from them what is enabled. Calculate validates,
 * prepares the pocket record and then creates, in that order.
 */
#include "forms/toolpath/uiChamfrelForm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "calc/creation/mcToolpathEditForms.h"
#include "components/KorvaneModelManager.h"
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
#include "foundation/text/mcKeyedTexts.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "output/mcMaterialSetup.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr const char* kFormName = "uiChamfrelForm";
constexpr const char* kToolFile = "Chamfrel.default";
constexpr int kToolFileVersion = 1;
constexpr unsigned kInfoMessage = 128;
constexpr unsigned kTextNotUsed = 257, kTextNoTool = 258;
constexpr unsigned kTextFlatOff = 261, kFlatDepthNotAboveZero = 262, kAreaClearWider = 276;
constexpr int32_t kSelectionOrderOption = 10;

// One decimal, so 60 reads as 60.0 in the message.
std::string AngleText(double degrees)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", degrees);
    return text;
}

// A missing tool fails the check as well, so callers need no null test of their own.
bool ToolPassesCheck(const mcTool* tool) { return tool && tool->GetData().Validate(true, true, false, nullptr, false); }

} // namespace

// Picks the diagram for the clearing strategy. Offset gives 291 for direction 1 and 292 otherwise;
// raster gives 439 for profile type 0 whatever the direction, and 442 or 443 for other types.
// UpdateWindowControls turns the direction buttons off in that same 439 case.
int uiChamfrelForm::StrategyImage(const mcPocketParameterData& pocket)
{
    if (!pocket.m_doRaster)
        return pocket.m_cutDirection == 1 ? 291 : 292;
    if (pocket.m_pocketProfileType == 0)
        return 439;
    return pocket.m_cutDirection == 1 ? 442 : 443;
}

uiChamfrelForm::uiChamfrelForm(bool headers) : ToolpathFormPattern(headers, kTemplateId, kCaptionId)
{
    DeclareFormClass(kFormName);
    SetClearToolbox(true);
    SetSelectionControls(false);
    (void)ValidatePositionData();
    mcToolpathPosData::GetDefault(m_posData);
    m_settings.chamfrel.m_toolpathName = NewToolpathName(kNameFormat, "Chamfrel");

    MapCommand(CalculateButton, [this] { (void)OnCalculate(); });
    MapCommand(CloseButton, [] { CloseToolpathForm(); });
    MapCommand(FlatBottom, [this] { OnFlatBottom(); });
    MapCommand(UseAreaClearTool, [this] {
        bool& use = m_settings.chamfrel.m_useAreaClearTool;
        // The command flips the flag itself and then sets the box to match. ReadSaving takes the
        // flag from the box, so the two must not differ.
        use = !use;
        if (HasWindow())
            Window().SetCheck(UseAreaClearTool, use ? 1 : 0);
        UpdateControls();
    });
    // The first argument picks the tool slot (true is area clearance), the second asks for editing
    // rather than choosing.
    MapCommand(SelectTool, [this] { ChooseTool(false, false); });
    MapCommand(EditTool, [this] { ChooseTool(false, true); });
    MapCommand(SelectAreaClearTool, [this] { ChooseTool(true, false); });
    MapCommand(EditAreaClearTool, [this] { ChooseTool(true, true); });
    for (int direction : {0, 1})
        MapCommand(direction == 0 ? DirectionClimb : DirectionConventional, [this, direction] {
            // Both copies are set at once, since UpdateControls picks the diagram from the
            // pocket's direction.
            m_direction = direction;
            m_settings.pocket.m_cutDirection = direction;
            UpdateControls();
        });
    for (int id : {StrategyOffset, StrategyRaster, Ramping})
        MapCommand(id, [this] { OnRefreshControls(); });
}

uiChamfrelForm::~uiChamfrelForm() = default;

const mcTool* uiChamfrelForm::GetSelectedTool(double* cutDepth) const
{
    // The depth is optional for the caller. Without a flat bottom it is 0, even though the record
    // still remembers a flat depth.
    if (cutDepth)
        *cutDepth = m_settings.chamfrel.m_doFlatBottom ? m_settings.chamfrel.m_flatDepth : 0.0;
    return m_carvingTool.get();
}

// The area clearance box can stay ticked while the flat bottom is off, so both flags are needed to
// tell whether the second tool counts.
bool uiChamfrelForm::AreaClearInUse() const
{
    return m_settings.chamfrel.m_doFlatBottom && m_settings.chamfrel.m_useAreaClearTool;
}

// -- Settings

void uiChamfrelForm::LoadSettings(bool withDefaultTools)
{
    mcChamfrelParameterData& c = m_settings.chamfrel;
    mcPocketParameterData& p = m_settings.pocket;
    utSettingsLoad walk(kFormName);
    WalkChamfrelSettings(c, p, walk);
    mcToolpathPosData::GetDefault(m_posData);
    m_posData.Validate();
    // A stored 7 becomes 1 and a stored -1 becomes 0, so one of the two direction buttons is sure
    // to be checked.
    p.m_cutDirection = std::clamp(p.m_cutDirection, 0, 1);
    m_direction = p.m_cutDirection;
    // LoadFromToolpath stops here, as the toolpath brings its own tools.
    if (!withDefaultTools)
        return;
    // Both tools come from a file read whole, or neither does.
    mcDefaultTools read = ReadDefaultTools(
        DefaultToolFilePath(kToolFile), [](int32_t version) { return version == kToolFileVersion; },
        [](int32_t, int32_t) { return 2; });
    // With a count other than two the tools the form already has stay in place.
    if (read.tools.size() != 2)
        return;
    m_carvingTool = std::move(read.tools[0]);
    // The second stored as a reference to the first (one object stored twice) is no area
    // clearance tool; an equal tool of its own is one.
    if (read.repeated[1])
        m_flatTool.reset();
    else
        m_flatTool = std::move(read.tools[1]);
}

// -- Reading a toolpath

bool uiChamfrelForm::LoadFromToolpath(mcToolpath* toolpath)
{
    if (!toolpath)
        return false;
    // The remembered settings go in first as a base, and the toolpath's own values are then read
    // over them. The other order would lose the toolpath's values.
    LoadSettings(false);
    // Read into locals, so a failed read leaves the form's tools untouched.
    std::unique_ptr<mcTool> carving, flat;
    if (!ReadChamfrelParameters(toolpath, m_settings, carving, flat))
        return false;
    m_carvingTool = std::move(carving);
    m_flatTool = std::move(flat);
    m_filter = m_settings.filter;
    mcChamfrelParameterData& c = m_settings.chamfrel;
    mcPocketParameterData& p = m_settings.pocket;
    (void)EvaluateCarvingFormula(c.m_startDepth, c.m_startDepthFormula);
    // The flat depth doubles as the pocket's cut depth, so value and formula are copied together.
    // When there is no formula, or it fails, the pocket keeps what was read.
    if (EvaluateCarvingFormula(c.m_flatDepth, c.m_flatDepthFormula)) {
        p.m_cutDepth = c.m_flatDepth;
        p.m_cutDepthFormula = c.m_flatDepthFormula;
    }
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    // Measuring needs an open document with something selected; otherwise the stored flat depth
    // stands.
    if (m_filter.setDepthFromGeometry && document && document->GetSelection().GetCount() > 0) {
        double depth = c.m_flatDepth;
        if (!DepthFromMaterialAtSelection(m_filter, *toolpath, c.m_startDepth, true, depth))
            return false;
        c.m_flatDepth = p.m_cutDepth = depth;
        // The measured depth replaces the formulas. One left behind would be shown in the field in
        // place of the number, and the next read of the window would bring its old value back.
        c.m_flatDepthFormula.clear();
        p.m_cutDepthFormula.clear();
    }
    m_direction = std::clamp<int32_t>(p.m_cutDirection, 0, 1);
    p.m_cutDirection = m_direction;
    return true;
}

// -- The window

bool uiChamfrelForm::OnInitDialog()
{
    // Remembered settings and default tools are for a new toolpath; one with an id keeps what
    // LoadFromToolpath gave it.
    if (m_settings.chamfrel.m_toolpathId.IsNull())
        LoadSettings(true);
    // Created once and then kept, so repeated calculations from this form carry the same group id.
    if (m_settings.chamfrel.m_calculationGroupId.IsNull())
        m_settings.chamfrel.m_calculationGroupId = GUID::Create();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    for (int id : {HeaderTop, HeaderDepths, HeaderCarveTool, HeaderFlat, HeaderBottom})
        SetUpHeader(id);
    (void)UpdateData(true);
    ShowUnits({StartUnits, FlatUnits, RampUnits});
    UpdateControls();
    return true;
}

void uiChamfrelForm::ReadSaving(utDataExchange&)
{
    utIDialogWindow& w = Window();
    mcChamfrelParameterData& c = m_settings.chamfrel;
    mcPocketParameterData& p = m_settings.pocket;
    bool ok = ReadCarvingDepth(w, StartDepth, c.m_startDepth, c.m_startDepthFormula);
    // The pocket starts where the chamfrel does. After a refused field these are the last good
    // values, so the copies still agree.
    p.m_startDepth = c.m_startDepth;
    p.m_startDepthFormula = c.m_startDepthFormula;
    c.m_useAreaClearTool = w.GetCheck(UseAreaClearTool) == 1;
    c.m_doFlatBottom = w.GetCheck(FlatBottom) == 1;
    // The box has to be read before the depth: while it is off the field holds a text instead of a
    // number, and reading it would be refused and block Calculate.
    if (c.m_doFlatBottom) {
        // Each read stands before "&& ok", so one refused field does not keep the later ones from
        // being read.
        ok = ReadCarvingDepth(w, FlatDepth, c.m_flatDepth, c.m_flatDepthFormula) && ok;
        p.m_cutDepth = c.m_flatDepth;
        p.m_cutDepthFormula = c.m_flatDepthFormula;
    } else {
        // The field shows that no flat depth is used; the record keeps the value for later.
        p.m_cutDepth = 0.0;
        p.m_cutDepthFormula.clear();
    }
    // With neither button checked the last direction is kept.
    if (w.GetCheck(DirectionClimb) == 1)
        m_direction = 0;
    else if (w.GetCheck(DirectionConventional) == 1)
        m_direction = 1;
    p.m_cutDirection = m_direction;
    // Offset has no flag of its own: it is the state in which raster is off.
    p.m_doRaster = w.GetCheck(StrategyRaster) == 1;
    ok = ReadNumberField(w, RasterAngle, p.m_rasterAngle) && ok;
    p.m_doRamping = w.GetCheck(Ramping) == 1;
    ok = ReadNumberField(w, RampDistance, p.m_rampDistance) && ok;
    c.m_toolpathName = w.GetControlText(ToolpathName);
    c.m_projectToolpath = w.GetCheck(ProjectToolpath) == 1;
    c.m_useSelectionOrder = w.GetCheck(UseSelectionOrder) == 1;
    mcSequencingData& sequencing = m_settings.sequencing;
    // The options are rebuilt on each read, so those of a loaded toolpath last until the window is
    // first read.
    sequencing.Clear();
    if (c.m_useSelectionOrder)
        sequencing.SetOption(kSelectionOrderOption, true);
    else
        for (int option : {10, 0, 2, 6})
            sequencing.SetOption(option, true);
    // Kept for ValidateTools, which refuses to calculate while a field holds something unreadable.
    m_exchangeFailed = !ok;
}

void uiChamfrelForm::WriteLoading()
{
    utIDialogWindow& w = Window();
    const mcChamfrelParameterData& c = m_settings.chamfrel;
    const mcPocketParameterData& p = m_settings.pocket;
    ShowCarvingDepth(w, StartDepth, c.m_startDepth, c.m_startDepthFormula);
    w.SetCheck(UseAreaClearTool, c.m_useAreaClearTool ? 1 : 0);
    w.SetCheck(FlatBottom, c.m_doFlatBottom ? 1 : 0);
    if (c.m_doFlatBottom)
        ShowCarvingDepth(w, FlatDepth, c.m_flatDepth, c.m_flatDepthFormula);
    else
        w.SetControlText(FlatDepth, LoadStringId(kTextFlatOff));
    ShowCarvingPosition(w, m_posData, SafeZ, HomePosition);
    w.SetControlText(ToolpathName, c.m_toolpathName);
    w.SetCheck(DirectionClimb, m_direction == 0 ? 1 : 0);
    w.SetCheck(DirectionConventional, m_direction == 1 ? 1 : 0);
    w.SetCheck(StrategyOffset, p.m_doRaster ? 0 : 1);
    w.SetCheck(StrategyRaster, p.m_doRaster ? 1 : 0);
    w.SetControlText(RasterAngle, FormatDouble(p.m_rasterAngle, 0, 1, 1));
    w.SetCheck(Ramping, p.m_doRamping ? 1 : 0);
    w.SetControlText(RampDistance, FormatLength(p.m_rampDistance));
    w.SetCheck(ProjectToolpath, c.m_projectToolpath ? 1 : 0);
    w.SetCheck(UseSelectionOrder, c.m_useSelectionOrder ? 1 : 0);
}

void uiChamfrelForm::OnFlatBottom()
{
    mcChamfrelParameterData& c = m_settings.chamfrel;
    c.m_doFlatBottom = !c.m_doFlatBottom;
    // Once the box is ticked ReadSaving reads the field as a depth, so the remembered depth has to
    // replace the text right away. With a remembered depth of 3, switching off and on again brings
    // 3 back.
    if (HasWindow()) {
        utIDialogWindow& w = Window();
        w.SetCheck(FlatBottom, c.m_doFlatBottom ? 1 : 0);
        // Off: the field says so, and FlatDepth stays what it was for when it comes on again.
        if (c.m_doFlatBottom)
            ShowCarvingDepth(w, FlatDepth, c.m_flatDepth, c.m_flatDepthFormula);
        else
            w.SetControlText(FlatDepth, LoadStringId(kTextFlatOff));
    }
    UpdateControls();
}

bool uiChamfrelForm::UpdateWindowControls(utIDialogWindow& w)
{
    const mcChamfrelParameterData& c = m_settings.chamfrel;
    const mcPocketParameterData& p = m_settings.pocket;
    // The two pictures are a pair, of which one shows at a time.
    SetImageState(kImageNoFlatBottom, c.m_doFlatBottom ? 0 : 1);
    SetImageState(kImageFlatBottom, c.m_doFlatBottom ? 1 : 0);
    w.EnableControl(FlatDepth, c.m_doFlatBottom);
    w.EnableControl(FlatUnits, c.m_doFlatBottom);
    ShowCarvingTool(w, m_carvingTool.get(), ToolText, SelectTool, EditTool);
    w.EnableControl(UseAreaClearTool, c.m_doFlatBottom);
    const bool areaClear = AreaClearInUse();
    if (areaClear) {
        // ShowCarvingTool enables this button just when there is no tool, so it is enabled here
        // for the case that it was turned off below and a tool is present.
        w.EnableControl(SelectAreaClearTool, true);
        ShowCarvingTool(w, m_flatTool.get(), AreaClearToolText, SelectAreaClearTool, EditAreaClearTool);
    } else {
        // The label says the tool is not used, but m_flatTool is kept and shows again when area
        // clearance comes back on.
        w.SetControlText(AreaClearToolText, LoadStringId(kTextNotUsed));
        for (int id : {AreaClearToolText, SelectAreaClearTool, EditAreaClearTool})
            w.EnableControl(id, false);
    }
    const int diagram = StrategyImage(p);
    // StrategyImage does not return 440 or 441; they are in the list so that they are switched off
    // with the rest.
    for (int image : {291, 292, 439, 440, 441, 442, 443})
        SetImageState(image, image == diagram ? 1 : 0);
    // The strategy fields need the second tool to be both in use and chosen. The ramp and raster
    // fields below further depend on their own boxes.
    const bool options = areaClear && m_flatTool;
    for (int id : {TitleFlatArea, StrategyOffset, StrategyRaster})
        w.EnableControl(id, options);
    // Offset clearing has a direction in each case; raster has one unless its profile type is 0.
    const bool direction = options && (!p.m_doRaster || p.m_pocketProfileType != 0);
    for (int id : {DirectionCaption, DirectionClimb, DirectionConventional})
        w.EnableControl(id, direction);
    for (int id : {RasterAngleCaption, RasterAngle, RasterAngleUnits})
        w.EnableControl(id, options && p.m_doRaster);
    w.EnableControl(Ramping, options);
    for (int id : {RampCaption, RampDistance, RampUnits})
        w.EnableControl(id, options && p.m_doRamping);
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    KorvaneModelManager* models = document ? document->GetModelManager() : nullptr;
    // Without a model manager the box is hidden; with one but no composite relief it is shown
    // disabled.
    w.ShowControl(ProjectToolpath, models != nullptr);
    w.EnableControl(ProjectToolpath, models && models->GetCompositeRelief());
    // The carving tool alone is enough unless area clearance is in use, which needs the second
    // tool too.
    w.EnableControl(CalculateButton, m_carvingTool && (!areaClear || m_flatTool));
    return true;
}

std::string uiChamfrelForm::GetImageToolTip(int id)
{
    // Ids other than the two tool labels give no tool and so an empty tip, as does a label whose
    // tool is not chosen.
    const mcTool* tool = id == ToolText ? m_carvingTool.get() : id == AreaClearToolText ? m_flatTool.get() : nullptr;
    return tool ? tool->GetData().m_groupPath : std::string();
}

void uiChamfrelForm::ChooseTool(bool areaClear, bool edit)
{
    // A reference to the slot, so the same code serves both tools and the assignment below lands
    // in the right member.
    std::unique_ptr<mcTool>& slot = areaClear ? m_flatTool : m_carvingTool;
    // There is nothing to edit in an empty slot.
    if (edit && !slot)
        return;
    const std::vector<int> kinds =
        areaClear ? std::vector<int>{mcToolType::EndMill, mcToolType::Engraving, mcToolType::BallNose}
                  : std::vector<int>{mcToolType::VBit, mcToolType::BallNose, mcToolType::Engraving,
                                     mcToolType::RadiusedEngraving};
    std::unique_ptr<mcTool> picked = GetToolPicker().PickTool(kinds, slot.get(), edit);
    // No tool picked: the slot and the window stay as they were.
    if (!picked)
        return;
    // Typed values are taken into the records before the tool changes and the controls are updated
    // from those records.
    if (HasWindow())
        (void)UpdateData(true);
    slot = std::move(picked);
    UpdateControls();
}

// -- Calculate

bool uiChamfrelForm::ValidateTools()
{
    // Reads the window first, so the checks below see what is typed now. Without a window the
    // settings are checked as they stand.
    if (HasWindow() && (!UpdateData(true) || m_exchangeFailed))
        return false;
    if (!ToolPassesCheck(m_carvingTool.get()))
        return false;
    const mcChamfrelParameterData& c = m_settings.chamfrel;
    if (c.m_doFlatBottom) {
        // Written as a negated comparison so that a NaN is refused along with 0. With the flat
        // bottom off the depth is not checked, as it is merely remembered.
        if (!(c.m_flatDepth > 0.0)) {
            ShowMessageId(kFlatDepthNotAboveZero, kInfoMessage);
            return false;
        }
        if (c.m_useAreaClearTool && !ToolPassesCheck(m_flatTool.get()))
            return false;
    }
    if (m_flatTool && AreaClearInUse()) {
        const double carving = m_carvingTool->GetAngle(), clearing = m_flatTool->GetAngle();
        // This informs and does not stop the calculation: a clearing tool of 90 with a carving
        // tool of 60 shows the message and goes on. A carving angle of 0 skips the comparison.
        if (carving > 0.0 && clearing > carving)
            ShowMessage(mcFormatText(LoadStringId(kAreaClearWider), {AngleText(clearing), AngleText(carving)}),
                        kInfoMessage);
    }
    return true;
}

mcToolpath* uiChamfrelForm::OnCalculate()
{
    // Set by the prepare step and read by the create step, hence declared out here and captured by
    // reference. Both steps run before this method returns, and it stays null unless the box is
    // ticked and a tool is there.
    const mcTool* passed = nullptr;
    uiCalculateSteps steps;
    steps.validate = [this] { return ValidateTools(); };
    steps.prepare = [this, &passed] {
        mcChamfrelParameterData& c = m_settings.chamfrel;
        mcPocketParameterData& p = m_settings.pocket;
        // Cleared first, so an allowance from an earlier calculation with a clearing tool does not
        // linger.
        p.m_rasterAllowance = 0.0;
        if (c.m_useAreaClearTool && m_flatTool) {
            // A tenth of the flat radius, or of the radius for a tool without a flat (a ball nose).
            const bool metric = IsMetric();
            const double flat = m_flatTool->GetFlatRadius(metric);
            // A flat radius of 3 gives 0.3; a ball nose of radius 4 has no flat and gives 0.4.
            p.m_rasterAllowance = 0.1 * (flat > 0.0 ? flat : m_flatTool->GetRadius(metric));
            passed = m_flatTool.get();
        }
        p.m_cutDepth = c.m_flatDepth;
        // The chamfrel record is the source for these shared values, and the pocket's copies are
        // refreshed just before creating.
        p.m_tolerance = c.m_tolerance;
        p.m_startDepth = c.m_startDepth;
        p.m_toolpathName = c.m_toolpathName;
        c.m_preserveArcs = false;
        // The form works on its own m_filter, so the settings need its present state before they
        // are handed over.
        m_settings.filter = m_filter;
    };
    steps.create = [this, &passed](bool previews) -> mcToolpath* {
        return mcCreateChamfrelToolpath(m_settings, m_posData, m_carvingTool.get(), passed,
                                        {.interactive = true, .makePreview = previews});
    };
    // The create function saves the settings and default tools of an interactive success.
    return RunToolpathCalculate(steps, m_settings.chamfrel.m_toolpathId);
}
