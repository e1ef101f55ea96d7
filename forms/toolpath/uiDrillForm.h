#pragma once
// The drilling form: one hole at the centre of every selected vector, drilled from a start depth
// down by a cut depth, in pecks or one plunge, with a dwell and projection onto the relief when
// asked. With a drill bank template as its tool the form makes drill bank toolpaths instead. The
// calculation is CreateDrillToolpath; the form holds exactly the records it takes.

#include <memory>
#include <string>
#include <vector>

#include "calc/creation/DrillToolpathCreation.h"
#include "forms/toolpath/ToolpathFormPattern.h"
#include "toolpaths/mcDrillParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpathPosData.h"

class mcDrillBankTemplate;
class mcTool;
class mcToolpath;
struct utDialogTemplate;

// The units name of the job (strings 125 and 126).
std::string DrillUnitsText();
// The rows both drilling templates begin with (the depths section) and end with (position,
// name, Calculate and Close), their captions numbered from firstText; each answers the next row.
int AddDrillDepthRows(utDialogTemplate& t, int headerId, int titleId, int y);
int AddDrillFormEnd(utDialogTemplate& t, int firstText, int y);

// A stored formula that evaluates replaces its value, made positive.
void EvaluateStoredDepth(double& value, const std::string& formula);
// The order options of the selection-order box: 10 alone (the selection's order), else 10, 0, 2
// and 6, of which the optimiser keeps the cheapest (the first on a tie).
void SetSelectionOrderOptions(mcSequencingData& sequencing, bool useSelectionOrder);

// The drilling form's settings defaults of a new toolpath, which the drill bank form takes too
// for the records it does not set.
void SetNewDrillDefaults(mcDrillParameterData& record);
// Whether a drill bank head may drill in pecks.
bool DrillBankAllowsPecking(const mcDrillBankTemplate& head);

class uiDrillForm : public ToolpathToolForm, public uiDepthSectionIds, public uiToolSectionIds {
public:
    static constexpr int kTemplateId = 278, kCaptionId = 355, kIconId = 278;
    static constexpr unsigned kNameFormat = 356;
    static constexpr const char* kSection = "uiDrillForm";
    static constexpr const char* kToolFile = "Drilling.default";
    static constexpr int PeckDrill = 1000, ProjectToolpath = 1001, RetractAbovePicture = 1011, RetractGapPicture = 1023,
                         GapUnits = 1086, DwellUnits = 1087, RetractGap = 1186, DwellTime = 1189, PeckCaption = 1242,
                         GapCaption = 1243, StepCaption = 1244, ToolStepdown = 1245, UseSelectionOrder = 1973,
                         HeaderTool = 1988, HeaderOptions = 2216, RetractAboveModel = 2343, RetractByGap = 2344,
                         UseDwell = 2345, DwellCaption = 2346, HeaderPecking = 2347;

    explicit uiDrillForm(bool headers);
    ~uiDrillForm() override;

    // False for none, else what ReadDrillParameters answers.
    bool LoadFromToolpath(mcToolpath* toolpath) override;

    bool OnInitDialog() override;
    bool UpdateWindowControls(utIDialogWindow& w) override;
    bool ReadyWithoutWindow() const override { return m_tool != nullptr; }

    // The controls read; false without a tool or with cutting data that fail their check.
    bool ValidateTool();
    // Calculate (command 1): the toolpath made, or none.
    mcToolpath* OnCalculate();

    static utDialogTemplate Template();

    mcDrillParameterData m_record;
    mcSequencingData m_sequencing;

private:
    double ToolCutDepth() const override { return m_record.m_cutDepth; }
    void ReadSaving(utDataExchange& dx) override;
    void WriteLoading() override;
    void EnablePeckControls(bool peckCheck, bool peckControls);
    void ShowToolStepdown();
    bool IsDrillBank() const;
};
