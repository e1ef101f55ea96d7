#pragma once
// The pieces the 3D finishing and roughing toolpaths share and their records' tags: the boundary
// made of the material's outline when nothing is selected, the boundary offset, the roughing
// tolerance and allowance rules, and the write and read of the records a toolpath carries for
// editing and recalculation.
//
// Lengths are in the job's units.
#include <memory>
#include <string>

#include "calc/creation/mcCreationRun.h"

class cmMeshModel;
class geBox2;
class kcGeometryFilter;
class kdContourGroup;
class keEntityGroup;
class mcPocketParameterData;
class mcRoughMachineData;
class mcTool;
class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

// One closed rectangle along the box, four lines from (min x, min y) anticlockwise back to the
// start at the job's default contour tolerance, in an owning group; none for an unset box.
std::unique_ptr<kdContourGroup> MaterialRectangleBoundary(const geBox2& material);

// The boundary offset by distance (one pass, no stepover, arcs kept as arcs when asked); the
// boundary itself when distance is 0 or the offset fails or leaves nothing.
std::unique_ptr<kdContourGroup> OffsetBoundary(std::unique_ptr<kdContourGroup> boundary, double distance,
                                               bool arcsAsArcs);

// Roughing's tolerance: the default 3D tolerance, a fifth of it on material smaller than 75 mm
// (3 inches in inch jobs) in both X and Y.
double RoughingTolerance(double defaultTolerance, const geBox2& material, bool metric);
// The allowance roughing leaves above the model: the record's, but at least twice the tolerance.
double RoughingAllowanceUsed(double allowance, double tolerance);

// Writes the pocket record, "EditingDialog" = "uiFinishMachineForm", "ToolpathType" = kind, then
// the geometry filter.
void TagFinishToolpath(const std::string& kind, mcToolpath& toolpath, const mcPocketParameterData& params,
                       const kcGeometryFilter& filter);
// The record when the list holds "_pkpdVersion" (arcs then not preserved: the finishing
// boundary's diagram never keeps them), and the filter when one is stored. No sequencing.
void ReadFinishData(mcToolpath& toolpath, mcPocketParameterData& params, kcGeometryFilter& filter);

// Writes the roughing record, "EditingDialog" = "uiRoughMachineForm", "ToolpathType" = kind, then
// the geometry filter.
void TagRoughToolpath(const std::string& kind, mcToolpath& toolpath, const mcRoughMachineData& params,
                      const kcGeometryFilter& filter);
// The record when the list holds "_pkpdVersion", and the filter when one is stored.
void ReadRoughRecordAndFilter(mcToolpath& toolpath, mcRoughMachineData& params, kcGeometryFilter& filter);

// -- 3D finishing: a 2D clearance pattern at depth 0 over the boundary, projected onto the relief

// The finishing toolpath of the active job's selection, or of the material rectangle when nothing
// is selected, registered (Add for a new one, AddOrReplace in the edited toolpath's place). None
// when nothing was made: an edited toolpath then stays as it was, and an interactive run shows 285
// unless the failure was told already (669, a refused question 127, a cancel).
mcToolpath* CreateFinishToolpath(const mcPocketParameterData& params, const mcToolpathPosData& posData,
                                 const kcGeometryFilter& filter, const mcTool* tool, const mcCreationRun& run);

// The unregistered finishing toolpath over the boundary (Z 0): the boundary offset by Allowance,
// the record's offset rings or rasters (sequencing option 4 only), projected onto the job's
// composite relief and tagged "FinishMachine" with a copy of entities as its source vectors.
// Message 669 (on every run) when the job has no relief with a height; interactively question
// 127 when the result goes deeper than the material. told is set when a message or a cancel
// already accounts for a none.
std::unique_ptr<mcToolpath> CreateFinishToolpathFromBoundary(kdContourGroup& boundary, const keEntityGroup* entities,
                                                             const mcTool& tool, const mcPocketParameterData& params,
                                                             const mcToolpathPosData& posData,
                                                             const kcGeometryFilter& filter, const mcCreationRun& run,
                                                             bool& told);

// The finishing pattern over the region at depth 0: the pocket's contour-group toolpath with
// sequencing option 4 alone, ramping when the record asks for it, arcs never kept. None when
// nothing fits; failed as the pocket's sets it.
std::unique_ptr<mcToolpath> CreateFinishPattern(kdContourGroup& region, const mcTool& tool,
                                                const mcPocketParameterData& params, const mcToolpathPosData& posData,
                                                utProgressBar* progress, bool& failed);

// The pattern's cutting runs projected onto the relief with the pattern's tool (Z offset minus
// the relief's Z base), as a new toolpath; none without a relief, a tool or a material block.
std::unique_ptr<mcToolpath> ProjectFinishPattern(mcToolpath& pattern, cmMeshModel* relief, double tolerance,
                                                 utProgressBar* progress);

// Fills the record and filter from a finishing toolpath for recalculation; the tool handed out is
// a copy the caller owns. False for no toolpath or one without a tool.
bool ReadFinishParameters(mcToolpath* toolpath, mcPocketParameterData& params, kcGeometryFilter& filter,
                          std::unique_ptr<mcTool>& tool);

// -- 3D roughing: levels or one raster down to the relief, inside the boundary

// The roughing toolpath of the active job's selection, or of the material rectangle when nothing
// is selected, registered (Add, or AddOrReplace in the edited toolpath's place). The boundary is
// offset by Allowance; RoughingTolerance and RoughingAllowanceUsed give the calculation's values.
// Interactive only: question 576 (OK/Cancel) when the allowance exceeds 0.41 times the tool's
// flat radius, 669 without a relief with a height, 643 (levels) or 644 (raster) when the
// calculation fails. None when nothing was made; an edited toolpath then stays as it was.
mcToolpath* CreateRoughToolpath(const mcRoughMachineData& params, const mcToolpathPosData& posData,
                                const kcGeometryFilter& filter, const mcTool* tool, const mcCreationRun& run);

// Fills the record and filter from a roughing toolpath for recalculation; the tool handed out is
// a copy the caller owns. False for no toolpath or one without a tool.
bool ReadRoughParameters(mcToolpath* toolpath, mcRoughMachineData& params, kcGeometryFilter& filter,
                         std::unique_ptr<mcTool>& tool);
