/*
 * Gives straight dashes and drawn vectors their Z by laying one shared dip profile over their XY
 * course. The profile is a 2D curve of distance against height. A straight stroke places each
 * profile point by its fraction of the distance, while an open vector is walked together with the
 * profile in equal shares of their lengths. Vectors with no room for a dip skip the profile and
 * keep one constant depth. A null result means no stroke, and nothing is kept between calls.
 */
#include "calc/creation/TextureStrokes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"

namespace {

// The dip of a stroke over the distance 0..length (X; Y the height): down to -depth at the
// middle and up again, flat at both ends.
std::unique_ptr<kdContour> DipProfile(double length, double depth, double tolerance)
{
    auto profile = std::make_unique<kdContour>(tolerance);
    profile->MoveToXYZ(0.0, 0.0, 0.0);
    // The second control point lies at the same height as the middle, here and in the mirrored
    // curve, so the two halves meet level and the bottom has no kink.
    profile->BezierTo(gePoint3{length / 2.0, -depth, 0.0}, gePoint2{length / 8.0, -depth / 8.0},
                      gePoint2{length / 4.0, -depth});
    profile->BezierTo(gePoint3{length, 0.0, 0.0}, gePoint2{3.0 * length / 4.0, -depth},
                      gePoint2{7.0 * length / 8.0, -depth / 8.0});
    return profile;
}

} // namespace

std::unique_ptr<kdContour> MakePatternStroke(const gePoint2& a, const gePoint2& b, double depthSample,
                                             double nominalLength, double nominalDepth, double unitsTolerance)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    // Written as negated comparisons so that a NaN length is refused too; the second test also
    // guards the division below.
    if (!(length > 10.0 * unitsTolerance) || !(nominalLength > 0.0))
        return nullptr;
    // With nominal length 10 and nominal depth 3, a sample of 2 gives depth 1 at length 5, while
    // at length 20 it would give 4 and is held to 3.
    const double depth = std::min(depthSample * length / nominalLength, nominalDepth);
    const auto profile = DipProfile(length, depth, unitsTolerance);
    std::vector<gePoint2> points;
    profile->GetPolyline(points, 100.0 * unitsTolerance);
    if (points.size() < 3)
        return nullptr;
    auto stroke = std::make_unique<kdContour>(unitsTolerance);
    stroke->MoveToXYZ(a.x, a.y, 0.0);
    for (size_t i = 1; i < points.size(); ++i) {
        // The profile's X becomes a fraction of the way from a to b and its Y becomes Z: with a
        // (10, 0) and b (10, 40), the profile point (20, -3) lands at (10, 20, -3).
        const double along = points[i].x / length;
        stroke->LineToXYZ(a.x + along * dx, a.y + along * dy, points[i].y);
    }
    return stroke;
}

std::unique_ptr<kdContour> MakeVectorStroke(const kdContour& vector, double depthSample, double unitsTolerance)
{
    if (vector.IsEmpty())
        return nullptr;
    const double depth = std::fabs(depthSample);
    // A point or a very short vector has no room for a dip: it is cut at the stroke's depth, in
    // the material rather than above it.
    if (vector.IsClosed() || vector.IsPoint() || vector.GetPolylineLength() < 50.0 * unitsTolerance) {
        auto copy = vector.Clone();
        if (copy)
            copy->SetZ(-depth);
        return copy;
    }
    // The length 100 is only a working size, since both curves are walked by shares of their own
    // length.
    const auto dip = DipProfile(100.0, depth, unitsTolerance);
    const auto profile = dip->CreateSubdividedPolyline(unitsTolerance, 0.0);
    const auto polyline = vector.CreateSubdividedPolyline(unitsTolerance, 0.0);
    if (!profile || !polyline || polyline->IsEmpty())
        return nullptr;
    const double length = polyline->GetPolylineLength();
    const double profileLength = profile->GetPolylineLength();
    const double steps = std::trunc(length / (10.0 * unitsTolerance));
    // Clamped while still a double, so a huge length cannot overflow the int. At tolerance 0.01,
    // length 0.6 gives 10 steps and length 300 gives 1000.
    const int n = steps < 10.0 ? 10 : steps > 1000.0 ? 1000 : int(steps);

    kdContour sampled(unitsTolerance);
    const gePoint3& start = polyline->StartPoint();
    sampled.MoveToXYZ(start.x, start.y, 0.0);
    kdContourCarriage along(0, 0.0);
    kdContourCarriage down(0, 0.0);
    // Stops two steps early; the closing line then runs to the exact end point at Z 0. With 10
    // steps the samples lie at 10% to 80%, the fifth at the dip's middle.
    for (int i = 1; i <= n - 2; ++i) {
        along.Move(polyline.get(), length / n);
        down.Move(profile.get(), profileLength / n);
        const gePoint2 at = along.GetPoint(polyline.get());
        sampled.LineToXYZ(at.x, at.y, down.GetPoint(profile.get()).y);
    }
    const gePoint3& end = polyline->EndPoint();
    sampled.LineToXYZ(end.x, end.y, 0.0);
    return sampled.CreateReduced(50.0 * unitsTolerance);
}
