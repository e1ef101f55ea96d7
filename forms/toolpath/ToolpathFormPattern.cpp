/*
 * Carries a toolpath form from its defaults through its controls to a finished toolpath and back
 * to saved defaults. A form is filled from its settings section, the default position data and the
 * default tool file; a calculation then validates, creates, saves and either hands over to the
 * preview or stays open. The tool picker and the data exchange work on the same records, so
 * controls are read before anything rewrites them. The template helpers stack rows downwards, each
 * answering the y where the next row starts.
 */
#include "forms/toolpath/ToolpathFormPattern.h"

#include <cmath>
#include <cstdio>
#include <map>

#include "app/FormulaField.h"
#include "document/KorvaneAppShell.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/uiDrillForm.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/services/AppJobUnits.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/AppProgress.h"
#include "foundation/services/utDialogTemplate.h"
#include "foundation/settings/AppDefaults.h"
#include "foundation/text/utStringTable.h"
#include "platform/ProfileStore.h"
#include "toolpaths/mcIToolpathDocument.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "tools/mcTool.h"

namespace {

// Bounds the search for a free name, and is also what ends it for a format without a placeholder,
// whose name stays the same however far the counter goes.
constexpr int kLastCounter = 99;
constexpr unsigned kTextNoTool = 258;
constexpr int kToolFileVersion = 1;
constexpr int kCommandPreviewToolpaths = 32913;

// The hand-over to the preview of a form that names none of its own: the 3D view comes to the
// front, and the preview form replaces the calculating form once its command has returned.
void ShowToolpathPreview()
{
    GetAppShell().Show3dView();
    PostMainWindowCommand(kCommandPreviewToolpaths);
}

// Puts the counter in place of the first "%d", skipping its two characters: "Cut %d left" with 3
// becomes "Cut 3 left". Any other percent sign stays as it is.
std::string FillCounter(std::string_view format, int counter)
{
    // Only the one placeholder is filled: the format is a translated text, never handed to printf.
    const size_t at = format.find("%d");
    if (at == std::string_view::npos)
        return std::string(format);
    std::string name(format.substr(0, at));
    name += std::to_string(counter);
    name += format.substr(at + 2);
    return name;
}

} // namespace

int& DefaultNameCounter(std::string_view kind)
{
    // The transparent comparison lets find take the string_view without building a string. A map
    // keeps its elements in place when others are added, so a reference handed out earlier stays
    // good.
    static std::map<std::string, int, std::less<>> counters;
    auto found = counters.find(kind);
    if (found == counters.end())
        found = counters.emplace(std::string(kind), 1).first;
    return found->second;
}

std::string MakeDefaultToolpathName(std::string_view format, int& counter, const mcToolpathManager* manager)
{
    std::string name = FillCounter(format, counter);
    // With "Cut 1" and "Cut 2" taken and the counter at 1, the loop stops at "Cut 3" and leaves
    // the caller's counter at 3, where the next search for this kind begins. Without a manager the
    // first name is taken unchecked.
    while (manager && manager->NameExists(name) && counter < kLastCounter)
        name = FillCounter(format, ++counter);
    return name;
}

std::string NewToolpathName(unsigned nameFormat, std::string_view kind)
{
    mcIToolpathDocument* document = GetActiveToolpathDocument();
    return MakeDefaultToolpathName(LoadStringId(nameFormat), DefaultNameCounter(kind),
                                   document ? &GetDocumentToolpathManager(document) : nullptr);
}

