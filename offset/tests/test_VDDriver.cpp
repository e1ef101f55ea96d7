// The compute driver: the initial diagram, the frame, restarts, cancel and repeatability.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <random>

#include "offset/tests/VDTestSupport.h"
#include "platform/RunTimeRandom.h"

using namespace vdtest;

namespace {

int Cancel(void*, int) { return 0; }

// Cancels at the call given in *user.
int CancelAt(void* user, int) { return --*static_cast<int*>(user) > 0; }

void RandomSegments(VDKernel& kernel, int seed, int cells)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.1, 0.9);
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j)
            kernel.AddSegmentWithPoints(i + u(rng), j + u(rng), i + u(rng), j + u(rng));
}

} // namespace

// A single point gives the initial diagram alone: the four frame corners, the point, eight
// nodes and twelve edges in the order and with the links the driver lays down.
TEST(VDDriver, InitialDiagramAndEdgeTable)
{
    VDKernel kernel;
    kernel.ResetInput();
    kernel.AddInputPoint(5, 7);
    ASSERT_TRUE(kernel.Compute().complete);
    const vd::VDState& st = vd::StateOf(kernel);
    ASSERT_EQ(st.pointCount, 5);
    ASSERT_EQ(st.nodeCount, 8);
    ASSERT_EQ(st.edgeCount, 12);
    const int n = st.pointCount;
    struct Row {
        int node1, node2, site1, site2, kind1, ccw1, cw1, ccw2, cw2;
    } table[12] = {
        {0, 4, 1, 0, vd::SitePnt, 8, 11, 7, 4},         {1, 5, n - 1, 1, vd::SitePnt, 9, 8, 4, 5},
        {2, 6, n - 2, n - 1, vd::SitePnt, 10, 9, 5, 6}, {3, 7, 0, n - 2, vd::SitePnt, 11, 10, 6, 7},
        {4, 5, 1, 2, vd::SitePnt, 0, 7, 5, 1},          {5, 6, n - 1, 2, vd::SitePnt, 1, 4, 6, 2},
        {6, 7, n - 2, 2, vd::SitePnt, 2, 5, 7, 3},      {7, 4, 0, 2, vd::SitePnt, 3, 6, 4, 0},
        {0, 1, -1, 1, vd::SiteNone, 11, 0, 1, 9},       {1, 2, -1, n - 1, vd::SiteNone, 8, 1, 2, 10},
        {2, 3, -1, n - 2, vd::SiteNone, 9, 2, 3, 11},   {3, 0, -1, 0, vd::SiteNone, 10, 3, 0, 8},
    };
    for (int e = 0; e < 12; ++e) {
        const vd::VDEdge& edge = st.edges[e];
        const vd::VDEdgeKinds& sideKinds = st.edgeKinds[e];
        const Row& row = table[e];
        EXPECT_EQ(edge.node1, row.node1) << e;
        EXPECT_EQ(edge.node2, row.node2) << e;
        EXPECT_EQ(edge.site1, row.site1) << e;
        EXPECT_EQ(edge.site2, row.site2) << e;
        EXPECT_EQ(sideKinds.kind1, row.kind1) << e;
        EXPECT_EQ(sideKinds.kind2, vd::SitePnt) << e;
        EXPECT_EQ(edge.ccw1, row.ccw1) << e;
        EXPECT_EQ(edge.cw1, row.cw1) << e;
        EXPECT_EQ(edge.ccw2, row.ccw2) << e;
        EXPECT_EQ(edge.cw2, row.cw2) << e;
    }
    const int pointEdges[5][2] = {{0, 11}, {1, 8}, {2, 4}, {n - 1, 9}, {n - 2, 10}};
    for (const auto& pe : pointEdges)
        EXPECT_EQ(st.points[pe[0]].vdEdge, pe[1]) << pe[0];
    const double D = std::sqrt(DBL_MAX / 10);
    const double offsets[4][2] = {{-D, 0}, {0, D}, {D, 0}, {0, -D}};
    const int triples[4][3] = {{0, 1, 2}, {1, 2, n - 1}, {2, n - 2, n - 1}, {0, 2, n - 2}};
    for (int k = 0; k < 4; ++k) {
        const vd::VDNode& far = st.nodes[k];
        const vd::VDNode& centre = st.nodes[k + 4];
        EXPECT_EQ(far.edge, k);
        EXPECT_EQ(centre.edge, k);
        EXPECT_EQ(far.clearance, 0);
        EXPECT_EQ(far.x, centre.x + offsets[k][0]);
        EXPECT_EQ(far.y, centre.y + offsets[k][1]);
        // Each inner node is equidistant from its three points; clearances are held squared.
        for (int p : triples[k])
            EXPECT_NEAR(Dist2Of(st, p, centre.x, centre.y), centre.clearance, 1e-12 * centre.clearance) << k;
    }
    ExpectSoundDiagram(kernel);
}

