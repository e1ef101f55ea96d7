// The diagram object: what it feeds the kernel, pruning to the medial axis, walks and clearance
// queries, and how a failed or cancelled computation answers.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "geometry/kdProgress.h"
#include "offset/kdVoronoiDiagram.h"
#include "offset/tests/OffsetFixtures.h"
#include "offset/voronoi/VDDiagram.h"
#include "offset/voronoi/VDState.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

using namespace offsettest;

namespace {

std::unique_ptr<kdContourGroup> One(std::unique_ptr<kdContour> contour)
{
    std::vector<std::unique_ptr<kdContour>> v;
    v.push_back(std::move(contour));
    return GroupOf(std::move(v));
}

// Every Edge call, and the order of the other calls.
struct RecordingVisitor : kdVisitor {
    std::map<int, int> visits;
    int secondVisits = 0, paths = 0, calls = 0;
    bool BeginWalk(bool, kdVoronoiDiagram&) override { return ++calls > 0; }
    bool BeginPath(kdVoronoiDiagram&) override
    {
        ++calls;
        ++paths;
        return true;
    }
    bool Edge(int edge, int, bool walkedBefore, kdVoronoiDiagram&) override
    {
        ++calls;
        ++visits[edge];
        secondVisits += walkedBefore;
        return true;
    }
    bool EndPath(kdVoronoiDiagram&) override { return ++calls > 0; }
    bool EndWalk(kdVoronoiDiagram&) override { return ++calls > 0; }
};

// The calls of a walk as numbers, for the edges whose clearance range (kernel units) meets the
// band: -1 a path begins, -2 it ends, 4 x edge + 2 x direction + walkedBefore an edge. Edges
// outside the band are answered true and only counted. The failAt-th edge in the band answers
// false (0: none).
struct BandVisitor : kdVisitor {
    double low, high;
    int failAt;
    std::vector<long> calls;
    int inBand = 0, outside = 0;
    BandVisitor(double lowBound, double highBound, int failAtEdge) : low(lowBound), high(highBound), failAt(failAtEdge)
    {
    }
    bool BeginPath(kdVoronoiDiagram&) override
    {
        calls.push_back(-1);
        return true;
    }
    bool Edge(int edge, int direction, bool walkedBefore, kdVoronoiDiagram& diagram) override
    {
        const vd::VDDiagram& d = diagram.Diagram();
        const double c1 = d.Clearance(d.Node1(edge)), c2 = d.Clearance(d.Node2(edge));
        if (std::max(c1, c2) < low || std::min(c1, c2) > high) {
            ++outside;
            return true;
        }
        calls.push_back(4L * edge + 2 * direction + walkedBefore);
        return ++inBand != failAt;
    }
    bool EndPath(kdVoronoiDiagram&) override
    {
        calls.push_back(-2);
        return true;
    }
};

// Whether the edge between the two segments meeting at the input vertex v is pruned; -1 when no
// such edge touches v.
int CornerEdgePruned(const kdVoronoiDiagram& diagram, const gePoint2& v)
{
    const vd::VDState& st = vd::StateOf(VoronoiKernel());
    for (int i = 0; i < st.edgeListCount; ++i) {
        const int e = st.edgeList[i];
        if (st.edgeKinds[e].kind1 != vd::SiteSeg || st.edgeKinds[e].kind2 != vd::SiteSeg)
            continue;
        for (int n : {st.edges[e].node1, st.edges[e].node2}) {
            const gePoint2 p = diagram.ToWorld(st.nodes[n].x, st.nodes[n].y);
            if (st.nodes[n].clearance == 0 && std::hypot(p.x - v.x, p.y - v.y) < 1e-9)
                return diagram.IsPrunedEdge(e) ? 1 : 0;
        }
    }
    return -1;
}

} // namespace

TEST(VoronoiDiagram, FeedsClosedContoursWithoutRepeatingTheirFirstPoint)
{
    auto square = One(Rect(0, 0, 20, 20));
    kdVoronoiDiagram lines(square.get(), true, true, true, false, 1, false, nullptr);
    ASSERT_FALSE(lines.HasFailed());
    const vd::VDState& st = vd::StateOf(VoronoiKernel());
    EXPECT_EQ(st.segmentCount, 4);
    EXPECT_EQ(st.pointCount - 4, 4); // besides the four frame corners

    // A circle of two half arcs, kept as arcs: two points and two arcs, the second closing back.
    auto circle = One(CreateCircleContour(0, 0, 5, 0.001, 0));
    ASSERT_EQ(circle->FirstContour()->GetSpanCount(), 4);
    kdVoronoiDiagram arcs(circle.get(), false, true, true, false, 1, false, nullptr);
    ASSERT_FALSE(arcs.HasFailed());
    EXPECT_EQ(st.approxArcCount, 4); // st is the process kernel's state, now this diagram's
    EXPECT_EQ(st.arcs[3].end, st.arcs[0].start);
    EXPECT_NEAR(arcs.GetMaxClearance(), 5, 1e-5);

    kdVoronoiDiagram polygon(circle.get(), false, true, false, false, 1, false, nullptr);
    ASSERT_FALSE(polygon.HasFailed());
    EXPECT_EQ(st.approxArcCount, 0);
    // Arcs polygonised at 0.01 mm: the inscribed clearance falls short of the radius by less.
    EXPECT_NEAR(polygon.GetMaxClearance(), 5, 0.01);
    EXPECT_LT(polygon.GetMaxClearance(), 5);
}