mcToolpath* RunToolpathCalculate(const uiCalculateSteps& steps, GUID& editedId)
{
    if (!steps.validate || !steps.validate() || !steps.create)
        return nullptr;
    // Held by pointer so that the busy state can end early, before the preview is shown; on the
    // other paths it ends with the function.
    auto busy = std::make_unique<utWorkingFlag>();
    // Ctrl and the previews setting are read before the creation, so a key pressed or released
    // during a long calculation does not change the outcome.
    const bool ctrl = IsKeyDown(kKeyControl);
    const bool previews = GetCreate2dToolpathPreviews();
    if (steps.prepare)
        steps.prepare();
    mcToolpath* toolpath = steps.create(previews);
    KorvaneCadDoc* document = KorvaneCadDoc::GetActive();
    if (!toolpath) {
        // A null id means that no toolpath is being edited, so there are no previews to remove.
        // RunCancellableCalculate relies on this: it nulls its copy of the id to keep them.
        if (document && !editedId.IsNull())
            document->DeleteToolpathPreviews(editedId, true);
        return nullptr;
    }
    if (steps.saveSettings) {
        // The form's values go to the profile in one write: each write syncs the file to disk,
        // which costs far more than the values themselves.
        ProfileStore::Batch batch(ProfileStore::Program());
        steps.saveSettings();
    }
    // Handing over returns without touching editedId, which stays as the caller passed it; the id
    // is taken over further down, where the form remains open.
    if (!ctrl && GetSwapTo3dWhenCalcToolpath()) {
        busy.reset();
        if (steps.showPreview)
            steps.showPreview();
        else
            ShowToolpathPreview();
        return toolpath;
    }
    if (editedId.IsNull())
        editedId = toolpath->GetId();
    return toolpath;
}

bool ReadFormulaField(utIDialogWindow& window, int id, double& value, std::string& formula, bool allowNegative)
{
    // The result is gathered in locals and handed over at the end, so a failure at any step leaves
    // both the value and the formula as they were.
    const std::string text = window.GetControlText(id);
    double read = 0.0;
    std::string readFormula;
    if (IsFormulaText(text)) {
        if (!EvaluateFormula(text, &read))
            return false;
        readFormula = text;
    } else if (!ReadNumberField(window, id, read)) {
        return false;
    }
    if (!std::isfinite(read))
        return false;
    // The sign is dropped from the value, not from the text: without negatives, a formula that
    // gives -3 yields 3 and keeps its wording, while a plain -3 yields 3 and an empty formula.
    value = allowNegative ? read : std::fabs(read);
    formula = std::move(readFormula);
    return true;
}

void WriteDrillNumber(utIDialogWindow& window, int id, double value)
{
    // False selects the direction from the records to the window.
    utDataExchange dx(window, false);
    dx.Text(id, value);
}

void WriteFormulaField(utIDialogWindow& window, int id, double value, const std::string& formula)
{
    if (formula.empty())
        WriteDrillNumber(window, id, value);
    else
        window.SetControlText(id, formula);
}

void LoadFormDefaults(mcToolpathPosData& posData, std::unique_ptr<mcTool>& tool, const char* toolFile)
{
    mcToolpathPosData::GetDefault(posData);
    posData.Validate();
    std::vector<std::unique_ptr<mcTool>> tools =
        ReadDefaultToolFile(DefaultToolFilePath(toolFile), kToolFileVersion, 1);
    // The tool is replaced by the first one read, so a missing or empty file leaves the form's
    // present tool in place.
    if (!tools.empty() && tools.front())
        tool = std::move(tools.front());
}

void SaveFormDefaults(const mcToolpathPosData& posData, const mcTool* tool, const char* toolFile)
{
    // The result of writing the tool file is dropped: a default that could not be stored does not
    // undo the calculation that succeeded.
    posData.WriteSettings("Material");
    (void)WriteDefaultToolFile(DefaultToolFilePath(toolFile), kToolFileVersion, {tool});
}

void ShowToolpathPosition(utIDialogWindow& window, const mcToolpathPosData& pos, int safeZ, int home)
{
    char text[96];
    // Safe Z has three decimals in metric and four otherwise, and the blank at the end parts it
    // from the units' name. snprintf cuts an overlong text at the buffer's size.
    std::snprintf(text, sizeof text, IsMetric() ? "%.3f " : "%.4f ", pos.GetSafeZ());
    window.SetControlText(safeZ, text + GetUnitsName());
    std::snprintf(text, sizeof text, "X:%4.2f Y:%4.2f Z:%4.2f", pos.GetHomeX(), pos.GetHomeY(), pos.GetHomeZ());
    window.SetControlText(home, text);
}

void ShowFormTool(utIDialogWindow& window, const mcTool* tool, uiToolControls controls)
{
    if (tool) {
        // A tool without a name of its own is shown by its size text.
        window.SetControlText(controls.text, tool->GetName().value_or(tool->GetSizeText()));
        window.EnableControl(controls.text, true);
        window.EnableControl(controls.edit, true);
    } else {
        window.SetControlText(controls.text, LoadStringId(kTextNoTool));
        window.EnableControl(controls.text, false);
        window.EnableControl(controls.select, true);
        window.EnableControl(controls.edit, false);
    }
}

