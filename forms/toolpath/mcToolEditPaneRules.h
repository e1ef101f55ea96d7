#pragma once
// The tool edit pane's rules as plain functions: the starting cutting data, the per-kind settings
// sections and defaults, the percentage and angle steps, the engraving angle's correction and the
// values a drill always gets. The pane (in the tool database editor) calls them; they hold
// without a window.

#include <string>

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
