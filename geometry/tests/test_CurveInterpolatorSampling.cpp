/*
 * Turns contours, bulge polylines and ease ratios into utCurveInterpolator sample tables and
 * checks the count, the range and the values read back. GetValue takes a fraction from 0 to 1 of
 * the curve's extent, not a coordinate, so the expected heights are worked out from the fraction
 * times the extent. Comparisons of whole tables go through Samples, which copies the raw floats so
 * that they can be compared exactly.
 */
#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <vector>

#include "foundation/ge/utCurveInterpolator.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdBulgePolyline.h"
#include "geometry/kdContour.h"
#include "geometry/kdLineSpan.h"

namespace {

constexpr double kPi = 3.141592653589793;

std::vector<float> Samples(const utCurveInterpolator& curve)
{
    // Two curves without a table both give an empty vector and would compare equal, so a count
    // check on one side is what shows that there was something to compare.
    if (!curve.GetSamples())
        return {};
    // The table holds three floats beyond GetCount(), and copying them makes the comparisons cover
    // that tail too.
    return std::vector<float>(curve.GetSamples(), curve.GetSamples() + curve.GetCount() + 3);
}

} // namespace

TEST(CurveInterpolatorSampling, ContourIsMovedToStartAtZero)
{
    // The line runs from (5, 0) to (15, 5). Less its start it is (0, 0) to (10, 5), exactly the
    // polyline compared with below.
    kdContour contour(0.001);
    ASSERT_TRUE(contour.AppendSpan(std::make_unique<kdLineSpan>(gePoint3(5, 0, 0), gePoint3(15, 5, 0))));
    const utCurveInterpolator fromContour(&contour, 1.0, true);
    ASSERT_EQ(fromContour.GetCount(), 100);
    // The length is the extent along x, 10, not the chord's 11.18.
    EXPECT_EQ(fromContour.GetLength(), 10.0f);

    const auto polyline = kdBulgePolyline::CreateFromPoints({{0, 0}, {10, 5}});
    const utCurveInterpolator fromPolyline(polyline.get(), false, 1.0, true);
    EXPECT_EQ(Samples(fromContour), Samples(fromPolyline));
    EXPECT_EQ(fromContour.GetValue(1.0), 5.0f);
    // A parameter past 1 holds the last value.
    EXPECT_EQ(fromContour.GetValue(2.0), 5.0f);

    EXPECT_EQ(utCurveInterpolator(static_cast<const kdContour*>(nullptr), 1.0, true).GetCount(), 0);
    kdContour empty(0.001);
    EXPECT_EQ(utCurveInterpolator(&empty, 1.0, true).GetCount(), 0);
    kdContour point(0.001);
    // A move alone leaves a contour with a position but no span, so there is nothing to sample.
    point.MoveTo(gePoint3(1, 1, 0));
    EXPECT_EQ(utCurveInterpolator(&point, 1.0, true).GetCount(), 0);
}

TEST(CurveInterpolatorSampling, BallNoseProfileFollowsItsArc)
{
    // The quarter circle of radius 5 about (0, 5) from the tip (0, 0) to (5, 5): the height at
    // radius r is 5 - sqrt(25 - r^2).
    auto profile = kdBulgePolyline::Create(1, 0.0, 0.0, 0.0);
    // The bulge is the tangent of a quarter of the sweep: 90 degrees gives tan(22.5 degrees) =
    // 0.414, positive for anticlockwise.
    profile->Vertex(0).SetArc(std::tan(kPi / 8.0));
    profile->Vertex(1).SetEnd(false).SetPosition(5.0, 5.0);
    const utCurveInterpolator height(profile.get(), false, 0.01, true);
    ASSERT_EQ(height.GetCount(), 2000);
    for (double t : {0.0, 0.1, 0.3, 0.5, 0.7, 0.9}) {
        // At t = 0.5 the radius is 2.5 and the height 5 - sqrt(18.75) = 0.67.
        const double r = 5.0 * t;
        EXPECT_NEAR(height.GetValue(t), 5.0 - std::sqrt(25.0 - r * r), 0.01) << t;
    }
    float lo = 0, hi = 0;
    height.GetRange(lo, hi);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 5.0f);

    // The radius against the height: the same arc read along y.
    const utCurveInterpolator radius(profile.get(), true, 0.01, true);
    ASSERT_EQ(radius.GetCount(), 2000);
    for (double t : {0.1, 0.5, 0.9}) {
        // At t = 0.5 the height is 2.5 and the radius sqrt(25 - 6.25) = 4.33.
        const double h = 5.0 * t;
        EXPECT_NEAR(radius.GetValue(t), std::sqrt(25.0 - (5.0 - h) * (5.0 - h)), 0.02) << t;
    }
    // Not starting at y = 0, along y there is nothing.
    const auto raised = kdBulgePolyline::CreateFromPoints({{0, 1}, {5, 5}});
    EXPECT_EQ(utCurveInterpolator(raised.get(), true, 0.01, true).GetCount(), 0);
    EXPECT_EQ(utCurveInterpolator(raised.get(), false, 0.0, true).GetCount(), 0);
    EXPECT_EQ(utCurveInterpolator(static_cast<const kdBulgePolyline*>(nullptr), false, 1.0, true).GetCount(), 0);
}

TEST(CurveInterpolatorSampling, EaseCurves)
{
    // Both ratios 0 (or less): the straight line, 4000 samples rising evenly from 0 to 1.
    for (double r : {0.0, -1.0}) {
        const utCurveInterpolator straight(r, r, 0.001);
        ASSERT_EQ(straight.GetCount(), 4000);
        const std::vector<float> s = Samples(straight);
        for (int i = 0; i < 4000; i += 333)
            EXPECT_FLOAT_EQ(s[i], static_cast<float>(i / 3999.0)) << i;
        EXPECT_EQ(s[3999], 1.0f);
    }

    // Symmetric ratios: a symmetric S through (0.5, 0.5), flat at both ends, never falling.
    const utCurveInterpolator ease(0.5, 0.5, 0.001);
    ASSERT_EQ(ease.GetCount(), 4000);
    EXPECT_NEAR(ease.GetValue(0.5), 0.5, 1e-3);
    // Symmetry about (0.5, 0.5) means the values at t and 1 - t add up to 1.
    EXPECT_NEAR(ease.GetValue(0.25) + ease.GetValue(0.75), 1.0, 2e-3);
    EXPECT_LT(ease.GetValue(0.1), 0.1f);
    const std::vector<float> s = Samples(ease);
    for (int i = 1; i < 4000; ++i)
        ASSERT_GE(s[i], s[i - 1]) << i;
    EXPECT_EQ(s[0], 0.0f);
    EXPECT_EQ(s[3999], 1.0f);

    // Ratios above 1 count as 1; a ratio that is not positive takes its fixed control point.
    EXPECT_EQ(Samples(utCurveInterpolator(2.0, 0.5, 0.001)), Samples(utCurveInterpolator(1.0, 0.5, 0.001)));
    const utCurveInterpolator oneSided(0.0, 0.5, 0.001);
    ASSERT_EQ(oneSided.GetCount(), 4000);
    EXPECT_NE(Samples(oneSided), Samples(ease));
    EXPECT_NEAR(oneSided.GetValue(0.0), 0.0, 1e-6);
}
