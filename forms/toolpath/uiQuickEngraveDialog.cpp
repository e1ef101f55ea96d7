/*
 * Sets up, calculates and saves an engraving toolpath, either along the outlines of the selected
 * vectors or as an offset or raster fill, with an optional nose cone. The record m_record is the
 * shared state: settings or an existing toolpath fill it, the data exchange moves it to and from
 * the controls, and OnCalculate hands it on with the tool, position data and vector filter. Its
 * m_objectId links the dialog to the toolpath last made, and a null id makes Save calculate first.
 * Two flags guard against the dialog's own actions: m_loading while controls are written,
 * m_changingSelection while it changes the selection.
 */
#include "forms/toolpath/uiQuickEngraveDialog.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/utXPGroupBox.h"
#include "cad/keEntityGroup.h"
#include "calc/creation/QuickEngraveToolpathCreation.h"
#include "calc/creation/mcToolpathEditForms.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiGeometrySelectorDialog.h"
#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppProgress.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/settings/utProfile.h"
#include "foundation/settings/utSettingsWalk.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/utStringTable.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcDefaultToolFile.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "toolpaths/mcToolpathTexts.h"
#include "tools/mcTool.h"

namespace {

// Reading and writing the default tool file both pass this number, so the two stay in step.
constexpr int kToolFileVersion = 1;
constexpr unsigned kFilterSelection = 809, kUserSelection = 808;
// The upper limit for nose-cone passes, applied alike to stored settings, typed text and the spin
// buttons.
constexpr int kMostPasses = 100;

// Null when no toolpath document is active, so callers test the result. It is looked up afresh on
// each call because the active document can change.
mcToolpathManager* ActiveManager()
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    return document ? &GetDocumentToolpathManager(document) : nullptr;
}

utParameterList* JobParameters()
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    return document ? document->GetJobParameters() : nullptr;
}

// Each length is kept once per unit system; a profile of an older version has only the plain
// key, which is read when the one of the job's units is missing.
std::string UnitKey(const char* key) { return std::string(key) + (IsMetric() ? "MM" : "Inches"); }

// In a metric job "Depth" is looked up as "DepthMM", then as "Depth", and if both are missing the
// value passed in comes back. The plain key's number is taken as it stands, without conversion.
double ReadLength(const char* key, double value)
{
    const std::string unitKey = UnitKey(key);
    if (ProfileHasString(uiQuickEngraveDialog::kSection, unitKey))
        return ProfileGetDouble(uiQuickEngraveDialog::kSection, unitKey, value);
    return ProfileGetDouble(uiQuickEngraveDialog::kSection, key, value);
}

// Writes the key of the current unit system and leaves the other one alone, so metric and inch
// values are remembered side by side.
void WriteLength(const char* key, double value)
{
    ProfileSetDouble(uiQuickEngraveDialog::kSection, UnitKey(key), value);
}

// A length row of the walk below.
template <class Walk, class Field> void WalkLength(Walk&, const char* key, Field& field)
{
    // The branch has to be chosen at compile time: SaveSettings is const, so its fields arrive as
    // const and the assignment would not compile there.
    if constexpr (Walk::kLoading)
        field = ReadLength(key, field);
    else
        WriteLength(key, field);
}

// The dialog's remembered settings, in the order they are written; the nose-cone flag is an int of
// the record kept as a bool key.
template <class Record, class Flag, class Walk> void WalkEngraveSettings(Record& r, Flag& doOutline, Walk& walk)
{
    // Loading and saving share this one walk, so their keys cannot drift apart. In the record
    // m_displayValue1 is the fill stepover, m_displayValue2 the nose-cone depth, m_displayInt1 the
    // nose-cone flag and m_displayInt2 the number of passes.
    WalkLength(walk, "Depth", r.m_cutDepth);
    WalkLength(walk, "FillStepover", r.m_displayValue1);
    walk.Double("RasterAngle", r.m_rasterAngle);
    WalkLength(walk, "NoseConeDepth", r.m_displayValue2);
    walk.Bool("UseRasterFill", r.m_doRaster);
    walk.Bool("RasterCrossHatch", r.m_do2ndRaster);
    walk.Bool("DoOutline", doOutline);
    bool noseCone = r.m_displayInt1 != 0;
    walk.Bool("UseNoseCone", noseCone);
    // Copied back when loading only, because the record is const during a save.
    if constexpr (Walk::kLoading)
        r.m_displayInt1 = noseCone ? 1 : 0;
    walk.Int("NoseConeNumPasses", r.m_displayInt2);
}

} // namespace

