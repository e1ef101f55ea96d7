#pragma once
// The steps every toolpath form follows around its base (uiMachiningTemplateDialog), as plain
// functions the forms call and as the bases below it (ToolpathFormPattern, ToolpathToolForm), so
// that each form states only its own values (section, keys, file name, format string, control
// ids, create function).
//
// The steps, in their fixed order (every toolpath form keeps it; forms add their own values, never
// steps of their own between these):
//  1. Construction: the numbered default name (MakeDefaultToolpathName) and the form's flags.
//  2. Window initialisation of a new toolpath: the settings of the form's section, the default
//     position data and the default tool file (ReadDefaultToolFile); a form reopened for editing
//     (LoadFromToolpath, then the kind's reader) reads none of them; a rebuilt form unpacks its
//     parcel instead.
//  3. Calculate (RunToolpathCalculate): read and check the controls; inside a busy scope note Ctrl
//     and the previews setting, prepare, create; on success save the settings and the default
//     tool file (WriteDefaultToolFile) and either hand over to the preview or keep the new id.
//  4. Every create function gives the toolpath the job's active sheet (SetToolpathActiveSheet,
//     toolpaths/mcIToolpathDocument.h) before handing it to the manager, and replaces the edited
//     toolpath in its list position; a failed edit leaves the edited toolpath as it was.
//  5. Replacing the form (another layout, the tabs form): read the controls, pack the parcel, clear
//     the toolbox (which deletes the form: nothing of it is touched afterwards), show the new one.
//
// Who owns what: the toolbox owns the form it shows; a parcel (uiToolpathDialogData) owns its
// tools until the rebuilt form takes them; the toolpath manager owns a toolpath once it is added;
// a form owns its tool.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forms/toolpath/uiMachiningTemplateDialog.h"
#include "forms/toolpath/uiToolpathFormIds.h"
#include "foundation/settings/utSettingsWalk.h"
#include "platform/Guid.h"
#include "toolpaths/mcDefaultToolFile.h"
#include "toolpaths/mcToolpathPosData.h"

class mcTool;
class mcToolpath;
class mcToolpathManager;
struct utDialogTemplate;

// The program-wide counter of a form kind's default names, starting at 1 (the profile form's
// four modes share the kind "Profile").
int& DefaultNameCounter(std::string_view kind);

// The format (one "%d") filled with the counter; while the manager holds a toolpath of that name
// (without regard to case) the counter goes up and the name is formed again, until the counter
// reaches 99, when the last name formed is kept. The name taken does not raise the counter.
// A format without "%d" is the name itself.
std::string MakeDefaultToolpathName(std::string_view format, int& counter, const mcToolpathManager* manager);
// The default name of a new toolpath of that kind from the format of that string id, checked
// against the toolpaths of the active job.
std::string NewToolpathName(unsigned nameFormat, std::string_view kind);

// A form's Calculate, step by step; the skeleton (RunToolpathCalculate) keeps their order.
struct uiCalculateSteps {
    // Reads the controls into the form's data and checks them (the tool, its cutting data, the
    // form's own rules, each showing its own message); false ends the command.
    std::function<bool()> validate;
    // The form's own preparation (the profile form builds an empty pass list); may be empty.
    std::function<void()> prepare;
    // The kind's create function, interactive, with the previews flag: the new toolpath, which the
    // manager owns, or none (the function has shown why).
    std::function<mcToolpath*(bool makePreviews)> create;
    // The settings, the position data and the default tool file.
    std::function<void()> saveSettings;
    // Hands over to the toolpath preview form with the 3D view shown, which closes this form; when
    // empty, the 3D view is shown and the preview command posted to the main window.
    std::function<void()> showPreview;
};

