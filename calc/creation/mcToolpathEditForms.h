#pragma once
// Recalculating the kinds this library calculates (profile, pocket, V-bit and bevel carving): the parameter
// readers that fill a kind's records and tools from a toolpath and select its vectors again, which
// the kinds' forms (forms/toolpath/) read with too. RegisterCalculationEditingDialogs puts the
// kinds' recalculations into the "EditingDialog" table (mcEditingDialogs.h); the forms
// library adds the forms editing opens. RegisterCalcClasses calls it.

#include <memory>
#include <string>

#include "calc/creation/ChamfrelToolpathCreation.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "calc/creation/ReliefToolpathCreation.h"
#include "calc/creation/mcCreateProfileToolpath.h"
#include "toolpaths/mcEditingDialogs.h"

class mcTool;
class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

// Selects the toolpath's vectors in the active job: those its stored geometry filter matches
// when the filter is in use and can choose anything, else its source-vector group. False without
// a job, a toolpath or anything to select by.
bool SelectToolpathVectors(mcToolpath* toolpath, const kcGeometryFilter& filter);

// The readers: false for no toolpath, one without a tool, or (V-bit carving) one outside a
// calculation group of 1 or 2 members. Otherwise the records are filled from the toolpath's
// parameters (Read…ToolpathSettings), the record takes the id of the toolpath that its
// calculation replaces, every tool handed out is a copy the caller owns, and the toolpath's
// vectors are selected (SelectToolpathVectors).
bool ReadProfileParameters(mcToolpath* toolpath, mcProfileToolpathSettings& settings, std::unique_ptr<mcTool>& tool);
// A pocket of a calculation group of 1 or 2 members reads every member in group order: the
// "AreaClearToolpath" gives the area clearance tool and notes, any other the pocket tool (a member
// without a tool: false); the name is the toolpath's, trimmed, without the area clearance suffix.
bool ReadPocketParameters(mcToolpath* toolpath, mcPocketToolpathSettings& settings, std::unique_ptr<mcTool>& tool,
                          std::unique_ptr<mcTool>& clearanceTool);
// Any member of the group will do: the "ChamfrelToolpath" member gives the records, the carving
// tool and the id to replace, the "AreaClearToolpath" member the flat tool, its notes and its
// simulation colour. False for a group of another size, a member of another type or without a
// tool, or no carving member. The name is the given toolpath's base name (ChamfrelBaseName).
// UseAreaClearTool goes off without a flat tool.
bool ReadChamfrelParameters(mcToolpath* toolpath, mcChamfrelToolpathSettings& settings,
                            std::unique_ptr<mcTool>& carvingTool, std::unique_ptr<mcTool>& flatTool);

// A V-bit carving toolpath's name without what the calculation added: trimmed, then without a
// trailing flat-toolpath suffix (ChamfrelFlatNameSuffix), else the stored "mcBaseToolpathName", else without a
// trailing "(Pocket)".
std::string ChamfrelBaseName(mcToolpath& toolpath);

// Registers the recalculations of the profile, pocket, V-bit carving, bevel carving and 3D finishing
// and roughing rows, keeping any form a row holds already.
void RegisterCalculationEditingDialogs();
