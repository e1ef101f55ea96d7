// Node centres, bisectors, the root finder, the edge evaluators and the topological edits.
#include <gtest/gtest.h>

#include <cmath>

#include "offset/tests/VDTestSupport.h"
#include "offset/voronoi/VDMath.h"

using vd::VDState;

namespace {

// Points 2.. and segments between them, with their line equations.
struct Sites {
    VDState st;
    int P(double x, double y) { return st.AddInputPoint(x, y); }
    int S(int a, int b)
    {
        const int s = st.AddInputSegment(a, b);
        st.SetLineEquation(st.segments[s]);
        return s;
    }
    // An edge between two sites with nodes at the given places; node1 is marked deleted.
    int Edge(int s1, int k1, int s2, int k2, double x1, double y1, double r1, double x2, double y2, double r2)
    {
        const int n1 = st.NewNode(x1, y1, r1), n2 = st.NewNode(x2, y2, r2);
        st.nodes[n1].status = 2;
        const int e = st.NewEdge(n1, n2, s1, s2, k1, k2);
        st.Grow(st.edgeData, (size_t)st.edgeCount, 16);
        st.Grow(st.edgeFlags, 3 * (size_t)st.edgeCount, 48);
        return e;
    }
};

} // namespace

TEST(VDCentres, ThreePoints)
{
    Sites s;
    const int a = s.P(0, 0), b = s.P(2, 0), c = s.P(0, 2);
    double x, y, r2;
    ASSERT_TRUE(s.st.PntPntPntCntr(a, b, c, x, y, r2));
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 1);
    EXPECT_DOUBLE_EQ(r2, 2);
    // Collinear: the bisectors are parallel; the centroid comes back with a failure.
    const int d = s.P(1, 0), e = s.P(3, 0);
    EXPECT_FALSE(s.st.PntPntPntCntr(a, d, e, x, y, r2));
    EXPECT_DOUBLE_EQ(x, 4.0 / 3);
    EXPECT_DOUBLE_EQ(y, 0);
    // A side of zero length names the pair for the next check.
    const int twin = s.P(2, 0);
    EXPECT_FALSE(s.st.PntPntPntCntr(a, b, twin, x, y, r2));
    EXPECT_EQ(s.st.lastPair[0], b);
    EXPECT_EQ(s.st.lastPair[2], twin);
}

TEST(VDCentres, VerticesOfOneReplacedArcGiveItsCentre)
{
    Sites s;
    const int a = s.P(1, 0), b = s.P(-1, 0);
    s.st.AddInputArc(a, b, 0, 0, 1);
    s.st.zeroLength = 1e-11;
    s.st.ApproximateArcsByTolerance(1e-3, 0);
    double x, y, r2;
    ASSERT_TRUE(s.st.PntPntPntCntr(4, 6, 9, x, y, r2));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_NEAR(r2, s.st.points[4].x * s.st.points[4].x + s.st.points[4].y * s.st.points[4].y, 1e-15);
    // Three of its tangent segments, likewise.
    int pointIndex = -1;
    bool problem = false;
    double r;
    const int e = s.st.NewEdge(s.st.NewNode(0, 0.5, 0.5), s.st.NewNode(0, 0.1, 0.9), 1, 2, vd::SiteSeg, vd::SiteSeg);
    for (int i = 0; i < 5; ++i)
        s.st.SetLineEquation(s.st.segments[i]);
    ASSERT_TRUE(s.st.SegSegSegCntr(1, 2, 3, e, x, y, r, pointIndex, problem));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(r, s.st.arcs[0].radius);
}

TEST(VDCentres, SegmentAndPoints)
{
    Sites s;
    const int a = s.P(0, 0), b = s.P(4, 0), p = s.P(1, 2), q = s.P(3, 2), on = s.P(2, 0);
    const int seg = s.S(a, b);
    // The circle touching the segment's line and through p and q: centre (2, 1.25), radius 1.25.
    const int e = s.Edge(p, vd::SitePnt, q, vd::SitePnt, 2, 3, 1.4, 2, 1, 1.1);
    double x, y, r;
    bool problem = false;
    ASSERT_TRUE(s.st.SegPntPntCntr(seg, p, q, e, x, y, r, problem));
    EXPECT_NEAR(x, 2, 1e-12);
    EXPECT_NEAR(y, 1.25, 1e-12);
    EXPECT_NEAR(r, 1.25, 1e-12);
    EXPECT_FALSE(problem);
    // A point on the segment makes the solver fail and names the pair.
    EXPECT_FALSE(s.st.SegPntPntCntr(seg, p, on, e, x, y, r, problem));
    EXPECT_EQ(s.st.lastPair[0], seg);
    EXPECT_EQ(s.st.lastPair[1], vd::SiteSeg);
    EXPECT_EQ(s.st.lastPair[2], on);
    // An end point and another point: the centre lies on the normal through the end point.
    ASSERT_TRUE(s.st.SegPntPntCntr(seg, a, p, e, x, y, r, problem));
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(std::hypot(x - 1, y - 2), r, 1e-12);
}

