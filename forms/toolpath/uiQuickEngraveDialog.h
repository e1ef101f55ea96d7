#pragma once
// The quick engrave form: from the selected vectors, an outline toolpath along them or a fill
// toolpath inside them (offsets or rasters, optionally cross-hatched), with an optional nose-cone
// finish in shallow passes, saved at once through a post processor. It is a saver
// (mcToolpathSaver), so the post-processor list, the output device and Save are the saver's;
// the calculation is CreateQuickEngraveToolpath.
//
// While the form is open the 3D view draws no rapids, plunges or retracts; the switches come
// back as they were when the form goes, however it goes.

#include <memory>
#include <string>
#include <vector>

#include "cad/kcGeometryFilter.h"
#include "cad/kcSelectionList.h"
#include "forms/toolpath/uiToolpathFormIds.h"
#include "output/forms/mcToolpathSaver.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcToolpathDrawer.h"
#include "toolpaths/mcToolpathPosData.h"

class mcTool;
class mcToolpath;
class utXPGroupBox;
struct utDialogTemplate;

// Turns the three move switches off and puts them back, then redraws the 3D view.
class mcMoveDisplayFlagsScope {
public:
    mcMoveDisplayFlagsScope();
    ~mcMoveDisplayFlagsScope();
    mcMoveDisplayFlagsScope(const mcMoveDisplayFlagsScope&) = delete;
    mcMoveDisplayFlagsScope& operator=(const mcMoveDisplayFlagsScope&) = delete;

private:
    mcMoveDisplayFlags m_saved;
};

class uiQuickEngraveDialog : public mcToolpathSaver, public kcSelectionMonitor, public uiToolpathEndIds {
public:
    static constexpr int kTemplateId = 427, kCaptionId = 497, kIconId = 277;
    static constexpr unsigned kNameFormat = 496;
    static constexpr unsigned kOtherToolpathMessage = 498;
    static constexpr const char* kSection = "uiQuickEngraveDialog";
    static constexpr const char* kToolFile = "QuickEngrave.default";
    static constexpr int StepoverUnits = 1086, FillStepover = 1131, DepthUnits = 1184, NoseConeUnits = 1190,
                         OffsetFill = 1454, RasterFill = 1455, RasterCaption = 1456, RasterAngle = 1457,
                         RasterAngleUnits = 1458, Outline = 1486, Fill = 1487, NoseCone = 1490, NoseConeDepth = 1491,
                         NoseConePassesCaption = 1492, NoseConeDepthCaption = 1493, NoseConePasses = 1494,
                         NoseConeSpin = 1495, SelectTool = 1496, EditTool = 1497, ToolText = 1498, TitleTool = 1499,
                         Depth = 1500, TitleDepth = 1501, TitleFill = 1502, SelectVectors = 1959, SelectionText = 1960,
                         SelectionCaption = 1964, HeaderOutput = 1983, HeaderPosition = 1985, HeaderFill = 1986,
                         CrossHatch = 2011, HeaderTop = 2176, HeaderCut = 2217;
    // Pictures: raster cross-hatch, raster, outline, offset fill.
    static constexpr int CrossHatchPicture = 448, RasterPicture = 449, OutlinePicture = 450, OffsetPicture = 452;

    uiQuickEngraveDialog();
    ~uiQuickEngraveDialog() override;
    // Both bases attach: the form to its window, the monitor to the job's selection.
    using kcSelectionMonitor::Attach;
    using utTaskPanelDlg::Attach;

    int GetTemplateId() const override { return kTemplateId; }
    int GetCaptionId() const override { return kCaptionId; }
    bool LoadFromToolpath(mcToolpath* toolpath) override;

    bool OnInitDialog() override;
    void DoDataExchange(utDataExchange& dx) override;
    bool UpdateControls() override;
    bool CanSave() override { return true; }

    void LoadSettings();
    void SaveSettings() const;
    // Calculate (command 1): the toolpath made, or none (the form then forgets its toolpath).
    mcToolpath* OnCalculate();
    // Save (1063): calculates first when the form has no toolpath yet, then saves the current
    // toolpath when it is the form's own (else message 498).
    void OnSaveToolpath();
    // Select (1959): the geometry selector without the depth option, open vectors allowed and no
    // tool width; Ctrl selects by the filter as it stands.
    void OnSelectVectors();

    // -- kcSelectionMonitor: a selection the user changed is no longer the filter's.

    void Changed() override;

    static utDialogTemplate Template();

    mcPocketParameterData m_record;
    bool m_doOutline = true;
    mcToolpathPosData m_posData;
    kcGeometryFilter m_filter;
    std::unique_ptr<mcTool> m_tool;

private:
    void ChooseTool(bool edit);
    void Refresh();
    void StepPasses(int delta);

    // First, so that the switches come back even when construction fails further on.
    mcMoveDisplayFlagsScope m_displayFlags;
    bool m_exchangeFailed = false;
    bool m_loading = false;
    bool m_changingSelection = false;
    std::vector<std::unique_ptr<utXPGroupBox>> m_headers;
};