// Remembers the global move display flags and turns all three off for the life of the object.
// Nested scopes must end in reverse order, or an inner one restores its values over the outer
// one's.
mcMoveDisplayFlagsScope::mcMoveDisplayFlagsScope() : m_saved(GetMoveDisplayFlags())
{
    GetMoveDisplayFlags() = {false, false, false};
}

mcMoveDisplayFlagsScope::~mcMoveDisplayFlagsScope()
{
    GetMoveDisplayFlags() = m_saved;
    // The flags are restored first, so the repaint asked for here shows the moves with the old
    // settings.
    if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive())
        document->Invalidate3dView();
}

uiQuickEngraveDialog::uiQuickEngraveDialog()
    : mcToolpathSaver(kTemplateId, false, nullptr, nullptr, nullptr, JobParameters(), true, ActiveManager())
{
    DeclareFormClass(kSection);
    // Shown alone, without the toolbox's command groups.
    SetClearToolbox(true);
    // These values are the starting point that LoadSettings passes as fallbacks, so they must be
    // set before it runs.
    m_record.m_secondFlag = true; // engraving
    m_record.m_preserveArcs = false;
    m_record.m_displayValue1 = 0.0;
    m_record.m_doRaster = false;
    m_record.m_rasterAngle = 0.0;
    m_record.m_do2ndRaster = false;
    m_record.m_displayInt1 = 0;
    // 0.5 mm or 0.02 inch, chosen by the job's units when the dialog is constructed.
    m_record.m_displayValue2 = IsMetric() ? 0.5 : 0.02;
    m_record.m_displayInt2 = 1;
    (void)ToolpathPosForm::ValidatePositionData();
    mcToolpathPosData::GetDefault(m_posData);
    m_record.m_toolpathName =
        MakeDefaultToolpathName(LoadStringId(kNameFormat), DefaultNameCounter("QuickEngrave"), ActiveManager());

    MapCommand(CalculateButton, [this] { (void)OnCalculate(); });
    MapCommand(CloseButton, [] { CloseToolpathForm(); });
    MapCommand(SelectTool, [this] { ChooseTool(false); });
    MapCommand(EditTool, [this] { ChooseTool(true); });
    // Each of these choices changes which other controls apply, so they all go through Refresh.
    for (int id : {Outline, Fill, OffsetFill, RasterFill, CrossHatch, NoseCone})
        MapCommand(id, [this] { Refresh(); });
    MapCommand(NoseConeSpin, utNotify::SpinUp, [this] { StepPasses(+1); });
    MapCommand(NoseConeSpin, utNotify::SpinDown, [this] { StepPasses(-1); });
    MapCommand(SelectVectors, [this] { OnSelectVectors(); });
    if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive())
        (void)kcSelectionMonitor::Attach(&document->GetSelection());
    // A newly typed name drops the link to the toolpath made earlier, so the next Calculate adds
    // another one. The m_loading test keeps the dialog's own writing of the name from doing the
    // same.
    MapCommand(ToolpathName, utNotify::EditChange, [this] {
        if (!m_loading)
            m_record.m_objectId = GUID::Null();
    });
}

uiQuickEngraveDialog::~uiQuickEngraveDialog() = default;

// -- Settings

void uiQuickEngraveDialog::LoadSettings()
{
    utSettingsLoad walk(kSection);
    WalkEngraveSettings(m_record, m_doOutline, walk);
    // A stored count outside the range is pulled in: 0 becomes 1 and 500 becomes 100.
    m_record.m_displayInt2 = std::clamp(m_record.m_displayInt2, 1, kMostPasses);
    std::vector<std::unique_ptr<mcTool>> tools =
        ReadDefaultToolFile(DefaultToolFilePath(kToolFile), kToolFileVersion, 1);
    // The tool is replaced only when the file gave exactly one; otherwise m_tool stays as it was.
    if (tools.size() == 1 && tools.front())
        m_tool = std::move(tools.front());
}

void uiQuickEngraveDialog::SaveSettings() const
{
    utSettingsSave walk(kSection);
    WalkEngraveSettings(m_record, m_doOutline, walk);
    m_posData.WriteSettings("Material");
    (void)WriteDefaultToolFile(DefaultToolFilePath(kToolFile), kToolFileVersion, {m_tool.get()});
}

