#pragma once
// What a tool cutting into a grid, and the simulation driving it, tell the window that shows the
// cut: where material went, so that the window redraws only that area; how far the run is, so
// that it shows the percentage and offers Cancel; and where to draw the tool. The output
// subsystem implements it; a tool holds it (not owned) between PrepareForProjection and
// ReleaseProjectionData. Positions are tool tips in the grid's units.
//
// OnSegment and OnPoint answer whether the view was redrawn just now; false is no cancel (a
// throttled redraw answers false). Only SetProgress reports Cancel.

#include "foundation/ge/gePoint.h"

class mcIToolpathProgressMonitor {
public:
    virtual ~mcIToolpathProgressMonitor() = default;
    // The tool removed material along a move, out to radius either side.
    virtual bool OnSegment(const gePoint3& from, const gePoint3& to, float radius) = 0;
    // The tool removed material around a point, out to radius.
    virtual bool OnPoint(const gePoint3& tip, float radius) = 0;
    // Redraws what was collected now and forgets it.
    virtual void Flush() = 0;
    // The run has come to value (of the total the monitor was made with); false when the user
    // pressed Cancel.
    virtual bool SetProgress(double value) = 0;
    virtual double GetProgress() const = 0;
    // Removes the drawn tool from the view.
    virtual void EraseTool() = 0;
    // Draws the tool with its tip at point.
    virtual void DrawTool(const gePoint3& point) = 0;
    // True when the monitor redraws the view as the cut goes on.
    virtual bool IsLive() const = 0;
    virtual void SetRefreshInterval(int milliseconds) = 0;
};
