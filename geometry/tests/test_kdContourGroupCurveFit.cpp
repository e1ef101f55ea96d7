// Curve fitting of contour groups: whole groups and contour by contour.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdSpan.h"
#include "offset/apx/ApxInterface.h"

namespace {

std::unique_ptr<kdContour> Polygon(const std::vector<gePoint2>& points, bool close)
{
    auto c = std::make_unique<kdContour>(0.001);
    c->MoveToXY(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        c->LineToXY(points[i].x, points[i].y);
    if (close)
        c->LineToXY(points[0].x, points[0].y);
    return c;
}

std::vector<gePoint2> CirclePoints(double r, int n, bool clockwise = false)
{
    std::vector<gePoint2> out;
    for (int i = 0; i < n; ++i) {
        const double a = (clockwise ? -1 : 1) * 2 * M_PI * i / n;
        out.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return out;
}

// The largest distance from the circle of radius r about the origin over points along every span.
double WorstCircleError(const kdContour& c, double r)
{
    double worst = 0;
    std::vector<gePoint2> points;
    c.GetPolyline(points, 0.0005);
    for (const gePoint2& p : points)
        worst = std::max(worst, std::fabs(p.length() - r));
    return worst;
}

class CurveFit : public ::testing::Test {
protected:
    void TearDown() override { apxFreeResult(); }
};

} // namespace

TEST_F(CurveFit, FinePolygonisedCircleComesBackAsAFewArcs)
{
    kdContourGroup group(true);
    group.AddContour(Polygon(CirclePoints(10, 720), true));
    kdContourGroup::CurveFitOptions options;
    options.leftTolerance = options.rightTolerance = 0.1;
    std::unique_ptr<kdContourGroup> fitted = group.CreateCurveFitted(options);
    ASSERT_TRUE(fitted);
    ASSERT_EQ(fitted->GetCount(), 1);
    const kdContour& c = *fitted->FirstContour();
    EXPECT_TRUE(c.IsClosed());
    EXPECT_LE(c.GetSpanCount(), 12);
    EXPECT_TRUE(c.HasArcSpans());
    EXPECT_LE(WorstCircleError(c, 10), 0.1);
}

TEST_F(CurveFit, LineModeStaysWithinTheBand)
{
    kdContourGroup group(true);
    group.AddContour(Polygon(CirclePoints(10, 720), true));
    kdContourGroup::CurveFitOptions options;
    options.mode = 2;
    options.leftTolerance = options.rightTolerance = 0.1;
    std::unique_ptr<kdContourGroup> fitted = group.CreateCurveFitted(options);
    ASSERT_EQ(fitted->GetCount(), 1);
    const kdContour& c = *fitted->FirstContour();
    EXPECT_FALSE(c.HasArcSpans());
    EXPECT_LT(c.GetSpanCount(), 720);
    EXPECT_LE(WorstCircleError(c, 10), 0.1 * 1.0001);
}

TEST_F(CurveFit, OneContourGroupIsNeverOriented)
{
    // A clockwise circle alone: the joint band (and with it the orienting) is off.
    kdContourGroup group(true);
    group.AddContour(Polygon(CirclePoints(10, 360, true), true));
    ASSERT_TRUE(group.FirstContour()->IsClockwise());
    kdContourGroup::CurveFitOptions options;
    options.leftTolerance = options.rightTolerance = 0.1;
    options.jointBand = true;
    std::unique_ptr<kdContourGroup> fitted = group.CreateCurveFitted(options);
    EXPECT_TRUE(group.FirstContour()->IsClockwise());
    ASSERT_EQ(fitted->GetCount(), 1);
    EXPECT_TRUE(fitted->FirstContour()->IsClockwise());
}

TEST_F(CurveFit, FigureEightKeepsItsCrossing)
{
    // A lemniscate crossing itself at the origin, fitted piecewise.
    std::vector<gePoint2> points;
    for (int i = 0; i < 400; ++i) {
        const double t = 2 * M_PI * i / 400 + 0.01;
        const double d = 1 + std::sin(t) * std::sin(t);
        points.push_back({10 * std::cos(t) / d, 10 * std::sin(t) * std::cos(t) / d});
    }
    kdContourGroup group(true);
    group.AddContour(Polygon(points, true));
    kdContourGroup::CurveFitOptions options;
    options.leftTolerance = options.rightTolerance = 0.05;
    options.piecewise = true;
    std::unique_ptr<kdContourGroup> fitted = group.CreateCurveFitted(options);
    ASSERT_EQ(fitted->GetCount(), 1);
    const kdContour& c = *fitted->FirstContour();
    EXPECT_LT(c.GetSpanCount(), 400);
    int atCrossing = 0;
    for (const kdSpan* s : c.GetSpanList())
        atCrossing += gePoint2(s->GetEnd().x, s->GetEnd().y).length() < 1e-6;
    EXPECT_GE(atCrossing, 1);
}

TEST_F(CurveFit, RectangleWithCornerAngleKeepsItsLines)
{
    kdContourGroup group(true);
    group.AddContour(Polygon({{0, 0}, {20, 0}, {20, 10}, {0, 10}}, true));
    kdContourGroup::CurveFitOptions options;
    options.leftTolerance = options.rightTolerance = 0.1;
    options.piecewise = true;
    options.cornerAngle = 30;
    std::unique_ptr<kdContourGroup> fitted = group.CreateCurveFitted(options);
    ASSERT_EQ(fitted->GetCount(), 1);
    const kdContour& c = *fitted->FirstContour();
    ASSERT_EQ(c.GetSpanCount(), 4);
    for (const kdSpan* s : c.GetSpanList())
        EXPECT_EQ(s->GetType(), kdSpan::TypeLine);
    EXPECT_NEAR(c.GetArea(), 200, 1e-9);
}
