/*
 * Collects the settings of a texture toolpath, calculates it and exchanges the pattern with
 * texture files. m_record is the centre: ReadSaving fills it from the window, WriteLoading shows
 * it, and the profile, an existing toolpath or a texture file can supply its values. Sliders are
 * kept as positions from 0 to 100 and become random ratios only in ApplyTextureSliders, just
 * before a calculation. Calculating and saving a file both pass through ValidateInputs, which
 * reads the window first, so they work on what the user sees.
 */
#include "forms/toolpath/uiTextureForm.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "calc/creation/TextureToolpathCreation.h"
#include "calc/creation/TextureToolpathRules.h"
#include "calc/creation/kcTextureFile.h"
#include "components/KorvaneModelManager.h"
#include "components/cmJobDocument.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/files/utDataFolders.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppOpenFileDialog.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/uiProgressBar.h"
#include "foundation/settings/utProfile.h"
#include "foundation/text/utMessages.h"
#include "foundation/text/utStringTable.h"
#include "output/mcMaterialSetup.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcTool.h"

namespace {

constexpr unsigned kTextProgress = 339, kTextFileName = 334, kTextFilter = 335;
constexpr unsigned kMsgCannotSave = 338, kMsgWriteFailed = 336;
constexpr const char* kStartDepthKey = "StartDepth";

// A number with 3 decimals (mm) or 4 (inch), trailing zeros dropped but one decimal kept, and the
// units mark.
std::string LengthText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, IsMetric() ? "%.3f" : "%.4f", value);
    std::string out = text;
    // Stops at the digit after the point: 2.500 becomes 2.5 and 3.000 becomes 3.0, while 0.1250 in
    // inches becomes 0.125.
    while (out.size() > 2 && out.back() == '0' && out[out.size() - 2] != '.')
        out.pop_back();
    return out + (IsMetric() ? " mm" : "\"");
}

// The value of a length field (a number or a formula), made positive; none for anything else.
std::optional<double> FieldValue(utIDialogWindow& window, int id)
{
    double value = 0.0;
    // The formula is read and dropped: this only probes a field for UpdateWindowControls, and the
    // record is left untouched.
    std::string formula;
    if (!ReadFormulaField(window, id, value, formula, false))
        return std::nullopt;
    return value;
}

// A random value's base from its field, made positive, with the field's formula.
bool ReadRandomBase(utIDialogWindow& window, int id, utRandomValue& value, std::string& formula)
{
    // Starts from the present base, and a field that cannot be read returns before SetValue, so
    // the old value stays in the record.
    double base = value.GetBaseValue();
    if (!ReadFormulaField(window, id, base, formula, false))
        return false;
    value.SetValue(base);
    return true;
}

// Ties a member of the record to its profile key. LoadSettings and SaveSettings walk the same
// table, so a value is read back under the name it was written with, and a new one needs only a
// new row.
struct RandomKey {
    utRandomValue mcTextureParameterData::*value;
    const char* name;
};
// The key names are what stored settings are found by, and they need not match the members:
// m_overlap is kept under Stepalong. Changing one would lose the user's saved value.
constexpr RandomKey kRandomKeys[] = {{&mcTextureParameterData::m_length, "Length"},
                                     {&mcTextureParameterData::m_depth, "Depth"},
                                     {&mcTextureParameterData::m_stepover, "Stepover"},
                                     {&mcTextureParameterData::m_overlap, "Stepalong"},
                                     {&mcTextureParameterData::m_angle, "Angle"}};

struct SliderKey {
    int32_t mcTextureParameterData::*position;
    const char* name;
};
constexpr SliderKey kSliderKeys[] = {{&mcTextureParameterData::m_lengthSlider, "LengthSliderVal"},
                                     {&mcTextureParameterData::m_depthSlider, "DepthSliderVal"},
                                     {&mcTextureParameterData::m_stepoverSlider, "StepoverSliderVal"},
                                     {&mcTextureParameterData::m_overlapSlider, "OverlapSliderVal"}};

// Limits a position to 0 to 100, so -5 gives 0 and 130 gives 100. It is applied to profile values
// and window positions alike, so the ratio functions called in this code get no position outside
// that range.
int32_t SliderPosition(int32_t position) { return position < 0 ? 0 : position > 100 ? 100 : position; }

} // namespace

