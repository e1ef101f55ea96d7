#pragma once
// The fluting form: a flute along every selected vector, sinking in along a ramp from its start
// (and, by the flute type, coming up again at its end), cut in the tool's steps. The calculation
// is CreateFlutingToolpath; the form holds exactly the records it takes. While the form is open
// the drawing marks the start of every selected vector, where the ramps begin.

#include <memory>

#include "forms/toolpath/ToolpathFormPattern.h"
#include "toolpaths/mcFlutingParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpathPosData.h"

class mcTool;
class mcToolpath;
struct utDialogTemplate;

// Marks the selected vectors' start points for its lifetime (and redraws the drawing).
class uiStartPointsShown {
public:
    uiStartPointsShown() = default;
    ~uiStartPointsShown();
    uiStartPointsShown(const uiStartPointsShown&) = delete;
    uiStartPointsShown& operator=(const uiStartPointsShown&) = delete;
    void Show();

private:
    bool m_shown = false;
};

class uiFlutingForm : public ToolpathToolForm, public uiDepthSectionIds, public uiToolSectionIds {
public:
    static constexpr int kTemplateId = 565, kCaptionId = 707, kIconId = 565;
    static constexpr unsigned kNameFormat = 705;
    static constexpr const char* kSection = "uiFlutingForm";
    static constexpr const char* kToolFile = "Fluting.default";
    static constexpr int ProjectToolpath = 1000, TitleOptions = 1329, TitleFlute = 1846, FluteWhole = 1847,
                         FluteStart = 1848, FluteBothEnds = 1849, RampLength = 1851, RampLengthUnits = 1852,
                         RampByLength = 1853, RampByRatio = 1854, RampRatio = 1855, RampRatioSpin = 1856,
                         RampRatioLabel = 1857, RampLinear = 1858, RampSmooth = 1859, UseSelectionOrder = 1973,
                         HeaderTool = 1988, HeaderFlute = 1989, HeaderOptions = 2216;

    explicit uiFlutingForm(bool headers);
    ~uiFlutingForm() override;

    // False for none, else what ReadFlutingParameters answers (and the depth from the vectors,
    // when the filter asks for it).
    bool LoadFromToolpath(mcToolpath* toolpath) override;

    bool OnInitDialog() override;
    bool UpdateWindowControls(utIDialogWindow& w) override;
    bool ReadyWithoutWindow() const override { return m_tool != nullptr; }
    std::string GetImageToolTip(int id) override;

    // The controls read; false without a tool, with cutting data that fail their check, or with
    // a ramp ratio outside 0 < r <= 1 for a ramped flute by ratio (message 706).
    bool ValidateTool();
    // Calculate (command 1): the toolpath made, or none.
    mcToolpath* OnCalculate();
    // The ratio's spin: delta -1 (up) or +1 (down); the field stays within 1 and 100.
    void OnRatioSpin(int delta);

    static utDialogTemplate Template();

    mcFlutingParameterData m_record;
    mcSequencingData m_sequencing;

private:
    double ToolCutDepth() const override { return m_record.m_cutDepth; }
    void ReadSaving(utDataExchange& dx) override;
    void WriteLoading() override;

    uiStartPointsShown m_startPoints;
};
