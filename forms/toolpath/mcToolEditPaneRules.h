#pragma once
// The tool edit pane's rules as plain functions: the starting cutting data, the per-kind settings
// sections and defaults, the percentage and angle steps, the engraving angle's correction and the
// values a drill always gets. The pane (in the tool database editor) calls them; they hold
// without a window.

#include <memory>
#include <string>
#include <vector>

#include "tools/mcToolData.h"

// The cutting data a new editor starts from, in the job's units.
mcToolData InitialPaneToolData(bool metric);

// The settings section of a kind's last cutting data (empty for kinds without one).
const char* PaneKindSection(int kind);

// The extra values of a kind kept in "ToolDbDialog", with their defaults.
struct mcPaneKindExtras {
    double angle = 45.0;     // the angle field
    double secondSize = 0.0; // tip radius or flat diameter
    double lineWidth = 0.1;  // diamond drag
};
// Reads them from the settings, each missing one from its default (diameter x 0.05 for the tip
// and flat sizes, 0.1 mm or 0.004 inch line width).
mcPaneKindExtras ReadPaneKindExtras(int kind, double diameter, bool metric);
// Writes the ones the kind keeps.
void WritePaneKindExtras(int kind, const mcPaneKindExtras& extras);

// The up/down control of a percentage: by 2 above 10, else by 1, cut to a whole number, at least
// 1; the stepover's is capped at 99.
double StepPercentage(double percent, bool up, bool stepover);
// The up/down control of the angle field for a kind.
double StepAngle(double angle, bool up, int kind);
// An engraving kind chosen again: an angle above 89.99 is halved, and 45 when still above.
double CorrectEngravingAngle(double angle);
// What the percentages are taken of: the second size for an engraving kind that has one
// (doubled for a radiused engraving tool), else the diameter.
double PercentageBase(int kind, double diameter, double secondSize);
// A drill's feed rate is its plunge rate and its stepover a tenth of its diameter; every kind's
// clear stepover is at least its stepover.
void ApplyKindRates(int kind, mcToolData& data);

class mcTool;
class kdBulgePolyline;

// The pane's values as Apply reads them.
struct mcPaneValues {
    int kind = -1;
    mcToolData data;
    double angle = 90.0;     // half the included angle for the engraving kinds
    double secondSize = 0.0; // tip radius or flat diameter
    double lineWidth = 0.1;  // diamond drag
    std::string name;        // the name field
};

// The checks of Apply, collecting the texts of every problem: the cutting data's own, the angle,
// the flat diameter and tip radius against the diameter, and (selecting, with allowed kinds) a kind
// not allowed. A group passes unless it is being chosen where groups are not allowed. Drill kinds
// first get their fixed rates (ApplyKindRates). Empty when the values pass.
std::string PaneProblems(mcPaneValues& values, bool selecting, const std::vector<int>& allowed,
                         const std::string& wrongKindText);
// The tool the pane's values make (a form tool takes profile; none without one), named by the
// name field; none for kinds the pane does not build.
std::unique_ptr<mcTool> BuildPaneTool(const mcPaneValues& values, const kdBulgePolyline* profile);
// Text 269 when the tool's stepdown lies more than 0.001 beyond its full-width depth; else empty.
std::string StepdownProblem(const mcTool& tool);

class kdContour;
// A form tool's profile from the one vector selected in the drawing: open, at least 0.5 mm
// (0.02 inch) wide and high, running from its box's lower-left corner to its upper-right one (or
// back, then reversed), each end within 0.05 mm of its corner. The copy starts at the origin and
// nothing of it lies below Y = 0. None when the vector does not qualify.
std::unique_ptr<kdContour> FormToolProfile(const kdContour* contour, bool metric);
