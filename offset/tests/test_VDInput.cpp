// Input, repairs and data checks, compaction and arc replacement.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <random>

#include "offset/tests/VDTestSupport.h"

using namespace vdtest;
using vd::VDState;

namespace {

// Stands in for the set-up these tests skip by driving VDState directly instead of through
// Compute. The zero-length threshold has to be set by hand before the preprocessing, and the
// repair count is discarded because the tests look at the state itself.
void Preprocess(VDState& st)
{
    int count = 0;
    st.zeroLength = 1e-11;
    st.PreprocessSegments(count);
}

} // namespace

// The first point of an empty state fills three slots: the point proper at index 2 and
// placeholders at 0 and 1, the indices where the frame corners end up later. Callers must
// therefore use the returned index and not count from zero.
TEST(VDInput, FirstPointLandsAtIndexTwoWithCopiesBelow)
{
    VDState st;
    EXPECT_EQ(st.AddInputPoint(3, 4, 9, 8, 7), 2);
    EXPECT_EQ(st.pointCount, 3);
    // The placeholders take the coordinates but not the caller's attributes: attr1 is 0 here,
    // while the real point keeps 9.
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
    // The reset drops the points as well as the scale, so the next point counts as a first point
    // again and lands at index 2, not 4.
    st.ResetDiagramState();
    EXPECT_EQ(st.scale, 1);
    EXPECT_EQ(st.AddInputPoint(1, 1), 2);
}

// Both calls describe the same quarter of the unit circle, anticlockwise from a to b and clockwise
// from b to a. Storage holds one form, start to end anticlockwise, so the clockwise arc has its
// ends exchanged and only the ccw flag of 0 records how it was given.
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

// The ends are about 1.00005 and 1.00006 from the given centre (0, 0.01), so no single radius fits
// both. The chord lies on the x axis with its midpoint at x = -0.5e-5; moving the centre onto the
// vertical line through that midpoint makes the two distances equal, and the radius is then taken
// from the new centre. The repair is also reported through inputProblem.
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

// The second segment runs the opposite way, so this also shows that direction does not matter when
// segments are compared. The survivor keeps its own attr2 of 5, and the removed segment's attr2 of
// 7 replaces the unset -1 in attr3, because its side is the opposite one.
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

// The point is 5e-7 off the line, far more than the zero length of 1e-11 yet still close enough to
// count as lying on the segment. The segment is bent through the existing point r; no new point is
// made.
TEST(VDInput, PointNearASegmentsInteriorSplitsIt)
{
    VDState st;
    const int p = st.AddInputPoint(0, 0), q = st.AddInputPoint(10, 0);
    const int r = st.AddInputPoint(5, 5e-7);
    st.AddInputSegment(p, q);
    Preprocess(st);
    EXPECT_TRUE(st.CheckSegmentPoint(0, r));
    ASSERT_EQ(st.segmentCount, 2);
    // The first half keeps index 0 and the second is appended, so indices of other segments stay
    // valid across a split.
    EXPECT_EQ(st.segments[0].end, r);
    EXPECT_EQ(st.segments[1].start, r);
    EXPECT_EQ(st.segments[1].end, q);
    EXPECT_TRUE(st.restartRequested);
    // Near an end it merges with that end instead.
    VDState near;
    // This point is about 5.1e-7 from b. Splitting here would leave a piece of just that length,
    // so the two points are given the same position and the segment count stays at 1.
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
    // The intersection is appended as the last point, which leaves the indices of the existing
    // points unchanged.
    const int crossing = st.pointCount - 1;
    EXPECT_NEAR(st.points[crossing].x, 5, 1e-12);
    EXPECT_NEAR(st.points[crossing].y, 5, 1e-12);
    // Four pieces alone would not prove the split is right; each of them must also have the new
    // point as an end, which makes four uses.
    int uses = 0;
    for (int s = 0; s < 4; ++s)
        uses += st.IsSegEnd(s, crossing);
    EXPECT_EQ(uses, 4);
}

