/*
 * Turns a vector into the 3D path that cuts a flute along it. MakeFluteContour makes the vector a
 * polyline, has one of the two ramp functions lay the profile's depths along it, and hands the
 * result to JoinFlutePasses, which puts shallower copies before it for a deep cut. One profile
 * serves vectors of any length, because the ramps match shares of the profile's length to shares
 * of the ramp and ignore its X. Z is 0 at the top of a flute and -CutDepth at its floor; the start
 * depth is not added here.
 */
#include "calc/creation/FluteToolpathBuilders.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/creation/FlutingToolpathRules.h"
#include "foundation/ge/utStraightRun.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"
#include "toolpaths/mcFlutingParameterData.h"

namespace {

// Connectors between the passes of one flute.
constexpr int32_t kPassConnectorType = 16;

// Walks a contour by steps (backwards for a negative one), from its start.
class Walker {
public:
    explicit Walker(const kdContour& contour) : m_contour(contour), m_carriage(0, 0.0) {}
    // The carriage keeps its place between calls, so steps add up; a step of 0 gives the present
    // point. Only X and Y come back, so any Z of the walked contour is dropped.
    gePoint2 Step(double distance)
    {
        if (distance != 0.0)
            m_carriage.Move(&m_contour, distance);
        return m_carriage.GetPoint(&m_contour);
    }

private:
    // Held by reference: the contour must outlive the walker.
    const kdContour& m_contour;
    kdContourCarriage m_carriage;
};

} // namespace

std::unique_ptr<kdContour> MakeFluteRampProfile(const mcFlutingParameterData& record, double tolerance)
{
    const double depth = record.m_cutDepth;
    kdContour profile(tolerance);
    profile.MoveToXYZ(0.0, 0.0, 0.0);
    // The line meets the flute's floor at an angle. The curve's second control point already lies
    // at full depth, so it arrives level; it starts twice as steep as the line, falling 0.25 of
    // the depth over the first 12.5 of X.
    if (record.m_rampType == 0)
        profile.LineToXYZ(100.0, -depth, 0.0);
    else
        profile.BezierTo(gePoint3{100.0, -depth, 0.0}, gePoint2{12.5, -0.25 * depth}, gePoint2{50.0, -depth});
    return profile.CreateSubdividedPolyline(tolerance, 0.0);
}

std::unique_ptr<kdContour> RampFluteAlongVector(const kdContour& profile, const kdContour& vector, double ramp,
                                                double length, const mcFlutingParameterData& record, double tolerance)
{
    if (vector.IsEmpty() || profile.IsEmpty())
        return nullptr;
    const bool straight = vector.GetSpanCount() == 1 && vector.FirstSpan()->IsStraight();
    const int k =
        FluteSampleCount(std::max(length, std::fabs(record.m_startDepth - record.m_cutDepth)), tolerance, straight);
    const double profileLength = profile.GetPolylineLength();

    kdContour sampled(tolerance);
    const gePoint3& start = vector.StartPoint();
    sampled.MoveToXYZ(start.x, start.y, 0.0);
    Walker along(vector);
    Walker down(profile);
    // Both walkers take k equal steps, so the end of the ramp and the foot of the profile are
    // reached together. With a ramp of 20, k = 4 and a straight profile 2 deep, each step goes 5
    // along the vector and the depths are -0.5, -1, -1.5 and -2.
    for (int i = 1; i <= k; ++i) {
        const gePoint2 at = along.Step(ramp / k);
        const gePoint2 depth = down.Step(profileLength / k);
        sampled.LineToXYZ(at.x, at.y, depth.y);
    }
    // The walker along the vector carries on from the ramp's end; a ramp as long as the vector
    // leaves no level part.
    if (length > ramp) {
        const int m = FluteSampleCount(length - ramp, tolerance, straight);
        for (int i = 1; i <= m; ++i) {
            const gePoint2 at = along.Step((length - ramp) / m);
            sampled.LineToXYZ(at.x, at.y, -record.m_cutDepth);
        }
    }
    return sampled.CreateReduced(50.0 * tolerance);
}