// -- Reading a toolpath

bool uiQuickEngraveDialog::LoadFromToolpath(mcToolpath* toolpath)
{
    // Read into a local first, so a toolpath that cannot be read leaves the present tool in place.
    std::unique_ptr<mcTool> tool;
    if (!ReadQuickEngraveParameters(toolpath, m_doOutline, m_record, m_filter, tool))
        return false;
    m_tool = std::move(tool);
    (void)SelectToolpathVectors(toolpath, m_filter);
    return true;
}

// -- The window

bool uiQuickEngraveDialog::OnInitDialog()
{
    // A null id means the record is not tied to a toolpath, so the remembered settings apply. With
    // an id they are skipped, as they would overwrite the values read from that toolpath.
    if (m_record.m_objectId.IsNull())
        LoadSettings();
    // While this is set, UpdateControls returns early and changes to the name box are ignored, so
    // the first filling of the controls has no side effects.
    m_loading = true;
    const bool shown = mcToolpathSaver::OnInitDialog();
    MapCommand(IdSave, [this] { OnSaveToolpath(); });
    utIDialogWindow& w = Window();
    // Headers that the template lacks are skipped. The boxes are kept in m_headers because they
    // must outlive this function.
    for (int id : {HeaderTop, HeaderCut, HeaderFill, HeaderPosition, HeaderOutput})
        if (w.HasControl(id)) {
            auto box = std::make_unique<utXPGroupBox>();
            box->AttachToDialogControl(*this, id);
            box->ApplyStandardLook();
            m_headers.push_back(std::move(box));
        }
    const std::string units = DrillUnitsText();
    for (int id : {DepthUnits, StepoverUnits, NoseConeUnits})
        w.SetControlText(id, units);
    UpdateDeviceControls();
    // Tiled output is written panel by panel: the device choice does not apply.
    if (mcDicedPanelManager* tiling = GetManager().GetDicedPanelManager(false); tiling && tiling->IsEnabled())
        for (int id : {IdOutputToDevice, IdDeviceCaption, IdDeviceName, IdChoosePrinter})
            w.ShowControl(id, false);
    // Must be cleared before the call below, which would otherwise return without setting a single
    // control.
    m_loading = false;
    UpdateControls();
    return shown;
}

void uiQuickEngraveDialog::DoDataExchange(utDataExchange& dx)
{
    mcToolpathSaver::DoDataExchange(dx);
    if (!HasWindow())
        return;
    utIDialogWindow& w = Window();
    if (dx.IsSaving()) {
        // In the lines that follow the read stands left of && ok, so every field is read even
        // after an earlier one failed.
        bool ok = ReadNumberField(w, Depth, m_record.m_cutDepth);
        ok = ReadNumberField(w, FillStepover, m_record.m_displayValue1) && ok;
        ok = ReadNumberField(w, NoseConeDepth, m_record.m_displayValue2) && ok;
        ok = ReadNumberField(w, RasterAngle, m_record.m_rasterAngle) && ok;
        // A minus sign on a length is dropped, so -2 is taken as 2. The raster angle is left out
        // and keeps its sign.
        for (double* length : {&m_record.m_cutDepth, &m_record.m_displayValue1, &m_record.m_displayValue2})
            *length = std::fabs(*length);
        // Fill and OffsetFill are not read: each is the opposite of Outline or RasterFill, as the
        // writing half below shows.
        m_doOutline = w.GetCheck(Outline) == 1;
        m_record.m_doRaster = w.GetCheck(RasterFill) == 1;
        m_record.m_do2ndRaster = w.GetCheck(CrossHatch) == 1;
        m_record.m_displayInt1 = w.GetCheck(NoseCone) == 1 ? 1 : 0;
        double passes = m_record.m_displayInt2;
        ok = ReadNumberField(w, NoseConePasses, passes) && ok;
        // A typed 2.6 is rounded to 3 passes, and 250 is limited to 100.
        m_record.m_displayInt2 = std::clamp(int(std::lround(passes)), 1, kMostPasses);
        m_record.m_toolpathName = w.GetControlText(ToolpathName);
        // OnCalculate refuses to run while this is set. Refresh and StepPasses do not look at it,
        // so they carry on after a bad entry.
        m_exchangeFailed = !ok;
        return;
    }
    // The earlier value is put back at the end rather than false, because this also runs inside
    // OnInitDialog, where the flag must stay set.
    const bool loading = std::exchange(m_loading, true);
    w.SetControlText(Depth, FormatLength(m_record.m_cutDepth));
    w.SetControlText(FillStepover, FormatLength(m_record.m_displayValue1));
    w.SetControlText(NoseConeDepth, FormatLength(m_record.m_displayValue2));
    w.SetControlText(RasterAngle, FormatDouble(m_record.m_rasterAngle, 0, 1, 1));
    w.SetCheck(Outline, m_doOutline ? 1 : 0);
    w.SetCheck(Fill, m_doOutline ? 0 : 1);
    w.SetCheck(OffsetFill, m_record.m_doRaster ? 0 : 1);
    w.SetCheck(RasterFill, m_record.m_doRaster ? 1 : 0);
    w.SetCheck(CrossHatch, m_record.m_do2ndRaster ? 1 : 0);
    w.SetCheck(NoseCone, m_record.m_displayInt1 != 0 ? 1 : 0);
    w.SetControlText(NoseConePasses, std::to_string(m_record.m_displayInt2));
    ShowToolpathPosition(w, m_posData, SafeZ, HomePosition);
    w.SetControlText(ToolpathName, m_record.m_toolpathName);
    m_loading = loading;
}

