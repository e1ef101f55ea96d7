#include "tools/mcToolShape.h"

#include <cmath>

#include "components/cmMeshModel.h"
#include "tools/mcTool.h"

mcToolShape::mcToolShape(const mcTool& tool, bool metric)
{
    constexpr int kRingPoints[5] = {16, 14, 12, 10, 8};
    const double radius = tool.GetRadius(metric);
    m_samples.reserve(1 + 16 + 14 + 12 + 10 + 8);
    m_samples.emplace_back(0.0, 0.0, 0.0);
    double ringRadius = 0.999 * radius;
    double start = 0.0;
    for (int count : kRingPoints) {
        const double step = 2.0 * gePi / count;
        // Each ring turned by half its step against the last, so the rings' points interleave.
        start += step / 2.0;
        const double height = tool.GetProfileHeight(static_cast<float>(ringRadius), metric);
        for (int k = 0; k < count; ++k) {
            const double a = start + k * step;
            m_samples.emplace_back(ringRadius * std::cos(a), ringRadius * std::sin(a), height);
        }
        ringRadius -= radius / 6.0;
    }
}

mcToolShape::~mcToolShape() = default;

float mcToolShape::GetContactHeight(const gePoint2& point, float startHeight, const cmMeshModel& grid) const
{
    bool found = startHeight != utFloatGrid::NoValue;
    float best = startHeight;
    for (const gePoint3& sample : m_samples) {
        const float g = grid.GetInterpolated(point.x + sample.x, point.y + sample.y);
        if (g == utFloatGrid::NoValue)
            continue;
        const float candidate = g - static_cast<float>(sample.z);
        if (!found || candidate > best) {
            best = candidate;
            found = true;
        }
    }
    return found ? best : utFloatGrid::NoValue;
}