TEST(VDDriver, FrameScaleShiftsAndCorners)
{
    struct Case {
        double x0, y0, side, scale, shiftX, shiftY;
    } cases[] = {
        {100, 200, 1000, 1.0 / 1024, 100, 200}, // scaled down by halving
        {-4, 3, 0.3, 2, -4, 3},                 // scaled up by doubling
        {0.25, 0.25, 0.5, 1, 0, 0},             // already within [0, 1]: left alone
    };
    for (const Case& c : cases) {
        VDKernel kernel;
        kernel.ResetInput();
        AddPolygon(kernel,
                   {{c.x0, c.y0}, {c.x0 + c.side, c.y0}, {c.x0 + c.side, c.y0 + c.side}, {c.x0, c.y0 + c.side}});
        ASSERT_TRUE(kernel.Compute().complete);
        EXPECT_EQ(kernel.GetScale(), c.scale) << c.side;
        EXPECT_EQ(kernel.GetShiftX(), c.shiftX) << c.side;
        EXPECT_EQ(kernel.GetShiftY(), c.shiftY) << c.side;
        const vd::VDState& st = vd::StateOf(kernel);
        const double w = st.xMax - st.xMin;
        EXPECT_NEAR(w, c.side * c.scale, 1e-10);
        // Equal width and height: both margins are 1.01 times the width.
        const double g = 1.01 * w;
        const int n = st.pointCount;
        EXPECT_DOUBLE_EQ(st.points[0].x, st.xMin - g);
        EXPECT_DOUBLE_EQ(st.points[0].y, st.yMin - g);
        EXPECT_DOUBLE_EQ(st.points[1].y, st.yMax + g);
        EXPECT_DOUBLE_EQ(st.points[n - 2].x, st.xMax + g);
        EXPECT_DOUBLE_EQ(st.points[n - 1].y, st.yMax + g);
        EXPECT_DOUBLE_EQ(st.maxOffset, 0.49 * std::sqrt(2 * g * g));
        ExpectSoundDiagram(kernel, std::to_string(c.side));
    }
}

TEST(VDDriver, CrossingSegmentsAreSplitAndTheRunRestarts)
{
    VDKernel kernel;
    kernel.ResetInput();
    int checks = 0, lastCount = 0;
    kernel.SetRestartCheck([&](int count) {
        ++checks;
        lastCount = count;
        return false;
    });
    kernel.AddSegmentWithPoints(0, 0, 10, 10);
    kernel.AddSegmentWithPoints(0, 10, 10, 0);
    const VDRunResult result = kernel.Compute();
    ASSERT_TRUE(result.complete);
    EXPECT_EQ(result.restarts, 1);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(lastCount, 1);
    const vd::VDState& st = vd::StateOf(kernel);
    ASSERT_EQ(st.segmentCount, 4);
    ASSERT_EQ(st.pointCount, 5 + 4);
    // The four pieces meet at the crossing.
    const double cx = (5 - st.shiftX) * st.scale, cy = (5 - st.shiftY) * st.scale;
    for (int s = 0; s < 4; ++s) {
        const vd::VDInputPoint& a = st.points[st.segments[s].start];
        const vd::VDInputPoint& b = st.points[st.segments[s].end];
        EXPECT_LT(std::min(std::hypot(a.x - cx, a.y - cy), std::hypot(b.x - cx, b.y - cy)), 1e-12);
    }
    ExpectSoundDiagram(kernel);
}

