// The offset creator on a diagram: bulges of offset arcs, repeated offsets, a cancel during the
// walk, and the medial-axis paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/kdProgress.h"
#include "offset/kdOffsetCreator.h"
#include "offset/kdVoronoiDiagram.h"
#include "offset/tests/OffsetFixtures.h"
#include "offset/voronoi/VDState.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

using namespace offsettest;

namespace {

// Checks what the offset creator derives from a computed diagram: arc bulges, single and repeated
// offset contours, and medial-axis paths. Apart from the bulge test, each test wraps contours in a
// group, builds a pruned diagram from it and hands that diagram to the creator, which answers with
// a group or null. Diagrams share one process-wide kernel, so a diagram has to be queried before
// the next one is built.
std::unique_ptr<kdContourGroup> One(std::unique_ptr<kdContour> contour)
{
    std::vector<std::unique_ptr<kdContour>> v;
    v.push_back(std::move(contour));
    return GroupOf(std::move(v));
}

} // namespace

TEST(OffsetCreator, ArcToBulge)
{
    // A bulge is the tangent of a quarter of the swept angle: 90 degrees gives tan(22.5) = 0.4142,
    // and the 270 degrees of the major arc give tan(67.5) = 2.4142, which is 1 / q. Clockwise arcs
    // carry a minus sign.
    const double q = std::tan(M_PI / 8); // a quarter circle
    struct Case {
        gePoint2 start, end, centre;
        int direction;
        double bulge;
    };
    const Case cases[] = {
        {{1, 0}, {0, 1}, {0, 0}, 1, q},       // anticlockwise quarter
        {{1, 0}, {0, 1}, {0, 0}, -1, -1 / q}, // the other way round is the major arc
        {{0, 1}, {1, 0}, {0, 0}, -1, -q},     // clockwise quarter
        {{1, 0}, {-1, 0}, {0, 0}, 1, 1},      // half circle
        {{1, 0}, {0, 1}, {0, 0}, 0, 0},       // no direction
        {{1, 0}, {1, 0}, {0, 0}, 1, 0},       // no chord
    };
    for (const Case& c : cases)
        EXPECT_NEAR(kdOffsetCreator::ArcToBulge(c.start, c.end, c.centre, 1, c.direction), c.bulge, 1e-12)
            << c.start.x << "," << c.start.y << " dir " << c.direction;
}

TEST(OffsetCreator, RepeatedOffsetsNeedAStepoverAndStopByThemselves)
{
    testsupport::ScopedUnits units(true);
    auto group = One(Rect(0, 0, 20, 20));
    kdVoronoiDiagram diagram(group.get(), true, true, true, true, 1, false, nullptr);
    kdOffsetCreator creator(true, 0.01);
    // Two passes need a distance between them, so a stepover of 0 gives null here, while the
    // single pass below needs only its first offset of 1.
    EXPECT_FALSE(creator.CreateOffsets(1, 0, 0, 2, 0, false, true, diagram));
    auto one = creator.CreateOffsets(1, 0, 0, 1, 0, false, true, diagram);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->GetCount(), 1);
    // Count 0: until a pass gives nothing (clearance 10 leaves passes at 1, 5 and 9), at z = -depth.
    auto all = creator.CreateOffsets(1, 4, 0.5, 0, 0, false, true, diagram);
    ASSERT_TRUE(all);
    // Offsetting the square inwards leaves sides of 18, 10 and 2, one contour per pass; the next
    // pass at 13 would lie beyond the clearance of 10.
    EXPECT_EQ(all->GetCount(), 3);
    for (const kdContour* c : all->GetContourList())
        EXPECT_EQ(c->StartPoint().z, -0.5);
    // The same diagram serves several operations.
    auto single = creator.CreateOffset(2, false, diagram, nullptr);
    ASSERT_TRUE(single);
    EXPECT_NEAR(single->FirstContour()->GetArea(), 256, 1e-6);
}

TEST(OffsetCreator, RepeatedOffsetsMatchSingleOffsetsAtEachDistance)
{
    testsupport::ScopedUnits units(true);
    std::vector<std::unique_ptr<kdContour>> v;
    v.push_back(Rect(0, 0, 60, 40));
    // The negative radius here and the false in the next line make these two contours holes, so
    // offsets grow around them as well as inwards from the outer rectangle.
    v.push_back(CreateCircleContour(20, 20, -6, 0.001, 0));
    v.push_back(Rect(38, 12, 50, 28, false));
    auto group = GroupOf(std::move(v));
    kdVoronoiDiagram diagram(group.get(), true, true, true, true, 1, false, nullptr);
    ASSERT_FALSE(diagram.HasFailed());
    kdOffsetCreator creator(true, 0.01);
    auto areas = [](const kdContourGroup& g, std::vector<double>& into) {
        for (const kdContour* c : g.GetContourList())
            into.push_back(std::fabs(c->GetArea()));
    };
    std::vector<double> repeated, single;
    auto passes = creator.CreateOffsets(0.5, 1.5, 0, 0, 0, false, true, diagram);
    ASSERT_TRUE(passes);
    areas(*passes, repeated);
    // The single offsets have no count to stop at: the loop tries 0.5, 2, 3.5 and so on until
    // CreateOffset gives null. Both ways must end at the same distance for the sizes to agree.
    for (double d = 0.5;; d += 1.5) {
        auto one = creator.CreateOffset(d, false, diagram, nullptr);
        if (!one)
            break;
        areas(*one, single);
    }
    // Sorting makes the comparison independent of the order in which either way lists its loops.
    std::sort(repeated.begin(), repeated.end());
    std::sort(single.begin(), single.end());
    ASSERT_EQ(repeated.size(), single.size());
    EXPECT_GT(repeated.size(), 10u);
    for (size_t i = 0; i < single.size(); ++i)
        EXPECT_NEAR(repeated[i], single[i], 1e-6) << i;
}

