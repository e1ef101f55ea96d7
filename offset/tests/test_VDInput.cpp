// Input, repairs and data checks, compaction, arc replacement and the nearest-point search.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <random>

#include "offset/tests/VDTestSupport.h"

using namespace vdtest;
using vd::VDState;

namespace {

void Preprocess(VDState& st)
{
    int count = 0;
    st.zeroLength = 1e-11;
    st.PreprocessSegments(count);
}

} // namespace

TEST(VDInput, FirstPointLandsAtIndexTwoWithCopiesBelow)
{
    VDState st;
    EXPECT_EQ(st.AddInputPoint(3, 4, 9, 8, 7), 2);
    EXPECT_EQ(st.pointCount, 3);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(st.points[i].x, 3);
        EXPECT_EQ(st.points[i].y, 4);
        EXPECT_EQ(st.points[i].attr1, 0);
        EXPECT_EQ(st.points[i].attr2, -1);
        EXPECT_EQ(st.points[i].attr3, -1);
    }
    EXPECT_EQ(st.points[2].attr1, 9);
    EXPECT_EQ(st.AddInputPoint(5, 6), 3);
    st.scale = 4;
    st.ResetDiagramState();
    EXPECT_EQ(st.scale, 1);
    EXPECT_EQ(st.AddInputPoint(1, 1), 2);
}

TEST(VDInput, ClockwiseArcIsStoredSwapped)
{
    VDState st;
    const int a = st.AddInputPoint(1, 0);
    const int b = st.AddInputPoint(0, 1);
    const int ccw = st.AddInputArc(a, b, 0, 0, 1);
    const int cw = st.AddInputArc(b, a, 0, 0, -1);
    EXPECT_EQ(st.arcs[ccw].start, a);
    EXPECT_EQ(st.arcs[ccw].end, b);
    EXPECT_EQ(st.arcs[ccw].ccw, 1);
    EXPECT_EQ(st.arcs[cw].start, a);
    EXPECT_EQ(st.arcs[cw].end, b);
    EXPECT_EQ(st.arcs[cw].ccw, 0);
    EXPECT_DOUBLE_EQ(st.arcs[cw].radius, 1);
}

TEST(VDInput, ArcWithUnequalEndRadiiGetsItsCentreOnTheChordBisector)
{
    VDState st;
    const int a = st.AddInputPoint(1, 0);
    const int b = st.AddInputPoint(-1 - 1e-5, 0);
    st.AddInputArc(a, b, 0, 0.01, 1);
    int count = 0;
    st.zeroLength = 1e-11;
    st.AdjustArcs(count);
    const vd::VDInputArc& arc = st.arcs[0];
    const double r1 = std::hypot(1 - arc.cx, arc.cy), r2 = std::hypot(-1 - 1e-5 - arc.cx, arc.cy);
    EXPECT_NEAR(r1, r2, 1e-14);
    EXPECT_NEAR(arc.radius, r1, 1e-14);
    EXPECT_NEAR(arc.cx, -0.5e-5, 1e-15); // on the bisector of the chord
    EXPECT_GT(arc.cy, 0);                // on the side the centre was on
    EXPECT_TRUE(st.inputProblem);
}

TEST(VDInput, IdenticalSegmentsBecomeOne)
{
    VDState st;
    const int p = st.AddInputPoint(0, 0), q = st.AddInputPoint(4, 1);
    st.AddInputSegment(p, q, 0, 5, -1);
    st.AddInputSegment(q, p, 0, 7, -1);
    Preprocess(st);
    EXPECT_TRUE(st.CheckSegmentSegment(0, 1));
    EXPECT_EQ(st.segmentCount, 1);
    EXPECT_EQ(st.segments[0].attr2, 5);
    EXPECT_EQ(st.segments[0].attr3, 7); // the other outline's attribute
    EXPECT_TRUE(st.restartRequested);
}

