// Our offsets against Clipper's: for random polygons with holes, the area of the inward and the
// outward offsets agrees with Clipper's offset of the same polygons within the polygonising
// tolerance times the perimeter.
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <random>

#include "geometry/kdContourTree.h"
#include "offset/tests/OffsetFixtures.h"
#include "testsupport/AppScopes.h"

using namespace offsettest;

namespace {

constexpr double kClipperScale = 1e6;

// A star-shaped outer boundary (anticlockwise) with four holes (clockwise) that keep apart.
std::unique_ptr<kdContourGroup> RandomShape(std::mt19937& random, double tolerance)
{
    std::uniform_real_distribution<double> outer(40, 50), inner(3, 6), jitter(-1.5, 1.5);
    std::vector<std::unique_ptr<kdContour>> contours;
    std::vector<gePoint2> points;
    const int n = 7 + random() % 10;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n, r = outer(random);
        points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    contours.push_back(Polygon(points, true, tolerance));
    for (const gePoint2 centre : {gePoint2(15, 0), gePoint2(-15, 0), gePoint2(0, 15), gePoint2(0, -15)}) {
        points.clear();
        const int m = 3 + random() % 5;
        for (int i = 0; i < m; ++i) {
            const double a = -2 * M_PI * i / m, r = inner(random);
            points.push_back({centre.x + jitter(random) / 2 + r * std::cos(a), centre.y + r * std::sin(a)});
        }
        contours.push_back(Polygon(points, true, tolerance));
    }
    return GroupOf(std::move(contours));
}

ClipperLib::Paths ToClipper(const kdContourGroup& group)
{
    ClipperLib::Paths paths;
    std::vector<gePoint2> polyline;
    for (const kdContour* c : group.GetContourList()) {
        const int count = c->GetPolyline(polyline, c->GetTolerance());
        ClipperLib::Path path;
        for (int i = 0; i + 1 < count; ++i) // the closing point repeats the first
            path.push_back({static_cast<ClipperLib::cInt>(std::llround(polyline[i].x * kClipperScale)),
                            static_cast<ClipperLib::cInt>(std::llround(polyline[i].y * kClipperScale))});
        paths.push_back(path);
    }
    return paths;
}

double ClipperOffsetArea(const ClipperLib::Paths& input, double distance, double arcTolerance)
{
    ClipperLib::ClipperOffset offset;
    offset.ArcTolerance = arcTolerance * kClipperScale;
    offset.AddPaths(input, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offset.Execute(solution, distance * kClipperScale);
    double area = 0;
    for (const ClipperLib::Path& path : solution)
        area += ClipperLib::Area(path);
    return area / (kClipperScale * kClipperScale);
}

} // namespace

TEST(OffsetCrossCheck, AreasAgreeWithClipper)
{
    testsupport::ScopedUnits units(true);
    std::mt19937 random(12345);
    const double tolerance = 0.0001; // working tolerance 0.01
    const double working = 100 * tolerance;
    for (int shape = 0; shape < 12; ++shape) {
        auto group = RandomShape(random, tolerance);
        const ClipperLib::Paths input = ToClipper(*group);
        for (double distance : {-2.5, -1.0, 1.0, 4.0}) {
            auto offsets = group->CreateOffsetSimple(distance, 0, 0, true);
            ASSERT_TRUE(offsets) << "shape " << shape << " distance " << distance;
            double perimeter = 0;
            const double ours = RegionArea(*offsets, perimeter);
            const double theirs = ClipperOffsetArea(input, distance, working);
            // Both sides polygonise their arcs at the working tolerance.
            EXPECT_NEAR(ours, theirs, 2 * working * perimeter) << "shape " << shape << " distance " << distance;
        }
    }
}