TEST(VoronoiDiagram, PruningKeepsCornersAndDropsNearlyStraightVertices)
{
    // At (10, 0) the boundary turns by 10 degrees (a corner angle of 170); the other corners are
    // sharp.
    const double rise = 10 * std::tan(10 * M_PI / 180);
    auto shape = One(Polygon({{0, 0}, {10, 0}, {20, rise}, {20, 10}, {0, 10}}));
    kdVoronoiDiagram diagram(shape.get(), true, true, true, true, 1, false, nullptr);
    ASSERT_FALSE(diagram.HasFailed());
    EXPECT_TRUE(diagram.IsPruned());
    EXPECT_EQ(CornerEdgePruned(diagram, {0, 10}), 0);  // 90 degrees
    EXPECT_EQ(CornerEdgePruned(diagram, {10, 0}), 1);  // 170 degrees
    EXPECT_EQ(CornerEdgePruned(diagram, {20, 10}), 0); // 90 degrees

    kdVoronoiDiagram unpruned(shape.get(), true, true, true, false, 1, false, nullptr);
    EXPECT_FALSE(unpruned.IsPruned());
    ASSERT_GT(unpruned.GetMaxClearance(), 0); // collects the edges
    EXPECT_EQ(CornerEdgePruned(unpruned, {10, 0}), 0);
}

TEST(VoronoiDiagram, WalkRunsAroundEachTreeTraversingEveryEdgeOnceEachWay)
{
    auto square = One(Rect(0, 0, 20, 20));
    kdVoronoiDiagram diagram(square.get(), true, true, true, true, 1, false, nullptr);
    RecordingVisitor visitor;
    ASSERT_TRUE(diagram.Walk(&visitor, true));
    EXPECT_EQ(visitor.paths, 1);
    ASSERT_FALSE(visitor.visits.empty());
    for (const auto& [edge, count] : visitor.visits)
        EXPECT_EQ(count, 2) << "edge " << edge;
    EXPECT_EQ(visitor.secondVisits, static_cast<int>(visitor.visits.size()));

    RecordingVisitor unprunedOnly;
    ASSERT_TRUE(diagram.Walk(&unprunedOnly, false));
    for (const auto& [edge, count] : unprunedOnly.visits)
        EXPECT_FALSE(diagram.IsPrunedEdge(edge));
}

TEST(VoronoiDiagram, ABandWalkReportsWhatTheWholeWalkReportsInTheBand)
{
    // Clearances of every size: a circle and a square as holes, a narrow slot and a wide part.
    std::vector<std::unique_ptr<kdContour>> v;
    v.push_back(Polygon({{0, 0}, {60, 0}, {60, 40}, {30, 40}, {30, 3}, {27, 3}, {27, 40}, {0, 40}}));
    v.push_back(CreateCircleContour(12, 20, -6, 0.001, 0));
    v.push_back(Rect(40, 12, 52, 28, false));
    auto shape = GroupOf(std::move(v));
    kdVoronoiDiagram diagram(shape.get(), true, true, true, true, 1, false, nullptr);
    ASSERT_FALSE(diagram.HasFailed());
    const vd::VDState& st = vd::StateOf(VoronoiKernel());
    const double top = diagram.GetMaxClearance() * st.scale;
    ASSERT_GT(top, 0);
    const double inf = std::numeric_limits<double>::infinity();
    // Bands ending exactly on node clearances, and just beside them, besides the wide ones.
    std::vector<std::pair<double, double>> bands = {{0, 0}, {-1, -0.5}, {0, top}, {top, 2 * top}, {-inf, inf}};
    for (int i = 0; i < st.edgeListCount; i += 97) {
        const double c = st.nodes[st.edges[st.edgeList[i]].node2].clearance;
        bands.push_back({c, c});
        bands.push_back({std::nextafter(c, 0.0), std::nextafter(c, 0.0)});
        bands.push_back({c / 3, c});
        bands.push_back({c, c + top / 1000});
    }
    for (const auto& [low, high] : bands)
        for (bool includePruned : {true, false})
            for (int failAt : {0, 1, 7}) {
                BandVisitor whole(low, high, failAt), band(low, high, failAt);
                const bool wholeAnswer = diagram.Walk(&whole, includePruned);
                EXPECT_EQ(diagram.WalkClearanceBand(&band, includePruned, low, high), wholeAnswer);
                EXPECT_EQ(band.calls, whole.calls) << "band " << low << " " << high << " fail at " << failAt;
                // After a failed edge the rest is walked the whole way, as Walk goes on.
                if (failAt == 0) {
                    EXPECT_EQ(band.outside, 0);
                }
            }
}

