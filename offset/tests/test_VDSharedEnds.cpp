// Diagrams where many segment ends meet at one point: stars of segments from one centre and
// triangles sharing a corner. Every node is checked against its sites, the vertices against
// Boost.Polygon's Voronoi builder on the same integer input, and the offsets of triangles that
// share a corner against GEOS's buffers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#ifdef CALVORA_HAVE_BOOST_POLYGON
#include <boost/polygon/voronoi.hpp>
#endif
#ifdef CALVORA_HAVE_GEOS
#include <geos_c.h>
#endif

#include "foundation/text/mcKeyedTexts.h"
#include "offset/tests/OffsetFixtures.h"
#include "offset/tests/VDTestSupport.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

using namespace vdtest;

namespace {

// One shared centre (0, 0) and one segment from it to each tip, fed in this order.
using Tips = std::vector<Pt>;
// Closed polygons, each its own contour.
using Polygons = std::vector<std::vector<Pt>>;

void FeedStar(VDKernel& k, const Tips& tips)
{
    const int centre = k.AddInputPoint(0, 0);
    for (const Pt& t : tips)
        k.AddInputSegment(centre, k.AddInputPoint(t.x, t.y));
}

void FeedPolygons(VDKernel& k, const Polygons& polygons)
{
    for (const auto& p : polygons)
        AddPolygon(k, p);
}

// Segments of the input in world units, for the oracle.
struct WorldSegment {
    Pt a, b;
};

std::vector<WorldSegment> StarSegments(const Tips& tips)
{
    std::vector<WorldSegment> out;
    for (const Pt& t : tips)
        out.push_back({{0, 0}, t});
    return out;
}

std::vector<WorldSegment> PolygonSegments(const Polygons& polygons)
{
    std::vector<WorldSegment> out;
    for (const auto& p : polygons)
        for (size_t i = 0; i < p.size(); ++i)
            out.push_back({p[i], p[(i + 1) % p.size()]});
    return out;
}

// Tips on the integer grid, no two in the same direction from the centre.
Tips RandomStar(int spokes, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> u(-12, 12);
    Tips tips;
    while ((int)tips.size() < spokes) {
        const int x = u(rng), y = u(rng);
        bool free = x != 0 || y != 0;
        for (const Pt& t : tips)
            if (t.x * y - t.y * x == 0 && t.x * x + t.y * y > 0)
                free = false;
        if (free)
            tips.push_back({(double)x, (double)y});
    }
    return tips;
}

// Triangles anticlockwise from the shared corner (0, 0), each within a sector of its own, with
// the other corners on the integer grid.
Polygons RandomFlower(int petals, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0, 1);
    for (;;) {
        std::vector<double> cuts;
        for (int i = 0; i < petals; ++i)
            cuts.push_back(u(rng) * 2 * M_PI);
        std::sort(cuts.begin(), cuts.end());
        Polygons flower;
        bool fits = true;
        for (int i = 0; i < petals && fits; ++i) {
            const double a0 = cuts[i], a1 = i + 1 < petals ? cuts[i + 1] : cuts[0] + 2 * M_PI;
            const double lo = a0 + (a1 - a0) * 0.1 * u(rng);
            const double hi = std::min(a1 - (a1 - a0) * 0.1 * u(rng), lo + 0.95 * M_PI);
            const double r1 = 4 + 12 * u(rng), r2 = 4 + 12 * u(rng);
            const Pt p{std::round(r1 * std::cos(lo)), std::round(r1 * std::sin(lo))};
            const Pt q{std::round(r2 * std::cos(hi)), std::round(r2 * std::sin(hi))};
            fits = p.x * q.y - p.y * q.x > 0;
            for (const Pt& t : {p, q}) {
                double a = std::atan2(t.y, t.x);
                while (a < a0)
                    a += 2 * M_PI;
                fits = fits && a <= a1;
            }
            flower.push_back({{0, 0}, p, q});
        }
        if (fits)
            return flower;
    }
}

