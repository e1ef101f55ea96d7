#pragma once
// The pocket form: sets up, calculates and edits pocket toolpaths (offset or raster clearing of
// the selected closed vectors, with an optional area clearance tool that removes the bulk first).
// Two layouts for the plain pocket (advanced 277, simple 600); the inlay pocket (mode 1) always
// shows the advanced one. The calculation is mcCreatePocketToolpath; the form holds exactly the
// records it takes (mcPocketToolpathSettings).

#include <memory>
#include <string>

#include "calc/creation/PocketToolpathCreation.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "forms/toolpath/uiToolpathDialogData.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcTool.h"

class mcToolpath;
struct utDialogTemplate;

class uiPocketMachineForm : public ToolpathFormPattern, public uiClearanceStrategyIds {
public:
    static constexpr int kTemplateAdvanced = 277, kTemplateSimple = 600;
    static constexpr int ProjectToolpath = 1000, UseAreaClearTool = 1001, RampDistance = 1005, StartUnits = 1085,
                         SelectTool = 1177, EditTool = 1178, SelectAreaClearTool = 1179, EditAreaClearTool = 1180,
                         StartDepth = 1182, CutDepth = 1183, CutUnits = 1184, StartTitle = 1185, ToolTitle = 1187,
                         ToolText = 1188, AllowanceUnits = 1189, RampUnits = 1190, AreaClearToolText = 1191,
                         StrategyTitle = 1192, RasterProfile = 1459, Ramping = 1460, RasterProfileCaption = 1461,
                         AllowanceCaption = 1462, Allowance = 1463, RampCaption = 1464, UseSelectionOrder = 1973,
                         HeaderTool = 1988, HeaderStrategy = 1989, AdvancedLayout = 2175, HeaderAreaClear = 2177,
                         HeaderOptions = 2178;
    // The strategy pictures: offset 291 (direction 1) / 292 (direction 0); raster 439 with
    // boundary option 0, else 442 (direction 1) / 443 (direction 0). 440 and 441 are never shown.
    static constexpr int kDiagrams[] = {291, 292, 439, 440, 441, 442, 443};
    static int StrategyDiagram(bool raster, int profileType, int cutDirection);

    // The parcel (none for a new or edited form) is read when the window is initialised; any mode
    // but 0 is the inlay pocket (mode 1).
    uiPocketMachineForm(std::unique_ptr<uiToolpathDialogData> data, int mode, bool headers);
    ~uiPocketMachineForm() override;

    // 277 in the advanced layout, else 600.
    int GetTemplateId() const override;
    // 691 for the inlay pocket, else 352.
    int GetCaptionId() const override;
    // 577 for the inlay pocket, else the template id.
    int GetIconId() const;
    // The settings without the default tool file, then the toolpath and its group
    // (ReadPocketParameters); false without a toolpath or when it cannot be read.
    bool LoadFromToolpath(mcToolpath* toolpath) override;

    bool OnInitDialog() override;
    bool UpdateWindowControls(utIDialogWindow& w) override;
    std::string GetImageToolTip(int id) override;
    const mcTool* GetSelectedTool(double* cutDepth) const override;

    // The mode's section, and (when asked) its default tool file.
    void LoadSettings(bool withTools);
    void SaveSettings() const;
    // The controls read and both tools checked; message 276 warns (and goes on) when the area
    // clearance tool's angle exceeds a V-shaped pocket tool's.
    bool ValidateTools();
    // Calculate (command 1); the toolpath made, or none.
    mcToolpath* OnCalculate();
    // The whole state in a parcel for the form that replaces this one; both tools go with it.
    std::unique_ptr<uiToolpathDialogData> MakeDialogData();

    int GetMode() const { return m_settings.params.m_pocketMode; }
    bool IsAdvanced() const { return GetMode() != 0 || m_settings.params.m_showAdvancedOptions; }
    const char* SettingsSection() const;
    // The default tool file's name (without the leading separator of the stored names).
    std::string ToolFileName() const;
    static utDialogTemplate AdvancedTemplate();
    static utDialogTemplate SimpleTemplate();

    mcPocketToolpathSettings m_settings;
    std::unique_ptr<mcTool> m_tool;
    std::unique_ptr<mcTool> m_clearanceTool;
    mcToolpathPosData m_posData;

private:
    void RestoreFromDialogData(uiToolpathDialogData& data);
    void ReadSaving(utDataExchange& dx) override;
    void WriteLoading() override;
    void ChooseTool(bool clearance, bool edit);
    void ToggleLayout();
    void SetDirection(int direction);
    const mcTool* ClearingTool() const;

    std::unique_ptr<uiToolpathDialogData> m_data;
};