TEST(VDInput, PointNearASegmentsInteriorSplitsIt)
{
    VDState st;
    const int p = st.AddInputPoint(0, 0), q = st.AddInputPoint(10, 0);
    const int r = st.AddInputPoint(5, 5e-7);
    st.AddInputSegment(p, q);
    Preprocess(st);
    EXPECT_TRUE(st.CheckSegmentPoint(0, r));
    ASSERT_EQ(st.segmentCount, 2);
    EXPECT_EQ(st.segments[0].end, r);
    EXPECT_EQ(st.segments[1].start, r);
    EXPECT_EQ(st.segments[1].end, q);
    EXPECT_TRUE(st.restartRequested);
    // Near an end it merges with that end instead.
    VDState near;
    const int a = near.AddInputPoint(0, 0), b = near.AddInputPoint(10, 0), c = near.AddInputPoint(10 - 5e-7, 1e-7);
    near.AddInputSegment(a, b);
    Preprocess(near);
    EXPECT_TRUE(near.CheckSegmentPoint(0, c));
    EXPECT_EQ(near.segmentCount, 1);
    EXPECT_EQ(near.points[b].x, near.points[c].x);
    EXPECT_TRUE(near.numericProblem);
}

TEST(VDInput, CrossingSegmentsSplitIntoFourAtANewPoint)
{
    VDState st;
    st.AddSegmentWithPoints(0, 0, 10, 10);
    st.AddSegmentWithPoints(0, 10, 10, 0);
    Preprocess(st);
    ASSERT_TRUE(st.CheckSegmentSegment(0, 1));
    ASSERT_EQ(st.segmentCount, 4);
    const int crossing = st.pointCount - 1;
    EXPECT_NEAR(st.points[crossing].x, 5, 1e-12);
    EXPECT_NEAR(st.points[crossing].y, 5, 1e-12);
    int uses = 0;
    for (int s = 0; s < 4; ++s)
        uses += st.IsSegEnd(s, crossing);
    EXPECT_EQ(uses, 4);
}

TEST(VDInput, TooShortSegmentMergesItsEndsOnSortedInput)
{
    VDState st;
    const int p = st.AddInputPoint(0, 0), q = st.AddInputPoint(1e-12, 0);
    const int r = st.AddInputPoint(1, 1);
    st.AddInputSegment(p, q);
    st.AddInputSegment(q, r);
    st.inputCompacted = 1;
    Preprocess(st);
    EXPECT_TRUE(st.restartRequested);
    EXPECT_TRUE(st.points[q].removed);
    EXPECT_EQ(st.points[p].x, st.points[q].x);
    EXPECT_EQ(st.segments[1].start, p); // the other use moved to the survivor
    // Unsorted input only asks for the restart that sorts it.
    VDState unsorted;
    const int a = unsorted.AddInputPoint(0, 0), b = unsorted.AddInputPoint(1e-12, 0);
    unsorted.AddInputSegment(a, b);
    Preprocess(unsorted);
    EXPECT_TRUE(unsorted.restartRequested);
    EXPECT_FALSE(unsorted.points[b].removed);
}

TEST(VDInput, CompactionMergesPointsAndRemovesDuplicateSegments)
{
    VDState st;
    const int a = st.AddInputPoint(3, 3), b = st.AddInputPoint(1, 1), c = st.AddInputPoint(3, 3);
    const int d = st.AddInputPoint(2, 5);
    st.AddInputSegment(a, b);
    st.AddInputSegment(b, c); // the same segment once a and c merge
    st.AddInputSegment(a, c); // zero length once they merge
    st.AddInputSegment(d, b);
    int points = 0, segs = 0, arcs = 0;
    st.SortAndCompactInput(points, segs, arcs, false); // the first call places the corners only
    EXPECT_EQ(st.pointCount, 8);
    EXPECT_EQ(points + segs, 0);
    st.SortAndCompactInput(points, segs, arcs, true);
    EXPECT_EQ(points, 1);
    EXPECT_EQ(segs, 2);
    ASSERT_EQ(st.pointCount, 7);
    ASSERT_EQ(st.segmentCount, 2);
    EXPECT_EQ(st.points[0].x, -DBL_MAX);
    EXPECT_EQ(st.points[1].y, DBL_MAX);
    EXPECT_EQ(st.points[5].x, DBL_MAX);
    EXPECT_EQ(st.points[6].y, DBL_MAX);
    for (int i = 3; i < 5; ++i)
        EXPECT_TRUE(st.points[i - 1].x < st.points[i].x ||
                    (st.points[i - 1].x == st.points[i].x && st.points[i - 1].y < st.points[i].y));
    for (int s = 0; s < 2; ++s) {
        const vd::VDInputPoint& p = st.points[st.segments[s].start];
        const vd::VDInputPoint& q = st.points[st.segments[s].end];
        EXPECT_TRUE((p.x == 1 && p.y == 1) || (q.x == 1 && q.y == 1)) << s; // both segments still reach (1, 1)
    }
    EXPECT_FALSE(st.hasIsolatedPoints);
}

