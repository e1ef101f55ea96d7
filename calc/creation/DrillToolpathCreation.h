#pragma once
// Creation of drilling and drill bank toolpaths from the open job's selected vectors, window-free:
// one hole at the centroid of every selected vector (the centre of a circle), drilled from the
// start depth down by the cut depth, optionally in pecks, optionally projected onto the composite
// relief; with a drill bank template as the tool the multi-spindle calculation makes the holes
// instead. The readers fill the records back from a toolpath for editing and recalculation.
// Messages go through the installed message handler; not interactive, only the no-hole message
// (435) and the below-the-material question (127) are shown.

#include <memory>
#include <string>
#include <vector>

#include "cad/kcGeometryFilter.h"
#include "toolpaths/mcDrillParameterData.h"
#include "toolpaths/mcSequencingData.h"

class kdContourGroup;
class keEntityGroup;
class mcDrillBankTemplate;
class mcMaterialBlock;
class mcTool;
class mcToolpath;
class mcToolpathPosData;
struct gePoint3;

// The messages of the drilling creations.
enum : unsigned {
    mcMsgNoDrillPoint = 435, // -
};

// The kinds' "ToolpathType" texts.
inline constexpr const char* kDrillKind = "Drill";
inline constexpr const char* kDrillBankKindFromDrillForm = "Drill Bank";
inline constexpr const char* kDrillBankKind = "DrillBank";

// The peck depth when pecking is off: one plunge for any real hole.
inline constexpr double kDrillSinglePeck = 99999.9;

// The heights a drilling toolpath is built with, in the job's Z frame.
struct mcDrillingLevels {
    double bottomZ = 0.0;  // the holes' bottom: |CutDepth + StartDepth| below the surface
    double startZ = 0.0;   // where drilling starts: StartDepth below the surface
    double retractZ = 0.0; // between pecks
    double peckStep = 0.0; // kDrillSinglePeck without pecking
};
// The levels of the record on the block with the safe Z and the tool's stepdown (job units).
// Pecking retracts to the lower of the safe Z and |RetractGap| above the start level.
mcDrillingLevels DrillingLevels(const mcMaterialBlock& block, const mcDrillParameterData& record, double safeZ,
                                double toolStepdown);

// How far below the material's surface a cut at lowestZ reaches, whatever the Z origin.
double DepthBelowSurface(const mcMaterialBlock& block, double lowestZ);
// Whether a cut that deep goes through the material (by more than the 0.00099 allowance).
bool CutsBelowMaterial(const mcMaterialBlock& block, double depthBelowSurface);

// The outcome of a creation that gave none: whether the user cancelled the material question (a
// cancel is no failure: nothing more is shown and the edited toolpath stays).
struct mcDrillOutcome {
    bool cancelled = false;
};

// Writes the record and the sequencing into the toolpath's parameters, "EditingDialog" =
// "uiDrillForm", "ToolpathType" = the kind, then the geometry filter.
void TagDrillToolpath(const std::string& kind, mcToolpath* toolpath, const mcDrillParameterData& record,
                      const mcSequencingData& sequencing, const kcGeometryFilter& filter);
// The record, the sequencing and the filter, "EditingDialog" = "uiDrillBankForm", "ToolpathType"
// = the kind; no filter.
void TagDrillBankToolpath(const std::string& kind, mcToolpath* toolpath, const mcDrillParameterData& record,
                          const mcSequencingData& sequencing);

// The record (older lists by their plain keys, converted to the job's units), the sequencing and
// the filter from the toolpath's parameters.
void ReadDrillData(mcToolpath* toolpath, mcDrillParameterData& record, mcSequencingData& sequencing,
                   kcGeometryFilter& filter);
// For editing and recalculation: false without a toolpath or its tool, or when the depth from the
// vectors cannot be had. Fills the record (name, id, stored formulas evaluated), hands out a copy
// of the tool and selects the toolpath's vectors again.
bool ReadDrillParameters(mcToolpath* toolpath, mcDrillParameterData& record, mcSequencingData& sequencing,
                         kcGeometryFilter& filter, std::unique_ptr<mcTool>& tool);
// False unless the toolpath is a drill bank toolpath whose tool is a drill bank template; then the
// template is a copy the caller owns, the record and sequencing are read where stored, and the
// toolpath's vectors are selected again.
bool ReadDrillBankParameters(mcToolpath* toolpath, mcDrillParameterData& record, mcSequencingData& sequencing,
                             kcGeometryFilter& filter, std::unique_ptr<mcDrillBankTemplate>& head);

// The drilling calculation proper on the contours of the selection: an unregistered toolpath, or
// none (no tool, no contour, no hole (435), nothing drilled, or the depth question cancelled).
std::unique_ptr<mcToolpath> CreateDrillingToolpathFromContours(kdContourGroup* contours, const keEntityGroup* group,
                                                               const mcDrillParameterData& record,
                                                               const mcSequencingData& sequencing,
                                                               const mcToolpathPosData& posData,
                                                               const kcGeometryFilter& filter, const mcTool* tool,
                                                               bool makePreview, mcDrillOutcome* outcome = nullptr);

// The drilling (or, with a drill bank template as the tool, the drill bank) toolpath of the open
// job's selection, added to the job's manager in the edited toolpath's place when the record
// names one; none when nothing was made, the edited toolpath then staying as it was.
// Interactively a failure shows 285, a cancelled question nothing.
mcToolpath* CreateDrillToolpath(bool interactive, const mcDrillParameterData& record,
                                const mcSequencingData& sequencing, const mcToolpathPosData& posData,
                                const kcGeometryFilter& filter, const mcTool* tool, bool makePreview,
                                mcDrillOutcome* outcome = nullptr);

// The drill bank form's creation: the template's holes in the selection, tagged "DrillBank" and
// registered as CreateDrillToolpath does; the template copy is the calculation's head, the
// template the toolpath's tool. Not reordered.
mcToolpath* CreateDrillBankToolpath(bool interactive, const mcDrillBankTemplate& templateCopy,
                                    const mcDrillParameterData& record, const mcSequencingData& sequencing,
                                    const mcToolpathPosData& posData, const mcDrillBankTemplate& head,
                                    bool makePreview);

// The toolpath's 2D preview: a circle round every point as wide as the tool cuts at the point's
// depth below startZ (at most the tool's diameter). False without a toolpath, points, tool or job,
// or when a circle cannot be made (nothing is shown then).
bool SetDrillToolpathPreview(const std::vector<gePoint3>& points, mcToolpath* toolpath, double startZ,
                             const mcTool* tool);

// Registers the recalculations of the drilling and drill bank rows, keeping any form a row holds.
void RegisterDrillEditingDialogs();
