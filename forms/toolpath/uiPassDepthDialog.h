#pragma once
// uiPassDepthDialog: the modal dialog (template 891) in which the user edits a profile's pass
// depths before it is calculated: from the tool's stepdown, as even passes with an optional thinner
// last pass, or pass by pass in the list and the diagram. It works on a copy of the caller's record
// (uiPassDepthEdit); OK copies it back with the caller's start depth, Cancel leaves the record as
// it was. A number typed as no finite number is refused and the record keeps its last good value.

#include <memory>

#include "forms/toolpath/uiPassDepthControl.h"
#include "forms/toolpath/uiPassDepthRules.h"
#include "foundation/services/utTaskPanelDlg.h"

class mcTool;
struct utDialogTemplate;

class uiPassDepthDialog : public utTaskPanelDlg {
public:
    static constexpr int kTemplateId = 891;
    enum Control : int {
        Ok = 1,
        Cancel = 2,
        UseLastPass = 1000,
        LastPass = 1005,
        Diagram = 1026,
        EvenSpin = 1043,
        EvenCount = 1060,
        PassList = 1190,
        StepdownPasses = 2014,
        ApplyEven = 2015,
        Total = 2029,
        StepdownSummary = 2032,
        PassNumber = 2034,
        PassDepth = 2036,
        PassUnits = 2037,
        DeletePass = 2038,
        SetPass = 2039,
        SinglePass = 2040,
        LastPassUnits = 2041,
        StepdownLast = 2042,
        KeepStepdown = 2045,
        PassThickness = 2046,
        ApplyLastPass = 2047,
        EvenSummary = 2048,
        EvenLast = 2051,
    };
    static utDialogTemplate Template();

    // The record is written only by OK; the tool is not owned.
    uiPassDepthDialog(double total, const mcTool* tool, mcToolpathDepthData* record);

    bool OnInitDialog() override;
    bool UpdateControls() override;
    void OnOK() override;

    const uiPassDepthEdit& Edit() const { return m_edit; }
    const uiPassDepthControl& DiagramControl() const { return m_diagram; }
    // The diagram's mouse, y from the top of its drawing area of that height.
    void OnDiagramClick(int y, int height);
    void OnDiagramDoubleClick(int y, int height);

private:
    void ShowSummaries();
    bool ReadNumber(int id, double& value) const;

    mcToolpathDepthData* m_record;
    uiPassDepthEdit m_edit;
    uiPassDepthControl m_diagram;
};
