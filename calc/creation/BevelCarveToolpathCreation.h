#pragma once
// Bevel carving: a V-bit runs along each selected closed shape at the cut depth, after the
// material inside the shape that lies above the bevel face has been cleared in horizontal levels,
// each level a ring between the shape and the inward offset where the V-bit's flank meets that
// level. Window-free: questions and messages go through the installed message handler, and only
// when the interactive flag is set (the form's Calculate); the toolpath manager's recalculation
// calls without it.
//
// Lengths are in the job's units; depths are measured down from the start depth.

#include <memory>
#include <vector>

#include "cad/kcGeometryFilter.h"
#include "toolpaths/mcBevelCarveParameterData.h"
#include "toolpaths/mcSequencingData.h"

class kdContourGroup;
class keEntityGroup;
class mcTool;
class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

// The most levels a bevel is cleared in: more come only from a stepdown far too small for the
// depth, and would take hours to calculate.
constexpr int mcBevelMaxLevels = 1000;

// One clearing level: its depth below the start depth and how far its ring reaches inward.
struct mcBevelLevel {
    double depth = 0.0;
    double ringRadius = 0.0;
};

// The levels a cut depth is cleared in with a stepdown: n = whole part of depth / stepdown, one
// more when the rest is above 0.05 x stepdown, at least 1, all n levels depth / n apart. The
// clearing levels are 1 .. n - 1 (the last level is the edge pass at the cut depth); each ring's
// radius is the tool's profile radius at the height cutDepth - level above its tip.
struct mcBevelLevelPlan {
    enum Status { Ok, BadStepdown, TooManyLevels };
    Status status = Ok;
    int count = 0;     // n, the edge pass included
    double step = 0.0; // s = depth / n
    std::vector<mcBevelLevel> clearing;
};
// profileRadius(height) is the tool's radius that far above its tip (job units). A stepdown not
// above 0 (or not a number) gives BadStepdown, more than mcBevelMaxLevels TooManyLevels; both
// without levels.
template <class ProfileRadius>
mcBevelLevelPlan PlanBevelLevels(double cutDepth, double stepdown, ProfileRadius profileRadius);
mcBevelLevelPlan PlanBevelLevels(double cutDepth, double stepdown, const mcTool& tool, bool metric);

// The ring of every clearing level of one shape (an outer boundary with its holes), in the plan's
// order: a copy of the shape with its inward offset by the level's ring radius (alone where the
// offset vanishes), at Z 0. All come from one diagram of the shape. Empty without clearing levels;
// empty with failed set when the shape's diagram fails or the user cancels.
std::vector<std::unique_ptr<kdContourGroup>>
MakeBevelLevelRings(const kdContourGroup& shape, const mcBevelLevelPlan& plan, utProgressBar* progress, bool& failed);

// Whether the shapes are wider than the V-bit reaches at the cut depth: the full depth is more
// than 0.05 mm (0.001968503937 inch) below it.
bool BevelFullDepthExceedsCut(double fullDepth, double cutDepth, bool metric);

// The bevel toolpath of the active job's selection, registered (Add for a new one; AddOrReplace in
// the edited toolpath's place, with the record's id, when the record names one); none when nothing
// was made. Interactive: message 102 for an empty selection, question 704 when the shapes are
// wider than the V-bit reaches, 285 when nothing results (not after a No). A failed edit leaves
// the edited toolpath and its 2D previews as they were; the previews go only once a new toolpath
// takes its place.
mcToolpath* CreateBevelCarveToolpath(bool interactive, const mcBevelCarveParameterData& record,
                                     const mcSequencingData& sequencing, const mcToolpathPosData& posData,
                                     const kcGeometryFilter& filter, const mcTool* tool, utProgressBar* progress,
                                     bool makePreview);

// The calculation over contours already made (left as they are apart from their orientation):
// one child composite per shape with its clearing levels and its edge pass, the children ordered
// by the sequencing. Unregistered; none without contours or tool, for a refused level plan, a
// failed diagram, a No at question 704 (cancelled set) or an empty result. The 2D preview, when
// asked, is keyed by the new toolpath's own id.
std::unique_ptr<mcToolpath> CalculateBevelCarve(kdContourGroup* contours, const keEntityGroup* sourceVectors,
                                                const mcBevelCarveParameterData& record,
                                                const mcSequencingData& sequencing, const mcToolpathPosData& posData,
                                                const kcGeometryFilter& filter, const mcTool* tool,
                                                utProgressBar* progress, bool makePreview, bool warnAboutDepth,
                                                bool& cancelled);

// Writes the record, the sequencing, "EditingDialog" = "uiBevelCarveForm", "ToolpathType" = kind
// and the geometry filter.
void TagBevelCarveToolpath(const std::string& kind, mcToolpath& toolpath, const mcBevelCarveParameterData& record,
                           const mcSequencingData& sequencing, const kcGeometryFilter& filter);
// Reads back what TagBevelCarveToolpath wrote: each part only when the toolpath holds it.
void ReadBevelRecordFromToolpath(mcToolpath& toolpath, mcBevelCarveParameterData& record, mcSequencingData& sequencing,
                                 kcGeometryFilter& filter);

// For editing and recalculating: the record (named by the trimmed toolpath name, with its id),
// sequencing and filter, a copy of the tool, the stored depth formulas evaluated and the
// toolpath's vectors selected. False without a toolpath or without a tool. CutDirection is
// clamped to 0..1.
bool ReadBevelCarveParameters(mcToolpath* toolpath, mcBevelCarveParameterData& record, mcSequencingData& sequencing,
                              kcGeometryFilter& filter, std::unique_ptr<mcTool>& tool);

// The toolpath's 2D preview: one offset at 1.1 x the contours' largest clearance through the
// tool. False without a job, contours, toolpath or tool, or when nothing results.
bool MakeBevelCarvePreview(kdContourGroup* contours, const mcToolpath* toolpath, const mcTool* tool);

// The depth at which the V-bit is as wide as the widest part of the selected shapes; 0 without a
// job, a selection (message 102), contours or a diagram.
double BevelDepthForSelection(const mcTool& tool, bool interactive);

// -- template definition

template <class ProfileRadius>
mcBevelLevelPlan PlanBevelLevels(double cutDepth, double stepdown, ProfileRadius profileRadius)
{
    mcBevelLevelPlan plan;
    if (!(stepdown > 0.0)) {
        plan.status = mcBevelLevelPlan::BadStepdown;
        return plan;
    }
    const double depth = cutDepth < 0.0 ? -cutDepth : cutDepth;
    const double quotient = depth / stepdown;
    if (!(quotient <= mcBevelMaxLevels + 1.0)) { // NaN and infinite depths too
        plan.status = mcBevelLevelPlan::TooManyLevels;
        return plan;
    }
    double n = static_cast<double>(static_cast<int>(quotient));
    if (depth - n * stepdown > 0.05 * stepdown)
        n += 1.0;
    if (n < 1.0)
        n = 1.0;
    if (!(n <= mcBevelMaxLevels)) {
        plan.status = mcBevelLevelPlan::TooManyLevels;
        return plan;
    }
    plan.count = static_cast<int>(n);
    plan.step = depth / n;
    for (int i = 1; i < plan.count; ++i) {
        const double z = i * plan.step;
        plan.clearing.push_back({z, profileRadius(depth - z)});
    }
    return plan;
}
