#pragma once
// mcToolEditPane: the tool database editor's edit pane over its window's controls. It shows the
// rows a kind needs, writes a tool's values into the fields and reads them back, fills the kind
// selector from the allowed kinds, steps the angle, percentages and tool number, takes a kind's
// last values when the kind is chosen, and builds the tool Apply stores (checked by
// PaneProblems and StepdownProblem). The rules themselves are mcToolEditPaneRules'; the profile
// of a form tool shows in its mcDrawVectorButton.

#include <memory>
#include <string>
#include <vector>

#include "forms/toolpath/mcDrawVectorButton.h"
#include "forms/toolpath/mcToolEditPaneRules.h"

class mcTool;
class kdBulgePolyline;
class utIDialogWindow;
struct utDialogTemplate;

class mcToolEditPane {
public:
    enum Control : int {
        KindLabel = 1120,
        Kind = 1121,
        SizeHeading = 1122,
        Diameter = 1123,
        Units = 1124,
        AngleLabel = 1125,
        Angle = 1126,
        AngleSpin = 1127,
        SecondLabel = 1128,
        Second = 1129,
        ToolNumberLabel = 1130,
        ToolNumber = 1131,
        ToolNumberSpin = 1132,
        StepoverLabel = 1133,
        Stepover = 1134,
        StepoverPercent = 1135,
        StepoverSpin = 1136,
        ClearLabel = 1137,
        Clear = 1138,
        ClearPercent = 1139,
        ClearSpin = 1140,
        StepdownLabel = 1141,
        Stepdown = 1142,
        SpindleLabel = 1143,
        Spindle = 1144,
        FeedLabel = 1145,
        Feed = 1146,
        PlungeLabel = 1147,
        Plunge = 1148,
        RateUnits = 1149,
        Notes = 1150,
        Profile = 1151,
    };
    // The pane's rows of the editor's template, right of the tree (name and Apply are the
    // dialog's).
    static void AddControls(utDialogTemplate& t);

    mcToolEditPane(const std::vector<int>& allowed, bool kindChangeable, bool showStepdown, bool metric);
    ~mcToolEditPane();
    mcToolEditPane(const mcToolEditPane&) = delete;
    mcToolEditPane& operator=(const mcToolEditPane&) = delete;

    void Attach(utIDialogWindow* window) { m_window = window; }
    // The kind selector's entries in the order of the allowed kinds (kinds without a name get
    // none), and the rate units.
    void FillKinds();
    // Shows the rows of a kind (-1: the kind selector alone); the single tool's pane has no Apply.
    void ShowRowsForKind(int kind, bool singleTool);
    // Shows an entry, a group or a tool; none hides every row.
    void LoadTool(const mcTool* tool, bool singleTool, bool locked);
    // New tool: no kind yet, only the selector shown, the job's units.
    void StartNewTool();
    // The kind selector changed: the new kind's rows and its last values.
    void OnKindChanged(bool singleTool);
    void OnAngleStep(bool up);
    void OnPercentStep(bool stepover, bool up);
    void OnToolNumberStep(bool up);
    // A percentage typed (stepover or clear stepover): the length follows, base x percentage / 100.
    void OnPercentEdited(bool stepover);
    // A length typed: its percentage follows, written without counting as the user's typing.
    void OnLengthEdited(bool stepover);
    // The diameter typed: a form tool's comes from its profile, so the field takes it back.
    void OnDiameterEdited();
    // The diameter or the second size typed: the stepover and clear stepover keep their
    // percentages of the new base width (an engraving tool's flat or tip size, once given, is the
    // base its diameter does not change).
    void OnSizeEdited(bool secondSize);
    // The rate-unit selector changed: with "RecalcFeedratesWhenChangeUnits" the feed and plunge
    // fields are converted from the unit shown before.
    void OnRateUnitsChanged();
    // A size, angle, stepdown or units changed: while the name is automatic (empty, or the one
    // last generated) it becomes the kind's name for the values.
    void RegenerateName();

    // The values of the fields.
    mcPaneValues Read() const;
    int GetCurrentKind() const { return m_kind; }
    // The tool the fields make, checked as Apply checks it (selecting: as OK chooses it): none,
    // with the problems shown after the invalid-tool heading, when it does not pass. A tool
    // applied with Shift and Ctrl held is locked; the kind's values are kept for the next one.
    std::unique_ptr<mcTool> BuildCheckedTool(bool selecting, const std::string& wrongKindText, bool singleTool);

    bool m_modified = false;
    bool m_addingNew = false;
    mcDrawVectorButton& ProfileButton() { return m_profileButton; }

private:
    utIDialogWindow& Window() const { return *m_window; }
    void WriteFields(const mcPaneValues& values);
    void WritePercentages();
    void SetProfile(const kdBulgePolyline* profile);
    // The kind's name for the fields' values; empty for kinds without one.
    std::string GeneratedName() const;

    utIDialogWindow* m_window = nullptr;
    std::vector<int> m_allowed;
    bool m_kindChangeable;
    bool m_showStepdown;
    bool m_metric;
    int m_kind = -1;
    mcToolData m_data;
    std::unique_ptr<kdBulgePolyline> m_profile;
    std::string m_generatedName;
    int m_prevRateUnits = 0; // the rate unit shown before the selector's last change
    // Set while the pane writes a percentage or a form tool's diameter itself.
    bool m_writing = false;
    // The percentages last written for a typed length (stepover, clear stepover): typing the
    // same again changes nothing.
    double m_recordedPercent[2] = {0.0, 0.0};
    // The percentages last shown, unrounded (stepover, clear stepover): a new diameter keeps
    // these rather than the field's one decimal.
    double m_shownPercent[2] = {0.0, 0.0};
    double PercentShown(bool stepover) const;
    mcDrawVectorButton m_profileButton;
};
