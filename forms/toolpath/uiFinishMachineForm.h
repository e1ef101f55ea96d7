#pragma once
// The 3D finishing form: a clearance pattern (offset rings or raster lines) at depth 0 over the
// selected vectors, or over the material when nothing is selected, projected onto the job's
// composite relief with the tool's shape. The calculation is CreateFinishToolpath; the form holds
// the pocket record it takes.

#include <string>

#include "forms/toolpath/uiReliefMachineForm.h"
#include "toolpaths/mcPocketParameterData.h"

class mcToolpath;
struct utDialogTemplate;

class uiFinishMachineForm : public uiReliefMachineForm, public uiClearanceStrategyIds {
public:
    static constexpr int kTemplateId = 530, kCaptionId = 572, kIconId = 530;
    static constexpr unsigned kNameFormat = 573;
    static constexpr const char* kSection = "uiFinishMachineForm";
    static constexpr const char* kToolFile = "FinishMachine.default";
    static constexpr int TitleTool = 1187, ToolText = 1188, TitleStrategy = 1192, Allowance = 1459,
                         AllowanceUnits = 1461, SelectTool = 1496, EditTool = 1497, TitleBoundary = 1901,
                         HeaderOptions = 2219;
    static constexpr int kPictures[] = {291, 292, 439, 440, 441, 442, 443};
    // The one strategy picture shown: offset 291 (direction 1) or 292; raster 439 for boundary
    // option 0, else 440/441 without a raster allowance and 442/443 with one (direction 1 first).
    static int StrategyPicture(const mcPocketParameterData& record);

    explicit uiFinishMachineForm(bool headers);
    ~uiFinishMachineForm() override;

    // False for none or a toolpath without a tool; else the toolpath's record, filter, tool and
    // vectors, and its name trimmed.
    bool LoadFromToolpath(mcToolpath* toolpath) override;

    bool OnInitDialog() override;
    bool UpdateWindowControls(utIDialogWindow& w) override;
    bool ReadyWithoutWindow() const override { return m_tool != nullptr; }

    // Calculate (command 1): the toolpath made, or none.
    mcToolpath* OnCalculate();

    static utDialogTemplate Template();

    mcPocketParameterData m_record;
    int m_direction = 0;

private:
    void ReadSaving(utDataExchange& dx) override;
    void WriteLoading() override;
    void SettingsRead() override;
    void SetDirection(int direction);
    // The tool's stepdown becomes 1.05 times the material's thickness (none for an unset block),
    // and the default tool file keeps the changed tool.
    void StepdownFromMaterial();
};
