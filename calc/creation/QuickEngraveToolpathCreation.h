#pragma once
// Quick engraving: an outline toolpath along the selected vectors (a profile "on" the vectors) or
// a fill toolpath that clears their inside (a pocket in engraving mode), both optionally finished
// in several shallow nose-cone passes. The records a toolpath carries for editing and
// recalculation, and the simulation's lowest Z of the engraving tool.
//
// Lengths are in the job's units.
#include <memory>

#include "calc/creation/mcCreationRun.h"
#include "toolpaths/mcToolpathDepths.h"

class kcGeometryFilter;
class mcPocketParameterData;
class mcTool;
class mcToolpath;
class mcToolpathPosData;

// The outline's passes to CutDepth below StartDepth (CalculateStepPasses): one pass for a
// diamond drag, the nose-cone passes when the record asks for them, else the tool's stepdown.
// Marked valid (explicit); false, with no passes, for a stepdown not above 0.
bool QuickEngravePassDepths(mcToolpathDepthData& depths, const mcPocketParameterData& record, const mcTool& tool,
                            bool metric);

// The engraving toolpath of the active job's selection, registered by its creator (Add, or in the
// edited toolpath's place when the record names one), tagged "EditingDialog" =
// "uiQuickEngraveDialog" with the record, "DoOutline" and the filter, and its simulation depth
// set; a fill's 2D preview draws plain centre lines (NoSolid) without start markers. None when
// nothing was made. Both creators always run as interactive.
mcToolpath* CreateQuickEngraveToolpath(bool doOutline, const mcPocketParameterData& record,
                                       const mcToolpathPosData& posData, const kcGeometryFilter& filter,
                                       const mcTool* tool, const mcCreationRun& run);

// "_SimulationMinZ": the Z of the deepest point the tool reaches below the material surface, for
// a diamond drag its profile height at half its width (0.1 mm or 0.004 inch when it has none),
// else NoseConeDepth when engraving with a nose cone; otherwise nothing is written.
void SetSimulationMinZ(mcToolpath& toolpath, const mcTool& tool, const mcPocketParameterData& record);

// The record ("_pkpdVersion" present), "DoOutline" (added with doOutline's value when missing) and
// the filter when stored; the record takes the toolpath's id and its trimmed name; the tool handed
// out is a copy the caller owns. False for no toolpath or one without a tool.
bool ReadQuickEngraveParameters(mcToolpath* toolpath, bool& doOutline, mcPocketParameterData& record,
                                kcGeometryFilter& filter, std::unique_ptr<mcTool>& tool);