// Turns the four slider positions into the lowest and highest ratio of each random value. Length
// and depth share one rule; stepover and overlap have their own. The positions themselves are not
// changed, so calling it again gives the same ratios.
void ApplyTextureSliders(mcTextureParameterData& record)
{
    const TextureRatios length = TextureLengthRatios(SliderPosition(record.m_lengthSlider));
    const TextureRatios depth = TextureLengthRatios(SliderPosition(record.m_depthSlider));
    const TextureRatios stepover = TextureStepoverRatios(SliderPosition(record.m_stepoverSlider));
    const TextureRatios overlap = TextureOverlapRatios(SliderPosition(record.m_overlapSlider));
    record.m_length.SetRatios(length.Min, length.Max);
    record.m_depth.SetRatios(depth.Min, depth.Max);
    record.m_stepover.SetRatios(stepover.Min, stepover.Max);
    record.m_overlap.SetRatios(overlap.Min, overlap.Max);
}

uiTextureForm::uiTextureForm(bool headers)
    : ToolpathToolForm(headers, kTemplateId, kCaptionId, {ToolText, SelectTool, EditTool}, CuttingToolKinds({10}))
{
    DeclareFormClass(kSection);
    (void)ValidatePositionData();
    mcToolpathPosData::GetDefault(m_posData);
    // A new form starts with a generated name; the user can change it in the name field, which
    // ReadSaving copies back.
    m_record.m_toolpathName = NewToolpathName(kNameFormat, "Texture");
    SetClearToolbox(true);

    MapCommand(CalculateButton, [this] { (void)OnCalculate(); });
    MapCommand(CloseButton, [] { CloseToolpathForm(); });
    MapCommand(SaveTexture, [this] { OnSaveTexture(); });
    MapCommand(LoadTexture, [this] { OnLoadTexture(); });
    MapCommand(SelectionIsPattern, [this] { OnRefreshControls(); });
    // These are the four fields that decide whether Calculate and Save are enabled, so every edit
    // checks them again. Angle, start depth and boundary offset play no part in that test.
    for (int id : {Length, Depth, Stepover, Overlap})
        MapCommand(id, utNotify::EditChange, [this] { OnRefreshControls(); });
    // A slider has no influence on which controls are enabled, so scrolling refreshes the labels
    // alone.
    for (int id : {LengthSlider, DepthSlider, StepoverSlider, OverlapSlider})
        MapCommand(id, utNotify::Scroll, [this] { ShowSliderLabels(); });
}

uiTextureForm::~uiTextureForm() = default;

std::string uiTextureForm::GetImageToolTip(int id)
{
    if (id == ToolText)
        return ToolpathToolForm::GetImageToolTip(id);
    // Shows the formula behind a number for the fields that keep one. Angle and Overlap are read
    // as plain numbers and have no formula to show.
    switch (id) {
    case StartDepth: return m_record.m_startDepthFormula;
    case Length: return m_record.m_lengthFormula;
    case Depth: return m_record.m_depthFormula;
    case Stepover: return m_record.m_stepoverFormula;
    default: return {};
    }
}

// -- Settings

void uiTextureForm::LoadSettings()
{
    for (const RandomKey& key : kRandomKeys)
        (m_record.*key.value).LoadFromProfile(kSection, key.name);
    // The value already in the record serves as the default, so a missing key changes nothing.
    m_record.m_startDepth = ProfileGetDouble(kSection, kStartDepthKey, m_record.m_startDepth);
    // Stored positions are limited on the way in, because a profile may hold any integer.
    for (const SliderKey& key : kSliderKeys)
        m_record.*key.position = SliderPosition(ProfileGetInt(kSection, key.name, m_record.*key.position));
    LoadFormDefaults(m_posData, m_tool, kToolFile);
}

void uiTextureForm::SaveSettings() const
{
    for (const RandomKey& key : kRandomKeys)
        (m_record.*key.value).SaveToProfile(kSection, key.name);
    ProfileSetDouble(kSection, kStartDepthKey, m_record.m_startDepth);
    for (const SliderKey& key : kSliderKeys)
        ProfileSetInt(kSection, key.name, m_record.*key.position);
    SaveFormDefaults(m_posData, m_tool.get(), kToolFile);
}

bool uiTextureForm::LoadFromToolpath(mcToolpath* toolpath)
{
    if (!toolpath)
        return false;
    // The tool is read into a local first, so a failed read leaves the form with the tool it had.
    std::unique_ptr<mcTool> tool;
    if (!ReadTextureParameters(toolpath, m_record, m_filter, tool))
        return false;
    m_tool = std::move(tool);
    return true;
}

