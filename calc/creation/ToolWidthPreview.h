#pragma once
// 2D previews drawn as the width of the cut: a preview of kind WidthFromZ carries at every span
// end the tool's cutting radius at that end's depth in place of its Z.

#include <memory>

class kdContourGroup;
class mcTool;

// The paths with every end's Z (0 or below: a depth) replaced by the tool's profile radius there,
// -1 for an end above the surface; a span whose radius at its middle strays more than 1 % from its
// ends' mean is halved (at most five times), so that a tapered tool's band follows its depth.
std::unique_ptr<kdContourGroup> ApplyToolWidthsToPreview(const kdContourGroup& paths, const mcTool& tool, bool metric);
