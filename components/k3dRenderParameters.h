#pragma once
// What a view tells the relief's render about the depth buffer its frame is drawn into: a view
// that draws the rest of its scene with GL's depth test over the relief's picture gives the
// transform it draws with, and in camera mode the relief writes each pixel's depth through it
// (outside camera mode the relief lies at the far plane). A view that resolves the relief's depths
// itself (a software rasteriser with depths of its own) gives none, and the relief leaves every
// pixel at the far plane (1.0).

#include "foundation/ge/geMatrix4.h"

class k3dIDepthProjection {
public:
    virtual ~k3dIDepthProjection() = default;
    // Job points to clip coordinates (projection times model-view, the camera's in camera mode):
    // the window depth of a point is (z / w + 1) / 2, in [0, 1] between the near and far planes.
    // False, jobToClip untouched, when the view resolves the depths itself.
    virtual bool GetJobToClip(geMatrix4& jobToClip) const = 0;
};
