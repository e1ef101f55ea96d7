#include "calc/creation/FluteToolpathBuilders.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "calc/creation/FlutingToolpathRules.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"
#include "toolpaths/mcFlutingParameterData.h"

namespace {

// Connectors between the passes of one flute.
constexpr int32_t kPassConnectorType = 16;

// Walks a contour by equal steps, from its start.
class Walker {
public:
    explicit Walker(const kdContour& contour) : m_contour(contour), m_carriage(0, 0.0) {}
    gePoint2 Step(double distance)
    {
        if (distance > 0.0)
            m_carriage.Move(&m_contour, distance);
        return m_carriage.GetPoint(&m_contour);
    }

private:
    const kdContour& m_contour;
    kdContourCarriage m_carriage;
};

} // namespace

std::unique_ptr<kdContour> MakeFluteRampProfile(const mcFlutingParameterData& record, double tolerance)
{
    const double depth = record.m_cutDepth;
    kdContour profile(tolerance);
    profile.MoveToXYZ(0.0, 0.0, 0.0);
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
    for (int i = 1; i <= k; ++i) {
        const gePoint2 at = along.Step(ramp / k);
        const gePoint2 depth = down.Step(profileLength / k);
        sampled.LineToXYZ(at.x, at.y, depth.y);
    }
    if (length > ramp) {
        const int m = FluteSampleCount(length - ramp, tolerance, straight);
        for (int i = 1; i <= m; ++i) {
            const gePoint2 at = along.Step((length - ramp) / m);
            sampled.LineToXYZ(at.x, at.y, -record.m_cutDepth);
        }
    }
    return sampled.CreateReduced(50.0 * tolerance);
}

std::unique_ptr<kdContour> JoinFlutePasses(std::unique_ptr<kdContour> contour, int passes)
{
    if (!contour || passes < 2)
        return contour;
    std::vector<std::unique_ptr<kdContour>> all;
    for (int j = 1; j < passes; ++j) {
        auto copy = contour->Clone();
        if (!copy)
            return contour; // a single pass rather than none
        copy->ScaleZ(double(j) / passes);
        all.push_back(std::move(copy));
    }
    all.push_back(std::move(contour));
    for (int i = 0; i < passes; ++i)
        if ((passes - 1 - i) % 2 == 1)
            all[size_t(i)]->Reverse();
    std::unique_ptr<kdContour> joined = std::move(all.front());
    for (size_t i = 1; i < all.size(); ++i) {
        const gePoint3 next = all[i]->StartPoint();
        if (!(joined->EndPoint() == next))
            joined->LineToWithType(next, kPassConnectorType);
        joined->Append(std::move(all[i]));
    }
    return joined;
}