// -- The window

bool uiTextureForm::OnInitDialog()
{
    // Only a record without a toolpath id takes the saved settings. One read from an existing
    // toolpath must keep its own values, and the profile would overwrite them here.
    if (m_record.m_toolpathId.IsNull())
        LoadSettings();
    if (!uiMachiningTemplateDialog::OnInitDialog())
        return false;
    for (int id : {HeaderTop, HeaderTool, HeaderOptions})
        SetUpHeader(id);
    utIDialogWindow& w = Window();
    // The range is set before UpdateData(false) places the sliders, so that the positions are put
    // on the 0 to 100 scale they are stored in.
    for (int id : {LengthSlider, DepthSlider, StepoverSlider, OverlapSlider})
        w.SetRange(id, 0, 100);
    (void)UpdateData(false);
    ShowUnits({StartUnits, DepthUnits, LengthUnits, StepoverUnits, OffsetUnits});
    UpdateControls();
    return true;
}

void uiTextureForm::ReadSaving(utDataExchange&)
{
    utIDialogWindow& w = Window();
    mcTextureParameterData& r = m_record;
    bool ok = ReadFormulaField(w, StartDepth, r.m_startDepth, r.m_startDepthFormula, false);
    // The read stands before "&& ok" on purpose: the other way round, one bad field would
    // short-circuit the rest and their values would not reach the record.
    ok = ReadRandomBase(w, Length, r.m_length, r.m_lengthFormula) && ok;
    ok = ReadRandomBase(w, Depth, r.m_depth, r.m_depthFormula) && ok;
    ok = ReadRandomBase(w, Stepover, r.m_stepover, r.m_stepoverFormula) && ok;
    double angle = r.m_angle.GetBaseValue();
    ok = ReadNumberField(w, Angle, angle) && ok;
    r.m_angle.SetValue(angle);
    double percent = 0.0;
    if (ReadNumberField(w, Overlap, percent)) {
        // The field holds a percentage and the record a fraction. When the rule asks for a
        // write-back, the field is set to 99, the highest value UpdateWindowControls accepts.
        const TextureOverlap overlap = TextureOverlapFromPercent(percent);
        r.m_overlap.SetValue(overlap.Fraction);
        if (overlap.WriteBack)
            w.SetControlText(Overlap, "99");
    } else {
        ok = false;
    }
    // Only positions are taken here; the ratios in the record stay as they were until
    // ApplyTextureSliders runs.
    r.m_lengthSlider = SliderPosition(w.GetPos(LengthSlider));
    r.m_depthSlider = SliderPosition(w.GetPos(DepthSlider));
    r.m_stepoverSlider = SliderPosition(w.GetPos(StepoverSlider));
    r.m_overlapSlider = SliderPosition(w.GetPos(OverlapSlider));
    r.m_toolpathName = w.GetControlText(ToolpathName);
    r.m_projectToolpath = w.GetCheck(ProjectToolpath) == 1;
    r.m_selectionIsPattern = w.GetCheck(SelectionIsPattern) == 1;
    ok = ReadNumberField(w, BoundaryOffset, r.m_boundaryOffsetDist) && ok;
    // The result goes into a flag because this method returns nothing; ValidateInputs tests it
    // right after UpdateData(true).
    m_exchangeFailed = !ok;
}

void uiTextureForm::WriteLoading()
{
    utIDialogWindow& w = Window();
    const mcTextureParameterData& r = m_record;
    WriteFormulaField(w, StartDepth, r.m_startDepth, r.m_startDepthFormula);
    WriteFormulaField(w, Length, r.m_length.GetBaseValue(), r.m_lengthFormula);
    WriteFormulaField(w, Depth, r.m_depth.GetBaseValue(), r.m_depthFormula);
    WriteFormulaField(w, Stepover, r.m_stepover.GetBaseValue(), r.m_stepoverFormula);
    WriteDrillNumber(w, Angle, r.m_angle.GetBaseValue());
    // The reverse of the conversion in ReadSaving: a stored fraction of 0.25 is shown as 25.
    WriteDrillNumber(w, Overlap, r.m_overlap.GetBaseValue() * 100.0);
    w.SetPos(LengthSlider, r.m_lengthSlider);
    w.SetPos(DepthSlider, r.m_depthSlider);
    w.SetPos(StepoverSlider, r.m_stepoverSlider);
    w.SetPos(OverlapSlider, r.m_overlapSlider);
    ShowToolpathPosition(w, m_posData, SafeZ, HomePosition);
    w.SetControlText(ToolpathName, r.m_toolpathName);
    w.SetCheck(ProjectToolpath, r.m_projectToolpath ? 1 : 0);
    w.SetCheck(SelectionIsPattern, r.m_selectionIsPattern ? 1 : 0);
    WriteDrillNumber(w, BoundaryOffset, r.m_boundaryOffsetDist);
}

