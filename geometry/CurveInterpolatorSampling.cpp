// The parts of utCurveInterpolator that take their profile from vector geometry: a contour, a
// bulge polyline or an ease curve, polygonised here and sampled by SamplePolygons.

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/ge/geMatrix3.h"
#include "foundation/ge/utCurveInterpolator.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdBulgePolyline.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"

utCurveInterpolator::utCurveInterpolator(const kdContour* contour, double step, bool takeMinimum)
{
    SampleContour(contour, step, takeMinimum);
}

utCurveInterpolator::utCurveInterpolator(const kdBulgePolyline* polyline, bool alongY, double step, bool takeMinimum)
{
    Sample(polyline, alongY, step, takeMinimum);
}

// Builds an ease curve from (0, 0) to (1, 1) and samples it. Each ratio is how far its end stays
// level: 0.4 and 0.25 give control points (0.4, 0) and (0.75, 1).
utCurveInterpolator::utCurveInterpolator(double ratio1, double ratio2, double step)
{
    kdContour ease(0.001);
    const gePoint3 start(0.0, 0.0, 0.0), end(1.0, 1.0, 0.0);
    std::unique_ptr<kdSpan> span;
    if (ratio1 <= 0.0 && ratio2 <= 0.0) {
        span = std::make_unique<kdLineSpan>(start, end);
    } else {
        // Capped at 1, both control points keep x within 0 to 1, so x does not run backwards along
        // the curve.
        ratio1 = std::min(ratio1, 1.0);
        ratio2 = std::min(ratio2, 1.0);
        // A ratio of zero or less puts that end's control point on the diagonal, so the curve
        // leaves or arrives there at 45 degrees.
        const gePoint2 c1 = ratio1 <= 0.0 ? gePoint2(0.3, 0.3) : gePoint2(ratio1, 0.0);
        const gePoint2 c2 = ratio2 <= 0.0 ? gePoint2(0.7, 0.7) : gePoint2(1.0 - ratio2, 1.0);
        span = std::make_unique<kdBezierSpan>(start, end, c1, c2);
    }
    if (!ease.AppendSpan(std::move(span)))
        return;
    SampleContour(&ease, step, true);
}

void utCurveInterpolator::SampleContour(const kdContour* contour, double step, bool takeMinimum)
{
    Reset();
    if (!contour || contour->IsEmpty() || contour->IsPoint())
        return;
    std::vector<gePoint2> points;
    const int count = contour->GetPolyline(points, contour->GetTolerance());
    if (count <= 1)
        return;
    points.resize(static_cast<size_t>(count));
    // Moves the profile so that its x starts at 0 while the heights stay: a contour starting at
    // (5, 2) is sampled from (0, 2).
    const geMatrix3 shift = geMatrix3::translation(gePoint2(-points[0].x, 0.0));
    for (gePoint2& p : points)
        p = shift * p;
    const std::unique_ptr<kdBulgePolyline> polyline = kdBulgePolyline::CreateFromPoints(points);
    // The polyline lives only for this call, and Sample accepts a null one.
    Sample(polyline.get(), false, step, takeMinimum);
}

void utCurveInterpolator::Sample(const kdBulgePolyline* polyline, bool alongY, double step, bool takeMinimum)
{
    Reset();
    // Written as a negated comparison so that a NaN step is refused along with zero and negative
    // ones.
    if (!polyline || polyline->IsEmpty() || !(step > 0.0))
        return;
    std::vector<gePoint2> bounds;
    // The first pass is four times finer than the sampled polygon: a step of 0.4 collects these
    // points at a tolerance of 0.1. Repeated joints are kept here.
    const bool bounded = polyline->PolygonizeWith(
        [&](const gePoint2& p, int, const kdBulgeVertex*, bool) {
            bounds.push_back(p);
            return true;
        },
        step / 4.0, false);
    // The polygon: the start, then every point that does not repeat a segment's start.
    std::vector<gePoint2> polygon;
    const bool polygonised = polyline->PolygonizeWith(
        [&](const gePoint2& p, int position, const kdBulgeVertex*, bool) {
            if (polygon.empty() || position != 0)
                polygon.push_back(p);
            return true;
        },
        step, false);
    // If either pass fails, the interpolator stays as Reset left it.
    if (bounded && polygonised)
        SamplePolygons(bounds, polygon, alongY, step, takeMinimum);
}