TEST(VDCentres, TwoSegmentsMeetingAtThePoint)
{
    Sites s;
    const int a = s.P(0, 0), b = s.P(2, 0), c = s.P(0, 2);
    const int s1 = s.S(a, b), s2 = s.S(a, c);
    const int e = s.Edge(s1, vd::SiteSeg, s2, vd::SiteSeg, 1, 1, 1, 0.5, 0.5, 0.5);
    double x, y, r;
    bool problem = false;
    int pointIndex = -1;
    ASSERT_TRUE(s.st.SegSegPntCntr(s1, s2, a, e, x, y, r, problem, pointIndex));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(pointIndex, a);
}

TEST(VDCentres, QuadraticCoefficientsAreLiftedBeforeTheDiscriminant)
{
    double A = 1e-6, B = -3e-6, C = 2e-6;
    vd::RescaleQuadratic(A, B, C);
    EXPECT_GT(std::max({std::fabs(A), std::fabs(B), std::fabs(C)}), 1.0 / 128);
    EXPECT_LE(std::max({std::fabs(A), std::fabs(B), std::fabs(C)}), 1.0);
    EXPECT_DOUBLE_EQ(B / A, -3);
    double t1 = 0, t2 = 0;
    ASSERT_EQ(vd::QuadraticRoots(A, B, C, t1, t2), 2);
    EXPECT_DOUBLE_EQ(std::min(t1, t2), 1);
    EXPECT_DOUBLE_EQ(std::max(t1, t2), 2);
}

TEST(VDBisectors, RayAgainstEdgeBisectors)
{
    Sites s;
    const int p = s.P(0, 0), q = s.P(2, 0);
    const int e = s.Edge(p, vd::SitePnt, q, vd::SitePnt, 1, -1, 1.5, 1, 1, 1.5);
    double x, y, d;
    ASSERT_TRUE(s.st.IntersectRayBisector(p, 1, 0, e, x, y, d));
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(d, 1);
    // Perpendicular to the line between the points: no crossing.
    EXPECT_FALSE(s.st.IntersectRayBisector(p, 0, 1, e, x, y, d));
    // From a segment's own end point: that point, distance 0.
    const int r = s.P(0, 3);
    const int seg = s.S(p, r);
    const int f = s.Edge(p, vd::SitePnt, seg, vd::SiteSeg, -1, 0, 1, 1, 0, 1);
    ASSERT_TRUE(s.st.IntersectRayBisector(p, 1, 0, f, x, y, d));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(d, 0);
}

TEST(VDBisectors, SegmentBisectors)
{
    Sites s;
    // Parallel segments facing each other, 2 apart: a point of the mid-parallel y = 1.
    const int a = s.P(0, 0), b = s.P(4, 0), c = s.P(4, 2), d = s.P(0, 2);
    const int low = s.S(a, b), high = s.S(c, d);
    const vd::VDInputSegment& L = s.st.segments[low];
    const vd::VDInputSegment& H = s.st.segments[high];
    double px, py, dx, dy;
    ASSERT_TRUE(s.st.SegSegBisector(low, high, L.a, L.b, H.a, H.b, H.c, px, py, dx, dy));
    EXPECT_NEAR(py, 1, 1e-12);
    EXPECT_NEAR(dy, 0, 1e-12);
    // Collinear segments of the same orientation: no crossing to bracket, the midpoint of the
    // closest end points.
    const int e = s.P(6, 0), f = s.P(9, 0);
    const int far = s.S(e, f);
    const vd::VDInputSegment& F = s.st.segments[far];
    ASSERT_TRUE(s.st.SegSegBisector(low, far, L.a, L.b, F.a, F.b, F.c + 1e-3, px, py, dx, dy));
    EXPECT_DOUBLE_EQ(px, 5);
    EXPECT_DOUBLE_EQ(py, 0);
    // Two segments meeting at an end point: that point.
    const int g = s.S(b, c);
    const vd::VDInputSegment& G = s.st.segments[g];
    ASSERT_TRUE(s.st.SegSegBisector(low, g, L.a, L.b, G.a, G.b, G.c, px, py, dx, dy));
    EXPECT_EQ(px, 4);
    EXPECT_EQ(py, 0);
}

