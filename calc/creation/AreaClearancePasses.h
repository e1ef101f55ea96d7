#pragma once
// Private to calc/ and bench/: the clearance passes behind the pocket and roughing calculations.
// Area clearance: the passes that clear the inside of a region's closed vectors, from the
// region's computed Voronoi diagram. Three strategies: offset rings towards the inside (one
// tool); stepped rings per depth level that leave the edge band to a second, finishing tool; or
// raster lines at an angle (optionally crossed) inside a boundary pass. The result is what a
// contour-group toolpath is built from: the contours, the pass depths and how to cut them.
//
// Lengths are in the job's units. Every failure answers none and frees what was made; the caller
// reports. A cancel seen through the progress while rings are made ends with none too: callers
// tell it apart by asking their progress. One diagram serves every distance and level.

#include <memory>
#include <string>

#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcToolpathDepths.h"
#include "toolpaths/mcToolpathPosData.h"

class cmMeshModel;
class kdContourGroup;
class kdVoronoiDiagram;
class mcContourGroupToolpath;
class mcPocketParameterData;
class mcSequencingData;
class mcTool;
class mcToolpathParameterData;
class utProgressBar;

// Everything a contour-group toolpath takes: name, tool (a clone in its own units), passes, the
// cutting order, position data, ramping record and the contours (the tool centre's paths; their
// own Z is added to every pass height). A contour marked 1 (kdContour::GetMark) runs straight on
// into the next without a retract.
struct mcAreaClearancePasses {
    std::string name;
    std::unique_ptr<mcTool> tool;
    mcToolpathDepths depths;
    // Level by level with every contour at every pass; the fixed-depth form (one pass, each
    // contour at its own Z) cuts contour after contour.
    bool orderByLevel = true;
    bool allContoursPerPass = true;
    mcToolpathPosData posData;
    mcRampingData ramping;
    std::unique_ptr<kdContourGroup> contours;

    mcAreaClearancePasses();
    ~mcAreaClearancePasses();
};

// The toolpath the passes make, the tool handed over to it; none when there are no contours.
std::unique_ptr<mcContourGroupToolpath> ContourGroupToolpathOf(mcAreaClearancePasses& passes);

// The passes of one region. None without a tool, without a diagram or for a failed one. DoRaster
// picks the raster strategy; otherwise a second tool picks the stepped rings and none the offset
// rings. preview (may be null): copies of the final paths are appended to *preview, or become it.
// relief (may be null): the paths are draped onto it.
std::unique_ptr<mcAreaClearancePasses> CreateAreaClearancePasses(
    kdVoronoiDiagram* diagram, const mcTool* tool, const mcTool* secondTool, const mcPocketParameterData& params,
    const mcRampingData& ramping, const mcSequencingData& sequencing, const mcToolpathPosData& posData,
    std::unique_ptr<kdContourGroup>* preview, const cmMeshModel* relief, utProgressBar* progress = nullptr);

// The pass depths of a cut to depth below the record's StartDepth (the list's start depth): one
// pass for a diamond drag (kind 9); with DoEngraving and UseNoseCone, n = NumNoseConePasses (at
// least 1) passes h = min(depth, NoseConeDepth) / n apart ending at depth; else the tool's
// stepdown in even passes. False, the list left empty, for a stepdown not above 0.
bool CalculateStepPasses(mcToolpathDepths& depths, const mcToolpathParameterData& params, double depth,
                         const mcTool& tool, bool metric);

// The fixed-depth form of the passes: one pass at depth 0 below |startDepth|.
void SetFixedDepthPass(mcToolpathDepths& depths, double startDepth);

// Adds a copy of the group's non-empty contours (reversed when asked) to *preview, or makes it
// *preview when there is none yet. Nothing for a null or empty group or a null pointer.
void AppendPreviewCopy(const kdContourGroup* group, std::unique_ptr<kdContourGroup>* preview, bool reverse);

// The contours sampled onto the relief at 1.2 x its mean cell size: points are inserted evenly
// along every longer stretch of the polygonised contour, each at the relief's height plus its Z
// base, or at the safe Z where the relief has no height. None when a contour cannot be sampled.
std::unique_ptr<kdContourGroup> DrapeContoursOnRelief(const kdContourGroup* group, const cmMeshModel& relief,
                                                      const mcToolpathPosData& posData);

// -- The diagram tests the strategies share.

// Whether the region holds a tool-width channel for the radius: a stretch of constant clearance
// equal to it (within the tolerance) and nothing narrower.
bool HasToolWidthChannel(const kdVoronoiDiagram& diagram, double radius, double tolerance);
// A distance that would put the tool exactly into such a channel, shrunk just inside it:
// max(v - tolerance, 0.999 v).
double ShrinkIntoChannel(double distance, double tolerance);
// The stepover, nudged down at most ten times while rings at that spacing would land on the
// diagram's branch points: by 0.999 each time, or in stepped mode to min(0.999 s, s - the units
// tolerance).
double AdjustStepover(const kdVoronoiDiagram& diagram, double stepover, double tolerance, bool stepped, bool metric);
