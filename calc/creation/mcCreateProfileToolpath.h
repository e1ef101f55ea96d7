#pragma once
// Creation of profile toolpaths from the open job's selected vectors: the tool runs outside,
// inside or on the vectors in depth passes, with the inlay variants, corner sharpening with
// tapered tools, square corners, tabs, leads, ramps, fluting and optional projection onto the
// composite relief. Everything is window-free: with the interactive flag clear no question and no
// message is shown, except the tab messages (350, 351, 724), the fluting message (686) and the
// pass-depth error, which are always shown. Messages go through the installed message handler.

#include <memory>
#include <string>

class kcGeometryFilter;
class kdContourGroup;
class keEntityGroup;
class cmMeshModel;
class mcLeadData;
class mcProfileParameterData;
class mcRampingData;
class mcSequencingData;
class mcTabsData;
class mcTool;
class mcToolpath;
class mcToolpathDepthData;
class mcToolpathPosData;
class utProgressBar;

// The profile toolpath of the open job's selection, added to the job's toolpath manager (in the
// edited toolpath's place when the record names one); none when nothing was made. When editing
// interactively and nothing results, the edited toolpath is removed; a recalculation (not
// interactive) leaves it. With makePreview the document's preview of the toolpath is replaced.
mcToolpath* mcCreateProfileToolpath(bool interactive, const mcProfileParameterData& params, const mcTabsData& tabs,
                                    const mcRampingData& ramping, const mcLeadData& leads,
                                    const mcSequencingData& sequencing, const mcToolpathPosData& posData,
                                    const kcGeometryFilter& filter, const mcToolpathDepthData& depths,
                                    const mcTool* tool, utProgressBar* progress, bool makePreview);

// The core of the creation: the unregistered profile toolpath of the contours (taken over), or
// none. leadsShortened (when given) tells that leads were shortened; preview (when given) receives
// the cut paths; typeText receives "Profile Inside", "Profile Outside" or "Profile On".
std::unique_ptr<mcToolpath>
CreateProfileFromContours(std::unique_ptr<kdContourGroup> contours, const keEntityGroup* group, const mcTool* tool,
                          const mcProfileParameterData& params, const mcTabsData& tabs, const mcRampingData& ramping,
                          const mcLeadData& leads, const mcSequencingData& sequencing, const mcToolpathPosData& posData,
                          const kcGeometryFilter& filter, const mcToolpathDepthData& depths, bool* leadsShortened,
                          std::unique_ptr<kdContourGroup>* preview, std::string& typeText, bool interactive,
                          bool alternateOpenPasses);

// Fills the records from a profile toolpath's parameter list (older lists by their plain keys);
// true.
bool ReadProfileToolpathSettings(mcToolpath* toolpath, mcProfileParameterData& params, mcTabsData& tabs,
                                 mcRampingData& ramping, mcLeadData& leads, mcSequencingData& sequencing,
                                 kcGeometryFilter& filter, mcToolpathDepthData& depths);

// Writes the settings into the toolpath's parameter list: the profile record, ramping, leads,
// sequencing, "EditingDialog", "ToolpathType", "_2dToolpathTolerance", tabs, filter, depths.
void TagProfileToolpath(const std::string& typeText, mcToolpath* toolpath, const mcProfileParameterData& params,
                        const mcTabsData& tabs, const mcRampingData& ramping, const mcLeadData& leads,
                        const mcSequencingData& sequencing, const kcGeometryFilter& filter,
                        const mcToolpathDepthData& depths);

// A tapered tool (V-bit, engraving, radiused engraving or kind 10) cutting below the surface
// beside the vectors.
bool IsTaperedProfileTool(const mcTool* tool, const mcProfileParameterData& params);

// The toolpath projected onto the relief with its tool's shape, carrying the source's vectors and
// settings; none for no toolpath, no relief, no material block or a tool that cannot project.
std::unique_ptr<mcToolpath> ProjectToolpathOntoRelief(mcToolpath* toolpath, cmMeshModel* relief, double tolerance,
                                                      utProgressBar* progress);

// The toolpath projected onto the active job's composite relief at the default 3D tolerance, when
// the job has one; otherwise, or when the projection gives nothing, the toolpath itself.
std::unique_ptr<mcToolpath> ProjectOntoJobRelief(std::unique_ptr<mcToolpath> toolpath, utProgressBar* progress);
