#pragma once
// The bevel carving form: a V-bit cuts a bevelled edge along the selected closed vectors, the
// material above the bevel face cleared first in levels. One tool, one layout; the calculation is
// CreateBevelCarveToolpath (calc/), which the toolpath manager recalculates with too.

#include <memory>
#include <string>

#include "calc/creation/BevelCarveToolpathCreation.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "toolpaths/mcBevelCarveParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpathPosData.h"

class mcTool;
class mcToolpath;
struct utDialogTemplate;

class uiBevelCarveForm : public ToolpathToolForm, public uiDepthSectionIds, public uiToolSectionIds {
public:
    static constexpr int kTemplateId = 564, kCaptionId = 703, kNameFormat = 702;
    static constexpr int DirectionClimb = 1194, DirectionConventional = 1195, TitleDirection = 1196,
                         CalculateDepth = 1845, UseSelectionOrder = 1973, HeaderBottom = 2216, HeaderTool = 2218;

    explicit uiBevelCarveForm(bool headers);
    ~uiBevelCarveForm() override;

    // The record, sequencing, filter and tool of the toolpath (ReadBevelCarveParameters) and its
    // stored formulas evaluated; no settings are read. False without a toolpath or tool.
    bool LoadFromToolpath(mcToolpath* toolpath) override;

    bool OnInitDialog() override;
    bool UpdateWindowControls(utIDialogWindow& w) override;

    // "uiBevelCarveForm": CutDepth, CutDirection (the form's when none is stored, clamped to 0..1),
    // the default position data and "\BevelCarving.default" (version 1, one tool).
    void LoadSettings() override;
    // Calculate (command 1): the toolpath made, or none.
    mcToolpath* OnCalculate();
    // The depth button (1845): the full bevel depth of the selection into 1183.
    void OnCalculateDepth();

    static utDialogTemplate Template();

    mcBevelCarveParameterData m_record;
    mcSequencingData m_sequencing;

private:
    double ToolCutDepth() const override { return m_record.m_cutDepth; }
    void SettingsRead() override;
    bool Validate();
    bool ToolPassesCheck() const;
    void ReadSaving(utDataExchange& dx) override;
    void WriteLoading() override;

    int m_direction = 0;
};