std::unique_ptr<kdContour> RampFluteBothEnds(const kdContour& profile, const kdContour& vector, double ramp,
                                             double length, const mcFlutingParameterData& record, double tolerance)
{
    if (vector.IsEmpty() || profile.IsEmpty())
        return nullptr;
    const bool straight = vector.GetSpanCount() == 1 && vector.FirstSpan()->IsStraight();
    // Two ramps must fit in the length: at length 100 a ramp of 30 stays 30 and leaves 40 level,
    // while a ramp of 70 becomes 50 and leaves none. The full depth is reached either way, only
    // more steeply.
    const double c = std::min(length / 2.0, ramp);
    const int k = FluteSampleCount(length, tolerance, straight);
    const double profileLength = profile.GetPolylineLength();

    std::vector<gePoint3> points;
    const gePoint3& start = vector.StartPoint();
    points.push_back({start.x, start.y, 0.0});
    Walker along(vector);
    Walker down(profile);
    gePoint2 depth;
    for (int i = 1; i <= k; ++i) {
        const gePoint2 at = along.Step(c / k);
        depth = down.Step(profileLength / k);
        points.push_back({at.x, at.y, depth.y});
    }
    if (length > 2.0 * c) {
        const int m = FluteSampleCount(length - 2.0 * c, tolerance, straight);
        for (int i = 1; i <= m; ++i) {
            const gePoint2 at = along.Step((length - 2.0 * c) / m);
            points.push_back({at.x, at.y, -record.m_cutDepth});
        }
    }
    // The level part did not move the walker on the profile, so it still stands at the foot and
    // the negative steps retrace the way down.
    for (int i = 1; i <= k; ++i) {
        const gePoint2 at = along.Step(c / k);
        depth = down.Step(-profileLength / k); // back up the profile
        points.push_back({at.x, at.y, depth.y});
    }

    // The samples become line spans through the straight-run filter. A point the run refuses
    // ends the run at its last point and is offered again to the next run, which starts there:
    // skipping it would cut across the corner it marks.
    const double within = 50.0 * tolerance;
    auto flute = std::make_unique<kdContour>(tolerance);
    flute->MoveTo(points.front());
    utStraightRun run(within);
    (void)run.AddPoint(points.front());
    gePoint3 first, last;
    for (size_t i = 1; i < points.size(); ++i) {
        if (run.AddPoint(points[i]))
            continue;
        // Taking the segment has to free the run for the refused point; if either call fails, no
        // flute is made rather than one with a piece left out.
        if (!run.TakeSegment(first, last) || !run.AddPoint(points[i]))
            return nullptr;
        flute->LineTo(last);
    }
    if (run.TakeSegment(first, last))
        flute->LineTo(last);
    // A last point the run ignored (within the tolerance of the run's start) still ends the flute.
    if (!(flute->EndPoint() == points.back()))
        flute->LineTo(points.back());
    return flute;
}

std::unique_ptr<kdContour> MakeFluteContour(const kdContour& vector, const mcFlutingParameterData& record, int passes,
                                            const kdContour& profile, double tolerance,
                                            std::unique_ptr<kdContour>* previewCopy)
{
    if (vector.IsEmpty())
        return nullptr;
    // At the metric tolerance of 0.001 mm this limit is 0.05 mm.
    if (vector.IsPoint() || vector.GetPolylineLength() < 50.0 * tolerance) {
        auto point = std::make_unique<kdContour>(tolerance);
        point->MoveToXYZ(vector.StartPoint().x, vector.StartPoint().y, -record.m_cutDepth);
        return point;
    }
    const auto polyline = vector.CreateSubdividedPolyline(tolerance, 0.0);
    if (!polyline || polyline->IsEmpty())
        return nullptr;
    // Measured on the polyline, not the source vector, because the walkers step along the polyline
    // and their steps must add up to its length.
    const double length = polyline->GetPolylineLength();
    const double ramp = FluteRampLength(record, length);
    auto flute = record.m_fluteType == 2 ? RampFluteBothEnds(profile, *polyline, ramp, length, record, tolerance)
                                         : RampFluteAlongVector(profile, *polyline, ramp, length, record, tolerance);
    if (!flute)
        return nullptr;
    // Copied before the joining, which takes the flute over and would put all passes into the
    // preview.
    if (previewCopy)
        *previewCopy = flute->Clone();
    return JoinFlutePasses(std::move(flute), passes);
}

std::unique_ptr<kdContour> JoinFlutePasses(std::unique_ptr<kdContour> contour, int passes)
{
    if (!contour || passes < 2)
        return contour;
    // With 3 passes and a cut depth of 6 the copies reach -2 and -4 and the contour itself -6.
    // Scaling leaves Z 0 in place, so every pass ramps from the same top.
    std::vector<std::unique_ptr<kdContour>> all;
    for (int j = 1; j < passes; ++j) {
        auto copy = contour->Clone();
        if (!copy)
            return contour; // a single pass rather than none
        copy->ScaleZ(double(j) / passes);
        all.push_back(std::move(copy));
    }
    all.push_back(std::move(contour));
    // Counting back from the last pass keeps the deepest one forward. Of 3 passes only the middle
    // one is reversed; of 4, the first and third are, so that path begins at the vector's far end.
    for (int i = 0; i < passes; ++i)
        if ((passes - 1 - i) % 2 == 1)
            all[size_t(i)]->Reverse();
    std::unique_ptr<kdContour> joined = std::move(all.front());
    for (size_t i = 1; i < all.size(); ++i) {
        // With a ramp at one end only, a forward pass stops at the far end on its own floor and
        // the reversed next pass starts there deeper, so the connector goes straight down, such as
        // from -2 to -4. Passes that meet at the top need none.
        const gePoint3 next = all[i]->StartPoint();
        if (!(joined->EndPoint() == next))
            joined->LineToWithType(next, kPassConnectorType);
        joined->Append(std::move(all[i]));
    }
    return joined;
}