TEST(VDInput, PointsOnlyCompactionKeepsIsolatedPoints)
{
    VDState st;
    st.AddInputPoint(2, 2);
    st.AddInputPoint(1, 1);
    st.AddInputPoint(2, 2);
    int points = 0, segs = 0, arcs = 0;
    st.SortAndCompactInput(points, segs, arcs, true);
    EXPECT_EQ(points, 1);
    EXPECT_EQ(st.pointCount, 6);
    EXPECT_TRUE(st.hasIsolatedPoints);
    EXPECT_EQ(st.pointUseCount, 0);
}

TEST(VDInput, DuplicatePointIsMergedIntoTheFirst)
{
    VDKernel kernel;
    kernel.ResetInput();
    const int p = kernel.AddInputPoint(1, 1);
    const int q = kernel.AddInputPoint(4, 2);
    const int r = kernel.AddInputPoint(4, 2);
    kernel.AddInputSegment(p, q);
    kernel.AddInputSegment(r, kernel.AddInputPoint(3, 5));
    const VDRunResult result = kernel.Compute();
    ASSERT_TRUE(result.complete);
    const vd::VDState& st = vd::StateOf(kernel);
    int removed = 0;
    for (int i = 2; i < st.pointCount - 2; ++i)
        removed += st.points[i].removed;
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(st.segments[0].end == st.segments[1].start || st.segments[0].start == st.segments[1].start ||
                  st.segments[0].end == st.segments[1].end || st.segments[0].start == st.segments[1].end,
              true);
    const InvariantReport report = CheckInvariants(st);
    EXPECT_EQ(report.siteMismatches + report.emptyViolations, 0) << report.first;
}

// ---------------------------------------------------------------------------- arcs

TEST(VDArcs, HalfCircleAtOneMillionthIsATangentPolyline)
{
    VDState st;
    const int a = st.AddInputPoint(1, 0), b = st.AddInputPoint(-1, 0);
    st.AddInputArc(a, b, 0, 0, 1, 4, 5, 6);
    const int pointsBefore = st.pointCount;
    st.zeroLength = 1e-11;
    st.ApproximateArcsByTolerance(1e-6, 0);
    // h = acos(1 / 1.000001) = 0.0014142, j = ceil(pi / 0.0028284) = 1111.
    EXPECT_EQ(st.pointCount - pointsBefore, 1111);
    ASSERT_EQ(st.segmentCount, 1112);
    EXPECT_EQ(st.arcCount, 0);
    EXPECT_EQ(st.approxArcCount, 1);
    int previous = a;
    for (int s = 0; s < st.segmentCount; ++s) {
        const vd::VDInputSegment& seg = st.segments[s];
        EXPECT_EQ(seg.start, previous);
        EXPECT_EQ(seg.arcIndex, 0);
        EXPECT_EQ(seg.attr1, 4);
        EXPECT_EQ(seg.attr3, 6);
        previous = seg.end;
        // Tangent to the arc: the line's distance from the centre is the radius, touched at
        // the midpoint for the inner pieces.
        const vd::VDInputPoint& p = st.points[seg.start];
        const vd::VDInputPoint& q = st.points[seg.end];
        const double cross = p.x * q.y - p.y * q.x;
        EXPECT_NEAR(std::fabs(cross) / std::hypot(q.x - p.x, q.y - p.y), 1, 1e-12) << s;
        if (s > 0 && s + 1 < st.segmentCount) {
            EXPECT_NEAR(std::hypot((p.x + q.x) / 2, (p.y + q.y) / 2), 1, 1e-12) << s;
        }
    }
    EXPECT_EQ(previous, b);
    for (int i = pointsBefore; i < st.pointCount; ++i) {
        EXPECT_EQ(st.points[i].arcIndex, 0);
        const double r = std::hypot(st.points[i].x, st.points[i].y);
        EXPECT_GT(r, 1);
        EXPECT_LE(r - 1, 1e-6);
        EXPECT_GT(st.points[i].y, 0);
    }
}