// The Voronoi vertices of a diagram in world units: the nodes where three regions meet, away
// from the frame (no corner point among their sites), clearance above 0 (the nodes on input
// points follow from the input), coincident ones once.
std::vector<Pt> Dedupe(std::vector<Pt> pts, double tolerance)
{
    std::sort(pts.begin(), pts.end(), [](const Pt& a, const Pt& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Pt> out;
    for (const Pt& p : pts) {
        bool seen = false;
        for (const Pt& q : out)
            seen = seen || std::hypot(p.x - q.x, p.y - q.y) <= tolerance;
        if (!seen)
            out.push_back(p);
    }
    return out;
}

std::vector<Pt> KernelVertices(const vd::VDState& st, double tolerance)
{
    const int limit = st.pointCount - 2;
    auto frameSite = [&](int site, int kind) {
        return kind == vd::SiteNone || (kind == vd::SitePnt && (site <= st.firstRealPoint || site >= limit));
    };
    std::vector<char> nearFrame(st.nodeCount, 0);
    for (int e = 0; e < st.edgeCount; ++e) {
        const vd::VDEdge& edge = st.edges[e];
        const vd::VDEdgeKinds& kinds = st.edgeKinds[e];
        if (kinds.deleted)
            continue;
        if (frameSite(edge.site1, kinds.kind1) || frameSite(edge.site2, kinds.kind2))
            nearFrame[edge.node1] = nearFrame[edge.node2] = 1;
    }
    std::vector<Pt> out;
    for (int n = 0; n < st.nodeCount; ++n) {
        const vd::VDNode& node = st.nodes[n];
        if (node.status == 2 || node.edge < 0 || node.degree2 || nearFrame[n])
            continue;
        const double clearance = (st.clearanceSquared ? std::sqrt(node.clearance) : node.clearance) / st.scale;
        if (clearance > tolerance)
            out.push_back({node.x / st.scale + st.shiftX, node.y / st.scale + st.shiftY});
    }
    return Dedupe(out, tolerance);
}

double DistanceToSegment(const WorldSegment& s, double x, double y)
{
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double t = std::clamp(((x - s.a.x) * dx + (y - s.a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(x - (s.a.x + t * dx), y - (s.a.y + t * dy));
}

#ifdef CALVORA_HAVE_BOOST_POLYGON
struct IPoint {
    int x, y;
};
struct ISegment {
    IPoint p0, p1;
};
#endif

} // namespace

#ifdef CALVORA_HAVE_BOOST_POLYGON
namespace boost::polygon {
template <> struct geometry_concept<IPoint> {
    typedef point_concept type;
};
template <> struct point_traits<IPoint> {
    typedef int coordinate_type;
    static coordinate_type get(const IPoint& p, orientation_2d o) { return o == HORIZONTAL ? p.x : p.y; }
};
template <> struct geometry_concept<ISegment> {
    typedef segment_concept type;
};
template <> struct segment_traits<ISegment> {
    typedef int coordinate_type;
    typedef IPoint point_type;
    static point_type get(const ISegment& s, direction_1d d) { return d.to_int() ? s.p1 : s.p0; }
};
} // namespace boost::polygon
#endif

namespace {

// Boost's vertices of the same segments whose empty circle holds none of the kernel's frame
// corners (the kernel's diagram has those four points as sites besides the input).
std::vector<Pt> BoostVertices(const std::vector<WorldSegment>& segments, const vd::VDState& st, double tolerance)
{
    std::vector<Pt> out;
#ifdef CALVORA_HAVE_BOOST_POLYGON
    std::vector<ISegment> input;
    for (const WorldSegment& s : segments)
        input.push_back({{(int)s.a.x, (int)s.a.y}, {(int)s.b.x, (int)s.b.y}});
    boost::polygon::voronoi_diagram<double> diagram;
    boost::polygon::construct_voronoi(input.begin(), input.end(), &diagram);
    std::vector<Pt> corners;
    for (int p : {0, 1, st.pointCount - 2, st.pointCount - 1})
        corners.push_back({st.points[p].x / st.scale + st.shiftX, st.points[p].y / st.scale + st.shiftY});
    for (const auto& v : diagram.vertices()) {
        double radius = INFINITY;
        for (const WorldSegment& s : segments)
            radius = std::min(radius, DistanceToSegment(s, v.x(), v.y()));
        bool clear = radius > tolerance;
        for (const Pt& c : corners)
            clear = clear && std::hypot(c.x - v.x(), c.y - v.y()) > radius;
        if (clear)
            out.push_back({v.x(), v.y()});
    }
#else
    (void)segments, (void)st, (void)tolerance;
#endif
    return Dedupe(out, tolerance);
}

// "" when every vertex of one set has a vertex of the other within tolerance and back.
std::string CompareVertexSets(const std::vector<Pt>& ours, const std::vector<Pt>& theirs, double tolerance)
{
    auto missing = [&](const std::vector<Pt>& a, const std::vector<Pt>& b, const char* which) -> std::string {
        for (const Pt& p : a) {
            bool found = false;
            for (const Pt& q : b)
                found = found || std::hypot(p.x - q.x, p.y - q.y) <= tolerance;
            if (!found)
                return std::string(which) + " vertex (" + std::to_string(p.x) + ", " + std::to_string(p.y) +
                       ") has no partner";
        }
        return "";
    };
    std::string text = missing(ours, theirs, "kernel");
    if (text.empty())
        text = missing(theirs, ours, "Boost");
    return text;
}

// Builds the diagram and checks it: complete without restart or fallback, every node on its
// sites and its circle empty, and (with Boost) the vertex set of the oracle. Returns "" or what
// went wrong first.
std::string CheckDiagram(const std::function<void(VDKernel&)>& feed, const std::vector<WorldSegment>& segments)
{
    VDKernel kernel;
    kernel.ResetInput();
    feed(kernel);
    const VDRunResult result = kernel.Compute();
    if (!result.complete || result.restarts > 0 || result.desperate || result.problems)
        return "complete " + std::to_string(result.complete) + " restarts " + std::to_string(result.restarts) +
               " desperate " + std::to_string(result.desperate) + " problems " + std::to_string(result.problems);
    const vd::VDState& st = vd::StateOf(kernel);
    const InvariantReport report = CheckInvariants(st, 1e-9);
    if (report.siteMismatches > 0 || report.emptyViolations > 0)
        return report.first;
    const std::string topology = CheckTopology(st);
    if (!topology.empty())
        return topology;
#ifdef CALVORA_HAVE_BOOST_POLYGON
    const double tolerance = 1e-7;
    return CompareVertexSets(KernelVertices(st, tolerance), BoostVertices(segments, st, tolerance), tolerance);
#else
    (void)segments;
    return "";
#endif
}

} // namespace

namespace {

const Tips kStar1 = {{-4, 2}, {2, 2}, {-1, -4}, {-1, 0}};
const Polygons kTriangles = {{{0, 0}, {10, -3}, {10, 3}}, {{0, 0}, {-3, 10}, {-8, 6}}, {{0, 0}, {-7, -7}, {-2, -10}}};

std::unique_ptr<kdContourGroup> TrianglesGroup(double tolerance)
{
    std::vector<std::unique_ptr<kdContour>> contours;
    for (const auto& t : kTriangles) {
        std::vector<gePoint2> points;
        for (const Pt& p : t)
            points.push_back({p.x, p.y});
        contours.push_back(offsettest::Polygon(points, true, tolerance));
    }
    return offsettest::GroupOf(std::move(contours));
}

// The check's tolerance of a kernel, set for one scope.
struct ScopedOffSiteTolerance {
    ScopedOffSiteTolerance(VDKernel& kernel, double tolerance) : state(vd::StateOf(kernel))
    {
        state.offSiteTolerance = tolerance;
    }
    ~ScopedOffSiteTolerance() { state.offSiteTolerance = vd::kTouch; }
    vd::VDState& state;
};

} // namespace

// Each fed in the order given; the first two are stars, the third three triangles.
TEST(VDSharedEnds, ReproductionsGiveTheTrueDiagram)
{
    const Tips& star1 = kStar1;
    const Tips star2 = {{1, -1}, {0, -2}, {4, 2}, {4, -1}};
    const Polygons& triangles = kTriangles;
    EXPECT_EQ(CheckDiagram([&](VDKernel& k) { FeedStar(k, star1); }, StarSegments(star1)), "");
    EXPECT_EQ(CheckDiagram([&](VDKernel& k) { FeedStar(k, star2); }, StarSegments(star2)), "");
    EXPECT_EQ(CheckDiagram([&](VDKernel& k) { FeedPolygons(k, triangles); }, PolygonSegments(triangles)), "");

    // The vertex the first star lost: on the normal of the spoke to (-1, 0) at its end, as far
    // from the spoke to (-4, 2) as from that end.
    VDKernel kernel;
    kernel.ResetInput();
    FeedStar(kernel, star1);
    ASSERT_TRUE(kernel.Compute().complete);
    const double y = std::sqrt(5.0) - 2; // 0.236068
    auto has = [](const std::vector<Pt>& vertices, double x, double y) {
        return std::any_of(vertices.begin(), vertices.end(),
                           [&](const Pt& p) { return std::hypot(p.x - x, p.y - y) < 1e-9; });
    };
    const std::vector<Pt> ours = KernelVertices(vd::StateOf(kernel), 1e-7);
    EXPECT_TRUE(has(ours, -1, y));
    EXPECT_FALSE(has(ours, -1, -4 - y)); // the wrong root, at (-1, -4.236068)
#ifdef CALVORA_HAVE_BOOST_POLYGON
    EXPECT_TRUE(has(BoostVertices(StarSegments(star1), vd::StateOf(kernel), 1e-7), -1, y));
#endif
}

TEST(VDSharedEnds, StarsAndFlowersPassTheInvariantsForEverySeed)
{
    struct Shape {
        const char* kind;
        int count; // spokes or triangles
    };
    std::vector<Shape> shapes;
    for (int spokes = 2; spokes <= 11; ++spokes)
        shapes.push_back({"star", spokes});
    for (int petals = 2; petals <= 5; ++petals)
        shapes.push_back({"flower", petals});
    for (const Shape& shape : shapes) {
        int failed = 0;
        std::string first;
        for (unsigned seed = 0; seed < 200; ++seed) {
            std::string text;
            if (shape.kind[0] == 's') {
                const Tips tips = RandomStar(shape.count, seed);
                text = CheckDiagram([&](VDKernel& k) { FeedStar(k, tips); }, StarSegments(tips));
            } else {
                const Polygons flower = RandomFlower(shape.count, seed);
                text = CheckDiagram([&](VDKernel& k) { FeedPolygons(k, flower); }, PolygonSegments(flower));
            }
            if (!text.empty() && failed++ == 0)
                first = "seed " + std::to_string(seed) + ": " + text;
        }
        EXPECT_EQ(failed, 0) << shape.kind << " of " << shape.count << ", first " << first;
    }
}

#ifdef CALVORA_HAVE_GEOS
namespace {

struct GeosBuffer {
    double area = 0;
    int rings = 0;
};

// GEOS's buffer of polygons by distance with round joins, finely divided arcs.
GeosBuffer GeosBufferOf(const Polygons& polygons, double distance)
{
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<GEOSGeometry*> parts;
    for (const auto& p : polygons) {
        GEOSCoordSequence* ring = GEOSCoordSeq_create_r(h, (unsigned)p.size() + 1, 2);
        for (size_t i = 0; i <= p.size(); ++i)
            GEOSCoordSeq_setXY_r(h, ring, (unsigned)i, p[i % p.size()].x, p[i % p.size()].y);
        parts.push_back(GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, ring), nullptr, 0));
    }
    GEOSGeometry* input = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, parts.data(), (unsigned)parts.size());
    GEOSGeometry* buffer = GEOSBufferWithStyle_r(h, input, distance, 256, GEOSBUF_CAP_ROUND, GEOSBUF_JOIN_ROUND, 5);
    GeosBuffer out;
    GEOSArea_r(h, buffer, &out.area);
    for (int i = 0; i < GEOSGetNumGeometries_r(h, buffer); ++i) {
        const GEOSGeometry* polygon = GEOSGetGeometryN_r(h, buffer, i);
        if (!GEOSisEmpty_r(h, polygon))
            out.rings += 1 + GEOSGetNumInteriorRings_r(h, polygon);
    }
    GEOSGeom_destroy_r(h, buffer);
    GEOSGeom_destroy_r(h, input);
    GEOS_finish_r(h);
    return out;
}

} // namespace

// Offsets read from the diagram of three triangles sharing a corner: inward each triangle
// shrinks on its own, outward the three merge; both as GEOS's buffers.
TEST(VDSharedEnds, OffsetsOfTrianglesSharingACornerMatchGeos)
{
    testsupport::ScopedUnits units(true);
    const double tolerance = 0.001;
    auto group = TrianglesGroup(tolerance);
    for (double distance : {-0.5, 1.0}) {
        auto offsets = group->CreateOffsetSimple(distance, 0, 0, true);
        ASSERT_TRUE(offsets) << distance;
        double perimeter = 0;
        const double ours = offsettest::RegionArea(*offsets, perimeter);
        const GeosBuffer theirs = GeosBufferOf(kTriangles, distance);
        EXPECT_EQ(offsets->GetCount(), theirs.rings) << distance;
        EXPECT_NEAR(ours, theirs.area, tolerance * perimeter) << distance;
    }
}
#endif

// The check of a node against its sites: a node of a right diagram passes, and so does one whose
// clearance moved within the tolerance; one moved beyond it is off.
TEST(VDSharedEnds, TheCheckCountsNodesOffTheirSites)
{
    VDKernel kernel;
    kernel.ResetInput();
    FeedStar(kernel, kStar1);
    ASSERT_TRUE(kernel.Compute().complete);
    vd::VDState& st = vd::StateOf(kernel);
    EXPECT_EQ(st.offSiteNodes, 0);
    int n = 0;
    while (n < st.nodeCount && (st.nodes[n].status == 2 || st.nodes[n].degree2 || st.nodes[n].clearance < 0.01 ||
                                std::fabs(st.nodes[n].x) >= st.farDistance))
        ++n;
    ASSERT_LT(n, st.nodeCount);
    const double clearance = st.nodes[n].clearance;
    const struct {
        double shift;
        bool off;
    } cases[] = {{0, false}, {1e-9, false}, {-1e-9, false}, {1e-4, true}, {-1e-4, true}};
    for (const auto& c : cases) {
        st.nodes[n].clearance = clearance + c.shift;
        EXPECT_EQ(st.NodeOffSites(n, vd::kTouch), c.off) << c.shift;
    }
    st.nodes[n].clearance = clearance;
}

// The checks at the end of the segment stage stand on their own: with the search of a shared
// end's branches switched off, segments from such ends start outside their conflict and leave
// nodes whose circle holds a site. No such diagram may pass for right: each run either comes out
// right after restarts, which it then reports as problems, or ends through the fatal exit.
TEST(VDSharedEnds, TheChecksCatchAFaultyInsertion)
{
    struct Tally {
        int right = 0, repaired = 0, refused = 0, wrong = 0;
        std::string first;
    };
    const auto run = [](const std::function<void(VDKernel&)>& feed, Tally& tally, const std::string& label) {
        VDKernel kernel;
        kernel.ResetInput();
        vd::StateOf(kernel).clusterBranchSearch = 0;
        feed(kernel);
        const VDRunResult result = kernel.Compute();
        if (result.fatal || !result.complete) {
            ++tally.refused;
            return;
        }
        const InvariantReport report = CheckInvariants(vd::StateOf(kernel), 1e-9);
        if (report.siteMismatches > 0 || report.emptyViolations > 0) {
            if (tally.wrong++ == 0)
                tally.first = label + ": " + report.first;
        } else if (result.restarts > 0) {
            ++tally.repaired;
            EXPECT_TRUE(result.problems) << label << " restarted " << result.restarts << " times";
        } else {
            ++tally.right;
        }
    };
    Tally stars, flowers;
    for (int spokes = 2; spokes <= 11; ++spokes)
        for (unsigned seed = 0; seed < 25; ++seed) {
            const Tips tips = RandomStar(spokes, seed);
            run([&](VDKernel& k) { FeedStar(k, tips); }, stars,
                "star " + std::to_string(spokes) + " seed " + std::to_string(seed));
        }
    for (int petals = 2; petals <= 5; ++petals)
        for (unsigned seed = 0; seed < 63; ++seed) {
            const Polygons flower = RandomFlower(petals, seed);
            run([&](VDKernel& k) { FeedPolygons(k, flower); }, flowers,
                "flower " + std::to_string(petals) + " seed " + std::to_string(seed));
        }
    EXPECT_EQ(stars.wrong, 0) << stars.first;
    EXPECT_EQ(flowers.wrong, 0) << flowers.first;
    // The plant does its harm: without the checks many of these would come out wrong.
    EXPECT_GT(stars.repaired + stars.refused, 25);
    EXPECT_GT(flowers.repaired + flowers.refused, 25);
}

// A diagram that keeps coming out wrong is never handed out: the kernel restarts until the limit
// (or the restart check) ends it through the fatal exit, and the offset creator then refuses.
TEST(VDSharedEnds, ADiagramThatStaysWrongIsRefused)
{
    VDKernel kernel;
    kernel.ResetInput();
    FeedStar(kernel, kStar1);
    {
        ScopedOffSiteTolerance failEveryNode(kernel, -1);
        int restarts = 0;
        kernel.SetRestartCheck([&](int count) {
            restarts = count;
            return count >= 3;
        });
        const VDRunResult result = kernel.Compute();
        EXPECT_TRUE(result.fatal);
        EXPECT_FALSE(result.complete);
        EXPECT_EQ(restarts, 3);
    }

    testsupport::ScopedUnits units(true);
    auto group = TrianglesGroup(0.001);
    testsupport::Messages().Clear();
    {
        ScopedOffSiteTolerance failEveryNode(VoronoiKernel(), -1);
        EXPECT_FALSE(group->CreateOffsetSimple(-0.5, 0, 0, true));
    }
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 1u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text, mcLoadStringByKey("IDS_PROCESS_ERROR"));
    // The same group with the check's own tolerance gives its three inward offsets.
    auto offsets = group->CreateOffsetSimple(-0.5, 0, 0, true);
    ASSERT_TRUE(offsets);
    EXPECT_EQ(offsets->GetCount(), 3);
}