TEST(VDDriver, RestartLimitEndsInTheFatalExit)
{
    for (int before : {499, 500}) {
        VDKernel kernel;
        kernel.ResetInput();
        kernel.AddSegmentWithPoints(0, 0, 1, 1);
        vd::VDState& st = vd::StateOf(kernel);
        st.restartRequested = 1;
        st.restartCount = before;
        st.cornersPlaced = 0;
        bool fatal = false;
        try {
            st.ComputeWithRestarts(vd::VDComputeOptions());
        } catch (const vd::VDFatalError&) {
            fatal = true;
        }
        // Restart 500 still runs; restart 501 does not.
        EXPECT_EQ(fatal, before == 500) << before;
        EXPECT_EQ(st.errorFlag != 0, before == 500);
    }
}

TEST(VDDriver, RestartCheckCanEndTheComputation)
{
    VDKernel kernel;
    kernel.ResetInput();
    kernel.SetRestartCheck([](int) { return true; });
    kernel.AddSegmentWithPoints(0, 0, 10, 10);
    kernel.AddSegmentWithPoints(0, 10, 10, 0);
    const VDRunResult result = kernel.Compute();
    EXPECT_TRUE(result.fatal);
    EXPECT_FALSE(result.complete);
    EXPECT_FALSE(kernel.IsDiagramComplete());
}

TEST(VDDriver, CancelEndsTheRunAndTheNextRunStartsClean)
{
    VDKernel reference;
    reference.ResetInput();
    RandomSegments(reference, 3, 6);
    ASSERT_TRUE(reference.Compute().complete);

    VDKernel kernel;
    kernel.ResetInput();
    RandomSegments(kernel, 9, 8);
    kernel.SetProgressCallback(Cancel, nullptr, 10);
    const VDRunResult cancelled = kernel.Compute();
    EXPECT_TRUE(cancelled.fatal);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_FALSE(cancelled.complete);

    kernel.SetProgressCallback(nullptr, nullptr, 300);
    kernel.ResetInput();
    RandomSegments(kernel, 3, 6);
    const VDRunResult again = kernel.Compute();
    EXPECT_TRUE(again.complete);
    EXPECT_EQ(again.restarts, 0);
    EXPECT_EQ(DiagramHash(vd::StateOf(kernel)), DiagramHash(vd::StateOf(reference)));
    ExpectSoundDiagram(kernel);
}

// The point stage draws its sites ahead of the insertions; an attempt that ends early must leave the
// generator where the inserted points left it, or the attempt after a restart inserts in another order.
TEST(VDDriver, AnEarlyEndLeavesTheGeneratorAfterTheInsertedPoints)
{
    for (int cancelAt : {1, 40, 997}) {
        VDKernel kernel;
        kernel.ResetInput();
        std::mt19937 rng(cancelAt);
        std::uniform_real_distribution<double> u(0, 100);
        for (int i = 0; i < 3000; ++i)
            kernel.AddInputPoint(u(rng), u(rng));
        int calls = cancelAt;
        kernel.SetProgressCallback(CancelAt, &calls, 0);
        vd::VDState& st = vd::StateOf(kernel);
        EXPECT_THROW(st.ComputeWithRestarts(vd::VDComputeOptions()), vd::VDFatalError);
        ASSERT_TRUE(st.cancelled);
        const int inserted = st.pointStageNext - 2;
        EXPECT_EQ(inserted, cancelAt);
        uint32_t expected = 0;
        for (int i = 0; i < inserted; ++i)
            RunTimeRandNext(expected);
        EXPECT_EQ(st.randomState, expected) << cancelAt;
    }
}

TEST(VDDriver, SameInputGivesTheSameDiagram)
{
    auto build = [](VDKernel& kernel) {
        kernel.ResetInput();
        RandomSegments(kernel, 21, 10);
        std::mt19937 rng(4);
        std::uniform_real_distribution<double> u(0, 10);
        for (int i = 0; i < 200; ++i)
            kernel.AddInputPoint(u(rng), u(rng));
        return kernel.Compute().complete;
    };
    VDKernel a, b;
    ASSERT_TRUE(build(a));
    ASSERT_TRUE(build(b));
    const uint64_t first = DiagramHash(vd::StateOf(a));
    EXPECT_EQ(first, DiagramHash(vd::StateOf(b)));
    ASSERT_TRUE(build(a)); // the same kernel again, after a finished run
    EXPECT_EQ(first, DiagramHash(vd::StateOf(a)));
    ExpectSoundDiagram(a);
}