// Brings enabled states, pictures and texts in line with the record, and answers whether there is
// a tool. It does not read the controls; Refresh does that first.
bool uiQuickEngraveDialog::UpdateControls()
{
    if (!HasWindow() || m_loading)
        return m_tool != nullptr;
    utIDialogWindow& w = Window();
    const bool fill = !m_doOutline;
    // The raster choice counts only while filling. With outline chosen, m_doRaster keeps its value
    // for later but its controls are disabled.
    const bool raster = fill && m_record.m_doRaster;
    // Exactly one of the four pictures is on. With fill, raster and cross-hatch all set, raster is
    // true and the second-raster flag moves the mark from RasterPicture to CrossHatchPicture.
    SetImageState(OutlinePicture, m_doOutline ? 1 : 0);
    SetImageState(OffsetPicture, fill && !raster ? 1 : 0);
    SetImageState(RasterPicture, raster && !m_record.m_do2ndRaster ? 1 : 0);
    SetImageState(CrossHatchPicture, raster && m_record.m_do2ndRaster ? 1 : 0);
    for (int id : {TitleFill, FillStepover, StepoverUnits, OffsetFill, RasterFill})
        w.EnableControl(id, fill);
    for (int id : {RasterCaption, RasterAngle, RasterAngleUnits, CrossHatch})
        w.EnableControl(id, raster);
    const bool nose = m_record.m_displayInt1 != 0;
    for (int id :
         {NoseConeDepthCaption, NoseConeDepth, NoseConeUnits, NoseConePassesCaption, NoseConePasses, NoseConeSpin})
        w.EnableControl(id, nose);
    ShowFormTool(w, m_tool.get(), {ToolText, SelectTool, EditTool});
    // Selecting has to stay possible without a tool, since Calculate is disabled until there is
    // one.
    w.EnableControl(SelectTool, true);
    w.SetControlText(SelectionText, LoadStringId(m_filter.filterUsed ? kFilterSelection : kUserSelection));
    w.EnableControl(CalculateButton, m_tool != nullptr);
    return m_tool != nullptr;
}

void uiQuickEngraveDialog::Refresh()
{
    (void)UpdateData(true);
    UpdateControls();
}

// The controls are read first so that the step starts from what was typed: 7 in the box and a step
// up gives 8. At 1 or 100 a step outwards changes nothing.
void uiQuickEngraveDialog::StepPasses(int delta)
{
    (void)UpdateData(true);
    m_record.m_displayInt2 = std::clamp(m_record.m_displayInt2 + delta, 1, kMostPasses);
    Window().SetControlText(NoseConePasses, std::to_string(m_record.m_displayInt2));
}

void uiQuickEngraveDialog::ChooseTool(bool edit)
{
    ChooseFormTool(*this, m_tool, CuttingToolKinds({mcToolType::DiamondDrag}), edit);
}

// -- Calculate and save