std::string FormToolTip(int id, const mcTool* tool, uiToolControls controls)
{
    // Other controls answer an empty tooltip, so a form can try its own ids first and come here
    // last.
    if (id == controls.text && tool)
        return tool->GetData().m_groupPath;
    return {};
}

mcToolpath* RunCancellableCalculate(uiCalculateSteps steps, GUID& recordId,
                                    const std::function<mcToolpath*(bool makePreviews, bool& cancelled)>& create)
{
    // A working copy, so that nulling it on a cancel does not reach the form's record, which is
    // written only when a toolpath was made.
    GUID editedId = recordId;
    // Capturing by reference is sound because steps is this function's own copy and runs before it
    // returns.
    steps.create = [&create, &editedId](bool previews) {
        bool cancelled = false;
        mcToolpath* made = create(previews, cancelled);
        if (!made && cancelled)
            editedId = GUID::Null();
        return made;
    };
    mcToolpath* made = RunToolpathCalculate(steps, editedId);
    if (made)
        recordId = editedId;
    return made;
}

std::vector<int> CuttingToolKinds(std::initializer_list<int> further)
{
    // The further kinds are appended as given; one already in the list would appear twice.
    std::vector<int> kinds{mcToolType::EndMill,  mcToolType::RadiusedEndMill, mcToolType::VBit,
                           mcToolType::BallNose, mcToolType::Engraving,       mcToolType::RadiusedEngraving,
                           mcToolType::FormTool};
    kinds.insert(kinds.end(), further);
    return kinds;
}

void ChooseFormTool(utTaskPanelDlg& form, std::unique_ptr<mcTool>& tool, const std::vector<int>& kinds, bool edit)
{
    if (edit && !tool)
        return;
    std::unique_ptr<mcTool> picked = GetToolPicker().PickTool(kinds, tool.get(), edit);
    if (!picked)
        return;
    // The controls are read before the tool changes, because UpdateControls writes the records
    // back and typed values not yet read would be lost. A field that fails to read does not stop
    // the change of tool.
    if (form.HasWindow())
        (void)form.UpdateData(true);
    tool = std::move(picked);
    form.UpdateControls();
}

int AddToolRows(utDialogTemplate& t, int headerId, int titleId, uiToolControls controls, int firstText, int y,
                int titleWidth)
{
    // Each call uses up one caption number, so numbers go only to the parts present: with header
    // and title the buttons take firstText + 2 and + 3, without both they take firstText and + 1.
    auto text = [&t, &firstText] { return utTemplateTextId(t.id, firstText++); };
    if (headerId) {
        t.Add(utControlKind::GroupBox, headerId, {2, y, 196, 12}, text(), utControlStyle::Bold);
        y += 16;
    }
    if (titleId) {
        t.Add(utControlKind::Static, titleId, {6, y, titleWidth, 8}, text(), utControlStyle::Bold);
        y += 12;
    }
    t.Add(utControlKind::Static, controls.text, {6, y, 188, 10});
    y += 12;
    t.Add(utControlKind::Button, controls.select, {6, y, 60, 14}, text());
    t.Add(utControlKind::Button, controls.edit, {70, y, 60, 14}, text());
    // With header and title the section is 16 + 12 + 12 + 18 = 58 high, without either 30.
    return y + 18;
}

int AddSectionHeading(utDialogTemplate& t, int headerId, unsigned headerText, int titleId, unsigned titleText, int y,
                      int titleWidth)
{
    t.Add(utControlKind::GroupBox, headerId, {2, y, 196, 12}, headerText, utControlStyle::Bold);
    y += 16;
    t.Add(utControlKind::Static, titleId, {6, y, titleWidth, 8}, titleText, utControlStyle::Bold);
    return y + 12;
}

int AddNumberRow(utDialogTemplate& t, unsigned captionText, int fieldId, int unitsId, int y, std::uint32_t style)
{
    constexpr unsigned kUnitsCaption = 125;
    // The caption has no id of its own, since nothing addresses it later; it sits 2 lower to line
    // up with the taller field.
    t.Add(utControlKind::Static, -1, {6, y + 2, 60, 8}, captionText);
    t.Add(utControlKind::Edit, fieldId, {70, y, 50, 12}, 0, style);
    t.Add(utControlKind::Static, unitsId, {124, y + 2, 30, 8}, kUnitsCaption);
    return y + 16;
}