TEST(VDBisectors, RootFinderAcceptsANearRootItCannotBracket)
{
    VDState st;
    double t = 0.5, x, y;
    // f(t) = 1e-12 * t + 5e-12 never changes sign on [0, 1] but stays within 1e-11 of 0.
    EXPECT_TRUE(st.IterativeIntersection(1e-12, 0, 5e-12, 0, 0, 1, 0, 0, 1, t, x, y));
    EXPECT_FALSE(st.errorFlag);
    // Far from any root it fails with the numeric flags.
    t = 0.5;
    EXPECT_FALSE(st.IterativeIntersection(1, 0, 5, 0, 0, 1, 0, 0, 1, t, x, y));
    EXPECT_TRUE(st.errorFlag);
    EXPECT_TRUE(st.numericProblem);
    // A bracketed root is found.
    t = 0.1;
    ASSERT_TRUE(st.IterativeIntersection(1, 0, -0.3, 0, 0, 1, 0, 0, 1, t, x, y));
    EXPECT_NEAR(x, 0.3, 1e-11);
}

TEST(VDEdgeQueries, Evaluators)
{
    Sites s;
    const int p = s.P(0, 0), q = s.P(2, 0);
    // Equal clearances: the midpoint of the nodes for every clearance.
    const int level = s.Edge(p, vd::SitePnt, q, vd::SitePnt, 1, -1, 1.5, 1, 1, 1.5);
    s.st.PreparePntPntBisector(level);
    for (double r : {1.0, 1.2, 3.0}) {
        double x, y;
        s.st.EvalPntPntBisector(level, r, x, y);
        EXPECT_DOUBLE_EQ(x, 1);
        EXPECT_DOUBLE_EQ(y, 0);
    }
    // A rising point-point edge: the point at clearance r lies sqrt(r^2 - 1) from the midpoint.
    const int rising = s.Edge(p, vd::SitePnt, q, vd::SitePnt, 1, 0, 1, 1, 3, std::sqrt(10.0));
    s.st.PreparePntPntBisector(rising);
    double x, y;
    s.st.EvalPntPntBisector(rising, 2, x, y);
    EXPECT_NEAR(x, 1, 1e-12);
    EXPECT_NEAR(y, std::sqrt(3.0), 1e-12);
    // A point 2 from a segment's line: the parabola's vertex lies 1 from the line, and a
    // clearance below that gives the vertex.
    const int a = s.P(-5, 0), b = s.P(5, 0), c = s.P(1, 2);
    const int seg = s.S(a, b);
    const int parabola = s.Edge(seg, vd::SiteSeg, c, vd::SitePnt, 1, 1, 1, 3, 2, 2);
    s.st.CreateParabolaData(parabola);
    s.st.EvalParabola(parabola, seg, 0.5, x, y);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 1);
    s.st.EvalParabola(parabola, seg, 2, x, y);
    EXPECT_NEAR(x, 3, 1e-12); // on the branch of the far node
    EXPECT_NEAR(y, 2, 1e-12);
}

TEST(VDEdgeQueries, PointEdgesAreSplitAtTheirLowestPoint)
{
    Sites s;
    const int p = s.P(0, 0), q = s.P(2, 0);
    // node1 right of p -> q, node2 left: the edge passes the midpoint of the two points.
    const int e = s.Edge(p, vd::SitePnt, q, vd::SitePnt, 1, -1, std::sqrt(2.0), 1, 1, std::sqrt(2.0));
    s.st.nodes[s.st.edges[e].node1].status = 0;
    s.st.edges[e].ccw1 = s.st.edges[e].cw1 = s.st.edges[e].ccw2 = s.st.edges[e].cw2 = e;
    s.st.SplitPointEdges();
    ASSERT_EQ(s.st.edgeCount, 2);
    const vd::VDNode& mid = s.st.nodes[s.st.edges[e].node2];
    EXPECT_EQ(mid.x, 1);
    EXPECT_EQ(mid.y, 0);
    EXPECT_EQ(mid.clearance, 1);
    EXPECT_TRUE(mid.degree2);
    EXPECT_TRUE(s.st.pointEdgesSplit);
}