// Calculate: validate; inside a busy scope note Ctrl and the previews setting, prepare, create.
// On success the settings are saved; unless Ctrl was held, "SwapTo3dWhenCalcToolpath" hands over
// to the preview (the busy scope ended first); otherwise the form stays, and a new form takes the
// toolpath's id so that the next Calculate replaces it in place. On failure the 2D previews of the
// edited toolpath go. Answers the toolpath made, or none.
mcToolpath* RunToolpathCalculate(const uiCalculateSteps& steps, GUID& editedId);
// Calculate for a form whose creation may be cancelled at a question (steps.create is not used):
// create answers the toolpath made and whether the user cancelled, which leaves the edited
// toolpath (recordId) its previews. A toolpath made gives the record its id.
mcToolpath* RunCancellableCalculate(uiCalculateSteps steps, GUID& recordId,
                                    const std::function<mcToolpath*(bool makePreviews, bool& cancelled)>& create);

// A formula field (a depth, an allowance): a plain number or a formula that evaluates (kept as
// its text), made positive unless negatives are allowed. False, the value and formula kept, for a
// text that is neither or a value that is not finite. Writing shows the formula when there is
// one, else the number; a number field shows the value.
bool ReadFormulaField(utIDialogWindow& window, int id, double& value, std::string& formula, bool allowNegative);
void WriteFormulaField(utIDialogWindow& window, int id, double value, const std::string& formula = {});
void WriteDrillNumber(utIDialogWindow& window, int id, double value);

// The defaults a form takes when it opens for a new toolpath: the default position data, checked,
// and the tool of its default tool file (the tool kept when the file gives none).
void LoadFormDefaults(mcToolpathPosData& posData, std::unique_ptr<mcTool>& tool, const char* toolFile);
// After a successful Calculate: the position data into "Material" and the default tool file.
void SaveFormDefaults(const mcToolpathPosData& posData, const mcTool* tool, const char* toolFile);

// The safe Z with the job's decimals and units, and the home position.
void ShowToolpathPosition(utIDialogWindow& window, const mcToolpathPosData& pos, int safeZ, int home);

// The label and buttons: the tool's name and its edit button enabled, or string 258 with only
// the select button.
void ShowFormTool(utIDialogWindow& window, const mcTool* tool, uiToolControls controls);
// The tooltip of the tool's label: the tool's group; empty for another control or no tool.
std::string FormToolTip(int id, const mcTool* tool, uiToolControls controls);
// The kinds of tool most forms cut with (end mills, V-bits, ball noses, engraving and form tools),
// then the form's own further kinds.
std::vector<int> CuttingToolKinds(std::initializer_list<int> further = {});
// The tool picker over the kinds: a picked tool replaces the form's (the controls read first)
// and the controls are updated. Editing needs a tool.
void ChooseFormTool(utTaskPanelDlg& form, std::unique_ptr<mcTool>& tool, const std::vector<int>& kinds, bool edit);

// The tool section of a template: the header box (none for id 0) and the bold caption (none for
// id 0), then the tool's label and its select and edit buttons, their captions those of the
// template's own block from firstText on. Answers the y below them.
int AddToolRows(utDialogTemplate& t, int headerId, int titleId, uiToolControls controls, int firstText, int y,
                int titleWidth = 120);
// A section's heading: its header box and, under it, its bold title. Answers the y below them.
int AddSectionHeading(utDialogTemplate& t, int headerId, unsigned headerText, int titleId, unsigned titleText, int y,
                      int titleWidth = 120);
// A number field's row: its caption, the field and its units label (the template's millimetres,
// which the form replaces by the job's units). Answers the y below it.
int AddNumberRow(utDialogTemplate& t, unsigned captionText, int fieldId, int unitsId, int y, std::uint32_t style = 0);
// The select-vectors button with its caption, and the label under them that says where the
// selection came from. Answers the y below them.
int AddSelectVectorsRows(utDialogTemplate& t, unsigned buttonText, unsigned captionText, int y);

// The base of the toolpath forms over selected vectors whose data exchange runs in two halves of
// their own: reading the controls into the form's records (which notes a field it could not take
// in m_exchangeFailed) and showing the records. Neither runs before the form has its window.
class ToolpathFormPattern : public uiMachiningTemplateDialog, public uiToolpathEndIds {
public:
    static constexpr int HeaderTop = 2176;

