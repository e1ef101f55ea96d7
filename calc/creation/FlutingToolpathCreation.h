#pragma once
// Creation of fluting toolpaths from the open job's selected vectors, window-free: every vector
// becomes one flute along it, ramped by the record's flute type and cut in the tool's steps as one
// back-and-forth path; the flutes make a contour-group toolpath of kind "Fluting", projected onto
// the composite relief when asked. The reader fills the records back from a toolpath for editing
// and recalculation.

#include <memory>

class kcGeometryFilter;
class kdContourGroup;
class keEntityGroup;
class mcFlutingParameterData;
class mcSequencingData;
class mcTool;
class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

inline constexpr const char* kFlutingKind = "Fluting";

// The messages of the fluting creation.
enum : unsigned {
    mcMsgFluteRampRatio = 706, // - (the ramp ratio lies outside 0 < r <= 1)
};

// Why a creation gave none.
struct mcFlutingOutcome {
    bool cancelled = false; // the user cancelled the material question: nothing more is shown
};

// For editing and recalculation: false without a toolpath, its tool or its fluting record. The
// record takes the toolpath's name (trimmed) and id, the sequencing and filter what is stored, the
// tool a copy the caller owns; the toolpath's vectors are selected again.
bool ReadFlutingParameters(mcToolpath* toolpath, mcFlutingParameterData& record, mcSequencingData& sequencing,
                           kcGeometryFilter& filter, std::unique_ptr<mcTool>& tool);

// The flutes of the contours as an unregistered toolpath, tagged "Fluting"; none for no contour,
// no tool, nothing made or (interactive) the material question answered with Cancel. previews,
// when given, receives a single-pass copy of every flute.
std::unique_ptr<mcToolpath>
CreateFlutingToolpathFromContours(const kdContourGroup& contours, const keEntityGroup* group,
                                  const mcFlutingParameterData& record, const mcSequencingData& sequencing,
                                  const mcToolpathPosData& posData, const kcGeometryFilter& filter, const mcTool& tool,
                                  kdContourGroup* previews, bool interactive, mcFlutingOutcome& outcome);

// The fluting toolpath of the open job's selection, projected when the record asks and the job
// has a composite relief, registered (added, or in the edited toolpath's place when the record
// names one) with its 2D preview when asked. None when nothing was made: the edited toolpath then
// stays as it was; interactively a failure shows 285, a cancelled question nothing.
mcToolpath* CreateFlutingToolpath(bool interactive, const mcFlutingParameterData& record,
                                  const mcSequencingData& sequencing, const mcToolpathPosData& posData,
                                  const kcGeometryFilter& filter, const mcTool* tool, utProgressBar* progress,
                                  bool makePreview, mcFlutingOutcome* outcome = nullptr);

// Registers the recalculations of the fluting and texture rows, keeping any form a row holds.
void RegisterFluteTextureEditingDialogs();