TEST(VDArcs, PieceCountFollowsTheDeviation)
{
    struct Case {
        double deviation;
        int direction, vertices;
    } cases[] = {{1.0, 1, 4}, {1.0, -1, 4}, {1e-3, 1, 18}};
    for (const Case& c : cases) {
        VDState st;
        const int a = st.AddInputPoint(2, 0), b = st.AddInputPoint(0, 2);
        // Given anticlockwise a -> b, or clockwise b -> a: the chain runs from the caller's start.
        const int first = c.direction == 1 ? a : b, last = c.direction == 1 ? b : a;
        st.AddInputArc(first, last, 0, 0, c.direction);
        const int before = st.pointCount;
        st.zeroLength = 1e-11;
        st.ApproximateArcsByTolerance(c.deviation, 0);
        const int expected = c.vertices == 18 ? (int)std::ceil((M_PI / 2) / (2 * std::acos(2 / (2 + 1e-3)))) : 4;
        EXPECT_EQ(st.pointCount - before, expected) << c.deviation;
        EXPECT_EQ(st.segments[0].start, first);
        EXPECT_EQ(st.segments[st.segmentCount - 1].end, last);
    }
}

TEST(VDArcs, CircleOfTwoArcsIsBuiltFromItsPolylines)
{
    VDKernel kernel;
    kernel.ResetInput();
    int current = kernel.AddInputPoint(3, 1);
    const int first = current;
    kernel.AddInputArcTo(current, 1, 1, 2, 1, 1);
    kernel.AddInputArc(current, first, 2, 1, 1);
    ASSERT_TRUE(kernel.Compute().complete);
    const vd::VDState& st = vd::StateOf(kernel);
    EXPECT_EQ(st.approxArcCount, 2);
    // The edge pointers are rebuilt from the live edges and reach the arcs the pieces stand for.
    EXPECT_GE(st.arcs[0].vdEdge, 0);
    EXPECT_GE(st.arcs[1].vdEdge, 0);
    for (int s = 0; s < st.segmentCount; ++s) {
        const int e = st.segments[s].vdEdge;
        ASSERT_GE(e, 0) << s;
        EXPECT_FALSE(st.edgeKinds[e].deleted);
        EXPECT_TRUE(st.edges[e].site1 == s || st.edges[e].site2 == s);
    }
    const InvariantReport report = CheckInvariants(st);
    EXPECT_EQ(report.siteMismatches + report.emptyViolations, 0) << report.first;
}

// ---------------------------------------------------------------------------- nearest point

TEST(VDNearest, SampleSizeThreshold)
{
    struct Case {
        int points, sample;
    } cases[] = {{6266, -1}, {6267, 1504}};
    for (const Case& c : cases) {
        VDState st;
        st.xMin = st.yMin = 0;
        st.xMax = st.yMax = 1;
        st.pointCount = c.points;
        st.points.resize(c.points);
        st.InitPointGrid();
        EXPECT_EQ(st.sampleSize, c.sample) << c.points;
        const int cells = c.sample < 0 ? 2 * c.points : 2 * c.sample;
        EXPECT_NEAR(st.gridColumns * st.gridRows, cells, 2 * std::sqrt(cells) + 1);
    }
}

TEST(VDNearest, DegenerateBoxStillGetsAGrid)
{
    VDState st;
    st.xMin = 0, st.xMax = 10, st.yMin = st.yMax = 3;
    st.pointCount = 100;
    st.points.resize(100);
    st.InitPointGrid();
    EXPECT_DOUBLE_EQ(st.gridAspect, 1000);
    EXPECT_GE(st.gridRows, 1);
    EXPECT_GT(st.gridMaxY - st.gridMinY, 0);
}

