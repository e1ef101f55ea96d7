#pragma once
// What a tool cutting into a grid tells the window that shows the cut: where material went, so
// that the window redraws only that area, and when the cut is over. The output subsystem
// implements it; a tool holds it (not owned) between PrepareForProjection and
// ReleaseProjectionData. Positions are tool tips in the grid's units.

#include "foundation/ge/gePoint.h"

class mcToolpathProgressMonitor {
public:
    virtual ~mcToolpathProgressMonitor() = default;
    // The tool removed material around a point, out to radius.
    virtual void OnToolCutAt(const gePoint3& tip, float radius) = 0;
    // The tool removed material along a move, out to radius either side.
    virtual void OnToolCutAlong(const gePoint3& from, const gePoint3& to, float radius) = 0;
    // The cut is over: redraw what was collected and forget it.
    virtual void OnCutFinished() = 0;
};
