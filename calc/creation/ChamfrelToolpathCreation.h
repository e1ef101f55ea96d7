#pragma once
// V-bit carving: inside the selected closed vectors a V-bit (or another carving tool) follows the
// medial axis of the shapes at the depth where its profile fills the local width, in depth
// passes; with a flat bottom the areas wider than the flat depth allows are cleared by a second,
// flat tool in a toolpath of its own. Window-free: questions and messages go through the
// installed message handler, and only the interactive flag decides which are shown (the material
// question is asked either way). Both toolpaths are registered in the program's toolpath manager,
// the flat one first, right after the last member of the calculation group.
//
// One Voronoi diagram per region feeds every pass, ring, band path and the flat clearance.
// Lengths are in the job's units; depths are measured down from the material surface.

#include <memory>
#include <string>

#include "cad/kcGeometryFilter.h"
#include "calc/creation/mcCreationRun.h"
#include "toolpaths/mcChamfrelParameterData.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcSequencingData.h"

class kdContourGroup;
class kdContourGroupList;
class keEntityGroup;
class mcTool;
class mcToolpath;
class mcToolpathPosData;

// The text of the flat toolpath's name suffix when the caller gives id 0.
constexpr unsigned mcChamfrelFlatNameText = 263;

// The text appended to the carving name for the flat toolpath's name: the text of the id (0:
// mcChamfrelFlatNameText), " Flat Area" when it has none.
std::string ChamfrelFlatNameSuffix(unsigned textId);

// The records a V-bit carving toolpath is calculated from and read back into for editing, as the
// carving form holds them.
struct mcChamfrelToolpathSettings {
    mcChamfrelParameterData chamfrel;
    mcPocketParameterData pocket; // the flat area's clearance
    mcSequencingData sequencing;
    kcGeometryFilter filter;
    unsigned flatNameText = 0; // the flat toolpath's name suffix; 0: mcChamfrelFlatNameText
};

// The carving toolpath made from the active document's selection and registered, or none:
// nothing selected (message 102 when interactive), no contours, no regions, a failed diagram, a
// cancel or a declined material question. With interactive the form's settings and default tools
// are saved on success, and message 285 tells of a failure that was not a cancel.
mcToolpath* mcCreateChamfrelToolpath(const mcChamfrelToolpathSettings& settings, const mcToolpathPosData& posData,
                                     const mcTool* carvingTool, const mcTool* flatTool, const mcCreationRun& run);

// What the two-tool pocket asks of the carving core beside the carving's own use.
struct mcChamfrelRegionOptions {
    // The carving tool cuts edge rings instead of medial-axis paths.
    bool pocketMode = false;
    // When given, for a carving tool without an angle: cut as single passes along each line, in
    // selection order among several regions.
    const kdContourGroup* slotLines = nullptr;
};

// The core over regions already found (each a boundary with its holes); the contours and entity
// group stay the caller's. Registers both toolpaths and returns the carving one, or none.
mcToolpath* CreateChamfrelToolpathFromRegions(const std::string& name, kdContourGroupList& regions,
                                              const kdContourGroup* allContours, const keEntityGroup* entityGroup,
                                              const mcChamfrelToolpathSettings& settings,
                                              const mcToolpathPosData& posData, const mcTool* carvingTool,
                                              const mcTool* flatTool, const mcCreationRun& run,
                                              const mcChamfrelRegionOptions& options = {});

// Writes the records a V-bit carving toolpath is edited and recalculated from.
void TagChamfrelToolpath(const std::string& typeText, const mcChamfrelParameterData& chamfrel,
                         const mcPocketParameterData& pocket, const mcSequencingData& sequencing,
                         const kcGeometryFilter& filter, mcToolpath& toolpath);

// The settings a V-bit carving toolpath was made with, for editing it: its carving record (or
// the plain keys of older files, converted when written in the other units), its pocket record
// (or one made from the carving record), the geometry filter and the sequencing when present.
void ReadChamfrelToolpathSettings(mcToolpath& toolpath, mcChamfrelParameterData& chamfrel,
                                  mcPocketParameterData& pocket, mcSequencingData& sequencing,
                                  kcGeometryFilter& filter);

// The depth of the toolpath's lowest point below the material surface (0 for an empty one).
double ChamfrelDepthBelowSurface(mcToolpath& toolpath);

// The chamfer form's remembered settings under "uiChamfrelForm", in the order they are written:
// walked by the form when it loads them (a utSettingsLoad) and by SaveChamfrelSettings.
template <class Chamfrel, class Pocket, class Walk> void WalkChamfrelSettings(Chamfrel& c, Pocket& p, Walk& walk)
{
    walk.Double("FlatDepth", c.m_flatDepth, 1.0);
    walk.Bool("DoFlatBottom", c.m_doFlatBottom, false);
    walk.Bool("UseAreaClearTool", c.m_useAreaClearTool, false);
    walk.Int("CutDirection", p.m_cutDirection);
    walk.Bool("DoRaster", p.m_doRaster);
    walk.Double("RasterAngle", p.m_rasterAngle);
    walk.Bool("DoRamping", p.m_doRamping);
    walk.Double("RampDistance", p.m_rampDistance);
}

// The form's settings to the profile ("uiChamfrelForm", "Material") and the default tools to
// "Chamfrel.default" in the toolpath defaults folder through WriteDefaultToolFile: version 1,
// count 2, the carving tool and the flat tool (null when absent or the carving tool itself). The
// file is replaced only by a complete write; a failed one shows "Error saving default tools\n%s".
// False when the file was not written.
bool SaveChamfrelSettings(const mcChamfrelParameterData& chamfrel, const mcPocketParameterData& pocket,
                          const mcToolpathPosData& posData, const mcTool* carvingTool, const mcTool* flatTool);