// Positions come from the sliders as they stand now, base values from the record. Length and depth
// show the smallest value the slider allows, so a base of 10 with a minimum ratio of 0.5 reads
// 5.0.
void uiTextureForm::ShowSliderLabels()
{
    if (!HasWindow())
        return;
    utIDialogWindow& w = Window();
    const TextureRatios length = TextureLengthRatios(SliderPosition(w.GetPos(LengthSlider)));
    const TextureRatios depth = TextureLengthRatios(SliderPosition(w.GetPos(DepthSlider)));
    const TextureRatios stepover = TextureStepoverRatios(SliderPosition(w.GetPos(StepoverSlider)));
    w.SetControlText(LengthLabel, LengthText(m_record.m_length.GetBaseValue() * length.Min));
    w.SetControlText(DepthLabel, LengthText(m_record.m_depth.GetBaseValue() * depth.Min));
    // The two escaped bytes are the plus-minus sign in UTF-8; the label gives the spread around
    // the stepover, not a smallest value.
    w.SetControlText(StepoverLabel, "\xC2\xB1" + LengthText(m_record.m_stepover.GetBaseValue() * stepover.Max));
    w.SetControlText(OverlapLabel, std::to_string(SliderPosition(w.GetPos(OverlapSlider))) + " %");
}

bool uiTextureForm::UpdateWindowControls(utIDialogWindow& w)
{
    ShowTool();
    // An unreadable field counts as not positive, so it disables the buttons just as zero does.
    const auto positive = [&w](int id) {
        const std::optional<double> value = FieldValue(w, id);
        return value && *value > 0.0;
    };
    double overlap = 0.0;
    const bool good = positive(Length) && positive(Depth) && positive(Stepover) &&
                      ReadNumberField(w, Overlap, overlap) && overlap <= 99.0;
    w.EnableControl(CalculateButton, m_tool && good);
    w.EnableControl(SaveTexture, m_tool && good);
    // Loading needs a tool but no valid fields, since the file brings its own values and is scaled
    // to the tool's radius.
    w.EnableControl(LoadTexture, m_tool != nullptr);
    ShowSliderLabels();
    // The selected vectors are the strokes: the pattern's controls have nothing to say.
    const bool pattern = w.GetCheck(SelectionIsPattern) != 1;
    // Depth and its slider are missing from this list because strokes taken from the selection
    // still need a depth.
    for (int id : {Length, LengthSlider, LengthLabel, LengthUnits, TitleLength, CaptionLength, Overlap, OverlapSlider,
                   OverlapLabel, TitleOverlap, CaptionOverlap, Stepover, StepoverSlider, StepoverLabel, StepoverUnits,
                   TitleStepover, Angle, TitleAngle, CaptionAngle})
        w.EnableControl(id, pattern);
    cmJobDocument* job = GetActiveDocument();
    KorvaneModelManager* models = job ? job->GetModelManager() : nullptr;
    // The box is hidden when there is no model manager, and shown but disabled when there is one
    // without a composite relief to project onto.
    w.ShowControl(ProjectToolpath, models != nullptr);
    w.EnableControl(ProjectToolpath, models && models->GetCompositeRelief());
    return m_tool != nullptr && good;
}

// -- Calculate

bool uiTextureForm::ValidateInputs()
{
    // Without a window there is nothing to read, and the record is checked as it stands.
    if (HasWindow() && (!UpdateData(true) || m_exchangeFailed))
        return false;
    // Written as "not greater than zero" so that a value that is not a number is refused too; a
    // plain "<= 0" would let it through.
    if (!(m_record.m_length.GetBaseValue() > 0.0) || !(m_record.m_stepover.GetBaseValue() > 0.0) || !m_tool)
        return false;
    return m_tool->GetData().Validate(true, true, false, nullptr, false);
}