TEST(VDDriver, NoSitesIsAWarningNotAFailure)
{
    VDKernel kernel;
    kernel.ResetInput();
    std::string text;
    kernel.SetQuiet(false);
    kernel.SetDiagnosticSink([&](const std::string& t) { text += t; });
    const VDRunResult result = kernel.Compute();
    EXPECT_FALSE(result.complete);
    EXPECT_FALSE(result.fatal);
    EXPECT_NE(text.find("\nwarning in ComputeVD() - no sites!\n"), std::string::npos);
}

// Freed table memory serves the next run. A block handed to a table smaller than the block must
// come back whole, or the next run's larger table misses it and maps fresh memory; and what the
// cache holds stays bounded however much is freed.
TEST(VDDriver, TableMemoryComesBackWholeAndTheCacheStaysBounded)
{
    constexpr size_t kMiB = size_t(1) << 20;
    const size_t large = 41 * kMiB + 4096, small = 29 * kMiB + 8192;
    void* block = vd::TakeTableMemory(large);
    ASSERT_NE(block, nullptr);
    const size_t before = vd::CachedTableBytes();
    vd::KeepTableMemory(block, large);
    ASSERT_EQ(vd::CachedTableBytes(), before + large);

    void* reused = vd::TakeTableMemory(small);
    EXPECT_EQ(reused, block);
    EXPECT_EQ(vd::CachedTableBytes(), before);
    vd::KeepTableMemory(reused, small);
    EXPECT_EQ(vd::CachedTableBytes(), before + large);
    EXPECT_EQ(vd::TakeTableMemory(large), block);
    vd::KeepTableMemory(block, large);

    // More than the cache may hold: the excess goes back to the system.
    std::vector<void*> blocks;
    for (int i = 0; i < 8; ++i)
        blocks.push_back(vd::TakeTableMemory(60 * kMiB + 4096 * (size_t)i));
    for (int i = 0; i < 8; ++i)
        vd::KeepTableMemory(blocks[i], 60 * kMiB + 4096 * (size_t)i);
    EXPECT_LE(vd::CachedTableBytes(), size_t(256) * kMiB);
    EXPECT_GT(vd::CachedTableBytes(), size_t(128) * kMiB);
}

// A caller's arc deviation (world units) replaces the arcs more coarsely than the default, every
// vertex outside the arc and within the deviation; one finer than the default takes the default.
TEST(VDDriver, ArcsAreReplacedWithinTheCallersDeviation)
{
    auto segmentsAt = [](double deviation, double& worst) {
        VDKernel kernel;
        kernel.ResetInput();
        int a = kernel.AddInputPoint(10, 0), b = kernel.AddInputPoint(-10, 0);
        kernel.AddInputArc(a, b, 0, 0, 1);
        kernel.AddInputArc(b, a, 0, 0, 1);
        EXPECT_TRUE(kernel.Compute(deviation).complete);
        const vd::VDState& st = vd::StateOf(kernel);
        worst = 0;
        const double cx = -st.shiftX * st.scale, cy = -st.shiftY * st.scale;
        for (int p = 0; p < st.pointCount; ++p)
            if (st.points[p].arcIndex >= 0) {
                const double off = std::hypot(st.points[p].x - cx, st.points[p].y - cy) / st.scale - 10;
                EXPECT_GE(off, -1e-12);
                worst = std::max(worst, off);
            }
        // The edges inside the replaced arcs are gone: their regions are merged on purpose.
        ExpectSoundDiagram(kernel, "", {.topology = false});
        return st.segmentCount;
    };
    double worstDefault = 0, worstCoarse = 0, worstFine = 0;
    const int byDefault = segmentsAt(0, worstDefault);
    const int coarse = segmentsAt(0.005, worstCoarse);
    const int fine = segmentsAt(1e-9, worstFine);
    EXPECT_LT(coarse * 5, byDefault);
    EXPECT_LE(worstCoarse, 0.005);
    EXPECT_GT(worstCoarse, 0.001); // the polyline uses the room it is given
    EXPECT_EQ(fine, byDefault);
    EXPECT_EQ(worstFine, worstDefault);
}
