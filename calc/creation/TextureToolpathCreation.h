#pragma once
// Creation of texture toolpaths, window-free: many short strokes that dip into the material and
// come out again, either from a random dash pattern over the material clipped to the selected
// vectors (or to the material), or the selected vectors themselves. Every random value is drawn
// from the run-time generator in a fixed order: the pattern's draws (krRasterPattern.h), then one
// depth draw for every stroke kept, in stroke order.

#include <memory>

class kcGeometryFilter;
class kdContourGroup;
class mcTextureParameterData;
class mcTool;
class mcToolpath;
class mcToolpathPosData;
class utProgressBar;

// The messages of the texture creation.
enum : unsigned {
    mcMsgTextureBoundaryOffset = 820, // - (the boundary offset left nothing)
};

// For editing and recalculation: false without a toolpath or its tool, or when its record cannot
// be read. The record takes the toolpath's name (trimmed) and id, stored formulas that evaluate
// replace their values, the tool is a copy the caller owns, and the toolpath's vectors are
// selected again.
bool ReadTextureParameters(mcToolpath* toolpath, mcTextureParameterData& record, kcGeometryFilter& filter,
                           std::unique_ptr<mcTool>& tool);

// The dashes of the record's pattern over the box clipped to the boundary's closed contours (each
// dash cut to its pieces inside), with progress as dashes done / total; none for no dash, nothing
// inside or a cancel.
std::unique_ptr<kdContourGroup> ClipTextureDashes(const kdContourGroup& dashes, const kdContourGroup& boundary,
                                                  double unitsTolerance, utProgressBar* progress);

// The strokes of 2D lines (the clipped dashes) or of vectors (selection is pattern), lowered by
// the record's start depth; none when no stroke results.
std::unique_ptr<kdContourGroup> MakeTextureStrokes(const kdContourGroup& sources, const mcTextureParameterData& record,
                                                   bool fromPattern, double unitsTolerance);

// The texture toolpath of the open job (its selection, or the material), tagged, projected when
// the record asks and the job has a composite relief, and registered (added, or in the edited
// toolpath's place). None when nothing was made; an edited toolpath then stays as it was.
mcToolpath* CreateTextureToolpath(bool interactive, const mcTextureParameterData& record,
                                  const mcToolpathPosData& posData, const kcGeometryFilter& filter, const mcTool* tool,
                                  utProgressBar* progress);