TEST(VDNearest, GridAndTreeFindTheExactNearestPoint)
{
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(0, 1);
    VDState st;
    for (int i = 0; i < 2000; ++i)
        st.AddInputPoint(u(rng), u(rng));
    st.ComputeBounds();
    st.InitPointGrid();
    std::vector<int> inserted;
    for (int p = 2; p < st.pointCount; ++p) {
        double d2;
        int q = st.GridNearestInCell(p, d2);
        if (d2 > 1e-22)
            q = st.GridNearestRing(p, q, d2);
        double best = INFINITY;
        int expected = -1;
        for (int r : inserted) {
            const double d = Dist2Of(st, r, st.points[p].x, st.points[p].y);
            if (d < best)
                best = d, expected = r;
        }
        if (!inserted.empty()) {
            ASSERT_EQ(d2, best) << p;
            ASSERT_EQ(q, expected) << p;
        }
        inserted.push_back(p);
    }
    // A duplicate is answered with distance 0 and not entered.
    const int dup = st.AddInputPoint(st.points[10].x, st.points[10].y);
    double d2;
    EXPECT_EQ(st.GridNearestInCell(dup, d2), 10);
    EXPECT_EQ(d2, 0);
}

TEST(VDNearest, ClusteredInputSwitchesToTheQuadtree)
{
    // 6300 points (a sample of 1504) with all but four in one tiny cluster.
    VDKernel kernel;
    kernel.ResetInput();
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> u(0, 1e-3);
    for (const Pt& p : std::vector<Pt>{{0, 0}, {1, 0}, {0, 1}, {1, 1}})
        kernel.AddInputPoint(p.x, p.y);
    for (int i = 0; i < 6296; ++i)
        kernel.AddInputPoint(0.5 + u(rng), 0.5 + u(rng));
    bool sawTree = false;
    struct Watch {
        VDKernel* kernel;
        bool* sawTree;
    } watch{&kernel, &sawTree};
    kernel.SetProgressCallback(
        [](void* user, int) {
            Watch* w = static_cast<Watch*>(user);
            const vd::VDState& st = vd::StateOf(*w->kernel);
            if (!st.gridActive && st.quadRoot >= 0)
                *w->sawTree = true;
            return 1;
        },
        &watch, 100);
    ASSERT_TRUE(kernel.Compute().complete);
    EXPECT_TRUE(sawTree);
    const InvariantReport report = CheckInvariants(vd::StateOf(kernel));
    EXPECT_EQ(report.siteMismatches + report.emptyViolations, 0) << report.first;
}

namespace {

// Clustered inputs for the quadtree's time: real-valued blobs (ties all but impossible), blobs of
// an integer lattice (exact ties are common), blobs with repeated points and blobs with near twins
// (merged with a restart).
struct ClusterCase {
    const char* name;
    bool lattice;
    int repeatEvery;    // every n-th point repeats an earlier one; 0 for none
    double repeatShift; // ... moved by this much in x
};

const ClusterCase kClusterCases[] = {
    {"real blobs", false, 0, 0},
    {"lattice blobs", true, 0, 0},
    {"blobs with repeats", false, 5, 0},
    {"blobs with near twins", false, 3001, 3e-13},
};

void AddClusters(const ClusterCase& c, const std::function<void(double, double)>& add)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1000);
    std::normal_distribution<double> spread(0, 0.5);
    for (int i = 0; i < 40; ++i)
        add(u(rng), u(rng));
    std::vector<Pt> added;
    for (int blob = 0; blob < 8; ++blob) {
        const double cx = std::floor(u(rng)), cy = std::floor(u(rng));
        for (int i = 0; i < 1200; ++i) {
            Pt p = c.lattice ? Pt{cx + i % 35, cy + i / 35} : Pt{cx + spread(rng), cy + spread(rng)};
            if (c.repeatEvery > 0 && (int)added.size() % c.repeatEvery == c.repeatEvery - 1)
                p = Pt{added[added.size() / 2].x + c.repeatShift, added[added.size() / 2].y};
            add(p.x, p.y);
            added.push_back(p);
        }
    }
}

} // namespace