mcToolpath* uiTextureForm::OnCalculate()
{
    uiCalculateSteps steps;
    steps.validate = [this] { return ValidateInputs(); };
    // The ratios have to be derived before the toolpath is created, since ReadSaving brings the
    // record only new base values and slider positions.
    steps.prepare = [this] { ApplyTextureSliders(m_record); };
    steps.create = [this](bool) -> mcToolpath* {
        uiProgressBar progress(LoadStringId(kTextProgress), true);
        mcToolpath* made = CreateTextureToolpath(true, m_record, m_posData, m_filter, m_tool.get(), &progress);
        // The bar is closed before the result is handed back, whether or not a toolpath was made.
        progress.Close();
        return made;
    };
    steps.saveSettings = [this] { SaveSettings(); };
    return RunToolpathCalculate(steps, m_record.m_toolpathId);
}

// -- The texture file

bool uiTextureForm::SaveTextureFile(const std::filesystem::path& path)
{
    // This also reads the window into the record, so the file gets the values on screen and not
    // those of the last calculation.
    if (!ValidateInputs()) {
        (void)ShowMessageId(kMsgCannotSave);
        return false;
    }
    // ValidateInputs has already refused a form without a tool, so in practice this catches the
    // empty path, which fails without a message.
    if (!m_tool || path.empty())
        return false;
    const bool metric = IsMetric();
    const kcTextureFileData data = TextureFileFromRecord(m_record, m_tool->GetFlatRadius(metric), !metric);
    if (!WriteTextureFile(path, data)) {
        (void)ShowMessageId(kMsgWriteFailed);
        return false;
    }
    return true;
}

bool uiTextureForm::LoadTextureFile(const std::filesystem::path& path)
{
    if (!m_tool || path.empty())
        return false;
    // The file is read into a local, so a file that cannot be read leaves the record and the
    // window as they were.
    kcTextureFileData data;
    const kcTextureReadError error = ReadTextureFile(path, data);
    if (error != kcTextureReadError::None) {
        // An error comes with either a string id or its own text; an id of 0 means that the text
        // is to be shown.
        const kcTextureMessage message = TextureReadMessage(error);
        if (message.StringId != 0)
            (void)ShowMessageId(static_cast<unsigned>(message.StringId));
        else
            (void)ShowMessage(message.Text);
        return false;
    }
    // Scaling has to come first: once ApplyTextureFile has copied the data into the record, a
    // change to data would have no effect.
    ScaleTextureToTool(data, m_tool->GetFlatRadius(IsMetric()));
    ApplyTextureFile(data, m_record);
    // The fields must show the new record at once, because the next ValidateInputs reads them back
    // and would bring the old values in again.
    if (HasWindow()) {
        (void)UpdateData(false);
        UpdateControls();
    }
    return true;
}

void uiTextureForm::OnSaveTexture()
{
    if (!m_tool)
        return;
    utSaveFileDialogRequest request;
    request.defaultExtension = "ktexture";
    request.filter = LoadStringId(kTextFilter);
    // Proposes the last texture file used, or the default name in the vector textures folder when
    // there is none yet.
    request.defaultName = m_lastTextureFile.empty() ? (GetVectorTexturesFolder() / LoadStringId(kTextFileName)).string()
                                                    : m_lastTextureFile.string();
    const std::optional<std::string> chosen = ShowSaveFileDialog(request);
    // The path is remembered only after a successful write, so a cancelled or failed save keeps
    // the earlier proposal.
    if (chosen && SaveTextureFile(*chosen))
        m_lastTextureFile = *chosen;
}

void uiTextureForm::OnLoadTexture()
{
    if (!m_tool)
        return;
    utOpenFileDialogRequest request;
    request.defaultExtension = "ktexture";
    request.filter = LoadStringId(kTextFilter);
    request.overwritePrompt = true;
    // Opens in the folder of the last file. Save and load share m_lastTextureFile, so a texture
    // just loaded is also the name proposed for the next save.
    request.startFolder =
        m_lastTextureFile.empty() ? GetVectorTexturesFolder().string() : m_lastTextureFile.parent_path().string();
    const std::optional<std::string> chosen = ShowOpenFileDialog(request);
    if (chosen && LoadTextureFile(*chosen))
        m_lastTextureFile = *chosen;
}
