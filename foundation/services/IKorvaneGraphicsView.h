#pragma once
// The drawing interface through which objects draw into the 2D or the 3D view. The views
// implement it; this holds the operations that the foundation's drawing uses. Colours are
// 0x00BBGGRR; points are in job units.

#include <cstdint>
#include <vector>

#include "foundation/ge/gePoint.h"

class IKorvaneGraphicsView {
public:
    virtual ~IKorvaneGraphicsView() = default;
    // The pen of the following drawing: a one-pixel line of the colour, dotted or solid; nothing
    // changes when the pen is already so, unless force is set.
    virtual void SetPen(uint32_t colour, bool dotted, bool force) = 0;
    // A connected polyline through the points (nothing for fewer than 2), inverting the pixels
    // when xorMode is set.
    virtual void DrawPolyline(const gePoint2* points, int count, bool xorMode) = 0;
    // The same for the first count points of the array.
    virtual void DrawPointArray(const std::vector<gePoint2>& points, int count, bool xorMode) = 0;
    // The job length of that many screen pixels.
    virtual double PixelsToWorld(int pixels) = 0;
    // The colour of the following drawing in the 3D view, as the drawable keeps it.
    virtual void SetColour(int32_t colour) = 0;
    // A connected polyline through the count points at height z, in the 3D view.
    virtual void DrawPolylineAtHeight(const gePoint2* points, double z, int count) = 0;
};