// The index answers for the points entered before each one in the kernel's own order; its answer at
// the build, where it gives one, is the one a search at the point's turn gives.
TEST(VDNearest, IndexAgreesWithTheQuadtree)
{
    for (const ClusterCase& c : kClusterCases) {
        VDState st;
        AddClusters(c, [&](double x, double y) { st.AddInputPoint(x, y); });
        st.AddInputPoint(0, 0); // stand-ins for the two corners at the end
        st.AddInputPoint(0, 0);
        st.ComputeBounds();
        st.InitPointGrid();
        st.InitSiteOrder(vd::SitePnt);
        int queries = 0, ties = 0, duplicates = 0, atBuild = 0;
        for (int i = 0, p = 2; p >= 0; p = st.siteOrderLeft > 0 ? st.PickNextSite() : -1, ++i) {
            double d2;
            if (st.gridActive) {
                const int q = st.GridNearestInCell(p, d2);
                if (d2 > 1e-22 && st.gridActive)
                    st.GridNearestRing(p, q, d2);
                continue;
            }
            ASSERT_TRUE(st.kdActive) << c.name;
            const vd::VDIndexAnswer answer = st.IndexNearestPoint(p);
            vd::VDIndexAnswer early;
            if (st.IndexAnswerAtBuild(p, early)) {
                ASSERT_EQ(answer.ties, 0) << c.name << " " << p;
                ASSERT_EQ(early.point, answer.point) << c.name << " " << p;
                ASSERT_EQ(early.d2, answer.d2) << c.name << " " << p;
                ++atBuild;
            }
            const int fromTree = st.TreeNearestPoint(p, d2, false);
            ASSERT_EQ(answer.d2, d2) << c.name << " " << p;
            // A unique nearest point is the quadtree's; on a tie the quadtree names one of them.
            bool named = answer.point == fromTree;
            for (int k = 0; k < std::min(answer.ties, vd::VDIndexAnswer::kTied); ++k)
                named = named || answer.tied[k] == fromTree;
            ASSERT_TRUE(answer.ties == 0 ? answer.point == fromTree : named || answer.ties > vd::VDIndexAnswer::kTied)
                << c.name << " " << p;
            if (d2 <= 1e-22)
                st.IndexSkip(p);
            ++queries, ties += answer.ties > 0, duplicates += d2 == 0;
        }
        EXPECT_GT(queries, 5000) << c.name;
        EXPECT_GT(atBuild, c.lattice ? queries / 10 : queries / 2) << c.name; // a lattice ties often
        if (c.lattice) {
            EXPECT_GT(ties, 100) << c.name;
        }
        if (c.repeatEvery > 0 && c.repeatShift == 0) {
            EXPECT_GT(duplicates, 100) << c.name;
        }
    }
}

// The read-ahead's look into the grid, which enters nothing, finds the point the grid's own search
// finds whenever it reports no tie, and sees the ties of a lattice and of repeated points.
TEST(VDNearest, GridPeekAgreesWithTheGridSearch)
{
    for (const bool lattice : {false, true}) {
        VDState st;
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> u(0, 1000);
        for (int i = 0; i < 20000; ++i) {
            const double x = u(rng), y = u(rng);
            if (lattice)
                st.AddInputPoint(std::floor(x / 8), std::floor(y / 8)); // many repeats and exact ties
            else
                st.AddInputPoint(x, y);
        }
        st.ComputeBounds();
        st.InitPointGrid();
        int unique = 0, tied = 0;
        for (int p = 2; p <= st.pointCount - 3; ++p) {
            ASSERT_TRUE(st.gridActive);
            const vd::VDIndexAnswer peek = st.GridPeekNearest(p);
            double d2;
            int q = st.GridNearestInCell(p, d2);
            if (d2 > 1e-22 && st.gridActive)
                q = st.GridNearestRing(p, q, d2);
            else if (st.gridActive && d2 <= 1e-22)
                continue; // a repeat: the grid keeps the first
            ASSERT_EQ(peek.d2, d2) << p;
            if (peek.ties == 0) {
                ASSERT_EQ(peek.point, q) << p;
                ++unique;
            } else {
                ++tied;
            }
        }
        EXPECT_GT(unique, 1000) << lattice;
        if (lattice) {
            EXPECT_GT(tied, 100);
        }
    }
}

namespace {

// Uniform points, or points floored onto a coarse lattice: many repeats and exact ties.
void AddGridPoints(bool lattice, const std::function<void(double, double)>& add)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1000);
    for (int i = 0; i < 20000; ++i) {
        const double x = u(rng), y = u(rng);
        if (lattice)
            add(std::floor(x / 8), std::floor(y / 8));
        else
            add(x, y);
    }
}

} // namespace