mcToolpath* uiQuickEngraveDialog::OnCalculate()
{
    // Without a window the record is used as it stands. With one, a failed exchange or an
    // unreadable number stops the calculation before anything is saved or hidden.
    if (HasWindow() && (!UpdateData(true) || m_exchangeFailed))
        return nullptr;
    if (!m_tool || !m_tool->GetData().Validate(true, true, false, nullptr, false))
        return nullptr;
    // Held by pointer so that the busy state can be ended early, before the 3D view is shown.
    auto busy = std::make_unique<utWorkingFlag>();
    // Saved before calculating, so the settings are remembered even if no toolpath results.
    SaveSettings();
    if (mcToolpathManager* manager = ActiveManager())
        manager->HideAll();
    // Read once, so the creation call and the choice of view afterwards work from the same answer.
    const bool previews = GetCreate2dToolpathPreviews();
    mcToolpath* made = CreateQuickEngraveToolpath(m_doOutline, m_record, m_posData, m_filter, m_tool.get(),
                                                  {.interactive = true, .makePreview = previews});
    if (!made) {
        // The next Calculate adds a toolpath of its own.
        m_record.m_objectId = GUID::Null();
        return nullptr;
    }
    // Kept so that the next Calculate passes this id along and Save can recognise the toolpath as
    // the dialog's own.
    m_record.m_objectId = made->GetId();
    // With no 2D preview to look at, the result is shown in the 3D view, after a simulation if the
    // document has no model yet.
    if (!previews)
        if (KorvaneCadDoc* document = KorvaneCadDoc::GetActive()) {
            if (!document->HasSimulationModel())
                (void)document->SimulateToolpath();
            busy.reset();
            document->Show3dView();
        }
    return made;
}

void uiQuickEngraveDialog::OnSaveToolpath()
{
    // With no toolpath yet, one is calculated first, and a failed calculation ends the save.
    // Success also sets m_objectId, which the comparison below relies on.
    if (m_record.m_objectId.IsNull() && !OnCalculate())
        return;
    mcToolpath* current = GetManager().GetCurrentToolpath();
    if (!current)
        return;
    if (current->GetId() != m_record.m_objectId) {
        // Another toolpath is current: saving it instead would write a file the user did not ask for.
        mcShowToolpathMessage(kOtherToolpathMessage);
        return;
    }
    // A toolpath calculated without 2D previews is saved like any other.
    mcToolpathSaver::OnSave();
}

// -- The vectors

void uiQuickEngraveDialog::OnSelectVectors()
{
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (!document)
        return;
    // Engraving here selects vectors without regard to tool diameter, and open vectors are allowed
    // as well as closed ones.
    m_filter.allowToolDia = false;
    m_filter.SetToolDiameter(0.0);
    m_filter.allowOpen = true;
    bool filterUsed = m_filter.filterUsed;
    // Holding Ctrl skips the dialog and applies the present filter again straight away.
    if (!IsKeyDown(kKeyControl)) {
        // Selection changes made from here on are the dialog's own. Without the flag, Changed
        // would take them for the user's and switch the filter off.
        const bool was = std::exchange(m_changingSelection, true);
        // Cancel puts the filter and the selection back itself.
        uiGeometrySelectorDialog dialog(&m_filter, true, false, document);
        dialog.useFilter = m_filter.filterUsed;
        const bool chosen = GetAppShell().RunModalDialog(dialog) == IDOK;
        // Restored before the cancel test, so leaving early cannot leave the flag set.
        m_changingSelection = was;
        if (!chosen)
            return;
        filterUsed = dialog.useFilter;
    }
    std::unique_ptr<keEntityGroup> group = m_filter.SelectMatching(document->GetLayerManager(), nullptr, nullptr);
    const bool was = std::exchange(m_changingSelection, true);
    if (group)
        (void)document->SelectGroup(group.get());
    m_changingSelection = was;
    // The filter counts as used only if it was asked for and a group came back; with no group the
    // text returns to the user's selection.
    m_filter.filterUsed = group && filterUsed;
    UpdateControls();
}

// Called when the selection changes. A change from outside this dialog means the vectors no longer
// come from the filter, so the filter mark is dropped and the caption follows.
void uiQuickEngraveDialog::Changed()
{
    if (m_changingSelection || !m_filter.filterUsed)
        return;
    m_filter.filterUsed = false;
    if (HasWindow())
        Window().SetControlText(SelectionText, LoadStringId(kUserSelection));
}
