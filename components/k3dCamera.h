#pragma once
// The 3D view's camera as a plain record: the near-plane corners in camera space and in job space,
// the viewport, the clipping values, the job-space steps from pixel to pixel, the position and the
// transforms. The view keeps it up to date (moving, fitting, the viewport); the relief's renderer
// reads it while the view runs in camera mode.

#include "foundation/ge/geMatrix4.h"
#include "foundation/ge/gePoint.h"

class k3dCamera {
public:
    virtual ~k3dCamera() = default;

    // Bottom-left, bottom-right, top-right, top-left as seen on screen.
    gePoint3 cameraCorners[4];
    gePoint3 jobCorners[4];
    int width = 0;
    int height = 0;
    double nearValue = -1.0;
    double farValue = -8000.0;
    gePoint3 columnStep{0, 0, 0};
    gePoint3 rowStep{0, 0, 0};
    gePoint3 direction{0, 0, -1};
    gePoint3 position{0, 0, 50};
    geMatrix4 rotation = geMatrix4::identity();
    geMatrix4 view = geMatrix4::identity(); // camera to job: translation to the position times the rotation
    geMatrix4 inverseView = geMatrix4::identity();
    geMatrix4 projection = geMatrix4::identity();
    gePoint2 pixelOffset{0, 0};
};
