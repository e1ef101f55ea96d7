// Our offsets against Clipper's: for random polygons with holes, the area of the inward and the
// outward offsets agrees with Clipper's offset of the same polygons within the polygonising
// tolerance times the perimeter. Against GEOS: shapes with round holes kept as arcs.
#include <gtest/gtest.h>

#include <polyclipping/clipper.hpp>

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "geometry/kdContourTree.h"
#include "offset/tests/OffsetFixtures.h"
#include "testsupport/AppScopes.h"

#ifdef CALVORA_HAVE_GEOS
#include <geos_c.h>
#endif

using namespace offsettest;

namespace {

// Clipper works on integer coordinates, so lengths are multiplied by this before rounding and
// areas are divided by its square. A coordinate of 50 becomes 50,000,000, and the rounding error
// stays near 1e-6, far below the 0.01 working tolerance.
constexpr double kClipperScale = 1e6;

// A star-shaped outer boundary (anticlockwise) with four holes (clockwise) that keep apart.
std::unique_ptr<kdContourGroup> RandomShape(std::mt19937& random, double tolerance)
{
    // These ranges keep the contours apart. A hole corner lies at most 6 + 0.75 from its centre,
    // and neighbouring centres are about 21.2 apart, which leaves more than 7 between holes. With
    // at least 7 corners at radius 40 or more, the outer edges stay about 36 from the origin,
    // while holes reach at most 21.75.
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
            // The negative angle step runs the corners clockwise, opposite to the outer boundary,
            // which is what makes this contour a hole.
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
    // Clipper reads the arc tolerance in its own integer units, so it needs the same scale as the
    // points: 0.01 becomes 10,000.
    offset.ArcTolerance = arcTolerance * kClipperScale;
    offset.AddPaths(input, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offset.Execute(solution, distance * kClipperScale);
    double area = 0;
    // Clipper's area is signed by orientation, so hole paths subtract themselves and the sum is
    // the net area. An empty solution gives 0.
    for (const ClipperLib::Path& path : solution)
        area += ClipperLib::Area(path);
    return area / (kClipperScale * kClipperScale);
}

} // namespace

TEST(OffsetCrossCheck, AreasAgreeWithClipper)
{
    testsupport::ScopedUnits units(true);
    // The fixed seed repeats the same shapes on every run with a given standard library. All
    // shapes draw from this one generator, so adding or removing a draw in RandomShape changes
    // every later shape too.
    std::mt19937 random(12345);
    const double tolerance = 0.0001; // working tolerance 0.01
    const double working = 100 * tolerance;
    for (int shape = 0; shape < 12; ++shape) {
        auto group = RandomShape(random, tolerance);
        const ClipperLib::Paths input = ToClipper(*group);
        // Negative distances shrink the region and widen its holes; positive ones do the reverse.
        // At 4.0 a triangular hole has to vanish: it fits in a circle of radius 6.75, so its
        // inscribed circle is at most 3.375.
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

#ifdef CALVORA_HAVE_GEOS
namespace {

// A shape with round holes, the holes kept as arcs on our side and as fine polygons for GEOS.
struct RoundHoled {
    const char* name;
    double outerRadius; // 0: a 100 x 100 square from the origin; otherwise a circle about (50, 50)
    std::vector<std::array<double, 3>> holes; // centre x, y and radius
};

// The deviation is r(1 - cos(pi / 4096)) and grows with the radius. For the disk's outer radius of
// 45 it is about 1.3e-5, still tiny beside the 0.01 working tolerance.
constexpr int kFineCorners = 4096; // a circle of radius 30 strays under 1e-5 as such a polygon

// The first point is not repeated at the end; Geos::Ring closes the outline.
std::vector<gePoint2> FineCircle(double cx, double cy, double r, bool anticlockwise)
{
    std::vector<gePoint2> points;
    for (int i = 0; i < kFineCorners; ++i) {
        const double a = (anticlockwise ? 2 : -2) * M_PI * i / kFineCorners;
        points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return points;
}

std::unique_ptr<kdContourGroup> OurShape(const RoundHoled& shape, double tolerance)
{
    auto group = std::make_unique<kdContourGroup>(true);
    if (shape.outerRadius > 0)
        group->AddContour(CreateCircleContour(50, 50, shape.outerRadius, tolerance, 0));
    else
        group->AddContour(Rect(0, 0, 100, 100, true, tolerance));
    // The table stores hole radii as positive numbers, which Geos::Input uses directly. Here they
    // are negated to tell holes from the outer circle.
    for (const auto& hole : shape.holes)
        group->AddContour(CreateCircleContour(hole[0], hole[1], -hole[2], tolerance, 0));
    return group;
}

// Owns one GEOS context, and copying is disabled because two owners would finish the same handle
// twice. Geometries returned by the methods belong to the caller, who must destroy them while this
// object is still alive.
class Geos {
public:
    Geos() : h(GEOS_init_r()) {}
    ~Geos() { GEOS_finish_r(h); }
    Geos(const Geos&) = delete;
    Geos& operator=(const Geos&) = delete;

    GEOSGeometry* Ring(const std::vector<gePoint2>& points) const
    {
        GEOSCoordSequence* ring = GEOSCoordSeq_create_r(h, (unsigned)points.size() + 1, 2);
        // The loop runs one step past the last point and the modulo wraps it to the first, since
        // GEOS requires a closed ring. The points must not be empty, or the modulo would divide by
        // zero.
        for (size_t i = 0; i <= points.size(); ++i)
            GEOSCoordSeq_setXY_r(h, ring, (unsigned)i, points[i % points.size()].x, points[i % points.size()].y);
        return GEOSGeom_createLinearRing_r(h, ring);
    }
    GEOSGeometry* Input(const RoundHoled& shape) const
    {
        const std::vector<gePoint2> outer = shape.outerRadius > 0
                                                ? FineCircle(50, 50, shape.outerRadius, true)
                                                : std::vector<gePoint2>{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
        std::vector<GEOSGeometry*> holes;
        for (const auto& hole : shape.holes)
            holes.push_back(Ring(FineCircle(hole[0], hole[1], hole[2], false)));
        // The polygon takes ownership of the shell and the hole rings, so only the result has to
        // be destroyed. The vector merely lends its pointer array for the call.
        return GEOSGeom_createPolygon_r(h, Ring(outer), holes.data(), (unsigned)holes.size());
    }
    // The region of nested closed contours: every ring's inside taken by parity.
    GEOSGeometry* Region(const kdContourGroup& group, double tolerance) const
    {
        GEOSGeometry* region = GEOSGeom_createEmptyPolygon_r(h);
        std::vector<gePoint2> polyline;
        for (const kdContour* c : group.GetContourList()) {
            const int count = c->GetPolyline(polyline, tolerance);
            polyline.resize(count - 1); // the closing point repeats the first
            GEOSGeometry* ring = GEOSGeom_createPolygon_r(h, Ring(polyline), nullptr, 0);
            // Starting from an empty region, each symmetric difference flips what lies inside the
            // ring: an outer ring adds its inside, a hole within it removes its own, and an island
            // within the hole adds it back. Contour direction therefore plays no part. The result
            // is a new geometry, so both operands are freed afterwards.
            GEOSGeometry* next = GEOSSymDifference_r(h, region, ring);
            GEOSGeom_destroy_r(h, ring);
            GEOSGeom_destroy_r(h, region);
            region = next;
        }
        return region;
    }
    double Area(const GEOSGeometry* g) const
    {
        double area = 0;
        GEOSArea_r(h, g, &area);
        return area;
    }

    GEOSContextHandle_t h;
};

} // namespace

// Offsets of shapes with round holes kept as arcs, against GEOS's buffers of the same shapes: the
// areas and the symmetric difference within the working tolerance times the perimeter, and every
// vertex of our offsets at the distance from the input within that tolerance.
TEST(OffsetCrossCheck, RoundHoledOffsetsAgreeWithGeos)
{
    testsupport::ScopedUnits units(true);
    const double tolerance = 0.0001; // working tolerance 0.01
    const double working = 100 * tolerance;
    const RoundHoled square{"square", 0, {{25, 25, 10}, {75, 25, 10}, {25, 75, 10}, {75, 75, 10}, {50, 50, 1}}};
    const RoundHoled disk{"disk", 45, {{30, 50, 8}, {70, 50, 8}, {50, 75, 3}, {50, 28, 0.5}}};
    const struct {
        const RoundHoled& shape;
        // The distances cover changes of topology. For the square, -7 leaves a gap of 1 between a
        // grown corner hole and the inset side, while -13 makes the holes break through the sides
        // and the middle hole (14) meet the corner ones (23), whose centres are only 35.4 away.
        // For the disk, -9 pushes the holes at radius 20 out to 37, past the inset rim at 36, and
        // 1 closes the 0.5 hole.
        double distance;
    } cases[] = {{square, -0.3}, {square, -2}, {square, -7}, {square, -13}, {square, 0.5}, {square, 3},
                 {disk, -0.2},   {disk, -2},   {disk, -9},   {disk, 1},     {disk, 4}};
    Geos geos;
    double worst = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.shape.name) + " at " + std::to_string(c.distance));
        // The source group is a temporary that dies at the end of this statement, so the offsets
        // must not depend on it.
        auto offsets = OurShape(c.shape, tolerance)->CreateOffsetSimple(c.distance, 0, 0, true);
        ASSERT_TRUE(offsets);
        double perimeter = 0;
        const double ours = RegionArea(*offsets, perimeter);

        GEOSGeometry* input = geos.Input(c.shape);
        // With 256 segments per quarter circle, an arc of radius 13 strays by only about 6e-5. The
        // last argument is the mitre limit, which round joins ignore.
        GEOSGeometry* theirs =
            GEOSBufferWithStyle_r(geos.h, input, c.distance, 256, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5);
        GEOSGeometry* region = geos.Region(*offsets, working);
        // Equal areas can hide a displaced outline, because a gain on one side cancels a loss on
        // the other. The symmetric difference counts both.
        GEOSGeometry* difference = GEOSSymDifference_r(geos.h, region, theirs);
        EXPECT_NEAR(ours, geos.Area(theirs), working * perimeter);
        EXPECT_LT(geos.Area(difference), working * perimeter);

        // Distances are taken to the boundary, hole rings included, because a point inside the
        // polygon itself would be at distance 0 and inward offsets could not be measured.
        GEOSGeometry* boundary = GEOSBoundary_r(geos.h, input);
        const GEOSPreparedGeometry* prepared = GEOSPrepare_r(geos.h, boundary);
        double caseWorst = 0;
        std::vector<gePoint2> polyline;
        for (const kdContour* contour : offsets->GetContourList()) {
            const int count = contour->GetPolyline(polyline, working);
            for (int i = 0; i < count; ++i) {
                GEOSGeometry* point = GEOSGeom_createPointFromXY_r(geos.h, polyline[i].x, polyline[i].y);
                double distance = 0;
                GEOSPreparedDistance_r(geos.h, prepared, point, &distance);
                GEOSGeom_destroy_r(geos.h, point);
                // GEOS distances are unsigned, so the offset's sign is dropped as well: for an
                // offset of -2, a vertex 1.995 from the boundary counts as an error of 0.005.
                caseWorst = std::max(caseWorst, std::fabs(distance - std::fabs(c.distance)));
            }
        }
        EXPECT_LT(caseWorst, working);
        worst = std::max(worst, caseWorst);
        // The prepared geometry refers to the boundary without owning it, so it has to go first.
        // The checks since the GEOS allocations are EXPECTs, which carry on after a failure and so
        // still reach this cleanup.
        GEOSPreparedGeom_destroy_r(geos.h, prepared);
        for (GEOSGeometry* g : {boundary, difference, region, theirs, input})
            GEOSGeom_destroy_r(geos.h, g);
    }
    RecordProperty("worst_distance_error", std::to_string(worst));
    std::printf("worst distance error of the offsets: %.3g\n", worst);
}
#endif
