// Curve fitting of contour groups: whole groups and contour by contour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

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

namespace {

// u uniform in [-1, 1] from the raw generator, the same on every standard library.
double Uniform(std::mt19937& random) { return 2.0 * random() / 4294967295.0 - 1.0; }

// n points of a circle of radius r whose radii are scaled by 1 + noise * u / r.
std::vector<gePoint2> NoisyCircle(double r, int n, double noise, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<gePoint2> out;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double scale = 1 + noise * Uniform(random) / r;
        out.push_back({r * scale * std::cos(a), r * scale * std::sin(a)});
    }
    return out;
}

// n points of amplitude x sin(x / wavelength) over [0, length], y moved by noise x u.
std::vector<gePoint2> NoisySine(double amplitude, double wavelength, double length, int n, double noise, uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<gePoint2> out;
    for (int i = 0; i < n; ++i) {
        const double x = length * i / (n - 1);
        out.push_back({x, amplitude * std::sin(x / wavelength) + noise * Uniform(random)});
    }
    return out;
}

double SegmentDistance(const gePoint2& p, const gePoint2& a, const gePoint2& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The largest distance from any of the points to the polyline through line.
double Farthest(const std::vector<gePoint2>& points, const std::vector<gePoint2>& line)
{
    double worst = 0;
    for (const gePoint2& p : points) {
        double best = std::hypot(p.x - line[0].x, p.y - line[0].y);
        for (size_t i = 1; i < line.size(); ++i)
            best = std::min(best, SegmentDistance(p, line[i - 1], line[i]));
        worst = std::max(worst, best);
    }
    return worst;
}

// Points along the spans' own curves (Beziers, arcs and lines evaluated, not flattened), no two
// more than about step apart.
std::vector<gePoint2> Samples(const kdContour& c, double step)
{
    std::vector<gePoint2> out;
    for (const kdSpan* s : c.GetSpanList()) {
        if (s->GetType() == kdSpan::TypePoint)
            continue;
        const int n = std::max(8, static_cast<int>(std::ceil(s->GetLength(1e-6) / step)));
        for (int i = 0; i <= n; ++i)
            out.push_back(s->GetPointAt(double(i) / n));
    }
    return out;
}

} // namespace

TEST_F(CurveFit, NoisyInputAndTheFittedCurvesStayWithinTheBandOfEachOther)
{
    // The band holds both ways: every input point within the tolerance of the fitted curves and
    // every point of the fitted curves within the tolerance of the input. Points inside a curved
    // element near its centre of turn once went unmeasured and could lie outside: seven of the
    // cubic fits broke, the first case with input points up to 0.276 from the cubics.
    struct Case {
        std::string what;
        std::vector<gePoint2> points;
        bool closed;
        double tolerance;
    };
    const Case cases[] = {
        {"circle r 20, band 0.2", NoisyCircle(20, 500, 0.95 * 0.2, 1), true, 0.2},
        {"circle r 20, band 0.2, other noise", NoisyCircle(20, 500, 0.95 * 0.2, 2), true, 0.2},
        {"circle r 5, band 0.1", NoisyCircle(5, 300, 0.95 * 0.1, 3), true, 0.1},
        {"circle r 60, band 0.5", NoisyCircle(60, 800, 0.95 * 0.5, 4), true, 0.5},
        {"circle r 20, band 0.05, light noise", NoisyCircle(20, 600, 0.5 * 0.05, 5), true, 0.05},
        {"sine, band 0.2", NoisySine(10, 6, 80, 500, 0.95 * 0.2, 6), false, 0.2},
        {"sine, short waves, band 0.1", NoisySine(3, 2, 40, 600, 0.95 * 0.1, 7), false, 0.1},
        {"sine, long waves, band 0.3", NoisySine(20, 15, 150, 400, 0.95 * 0.3, 8), false, 0.3},
    };
    const struct {
        int mode;
        const char* name;
    } modes[] = {{1, "cubics"}, {2, "lines"}, {0, "arcs"}};
    // The curves are sampled this finely; a sampled polyline lies this much further out at most.
    constexpr double step = 0.01, slack = 1e-4;
    for (const Case& c : cases) {
        for (const auto& mode : modes) {
            SCOPED_TRACE(c.what + ", " + mode.name);
            kdContourGroup group(true);
            group.AddContour(Polygon(c.points, c.closed));
            kdContourGroup::CurveFitOptions options;
            options.mode = mode.mode;
            options.leftTolerance = options.rightTolerance = c.tolerance;
            std::unique_ptr<kdContourGroup> fitted = group.CreateCurveFitted(options);
            ASSERT_TRUE(fitted);
            ASSERT_EQ(fitted->GetCount(), 1);
            const kdContour& out = *fitted->FirstContour();
            EXPECT_LT(out.GetSpanCount(), static_cast<int>(c.points.size()) / 2);
            std::vector<gePoint2> input = c.points;
            if (c.closed)
                input.push_back(input.front());
            const std::vector<gePoint2> samples = Samples(out, step);
            EXPECT_LE(Farthest(c.points, samples), c.tolerance + slack);
            EXPECT_LE(Farthest(samples, input), c.tolerance + slack);
            apxFreeResult();
        }
    }
}

TEST_F(CurveFit, NoiseFreeCircleInArcsKeepsTheWholeCircle)
{
    // An arc of the fit sweeping nearly a whole circle once came back as a half circle over its
    // short chord: three tiny arcs near the start were all that was left of the circle.
    const double radii[] = {3, 8, 20};
    const double bands[] = {0.05, 0.1, 0.5};
    constexpr double step = 0.01, slack = 1e-4;
    for (const double r : radii) {
        for (const double band : bands) {
            SCOPED_TRACE("radius " + std::to_string(r) + ", band " + std::to_string(band));
            const std::vector<gePoint2> points = CirclePoints(r, 300);
            kdContourGroup group(true);
            group.AddContour(Polygon(points, true));
            kdContourGroup::CurveFitOptions options;
            options.leftTolerance = options.rightTolerance = band;
            std::unique_ptr<kdContourGroup> fitted = group.CreateCurveFitted(options);
            ASSERT_TRUE(fitted);
            ASSERT_EQ(fitted->GetCount(), 1);
            const kdContour& out = *fitted->FirstContour();
            EXPECT_TRUE(out.IsClosed());
            double length = 0;
            for (const kdSpan* s : out.GetSpanList())
                length += s->GetLength(1e-6);
            EXPECT_NEAR(length, 2 * M_PI * r, 2 * M_PI * band);
            EXPECT_LE(Farthest(points, Samples(out, step)), band + slack);
            apxFreeResult();
        }
    }
}
