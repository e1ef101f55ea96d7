#pragma once
// Pocket toolpaths from the selected closed vectors of the active job: every region (an outer
// boundary with its holes) is cleared down to the cut depth with offset rings or rasters, and
// vectors that form slots exactly one tool wide are cut as single passes along their centre lines.
// Window-free: questions and messages go to the installed message handler, and only when the
// interactive flag is set (the pocket form's Calculate); recalculation calls without it. The
// result is registered with the toolpath manager.
//
// Lengths are in the job's units.
#include <memory>
#include <string>

#include "cad/kcGeometryFilter.h"
#include "calc/creation/mcCreationRun.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcSequencingData.h"

class kdContourGroup;
class mcRampingData;
class mcTool;
class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

// The records a pocket toolpath is calculated from and read back into for editing, as the pocket
// form holds them, and whether slots are looked for.
struct mcPocketToolpathSettings {
    mcPocketParameterData params;
    mcSequencingData sequencing;
    kcGeometryFilter filter;
    // Selected shapes that form slots one tool wide are cut along their centre lines (the pocket
    // form and recalculation look for them, the quick engrave's fill does not).
    bool detectSlots = true;
};

// The pocket toolpath of the active job's selection, already registered (Add for a new one,
// AddOrReplace in the edited toolpath's place when the record names one); none when nothing was
// made. A selection made only of slots gives a single "Profile On" toolpath on their centre lines;
// otherwise a composite of the regions' clearance toolpaths and the slot passes. Interactive:
// message 102 for an empty selection, 696 when the allowance offset fails, 127 (OK/Cancel) when
// the cut goes more than 0.00099 below the material, 285 when nothing results; an edit or a
// recalculation that yields nothing keeps the old toolpath as it was. With an
// area-clearance tool, that tool clears the regions and the pocket tool cuts their edges and the
// slots: two toolpaths of one calculation group, and the pocket tool's is returned. With
// ProjectToolpath on and a composite relief in the job, the result is projected onto it.
mcToolpath* mcCreatePocketToolpath(const mcPocketToolpathSettings& settings, const mcToolpathPosData& posData,
                                   const mcTool* tool, const mcTool* clearanceTool, const mcCreationRun& run);

// The clearance toolpath of one region (an outer boundary with its holes) from its own Voronoi
// diagram (arcs as the record's PreserveArcs asks, within a quarter of its Tolerance), cut with
// the record's strategy by the one tool; unregistered. None when the diagram fails or a cancel
// came (failed set) or when nothing is cleared (failed clear). preview as CreateAreaClearancePasses.
std::unique_ptr<mcToolpath> ContourGroupToolpathFrom(kdContourGroup& region, const mcTool& tool,
                                                     const mcPocketParameterData& params, const mcRampingData& ramping,
                                                     const mcSequencingData& sequencing,
                                                     const mcToolpathPosData& posData,
                                                     std::unique_ptr<kdContourGroup>* preview, utProgressBar* progress,
                                                     bool& failed);

// Writes, in this order: the pocket record, the sequencing record, the geometry filter,
// "EditingDialog" = "uiPocketMachineForm", "ToolpathType" = type, the record's calculation group
// as the toolpath's group and "_2dToolpathTolerance" = Tolerance.
void TagPocketToolpath(const std::string& type, mcToolpath& toolpath, const mcPocketParameterData& params,
                       const mcSequencingData& sequencing, const kcGeometryFilter& filter);

// Passes along the slot centre lines at the tool's stepdown below StartDepth (default profile data
// and leads, movable starts), every second pass of an open line run the other way when
// alternateOpenPasses is set, so that the tool does not travel back empty. An unregistered
// toolpath, or none when no pass could be made. preview (when given) receives the cut paths.
std::unique_ptr<mcToolpath> CreateSlotPasses(const mcTool& tool, const mcPocketParameterData& params,
                                             const mcRampingData& ramping, const mcToolpathPosData& posData,
                                             const kdContourGroup& lines, double tolerance, bool alternateOpenPasses,
                                             std::unique_ptr<kdContourGroup>* preview);

// Fills the records from a pocket toolpath's parameter list, for editing it. With a pocket record
// the toolpath's own simulation colour goes into the record's second pair for an
// "AreaClearToolpath", the first otherwise; older lists are read by their plain keys
// ("StartDepth", "CutDepth", "Allowance", "Tolerance" converted when "InMM" differs from the
// job's units, "CutDirection"). The filter and sequencing are read when present. True.
bool ReadPocketToolpathSettings(mcToolpath* toolpath, mcPocketParameterData& params, mcSequencingData& sequencing,
                                kcGeometryFilter& filter);

// The toolpath's simulation colour mode and colour into the record's pair its "ToolpathType"
// belongs to: the second for an "AreaClearToolpath", else the first.
void CopySimulationColourInto(mcToolpath& toolpath, mcPocketParameterData& params);

// An outline slot's centre line as an open line: the slot selector gives it as a thin closed loop
// (out to one tip and back), which would be cut twice. The loop's side from one tip to the other,
// the tips being its point farthest from the start and the point farthest from that one; an open
// contour is copied. tolerance polygonises arcs; none for an empty contour.
class kdContour;
std::unique_ptr<kdContour> OpenSlotCentreLine(const kdContour& loop, double tolerance);
