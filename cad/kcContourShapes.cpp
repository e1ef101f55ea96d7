#include "cad/kcContourShapes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"

bool IsCircleContour(const kdContour* contour, double& diameter)
{
    if (!contour)
        return false;
    gePoint2 centre;
    double d = 0.0;
    if (!contour->IsCircle(d, centre))
        return false;
    diameter = d;
    return true;
}

std::unique_ptr<kdContour> MakeCircleContour(const gePoint2& centre, double diameter)
{
    if (centre.isUnset() || !(diameter > 0.0))
        return nullptr;
    // A negative radius runs the circle clockwise.
    return CreateCircleContour(centre.x, centre.y, -diameter / 2.0, GetJobBaseTolerance(), 0.0);
}

namespace {
// Handle ratios of a four-piece ellipse lie around 4(sqrt(2) - 1) / 3 = 0.5523; drawing programs
// differ in the last digits, so a band is accepted, the same ratio on all eight handles.
constexpr double kMinHandleRatio = 0.5;
constexpr double kMaxHandleRatio = 0.6;
// Relative to the larger semi-axis.
constexpr double kRelativeTolerance = 1e-6;

gePoint2 XY(const gePoint3& p) { return {p.x, p.y}; }
} // namespace

bool IsEllipseContour(const kdContour* contour)
{
    if (!contour || contour->GetSpanCount() != 4 || !contour->IsClosed())
        return false;
    std::array<const kdSpan*, 4> spans{};
    int n = 0;
    for (auto at = contour->HeadPosition(); at != contour->NoPosition(); ++at) {
        if ((*at)->GetType() != kdSpan::TypeBezier)
            return false;
        spans[n++] = *at;
    }
    std::array<gePoint2, 4> ends{};
    for (int i = 0; i < 4; ++i)
        ends[i] = XY(spans[i]->GetStart());
    const gePoint2 centre{(ends[0].x + ends[1].x + ends[2].x + ends[3].x) / 4.0,
                          (ends[0].y + ends[1].y + ends[2].y + ends[3].y) / 4.0};
    const gePoint2 a = ends[0] - centre;
    const gePoint2 b = ends[1] - centre;
    const double size = std::max(a.length(), b.length());
    if (size < 1e-12)
        return false;
    const double tol = size * kRelativeTolerance;
    auto near = [tol](const gePoint2& p, const gePoint2& q) { return (p - q).length() <= tol; };
    // Opposite ends are symmetric about the centre and the semi-axes are perpendicular.
    if (!near(ends[2] - centre, gePoint2{-a.x, -a.y}) || !near(ends[3] - centre, gePoint2{-b.x, -b.y}))
        return false;
    if (std::fabs(a.x * b.x + a.y * b.y) > tol * size)
        return false;
    // Span i runs from axis end i to axis end i + 1; its handles point along the next and the
    // previous axis.
    const std::array<gePoint2, 4> axes{a, b, gePoint2{-a.x, -a.y}, gePoint2{-b.x, -b.y}};
    double ratio = -1.0;
    for (int i = 0; i < 4; ++i) {
        const gePoint2& from = ends[i];
        const gePoint2& to = ends[(i + 1) % 4];
        const gePoint2& toAxis = axes[(i + 1) % 4];
        const gePoint2& fromAxis = axes[i];
        const gePoint2 h1 = spans[i]->GetControlPoint(0) - from;
        const gePoint2 h2 = spans[i]->GetControlPoint(1) - to;
        if (ratio < 0.0)
            ratio = (h1.x * toAxis.x + h1.y * toAxis.y) / toAxis.lengthSquared();
        if (ratio < kMinHandleRatio || ratio > kMaxHandleRatio)
            return false;
        if (!near(h1, gePoint2{toAxis.x * ratio, toAxis.y * ratio}) ||
            !near(h2, gePoint2{fromAxis.x * ratio, fromAxis.y * ratio}))
            return false;
    }
    return true;
}