TEST(VDEdgeQueries, BothSidesCollectsEveryRegion)
{
    VDKernel kernel;
    kernel.ResetInput();
    vdtest::AddPolygon(kernel, {{0, 0}, {4, 0}, {4, 3}, {0, 3}});
    ASSERT_TRUE(kernel.Compute().complete);
    vd::VDState& st = vd::StateOf(kernel);
    st.InitializeEdgeData(false, 1, false);
    const int inside = st.edgeListCount;
    st.InitializeEdgeData(false, 0, false);
    const int outside = st.edgeListCount;
    st.bothSides = 1;
    st.InitializeEdgeData(false, 1, false);
    EXPECT_GT(inside, 0);
    EXPECT_GT(outside, 0);
    EXPECT_EQ(st.edgeListCount, inside + outside);
    // The largest clearance inside a 4 x 3 rectangle is 1.5, on the listed edges.
    st.bothSides = 0;
    const int best = st.InitializeEdgeData(false, 1, true);
    ASSERT_GE(best, 0);
    const double far = std::max(st.nodes[st.edges[best].node1].clearance, st.nodes[st.edges[best].node2].clearance);
    EXPECT_NEAR(far / st.scale, 1.5, 1e-12);
    vdtest::ExpectSoundDiagram(st);
}

TEST(VDState, DeletingAnEdgeChain)
{
    // A path a - b - c - d with a spur at c: deleting a-b removes a, b-c and b; c keeps its two
    // other edges, linked to each other.
    VDState st;
    int n[5];
    for (int i = 0; i < 5; ++i)
        n[i] = st.NewNode(i, 0, 1);
    const int ab = st.NewEdge(n[0], n[1], -1, -1, 8, 8), bc = st.NewEdge(n[1], n[2], -1, -1, 8, 8);
    const int cd = st.NewEdge(n[2], n[3], -1, -1, 8, 8), ce = st.NewEdge(n[2], n[4], -1, -1, 8, 8);
    auto link = [&](int e, int v, int ccw, int cw) {
        st.Ccw(e, v) = ccw;
        st.Cw(e, v) = cw;
    };
    link(ab, n[0], -1, -1);
    link(ab, n[1], bc, bc);
    link(bc, n[1], ab, ab);
    link(bc, n[2], cd, ce);
    link(cd, n[2], ce, bc);
    link(ce, n[2], bc, cd);
    link(cd, n[3], -1, -1);
    link(ce, n[4], -1, -1);
    for (int i = 0; i < 5; ++i)
        st.nodes[n[i]].edge = i == 0 ? ab : (i == 1 ? bc : (i == 2 ? bc : (i == 3 ? cd : ce)));
    st.DeleteEdgeChain(ab);
    EXPECT_TRUE(st.edgeKinds[ab].deleted);
    EXPECT_TRUE(st.edgeKinds[bc].deleted);
    EXPECT_FALSE(st.edgeKinds[cd].deleted);
    EXPECT_FALSE(st.edgeKinds[ce].deleted);
    EXPECT_EQ(st.nodes[n[0]].status, 2);
    EXPECT_EQ(st.nodes[n[1]].status, 2);
    EXPECT_NE(st.nodes[n[2]].status, 2);
    EXPECT_TRUE(st.nodes[n[2]].degree2);
    EXPECT_EQ(st.Ccw(cd, n[2]), ce);
    EXPECT_EQ(st.Ccw(ce, n[2]), cd);
    EXPECT_NE(st.nodes[n[2]].edge, bc);
}

TEST(VDState, TemporarySplitsAreJoinedAgain)
{
    VDState st;
    const int a = st.NewNode(0, 0, 1), b = st.NewNode(4, 0, 1);
    const int e = st.NewEdge(a, b, 7, 8, vd::SitePnt, vd::SitePnt);
    st.edges[e].ccw1 = st.edges[e].cw1 = st.edges[e].ccw2 = st.edges[e].cw2 = e;
    st.points.resize(10);
    st.pointCount = 10;
    const int m = st.NewNode(2, 0, 1);
    const int half = st.SplitEdge(e, m, true);
    EXPECT_EQ(st.edges[e].node2, m);
    EXPECT_EQ(st.edges[half].node1, m);
    EXPECT_EQ(st.edges[half].node2, b);
    EXPECT_EQ(st.nodes[m].status, 4);
    st.RemoveTemporarySplits();
    EXPECT_EQ(st.edges[e].node2, b);
    EXPECT_TRUE(st.edgeKinds[half].deleted);
    EXPECT_EQ(st.nodes[m].status, 2);
    EXPECT_TRUE(st.pendingSplits.empty());
    EXPECT_EQ(st.points[7].vdEdge, e);
}
