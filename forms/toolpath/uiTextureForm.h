#pragma once
// The texture form: a single-pass toolpath of many short strokes that dip into the material and
// come out again, from a random dash pattern clipped to the selected vectors (or the material), or
// from the selected vectors themselves. Four sliders set how much the strokes' length, depth,
// sideways shift and overlap vary. Its stroke settings can be saved to and loaded from a vector
// texture file (kcTextureFile.h). The calculation is CreateTextureToolpath.

#include <filesystem>
#include <memory>
#include <string>

#include "forms/toolpath/ToolpathFormPattern.h"
#include "toolpaths/mcTextureParameterData.h"
#include "toolpaths/mcToolpathPosData.h"

class mcTool;
class mcToolpath;
struct utDialogTemplate;

// The ratios of the record's length, depth, stepover and overlap from its four slider positions.
void ApplyTextureSliders(mcTextureParameterData& record);

class uiTextureForm : public ToolpathToolForm {
public:
    static constexpr int kTemplateId = 274, kCaptionId = 333, kIconId = 274;
    static constexpr unsigned kNameFormat = 332;
    static constexpr const char* kSection = "uiTextureForm";
    static constexpr const char* kToolFile = "Texture.default";
    static constexpr int SelectionIsPattern = 1000, ProjectToolpath = 1001, Angle = 1005, StepoverLabel = 1063,
                         StartUnits = 1069, DepthUnits = 1070, LengthUnits = 1071, StepoverUnits = 1072,
                         Stepover = 1131, SelectTool = 1177, EditTool = 1178, SaveTexture = 1179, LoadTexture = 1180,
                         StartDepth = 1182, TitleDepths = 1187, ToolText = 1188, Length = 1204, Depth = 1205,
                         LengthSlider = 1206, DepthSlider = 1207, Overlap = 1208, StepoverSlider = 1209,
                         OverlapSlider = 1210, LengthLabel = 1211, DepthLabel = 1212, OverlapLabel = 1213,
                         TitleLength = 1214, TitleOverlap = 1215, TitleDepth = 1216, TitleAngle = 1217,
                         TitleStepover = 1218, TitleVariation = 1219, OffsetUnits = 1461, BoundaryOffset = 1459,
                         CaptionAngle = 1562, CaptionLength = 1797, CaptionDepth = 1798, CaptionOverlap = 1799,
                         TitleOptions = 1901, TitleTool = 1985, HeaderTool = 1988, HeaderOptions = 2219;

    explicit uiTextureForm(bool headers);
    ~uiTextureForm() override;

    // False for none, else what ReadTextureParameters answers.
    bool LoadFromToolpath(mcToolpath* toolpath) override;

    bool OnInitDialog() override;
    bool UpdateWindowControls(utIDialogWindow& w) override;
    bool ReadyWithoutWindow() const override { return m_tool != nullptr; }
    std::string GetImageToolTip(int id) override;

    void LoadSettings() override;
    void SaveSettings() const override;
    // The controls read; false when the stroke length or the stepover is not above 0, without a
    // tool or with cutting data that fail their check.
    bool ValidateInputs();
    // Calculate (command 1): the toolpath made, or none.
    mcToolpath* OnCalculate();
    // The texture file of the form's values (message 338 for values that cannot be saved, 336
    // when the write fails, an earlier file then left whole); false without a tool or a path.
    bool SaveTextureFile(const std::filesystem::path& path);
    // The file's values into the form, lengths scaled to the form's tool; a refused read shows
    // its message and leaves the form as it was.
    bool LoadTextureFile(const std::filesystem::path& path);

    static utDialogTemplate Template();

    mcTextureParameterData m_record;
    std::filesystem::path m_lastTextureFile;

private:
    double ToolCutDepth() const override { return m_record.m_depth.GetBaseValue(); }
    void ReadSaving(utDataExchange& dx) override;
    void WriteLoading() override;
    void ShowSliderLabels();
    void OnSaveTexture();
    void OnLoadTexture();
};