int AddSelectVectorsRows(utDialogTemplate& t, unsigned buttonText, unsigned captionText, int y)
{
    using Dialog = uiMachiningTemplateDialog;
    t.Add(utControlKind::Button, Dialog::IdSelectVectors, {6, y, 80, 14}, buttonText);
    t.Add(utControlKind::Static, Dialog::IdSelectCaption, {90, y, 104, 16}, captionText);
    y += 16;
    t.Add(utControlKind::Static, Dialog::IdSelectionSource, {6, y, 188, 8});
    return y + 12;
}

void ToolpathFormPattern::DoDataExchange(utDataExchange& dx)
{
    // The base exchanges first, with or without a window; the form's own halves need the window.
    uiMachiningTemplateDialog::DoDataExchange(dx);
    if (!HasWindow())
        return;
    if (dx.IsSaving())
        ReadSaving(dx);
    else
        WriteLoading();
}

bool ToolpathFormPattern::WriteCutDepthFromVectorZ(double middleZ, double depthOffset)
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    // cutFormula points into the form's records, so the string must stay where it is as long as
    // the form lives. Null means the form named no depth fields.
    if (!block || !HasWindow() || !m_depthFields.cutFormula)
        return false;
    double start = 0.0;
    (void)ReadNumberField(Window(), m_depthFields.start, start);
    // If the block answers 5, the start depth is 2 and the offset 0.5, the field shows 5 - 2 + 0.5
    // = 3.5. It goes to the control, not to the record, which takes it at the next read.
    WriteDrillNumber(Window(), m_depthFields.cut, block->DepthToZ(middleZ) - start + depthOffset);
    // A formula left here would be shown in place of the new number by WriteFormulaField.
    m_depthFields.cutFormula->clear();
    return true;
}

void ToolpathFormPattern::ShowUnits(std::initializer_list<int> labelIds)
{
    const std::string units = DrillUnitsText();
    for (int id : labelIds)
        Window().SetControlText(id, units);
}

ToolpathToolForm::ToolpathToolForm(bool headers, int templateId, int captionId, uiToolControls controls,
                                   std::vector<int> kinds)
    : ToolpathFormPattern(headers, templateId, captionId), m_controls(controls), m_kinds(std::move(kinds))
{
    // Both buttons lead to the same picker call; they differ in whether the present tool is edited
    // or another one chosen.
    MapCommand(controls.select, [this] { ChooseTool(false); });
    MapCommand(controls.edit, [this] { ChooseTool(true); });
}

// Defined here, where mcTool is a complete type: the header merely declares it, and the unique_ptr
// needs the full type to delete the tool.
ToolpathToolForm::~ToolpathToolForm() = default;

std::string ToolpathToolForm::GetImageToolTip(int id) { return FormToolTip(id, m_tool.get(), m_controls); }

const mcTool* ToolpathToolForm::GetSelectedTool(double* cutDepth) const
{
    // The depth is optional and is filled in even when there is no tool. The tool answered still
    // belongs to the form.
    if (cutDepth)
        *cutDepth = ToolCutDepth();
    return m_tool.get();
}

void ToolpathToolForm::ShowTool() { ShowFormTool(Window(), m_tool.get(), m_controls); }

void ToolpathToolForm::ChooseTool(bool edit) { ChooseFormTool(*this, m_tool, m_kinds, edit); }

void ToolpathToolForm::LoadSettings()
{
    // Without RememberSettings there is no section and the row functions are empty, and calling an
    // empty std::function throws. The position data and tool defaults are then skipped too.
    if (!m_settingsSection)
        return;
    utSettingsLoad walk(m_settingsSection);
    m_loadRows(walk);
    // Corrections to the rows come before the defaults are read, so they cannot rely on the
    // default position data or tool.
    SettingsRead();
    LoadFormDefaults(m_posData, m_tool, m_toolFile);
}

void ToolpathToolForm::SaveSettings() const
{
    if (!m_settingsSection)
        return;
    utSettingsSave walk(m_settingsSection);
    m_saveRows(walk);
    SaveFormDefaults(m_posData, m_tool.get(), m_toolFile);
}