TEST(OffsetCreator, ACancelDuringTheWalkGivesNone)
{
    testsupport::ScopedUnits units(true);
    testsupport::Messages().Clear();
    std::vector<std::unique_ptr<kdContour>> v;
    for (int i = 0; i < 4; ++i)
        v.push_back(Rect(30 * i, 0, 30 * i + 20, 20));
    auto group = GroupOf(std::move(v));
    kdVoronoiDiagram diagram(group.get(), true, true, true, true, 1, false, nullptr);
    ASSERT_FALSE(diagram.HasFailed());
    // Installed only once the diagram is complete; any earlier, the cancel could hit the diagram's
    // own computation instead of the offset walk.
    testsupport::ScopedProgressWindowHooks windows(CancellingWindows(0));
    kdProgress progress("offset");
    kdOffsetCreator creator(true, 0.01);
    EXPECT_FALSE(creator.CreateOffset(2, false, diagram, nullptr));
    EXPECT_TRUE(creator.HasFailed());
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST(OffsetCreator, MedialAxisPathsRunAtTheOffsetFromTheBoundary)
{
    testsupport::ScopedUnits units(true);
    auto group = One(Rect(0, 0, 20, 8));
    kdVoronoiDiagram diagram(group.get(), true, true, true, true, 1, false, nullptr);
    ASSERT_FALSE(diagram.HasFailed());
    kdOffsetCreator creator(true, 0.01);
    const double offset = 0.5, depth = 1.5;
    auto paths = creator.CreateMedialAxisPaths(offset, 1, 10, depth, diagram);
    ASSERT_TRUE(paths);
    ASSERT_FALSE(paths->IsEmpty());
    int beside = 0, connectors = 0;
    // Distance to the nearest side of the 20 x 8 rectangle, valid for points inside it: (5, 0.5)
    // gives min(5, 15, 0.5, 7.5) = 0.5.
    auto boundaryDistance = [](const gePoint3& p) { return std::min({p.x, 20 - p.x, p.y, 8 - p.y}); };
    for (const kdContour* c : paths->GetContourList()) {
        for (const kdSpan* s : c->GetSpanList()) {
            EXPECT_EQ(s->GetStart().z, -depth);
            EXPECT_EQ(s->GetEnd().z, -depth);
            if (s->GetType() == kdSpan::TypeConnectorOut || s->GetType() == kdSpan::TypeConnectorBack) {
                ++connectors;
                continue;
            }
            ++beside;
            EXPECT_NEAR(boundaryDistance(s->GetStart()), offset, 1e-9);
            EXPECT_NEAR(boundaryDistance(s->GetEnd()), offset, 1e-9);
        }
    }
    EXPECT_GT(beside, 0);
    EXPECT_GT(connectors, 0);

    // Edges between a segment and its own end on the boundary (at the inner corner of an L) are
    // never part of the paths.
    auto l = One(Polygon({{0, 0}, {20, 0}, {20, 8}, {8, 8}, {8, 20}, {0, 20}}));
    // This takes over the shared kernel, so the rectangle's diagram above no longer answers from
    // here on.
    kdVoronoiDiagram lDiagram(l.get(), true, true, true, true, 1, false, nullptr);
    // Asking for the largest clearance also collects the edges, which fills the edge list the loop
    // below reads.
    ASSERT_GT(lDiagram.GetMaxClearance(), 0);
    const vd::VDState& st = vd::StateOf(VoronoiKernel());
    int endEdges = 0;
    for (int i = 0; i < st.edgeListCount; ++i) {
        const int e = st.edgeList[i];
        // True when exactly one of the edge's two sites is a point. A node clearance of exactly 0,
        // tested next, puts that end of the edge on the boundary itself.
        const bool mixed = (st.edgeKinds[e].kind1 == vd::SitePnt) != (st.edgeKinds[e].kind2 == vd::SitePnt);
        const bool touches = st.nodes[st.edges[e].node1].clearance == 0 || st.nodes[st.edges[e].node2].clearance == 0;
        if (mixed && touches) {
            ++endEdges;
            EXPECT_FALSE(creator.IsMedialAxisEdge(e, lDiagram));
        }
    }
    EXPECT_GT(endEdges, 0);

    // A window no clearance meets gives an empty group, not none.
    auto none = creator.CreateMedialAxisPaths(offset, 20, 30, depth, lDiagram);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->IsEmpty());
}
