#pragma once
// The imported toolpath form: edits a toolpath whose moves cannot be calculated again from settings
// (toolpaths taken over from older files, or any toolpath opened with Shift and Ctrl held). Only
// what finished moves allow changes: the name, the tool record, the start depth (the cutting moves
// shift in Z by the change) and the safe Z and home position (the default position data is
// applied). The form has no settings section and no default tool file.
//
// Depths are held in the job's units: the toolpath's own "StartDepth" is converted from its "InMM"
// units on reading, so that Calculate's offset never mixes millimetres and inches.

#include <memory>
#include <string>
#include <vector>

#include "forms/toolpath/uiToolpathFormIds.h"
#include "platform/Guid.h"
#include "toolpaths/mcEditingDialogs.h"
#include "toolpaths/mcToolpathPosData.h"

class mcTool;
class mcToolpath;
class utXPGroupBox;
struct utDialogTemplate;

class uiImportedToolpathForm : public mcToolpathEditForm, public uiToolpathEndIds, public uiDepthSectionIds {
public:
    static constexpr int kTemplateId = 345;
    static constexpr int kCaptionId = 379;
    static constexpr int kIconId = 345;
    static constexpr unsigned kTextMillimetres = 125, kTextInches = 126, kTextNoTool = 258,
                              kTextDeeperThanMaterial = 127;
    static constexpr const char* kNoToolpathText = "uiImportedToolpathForm::OnInitDialog - no toolpath selected!";
    // The preview command that takes over from the form after Calculate.
    static constexpr int kPreviewCommand = 32913;
    static constexpr int EditTool = 1178, TitleTool = 1187, ToolText = 1188, HeaderBottom = 1983, HeaderTop = 1986;
    static utDialogTemplate Template();

    explicit uiImportedToolpathForm(bool headers);
    ~uiImportedToolpathForm() override;

    int GetTemplateId() const override { return kTemplateId; }
    int GetCaptionId() const override { return kCaptionId; }
    bool LoadFromToolpath(mcToolpath* toolpath) override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    void OnEditTool();
    void OnCalculate();

    // "EditingDialog", "ToolpathType" = kind, "StartDepth" = the start depth, "InMM" = the job's units.
    void TagImportedToolpath(const std::string& kind, mcToolpath& toolpath) const;

    double GetStartDepth() const { return m_startDepth; }
    double GetStoredStartDepth() const { return m_storedStartDepth; }
    double GetCutDepth() const { return m_cutDepth; }
    const mcTool* GetTool() const { return m_tool.get(); }
    bool PositionDiffers() const { return m_positionDiffers; }

private:
    void ReadImportedToolpathValues(mcToolpath& toolpath);

    GUID m_toolpathId = GUID::Null();
    std::string m_name;
    double m_startDepth = 0.0;
    double m_storedStartDepth = 0.0;
    double m_cutDepth = 0.0;
    std::unique_ptr<mcTool> m_tool;
    mcToolpathPosData m_posData;
    mcToolpathPosData m_defaultPosData;
    bool m_toolChanged = false, m_startDepthChanged = false, m_nameChanged = false, m_positionDiffers = false;
    bool m_headers;
    std::vector<std::unique_ptr<utXPGroupBox>> m_headerBoxes;
};