TEST(VoronoiDiagram, AFailedDiagramAnswersEmptyAndWalksNothing)
{
    kdContourGroup empty(true);
    kdVoronoiDiagram none(nullptr, true, true, true, true, 1, false, nullptr);
    kdVoronoiDiagram diagram(&empty, true, true, true, true, 1, false, nullptr);
    for (kdVoronoiDiagram* failed : {&none, &diagram}) {
        EXPECT_TRUE(failed->HasFailed());
        RecordingVisitor visitor;
        EXPECT_FALSE(failed->Walk(&visitor, true));
        EXPECT_FALSE(failed->WalkClearanceBand(&visitor, true, 0, 1));
        EXPECT_EQ(visitor.calls, 0);
        EXPECT_EQ(failed->GetMaxClearance(), 0);
        EXPECT_EQ(failed->GetMinClearance(), std::numeric_limits<double>::infinity());
        EXPECT_FALSE(failed->HasEdgeAtClearance(1, 1, true));
    }
}

TEST(VoronoiDiagram, OnlyTheDiagramBuiltLastAnswers)
{
    auto a = One(Rect(0, 0, 20, 20));
    auto b = One(Rect(0, 0, 4, 4));
    kdVoronoiDiagram first(a.get(), true, true, true, true, 1, false, nullptr);
    EXPECT_NEAR(first.GetMaxClearance(), 10, 1e-9);
    {
        kdVoronoiDiagram second(b.get(), true, true, true, true, 1, false, nullptr);
        EXPECT_TRUE(first.HasFailed());
        EXPECT_EQ(first.GetMaxClearance(), 0);
        EXPECT_NEAR(second.GetMaxClearance(), 2, 1e-9);
        first.FreeKernelData(); // an older object leaves the newer diagram alone
        EXPECT_NEAR(second.GetMaxClearance(), 2, 1e-9);
    }
}

TEST(VoronoiDiagram, ClearanceQueries)
{
    auto shape = One(Rect(0, 0, 20, 8));
    kdVoronoiDiagram diagram(shape.get(), true, true, true, true, 1, false, nullptr);
    ASSERT_FALSE(diagram.HasFailed());
    EXPECT_NEAR(diagram.GetMaxClearance(), 4, 1e-9);
    EXPECT_GT(diagram.GetMinClearance(), 0);
    EXPECT_LE(diagram.GetMinClearance(), 4 + 1e-9);
    EXPECT_TRUE(diagram.IsMinClearanceAbove(0, 0));
    // The centre line from (4, 4) to (16, 4) lies at clearance 4 and is 12 long.
    EXPECT_TRUE(diagram.HasEdgeAtClearance(4, 1e-6, false));
    EXPECT_FALSE(diagram.HasEdgeAtClearance(3, 1e-6, true));
    // A diameter of 8 is a multiple of 2 and 4, not of 3; every diameter counts below one step.
    EXPECT_TRUE(diagram.HasClearanceNearMultiple(2, 1e-6));
    EXPECT_FALSE(diagram.HasClearanceNearMultiple(3, 1e-6));
    EXPECT_TRUE(diagram.HasClearanceNearMultiple(100, 1e-6));
}

TEST(VoronoiDiagram, MinClearanceOfZeroClearancesIsInfinite)
{
    auto shape = One(Rect(0, 0, 20, 20));
    kdVoronoiDiagram diagram(shape.get(), true, true, true, false, 1, false, nullptr);
    ASSERT_GT(diagram.GetMaxClearance(), 0);
    vd::VDState& st = vd::StateOf(VoronoiKernel());
    for (int i = 0; i < st.edgeListCount; ++i)
        for (int n : {st.edges[st.edgeList[i]].node1, st.edges[st.edgeList[i]].node2})
            st.nodes[n].clearance = 0;
    EXPECT_EQ(diagram.GetMinClearance(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(diagram.GetMaxClearance(), 0);
}

TEST(VoronoiDiagram, ACancelFailsTheDiagramWithoutAMessage)
{
    testsupport::Messages().Clear();
    testsupport::ScopedProgressWindowHooks windows(CancellingWindows(0));
    // More sites than the kernel inserts between two progress reports.
    auto shape = One(RegularPolygon(0, 0, 50, 700));
    kdVoronoiDiagram diagram(shape.get(), true, true, true, true, 1, false, nullptr);
    EXPECT_TRUE(diagram.HasFailed());
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());

    testsupport::ScopedProgressWindowHooks going(CancellingWindows(1000000));
    kdVoronoiDiagram again(shape.get(), true, true, true, true, 1, false, nullptr);
    EXPECT_FALSE(again.HasFailed());
}