// Once the grid stays after its sample, the index names a site's nearest point only where the
// grid's ring search, run at the site's turn, finds that same point; repeats taken back by the
// grid leave the index's candidates too.
TEST(VDNearest, GridIndexAgreesWithTheRingSearch)
{
    for (const bool lattice : {false, true}) {
        VDState st;
        AddGridPoints(lattice, [&](double x, double y) { st.AddInputPoint(x, y); });
        st.ComputeBounds();
        st.InitPointGrid();
        st.InitSiteOrder(vd::SitePnt);
        int named = 0, repeats = 0;
        for (int p = 2; p >= 0; p = st.siteOrderLeft > 0 ? st.PickNextSite() : -1) {
            ASSERT_TRUE(st.gridActive) << lattice;
            double d2;
            int q = st.GridNearestInCell(p, d2);
            if (d2 > 1e-22) {
                vd::VDIndexAnswer early;
                const bool answered = st.kdActive && st.IndexAnswerAtBuild(p, early);
                q = st.GridNearestRing(p, q, d2);
                if (answered) {
                    ASSERT_EQ(early.point, q) << lattice << " " << p;
                    ASSERT_EQ(early.d2, d2) << lattice << " " << p;
                    ++named;
                }
                if (d2 <= 1e-22)
                    st.RemoveLastGridPoint(p);
            }
            if (d2 <= 1e-22 && st.kdActive) {
                st.IndexSkip(p);
                ++repeats;
            }
        }
        EXPECT_GT(named, lattice ? 1000 : 10000) << lattice; // a lattice ties often
        if (lattice) {
            EXPECT_GT(repeats, 1000);
        }
    }
}

// The diagram is the same whether or not the index answers for the grid.
TEST(VDNearest, GridIndexRunGivesTheGridsDiagram)
{
    for (const bool lattice : {false, true}) {
        uint64_t hashes[2];
        for (int off = 0; off < 2; ++off) {
            VDKernel kernel;
            kernel.ResetInput();
            AddGridPoints(lattice, [&](double x, double y) { kernel.AddInputPoint(x, y); });
            vd::StateOf(kernel).gridIndexOff = off == 1;
            const VDRunResult result = kernel.Compute();
            ASSERT_TRUE(result.complete) << lattice;
            hashes[off] = DiagramHash(vd::StateOf(kernel));
        }
        EXPECT_EQ(hashes[0], hashes[1]) << lattice;
    }
}

// Runs that ask the quadtree every time, only on ties, or only on ties whose points lead to
// different start nodes give the same diagram; lattice blobs tie early, so the quadtree catches
// up mid-way.
TEST(VDNearest, IndexRunGivesTheQuadtreesDiagram)
{
    for (const ClusterCase& c : kClusterCases) {
        uint64_t hashes[3];
        for (int mode = 0; mode < 3; ++mode) {
            VDKernel kernel;
            kernel.ResetInput();
            AddClusters(c, [&](double x, double y) { kernel.AddInputPoint(x, y); });
            vd::StateOf(kernel).kdForceTree = mode == 2;
            vd::StateOf(kernel).kdForceTieTree = mode == 1;
            const VDRunResult result = kernel.Compute();
            ASSERT_TRUE(result.complete) << c.name;
            if (c.repeatShift > 0) {
                EXPECT_GT(result.restarts, 0) << c.name; // the twins are merged by a restart
            }
            hashes[mode] = DiagramHash(vd::StateOf(kernel));
        }
        EXPECT_EQ(hashes[0], hashes[2]) << c.name;
        EXPECT_EQ(hashes[1], hashes[2]) << c.name;
    }
}

TEST(VDNearest, HeapPopsInKeyOrder)
{
    VDState st;
    const double keys[] = {5, 1, 4, 1, 9, 2, 6};
    for (int i = 0; i < 7; ++i)
        st.HeapPush(keys[i], i);
    double key, last = -1;
    int value, count = 0;
    while (st.HeapPopMin(key, value)) {
        EXPECT_GE(key, last);
        EXPECT_EQ(value == 99 ? 3.0 : keys[value], key);
        last = key;
        if (++count == 3)
            st.HeapPush(3, 99); // replaces the pending root
    }
    EXPECT_EQ(count, 8);
}
