#pragma once
// The 3D roughing form: clears the material down to the job's composite relief, in Z levels or
// in one raster, leaving an allowance above the model, inside the selected vectors or the
// material's outline. The calculation is CreateRoughToolpath; the form holds the record it takes.

#include <string>

#include "forms/toolpath/uiReliefMachineForm.h"
#include "toolpaths/mcRoughMachineData.h"

class mcToolpath;
struct utDialogTemplate;

class uiRoughMachineForm : public uiReliefMachineForm {
public:
    static constexpr int kTemplateId = 531, kCaptionId = 575, kIconId = 531;
    static constexpr unsigned kNameFormat = 574;
    static constexpr const char* kSection = "uiRoughMachineForm";
    static constexpr const char* kToolFile = "RoughMachine.default";
    static constexpr int RoughingAllowance = 1042, TitleStrategy = 1066, AllowanceUnits = 1071, TitleAllowance = 1238,
                         RasterDirection = 1247, ZLevelStrategy = 1252, ZLevelProfile = 1253, ZLevel = 1325,
                         ProfileCaption = 1335, Raster = 1455, Allowance = 1459, OffsetUnits = 1461, SelectTool = 1496,
                         EditTool = 1497, ToolText = 1498, TitleTool = 1499, TitleBoundary = 1901, HeaderOptions = 2219,
                         HeaderStrategy = 2220;
    // Raster pictures 531 (0 degrees) and 532 (90); Z-level pictures by strategy 0, 1, 2.
    static constexpr int kRasterPictures[] = {531, 532};
    static constexpr int kLevelPictures[] = {534, 536, 535};

    explicit uiRoughMachineForm(bool headers);
    ~uiRoughMachineForm() override;

    // False for none or a toolpath without a tool; else its record, filter, tool and vectors, and
    // its name trimmed.
    bool LoadFromToolpath(mcToolpath* toolpath) override;

    bool OnInitDialog() override;
    bool UpdateWindowControls(utIDialogWindow& w) override;
    bool ReadyWithoutWindow() const override { return m_tool != nullptr; }

    void LoadSettings() override;
    void SaveSettings() const override;
    // Calculate (command 1): the toolpath made, or none. The settings are saved before the
    // calculation, whatever its outcome.
    mcToolpath* OnCalculate();

    static utDialogTemplate Template();

    mcRoughMachineData m_record;

private:
    void ReadSaving(utDataExchange& dx) override;
    void WriteLoading() override;
    void UpdateStrategyControls();
};
