#pragma once
// What a view tells the relief's render about the depth buffer its frame is drawn into: a view
// that draws the rest of its scene with a depth test over the relief's picture gives the transform
// it draws with, and the relief writes each pixel's depth through it. A view without it keeps the
// relief's depths at the far plane (1.0) and resolves them itself.

#include "foundation/ge/geMatrix4.h"

class k3dIDepthProjection {
public:
    virtual ~k3dIDepthProjection() = default;
    // Job points to clip coordinates (projection times model-view, as loaded for drawing): the
    // window depth of a point is (z / w + 1) / 2, in [0, 1] between the near and far planes.
    virtual geMatrix4 GetJobToClip() const = 0;
};
