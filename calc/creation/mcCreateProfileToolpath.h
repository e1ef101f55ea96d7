#pragma once
// Creation of profile toolpaths from the open job's selected vectors: the tool runs outside,
// inside or on the vectors in depth passes, with the inlay variants, corner sharpening with
// tapered tools, square corners, tabs, leads, ramps, fluting and optional projection onto the
// composite relief. Everything is window-free: with the interactive flag clear no question and no
// message is shown, except the tab messages (350, 351, 724), the fluting message (686) and the
// pass-depth error, which are always shown. Messages go through the installed message handler.

#include <memory>
#include <string>

#include "cad/kcGeometryFilter.h"
#include "calc/creation/mcCreationRun.h"
#include "toolpaths/mcLeadData.h"
#include "toolpaths/mcProfileParameterData.h"
#include "toolpaths/mcRampingData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcTabsData.h"
#include "toolpaths/mcToolpathDepths.h"

class kdContourGroup;
class keEntityGroup;
class cmMeshModel;
class mcTool;
class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

// The records a profile toolpath is calculated from and read back into for editing, as the
// profile form holds them.
struct mcProfileToolpathSettings {
    mcProfileParameterData params;
    mcTabsData tabs;
    mcRampingData ramping;
    mcLeadData leads;
    mcSequencingData sequencing;
    kcGeometryFilter filter;
    mcToolpathDepthData depths; // the pass depths; none: the tool's stepdown
};

// The profile toolpath of the open job's selection, added to the job's toolpath manager (in the
// edited toolpath's place when the record names one); none when nothing was made. When nothing
// results, an edited toolpath stays as it was (interactively the failure is shown), so that one
// bad setting never loses a working toolpath. With makePreview the document's preview of the
// toolpath is replaced.
mcToolpath* mcCreateProfileToolpath(const mcProfileToolpathSettings& settings, const mcToolpathPosData& posData,
                                    const mcTool* tool, const mcCreationRun& run);

// How CreateProfileFromContours runs; the two pointers, when given, receive what it tells.
struct mcProfileFromContoursOptions {
    bool interactive = false;                           // the messages of a form's Calculate are shown
    bool alternateOpenPasses = false;                   // every second pass of an open contour runs the other way
    bool* leadsShortened = nullptr;                     // whether leads were shortened
    std::unique_ptr<kdContourGroup>* preview = nullptr; // the cut paths
};

// The core of the creation: the unregistered profile toolpath of the contours (taken over), or
// none; typeText receives "Profile Inside", "Profile Outside" or "Profile On".
std::unique_ptr<mcToolpath>
CreateProfileFromContours(std::unique_ptr<kdContourGroup> contours, const keEntityGroup* group, const mcTool* tool,
                          const mcProfileToolpathSettings& settings, const mcToolpathPosData& posData,
                          const mcProfileFromContoursOptions& options, std::string& typeText);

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

// How a projection onto the relief is made.
struct mcProjectOntoReliefOptions {
    // Drilling projects its holes with an ordinary tool only: a drill bank head gives none.
    bool refuseDrillBanks = false;
};

// The toolpath projected onto the relief with its tool's shape, carrying the source's vectors and
// settings but not its contour flag; none for no toolpath, no relief, no material block, a tool
// that cannot project or (when the options say so) a drill bank head.
std::unique_ptr<mcToolpath> ProjectToolpathOntoRelief(mcToolpath* toolpath, cmMeshModel* relief, double tolerance,
                                                      utProgressBar* progress,
                                                      const mcProjectOntoReliefOptions& options = {});

// The toolpath projected onto the active job's composite relief at the default 3D tolerance, when
// the job has one; otherwise, or when the projection gives nothing, the toolpath itself.
std::unique_ptr<mcToolpath> ProjectOntoJobRelief(std::unique_ptr<mcToolpath> toolpath, utProgressBar* progress);
