#pragma once
// mcToolShape: a small tool sampled for contact heights: its centre and five rings of points
// (radius 0.999 R, each ring R / 6 smaller; 16, 14, 12, 10 and 8 points, each ring turned by half
// its angular step from the one before), each holding (x, y, profile height at its radius) in
// the units it was made for.

#include <vector>

#include "foundation/ge/gePoint.h"

class cmMeshModel;
class mcTool;

class mcToolShape {
public:
    mcToolShape(const mcTool& tool, bool metric);
    ~mcToolShape();

    // The largest of startHeight (ignored when it is 9999999) and, over the samples where the
    // grid has an interpolated height at point + offset, that height minus the sample's height;
    // 9999999 when neither gives one.
    float GetContactHeight(const gePoint2& point, float startHeight, const cmMeshModel& grid) const;

    const std::vector<gePoint3>& GetSamples() const { return m_samples; }

private:
    std::vector<gePoint3> m_samples;
};