    // The template and caption the toolbox shows the form with; a form whose layout changes
    // gives 0 and answers its own.
    ToolpathFormPattern(bool headers, int templateId, int captionId)
        : uiMachiningTemplateDialog(headers), m_templateId(templateId), m_captionId(captionId)
    {
    }
    int GetTemplateId() const override { return m_templateId; }
    int GetCaptionId() const override { return m_captionId; }
    void DoDataExchange(utDataExchange& dx) override;
    // True once the form has named its depth fields (TakeDepthFromVectors).
    bool SupportsDepthFromVectors() const override { return m_depthFields.cutFormula != nullptr; }
    void SetCutDepthFromVectorZ(double middleZ, double depthOffset) override
    {
        (void)WriteCutDepthFromVectorZ(middleZ, depthOffset);
    }

protected:
    virtual void ReadSaving(utDataExchange& dx) = 0;
    virtual void WriteLoading() = 0;
    // The name of the job's units in each of these labels.
    void ShowUnits(std::initializer_list<int> labelIds);
    // A form that can take its cut depth from the Z of the selected vectors names its start and
    // cut depth fields and the cut depth's formula in its records.
    void TakeDepthFromVectors(int startId, int cutId, std::string& cutFormula)
    {
        m_depthFields = {startId, cutId, &cutFormula};
    }
    // The cut depth field from the middle Z of the selected vectors less the start depth field
    // (plus the filter's offset), the cut depth's formula cleared; nothing without the job's
    // material block, the window or the named fields.
    bool WriteCutDepthFromVectorZ(double middleZ, double depthOffset);

    bool m_exchangeFailed = false;

private:
    int m_templateId, m_captionId;
    struct {
        int start = 0, cut = 0;
        std::string* cutFormula = nullptr;
    } m_depthFields;
};

// The base of the forms that cut with one tool of their own and keep their position data: it owns
// the tool, picks it from the form's kinds on the caption's select and edit buttons, gives its
// label the tool's group as tooltip, and answers it with the form's cut depth.
class ToolpathToolForm : public ToolpathFormPattern {
public:
    ToolpathToolForm(bool headers, int templateId, int captionId, uiToolControls controls, std::vector<int> kinds);
    ~ToolpathToolForm() override;

    // The tool label's tooltip; forms with tooltips of their own answer those first.
    std::string GetImageToolTip(int id) override;
    const mcTool* GetSelectedTool(double* cutDepth) const override;

    // The form's remembered settings: the rows it gave (RememberSettings) in its section, then
    // the form's defaults (LoadFormDefaults and SaveFormDefaults with its default tool file).
    virtual void LoadSettings();
    virtual void SaveSettings() const;

    std::unique_ptr<mcTool> m_tool;
    mcToolpathPosData m_posData;

protected:
    // The cut depth the form answers with its tool; 0 for a form without one.
    virtual double ToolCutDepth() const { return 0.0; }
    // The tool label and buttons (ShowFormTool).
    void ShowTool();
    void ChooseTool(bool edit);
    // The form's section, its default tool file and its rows: a walk over its records, run with
    // the loading and the saving walk alike.
    template <class Rows> void RememberSettings(const char* section, const char* toolFile, Rows rows)
    {
        m_settingsSection = section;
        m_toolFile = toolFile;
        m_loadRows = [rows](utSettingsLoad& walk) { rows(walk); };
        m_saveRows = [rows](utSettingsSave& walk) { rows(walk); };
    }
    // What the form puts right in the rows just read, before its defaults are read.
    virtual void SettingsRead() {}

    const uiToolControls m_controls;

private:
    std::vector<int> m_kinds;
    const char* m_settingsSection = nullptr;
    const char* m_toolFile = nullptr;
    std::function<void(utSettingsLoad&)> m_loadRows;
    std::function<void(utSettingsSave&)> m_saveRows;
};