// The ends are 1e-12 apart, below the zero length of 1e-11, so the segment cannot be kept as a
// site. The repair depends on whether the input has already been sorted and compacted, and both
// branches are covered.
TEST(VDInput, TooShortSegmentMergesItsEndsOnSortedInput)
{
    VDState st;
    const int p = st.AddInputPoint(0, 0), q = st.AddInputPoint(1e-12, 0);
    const int r = st.AddInputPoint(1, 1);
    st.AddInputSegment(p, q);
    st.AddInputSegment(q, r);
    // Set by hand because no compaction runs here; without it the state would take the path of the
    // unsorted case below.
    st.inputCompacted = 1;
    Preprocess(st);
    EXPECT_TRUE(st.restartRequested);
    // The merged point stays in the array, flagged and moved onto the survivor, so the other
    // indices do not shift.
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

// The points a and c coincide, which turns four segments into two: b-c repeats a-b, a-c collapses
// to nothing, and d-b remains. The counters report what was removed, one point and two segments.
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
    // Four input points, the two leading slots and two trailing corners make 8. The second call
    // does not add the corners again, and merging one point leaves 7.
    EXPECT_EQ(st.pointCount, 8);
    EXPECT_EQ(points + segs, 0);
    st.SortAndCompactInput(points, segs, arcs, true);
    EXPECT_EQ(points, 1);
    EXPECT_EQ(segs, 2);
    ASSERT_EQ(st.pointCount, 7);
    ASSERT_EQ(st.segmentCount, 2);
    // The corners hold extreme values as placeholders at both ends of the array; a full
    // computation replaces them with the real frame.
    EXPECT_EQ(st.points[0].x, -DBL_MAX);
    EXPECT_EQ(st.points[1].y, DBL_MAX);
    EXPECT_EQ(st.points[5].x, DBL_MAX);
    EXPECT_EQ(st.points[6].y, DBL_MAX);
    // The input points now occupy indices 2 to 4, ordered by x and then y. The comparison is
    // strict, so a surviving duplicate would fail it.
    for (int i = 3; i < 5; ++i)
        EXPECT_TRUE(st.points[i - 1].x < st.points[i].x ||
                    (st.points[i - 1].x == st.points[i].x && st.points[i - 1].y < st.points[i].y));
    // Sorting renumbers the points, so a, b, c and d no longer apply and the segments have to be
    // recognised by their coordinates.
    for (int s = 0; s < 2; ++s) {
        const vd::VDInputPoint& p = st.points[st.segments[s].start];
        const vd::VDInputPoint& q = st.points[st.segments[s].end];
        EXPECT_TRUE((p.x == 1 && p.y == 1) || (q.x == 1 && q.y == 1)) << s; // both segments still reach (1, 1)
    }
    EXPECT_FALSE(st.hasIsolatedPoints);
}

// Compaction is requested at once, without the earlier corners-only call, and still places the
// corners: 5 slots plus 2 corners minus 1 merged point gives 6. The points left have no segment
// attached and must survive as sites of their own.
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

// Here the duplicate goes through a whole Compute. One of the two points at (4, 2) is flagged as
// removed but keeps its slot, so the loop counts flags between the frame corners instead of
// comparing pointCount.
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
    // The segments must share a point index, not merely equal coordinates. All four pairings of
    // ends are accepted, so the check does not depend on the direction in which a segment is
    // stored.
    EXPECT_EQ(st.segments[0].end == st.segments[1].start || st.segments[0].start == st.segments[1].start ||
                  st.segments[0].end == st.segments[1].end || st.segments[0].start == st.segments[1].end,
              true);
    ExpectSoundDiagram(st);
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
    // The vertices lie between the arc's own ends, so 1111 of them give 1112 pieces.
    ASSERT_EQ(st.segmentCount, 1112);
    EXPECT_EQ(st.arcCount, 0);
    EXPECT_EQ(st.approxArcCount, 1);
    // Follows the chain from a to b: each piece must begin where the last one ended, and each
    // inherits the arc's index and attributes.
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
        // The arc's centre is the origin, so the cross product of the ends divided by the piece's
        // length is the distance from the centre to its line.
        const double cross = p.x * q.y - p.y * q.x;
        EXPECT_NEAR(std::fabs(cross) / std::hypot(q.x - p.x, q.y - p.y), 1, 1e-12) << s;
        // The first and last pieces are half length and touch the arc at a and b, not at their
        // midpoints, so they are left out.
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
        // Rules out a chain that runs round the lower half of the circle.
        EXPECT_GT(st.points[i].y, 0);
    }
}

TEST(VDArcs, PieceCountFollowsTheDeviation)
{
    // With radius 2 and a deviation of 1, the tolerance alone would ask for ceil(1.5708 / 1.682) =
    // 1 vertex on this quarter circle. The expected 4 shows that the count has a lower limit.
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
        // A clockwise arc is stored with its ends exchanged, so the replacement has to undo that;
        // otherwise the chain would run from a to b in both directions.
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
    // This call moves current on to the new end (1, 1), where the second arc starts. Closing on
    // the index first, not on a new point at (3, 1), joins the two halves without needing a merge.
    kernel.AddInputArcTo(current, 1, 1, 2, 1, 1);
    kernel.AddInputArc(current, first, 2, 1, 1);
    ASSERT_TRUE(kernel.Compute().complete);
    const vd::VDState& st = vd::StateOf(kernel);
    EXPECT_EQ(st.approxArcCount, 2);
    // The edge pointers are rebuilt from the live edges and reach the arcs the pieces stand for.
    EXPECT_GE(st.arcs[0].vdEdge, 0);
    EXPECT_GE(st.arcs[1].vdEdge, 0);
    for (int s = 0; s < st.segmentCount; ++s) {
        // A segment must point to a live edge that has it as one of its two sites; a pointer left
        // on an edge deleted in the clean-up fails here. The assertion on e stops the test before
        // a negative value is used as an index.
        const int e = st.segments[s].vdEdge;
        ASSERT_GE(e, 0) << s;
        EXPECT_FALSE(st.edgeKinds[e].deleted);
        EXPECT_TRUE(st.edges[e].site1 == s || st.edges[e].site2 == s);
    }
    // The edges inside the replaced arcs are gone: their regions are merged on purpose.
    ExpectSoundDiagram(st, "", {.topology = false});
}
