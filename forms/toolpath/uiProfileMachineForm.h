#pragma once
// The profile form: sets up, calculates and edits profile toolpaths (outside, inside or on the
// selected vectors, in depth passes, with tabs, ramps, leads, corners and order). One class serves
// the plain profile (mode 0, with its simple and advanced layouts) and the three inlay modes: male
// (1), stepped male (2) and female (3). The calculation is mcCreateProfileToolpath; the form holds
// exactly the records it takes (mcProfileToolpathSettings).

#include <memory>
#include <string>
#include <vector>

#include "calc/creation/mcCreateProfileToolpath.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiProfileAdvancedTabs.h"
#include "forms/toolpath/uiToolpathDialogData.h"
#include "toolpaths/mcToolpathPosData.h"

class mcTool;
class mcToolpath;
struct utDialogTemplate;

// How a form chooses a tool: the tool database in its pick mode (or its edit mode on the current
// tool). The answer is a tool the caller owns, or none when the user cancelled.
class uiIToolPicker {
public:
    virtual ~uiIToolPicker() = default;
    virtual std::unique_ptr<mcTool> PickTool(const std::vector<int>& kinds, const mcTool* current, bool edit) = 0;
};
// Sets the picker the forms use (not owned; none: the stand-in list) and answers the one it
// replaces.
uiIToolPicker* UseToolPicker(uiIToolPicker* picker);
// The picker in use: the tool database's dialog once the folder is registered, else the stand-in.
uiIToolPicker& GetToolPicker();
// The picker without a window: it offers a 6 mm (1/4 inch) end mill and a 60 degree V-bit and
// picks the first of the kinds offered (edit hands back a clone of the current tool).
uiIToolPicker& GetStandInToolPicker();

// The values of a profile mode.
struct uiProfileModeValues {
    const char* section;  // the settings section
    const char* toolFile; // the default tool file's name
    int caption;
    int icon;
    unsigned nameFormat; // the string of the default name ("Profile %d")
};
// Modes outside 0 to 3 take mode 0's values.
const uiProfileModeValues& ProfileModeValues(int mode);

class uiProfileMachineForm : public ToolpathFormPattern {
public:
    static constexpr int kTemplateAdvanced = 276, kTemplateSimple = 598, kTemplateStepped = 563;
    // RampDistanceOrStepDepth: the ramp distance in the simple layout, the inlay step depth in the
    // stepped one.
    static constexpr int ProjectToolpath = 1000, SideOutside = 1001, SideInside = 1003, SideOn = 1004,
                         RampDistanceOrStepDepth = 1005, StepWidth = 1006, StartUnits = 1085, Allowance = 1133,
                         SelectTool = 1177, EditTool = 1178, EditPasses = 1179, StartDepth = 1182, CutDepth = 1183,
                         CutUnits = 1184, TabLength = 1186, ToolText = 1188, TabThickness = 1189, AllowanceUnits = 1190,
                         RampUnits = 1191, DirectionClimb = 1194, DirectionConventional = 1195,
                         TabThicknessUnits = 1201, TabLengthCaption = 1233, TabThicknessCaption = 1234, EditTabs = 1235,
                         KeepStartPoints = 1237, AllowanceCaption = 1238, OptionTabs = 1327, TabLengthUnits = 1328,
                         Ramping = 1460, RampCaption = 1464, StepDepthCaption = 1843, StepWidthCaption = 1844,
                         UseTabs = 1886, HeaderTool = 1988, HeaderSimpleTop = 1989, HeaderSimpleBottom = 1990,
                         PassCount = 2064, AdvancedLayout = 2175;
    // The pictures of side and direction: outside 296 / 295, inside 298 / 297, on 294 / 293.
    static int SideDirectionImage(int profileType, int cutDirection);

    // The parcel (none for a new or edited form) is read when the window is initialised; mode 0-3.
    uiProfileMachineForm(std::unique_ptr<uiToolpathDialogData> data, int mode, bool headers);
    ~uiProfileMachineForm() override;

    // -- What the toolbox and editing ask.
    // 563 in mode 2, else 276 with the advanced layout, else 598.
    int GetTemplateId() const override;
    int GetCaptionId() const override;
    int GetIconId() const;
    // Checks and takes the default position data and reads the toolpath (ReadProfileParameters);
    // false without a toolpath or when it cannot be read (the form keeps what was read).
    bool LoadFromToolpath(mcToolpath* toolpath) override;

    // -- The form.
    bool OnInitDialog() override;
    bool UpdateWindowControls(utIDialogWindow& w) override;
    std::string GetImageToolTip(int id) override;
    void OnBackgroundColourChanged() override;
    // The job's units or material changed: the passes again, while the window exists.
    void OnJobSetupChangedLate() override;
    void SetCutDepthFromVectorZ(double middleZ, double depthOffset) override;
    const mcTool* GetSelectedTool(double* cutDepth) const override;

    // The settings of the mode's section (a new toolpath) and the default tool file.
    void LoadSettings();
    void SaveSettings() const;
    // The controls read and checked: false without a tool, with cutting data that fail their
    // check, or (mode 2) a cut depth not below the step depth (699), no step depth (701) or no
    // step width (700).
    bool Validate();
    // Calculate (command 1); the toolpath made, or none.
    mcToolpath* OnCalculate();
    // The whole state in a parcel for the form that replaces this one; the tool goes with it.
    std::unique_ptr<uiToolpathDialogData> PackData();

    int GetMode() const { return m_settings.params.m_profileMode; }
    // The advanced layout (always in the inlay modes).
    bool IsAdvanced() const { return GetMode() != 0 || m_settings.params.m_showAdvancedOptions; }
    bool IsStepped() const { return GetMode() == 2; }
    int GetProfileSide() const { return m_side; }
    int GetCutDirectionValue() const { return m_direction; }

    static utDialogTemplate AdvancedTemplate();
    static utDialogTemplate SimpleTemplate();
    static utDialogTemplate SteppedTemplate();

    mcProfileToolpathSettings m_settings;
    std::unique_ptr<mcTool> m_tool;
    mcToolpathPosData m_posData;
    // The option pages of the advanced layouts.
    uiProfileAdvancedTabs& GetOptionTabs() { return m_tabs; }

private:
    void ApplyModeFixups();
    void ReadPositionDefaults();
    void UnpackData(uiToolpathDialogData& data);
    void ReadSaving(utDataExchange& dx) override;
    void WriteLoading() override;
    void RecomputePasses();
    void ShowPassCount();
    void ChooseTool(bool edit);
    void ToggleLayout();
    // Edit Passes: the pass depths in their dialog, over the cut depth and tool the form holds.
    void OnEditPasses();
    void OnEditTabs();
    void OnClose();
    void SetSide(int side);
    void SetDirection(int direction);
    bool SharpensCorners() const;
    std::string UnitsText() const;

    std::unique_ptr<uiToolpathDialogData> m_data;
    uiProfileAdvancedTabs m_tabs;
    int m_side = 0;
    int m_direction = 0;
};
