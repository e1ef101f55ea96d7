// Approximation elements: biarcs, elliptic arcs, bi-ellipses, cubic splines and their fillets.
#include "offset/apx/ApxEllipse.h"
#include "offset/apx/ApxSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

using namespace apx;

namespace {

ApxNode node(Point p, Point t)
{
    ApxNode n;
    n.p = p;
    n.t = unit(t);
    return n;
}

Point dirAt(double deg) { return {std::cos(deg * std::numbers::pi / 180), std::sin(deg * std::numbers::pi / 180)}; }

Point arcTangent(const Point& c, const Point& p, bool ccw)
{
    const Point r = unit(p - c);
    return ccw ? perp(r) : -perp(r);
}

// Every arc of the biarc lies on its circle and the tangents match at the start, joint and end.
void expectTangentChain(const ApxBiarc& b, const ApxNode& s, const ApxNode& e)
{
    const Arc a1 = b.arc1();
    EXPECT_NEAR(distance(a1.centre, a1.start), b.radius1(), 1e-9);
    EXPECT_NEAR(distance(a1.centre, a1.end), b.radius1(), 1e-9);
    EXPECT_NEAR(distance(arcTangent(a1.centre, s.p, a1.ccw), s.t), 0, 1e-9);
    Point endArcCentre = a1.centre;
    bool endCcw = a1.ccw;
    if (b.state() != ApxBiarc::SingleArc) {
        const Arc a2 = b.arc2();
        EXPECT_NEAR(distance(a2.centre, a2.start), b.radius2(), 1e-9);
        EXPECT_NEAR(distance(a2.centre, a2.end), b.radius2(), 1e-9);
        EXPECT_NEAR(distance(arcTangent(a1.centre, b.joint(), a1.ccw), arcTangent(a2.centre, b.joint(), a2.ccw)), 0,
                    1e-9);
        endArcCentre = a2.centre;
        endCcw = a2.ccw;
    }
    EXPECT_NEAR(distance(arcTangent(endArcCentre, e.p, endCcw), e.t), 0, 1e-9);
}

} // namespace

TEST(ApxBiarc, StatesOfTheConstruction)
{
    struct Case {
        Point p1;
        double t0deg, t1deg;
        int state;
    };
    const Case cases[] = {
        {{5e-11, 0}, 0, 0, ApxBiarc::Invalid},      // chord below 1e-10
        {{2, 0}, 0, 0, ApxBiarc::Straight},         // tangents along the chord, forward
        {{-2, 0}, 0, 0, ApxBiarc::Invalid},         // ... backwards
        {{2, 1}, 0, 0, ApxBiarc::ParallelTangents}, // parallel tangents, offset chord
        {{1, 1}, 0, 90, ApxBiarc::SingleArc},       // chord halves the turn: a quarter circle
        {{0, 2}, 0, 180, ApxBiarc::SingleArc},      // semicircle
        {{0, -2}, 0, 180, ApxBiarc::SingleArc},     // semicircle to the right
    };
    for (const Case& c : cases) {
        const ApxNode s = node({0, 0}, dirAt(c.t0deg)), e = node(c.p1, dirAt(c.t1deg));
        const ApxBiarc b(s, e, 0.0);
        EXPECT_EQ(b.state(), c.state) << c.p1.x << "," << c.p1.y;
        EXPECT_EQ(b.isValid(false), c.state != ApxBiarc::Invalid);
        if (c.state == ApxBiarc::ParallelTangents || c.state == ApxBiarc::SingleArc)
            expectTangentChain(b, s, e);
    }
    const ApxBiarc par(node({0, 0}, {1, 0}), node({2, 1}, {1, 0}), 0.0);
    EXPECT_NEAR(par.joint().x, 1, 1e-12);
    EXPECT_NEAR(par.joint().y, 0.5, 1e-12);
    EXPECT_NEAR(par.radius1(), par.radius2(), 1e-12);
    EXPECT_NE(par.ccw1(), par.ccw2());

    const ApxBiarc semi(node({0, 0}, {1, 0}), node({0, 2}, {-1, 0}), 0.0);
    EXPECT_NEAR(semi.radius1(), 1, 1e-12); // factor 0.5 of the chord
    EXPECT_TRUE(semi.ccw1());
    std::vector<ApxPiece> pieces;
    semi.pieces(pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].kind, ApxPiece::CircularArc);
}

TEST(ApxBiarc, GeneralBiarcsAreTangentChains)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> ang(-170, 170), pos(-3, 3), xs(-1, 1);
    int general = 0;
    for (int i = 0; i < 400; ++i) {
        const ApxNode s = node({0, 0}, dirAt(ang(rng)));
        const ApxNode e = node({pos(rng), pos(rng)}, dirAt(ang(rng)));
        const ApxBiarc b(s, e, xs(rng));
        if (!b.isValid(false) || b.state() == ApxBiarc::SingleArc || b.state() == ApxBiarc::ParallelTangents)
            continue;
        ++general;
        EXPECT_NEAR(distance(b.arc1().start, s.p), 0, 1e-12);
        EXPECT_NEAR(distance(b.arc2().end, e.p), 0, 1e-12);
        expectTangentChain(b, s, e);
    }
    EXPECT_GT(general, 300);
}

TEST(ApxBiarc, OwnBandAndCrossings)
{
    // Quarter circle of radius 1 about (0, 1), counter-clockwise.
    ApxBiarc q(node({0, 0}, {1, 0}), node({1, 1}, {0, 1}), 0.0);
    ASSERT_EQ(q.state(), ApxBiarc::SingleArc);
    q.setOwnBand(0.1, -0.1);
    EXPECT_TRUE(q.staysInOwnBand({0.05, 0.02}, {0.7, 0.3})); // within 0.1 of the arc
    EXPECT_FALSE(q.staysInOwnBand({0.5, 0.5}, {0.9, 0.1}));  // reaches the outer copy
    // A band wider than the radius drops the inner copy instead of inverting it.
    ApxBiarc wide(node({0, 0}, {1, 0}), node({1, 1}, {0, 1}), 0.0);
    wide.setOwnBand(1.5, -0.1);
    EXPECT_TRUE(wide.staysInOwnBand({0, 1}, {0.3, 0.6})); // would cross an inverted circle of radius 0.5
    EXPECT_FALSE(wide.staysInOwnBand({0.5, 0.5}, {0.9, 0.1}));

    BandEdge line;
    line.kind = BandEdge::Line;
    line.start = {0.5, 0};
    line.end = {0.5, 0.5};
    EXPECT_TRUE(q.crossesBoundary(line));
    line.end = {0.5, 0.1};
    EXPECT_FALSE(q.crossesBoundary(line));
    BandEdge arc;
    arc.kind = BandEdge::CircularArc;
    arc.centre = {1, 0};
    arc.start = {1.5, 0};
    arc.end = {0.5, 0};
    arc.turn = true;
    EXPECT_TRUE(q.crossesBoundary(arc));
    arc.kind = BandEdge::Polyline; // biarcs are tested against lines and arcs only
    EXPECT_FALSE(q.crossesBoundary(arc));
}

TEST(ApxSeg, ValidityBandAndCrossings)
{
    BandEdge left, right;
    left.start = {0, 1};
    right.start = {0, -1};
    ApxNode s = node({0, 0}, {1, 0});
    s.leftLink = &left;
    s.rightLink = &right;
    EXPECT_TRUE(ApxSeg(s, node({2, 0.5}, {1, 0})).isValid(false));   // ahead, inside the wedge
    EXPECT_FALSE(ApxSeg(s, node({-2, 0.5}, {1, 0})).isValid(false)); // behind the start
    EXPECT_TRUE(ApxSeg(s, node({-2, 0.5}, {1, 0})).isValid(true));

    ApxSeg seg(node({0, 0}, {1, 0}), node({4, 0}, {1, 0}));
    seg.setOwnBand(0.1, -0.2);
    EXPECT_TRUE(seg.staysInOwnBand({0, 0.05}, {4, -0.15}));
    EXPECT_FALSE(seg.staysInOwnBand({1, 0}, {1, 0.2}));
    EXPECT_FALSE(seg.staysInOwnBand({1, 0}, {1, -0.3}));
    BandEdge e;
    e.start = {2, -1};
    e.end = {2, 1};
    EXPECT_TRUE(seg.crossesBoundary(e));
    e.kind = BandEdge::SinglePoint;
    EXPECT_FALSE(seg.crossesBoundary(e));
}

namespace {

double ellipseResidual(const ApxEll& e, const Point& p)
{
    const Point v = p - e.centre();
    const double x = dot(v, e.axis()) / (e.length1() / 2), y = dot(v, perp(e.axis())) / (e.length2() / 2);
    return x * x + y * y - 1;
}

// The ellipse's tangent direction at a point on it, up to sign.
double tangentMismatch(const ApxEll& e, const Point& p, const Point& t)
{
    const double phi = e.angleOf(p);
    return std::fabs(cross(e.tangentAt(phi), t));
}

} // namespace

TEST(ApxEll, CasesOfTheConstruction)
{
    // S-shape: tangents on the same side of the chord.
    const ApxNode s = node({0, 0}, dirAt(30)), e = node({2, 0}, dirAt(30));
    EXPECT_FALSE(ApxEll(s, e, 0.0).isValid(false));
    const ApxBiEll split(s, e, 0.0);
    EXPECT_TRUE(split.isValid(false));
    ASSERT_NE(split.second(), nullptr);

    // Parallel tangents perpendicular to the chord: a half ellipse, l (1 + 0.9 x) along the tangents.
    for (double x : {-1.0, 0.0, 0.5}) {
        const ApxEll half(node({0, 0}, {0, 1}), node({2, 0}, {0, -1}), x);
        ASSERT_TRUE(half.isValid(false));
        EXPECT_NEAR(half.length1(), 2 * (1 + 0.9 * x), 1e-12);
        EXPECT_NEAR(half.length2(), 2, 1e-12);
        EXPECT_NEAR(distance(half.centre(), {1, 0}), 0, 1e-12);
        EXPECT_FALSE(half.ccw());
    }

    // Tangents along the chord: straight when the end lies ahead, invalid behind.
    const ApxEll line(node({0, 0}, {1, 0}), node({3, 0}, {1, 0}), 0.0);
    EXPECT_TRUE(line.isValid(false));
    EXPECT_TRUE(line.isStraight());
    EXPECT_FALSE(ApxEll(node({0, 0}, {1, 0}), node({-3, 0}, {1, 0}), 0.0).isValid(false));
    const ApxBiEll biLine(node({0, 0}, {1, 0}), node({3, 0}, {1, 0}), 0.0);
    EXPECT_TRUE(biLine.isStraight());
    std::vector<ApxPiece> pieces;
    biLine.pieces(pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(pieces[0].kind, ApxPiece::Line);
    // One tangent along the chord only: invalid for the single ellipse.
    EXPECT_FALSE(ApxEll(node({0, 0}, {1, 0}), node({3, 0}, {1, -1}), 0.0).isValid(false));
}

TEST(ApxEll, EllipsesPassThroughBothNodesWithTheirTangents)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> ang(5, 85), xs(-1, 1);
    for (int i = 0; i < 200; ++i) {
        // Tangents on opposite sides of the chord along +x.
        const ApxNode s = node({0, 0}, dirAt(ang(rng))), e = node({2, 0.0}, dirAt(-ang(rng)));
        const ApxEll ell(s, e, xs(rng));
        ASSERT_TRUE(ell.isValid(false));
        EXPECT_NEAR(ellipseResidual(ell, s.p), 0, 1e-8);
        EXPECT_NEAR(ellipseResidual(ell, e.p), 0, 1e-8);
        EXPECT_LT(tangentMismatch(ell, s.p, s.t), 1e-7);
        EXPECT_LT(tangentMismatch(ell, e.p, e.t), 1e-7);
        EXPECT_FALSE(ell.ccw()); // the end lies right of the start tangent
    }
}

TEST(ApxEll, OwnBandTestsDistances)
{
    ApxEll half(node({0, 0}, {0, 1}), node({2, 0}, {0, -1}), 0.0); // circle of radius 1 about (1, 0), clockwise
    half.setOwnBand(0.1, -0.1);
    EXPECT_TRUE(half.staysInOwnBand({0.05, 0.5}, {1, 1.05}));
    EXPECT_FALSE(half.staysInOwnBand({1, 1.05}, {1.5, 1.2}));
    // Points on the side of the centre of the turn are measured like any other: an arc of radius
    // sqrt(2) about (1, -1), where its end normals meet. Near the centre they are far from the
    // arc; once they passed unmeasured.
    auto stays = [](const Point& p, const Point& q) {
        ApxEll arc(node({0, 0}, dirAt(45)), node({2, 0}, dirAt(-45)), 0.0);
        arc.setOwnBand(0.1, -0.1);
        return arc.staysInOwnBand(p, q);
    };
    EXPECT_FALSE(stays({1, -0.5}, {1, -0.2}));
    EXPECT_TRUE(stays({0.05, -0.02}, {1.95, -0.02})); // below the chord, within 0.05 of the arc
    EXPECT_FALSE(stays({1, 0.3}, {1, 0.2}));          // above the chord, far from the arc
}

TEST(ApxSpline, HandlesFlatteningAndBand)
{
    const ApxElemContext ctx;
    const ApxNode s = node({0, 0}, dirAt(30)), e = node({3, 0}, dirAt(-30));
    for (double x : {-1.0, 1.0}) {
        const ApxSpline sp(s, e, x, ctx);
        const double third = 1.0;
        EXPECT_NEAR(distance(sp.c1(), s.p), third * (1 + 0.9 * x), 1e-12);
        EXPECT_NEAR(distance(sp.c2(), e.p), third * (1 - 0.9 * x), 1e-12);
    }
    EXPECT_FALSE(ApxSpline(s, node({0, 0}, {0, 1}), 0.0, ctx).isValid(false));

    ApxElemContext fine;
    fine.setFlatness(1e-4);
    ApxSpline sp(s, e, 0.0, fine);
    const auto& poly = sp.polyline();
    ASSERT_GT(poly.size(), 4u);
    // Every sample of the true curve lies within the flatness of the polyline.
    for (int i = 0; i <= 200; ++i) {
        const double t = i / 200.0, u = 1 - t;
        const Point b = s.p * (u * u * u) + sp.c1() * (3 * u * u * t) + sp.c2() * (3 * u * t * t) + e.p * (t * t * t);
        double best = 1e9;
        for (size_t k = 1; k < poly.size(); ++k) {
            const Point d = poly[k] - poly[k - 1];
            const double f = std::clamp(dot(b - poly[k - 1], d) / length2(d), 0.0, 1.0);
            best = std::min(best, distance(b, poly[k - 1] + d * f));
        }
        EXPECT_LT(best, 1e-4);
    }
    // Four control points within 1e-8 of the origin make one chord.
    std::vector<Point> out;
    flattenBezier({0, 0}, {5e-9, 5e-9}, {-5e-9, 5e-9}, {1e-9, 0}, 0.0, out);
    EXPECT_EQ(out.size(), 1u);

    sp.setOwnBand(0.05, -0.05);
    const Point onCurve = poly[poly.size() / 2];
    const Point n = perp(unit(poly[poly.size() / 2 + 1] - poly[poly.size() / 2 - 1]));
    EXPECT_NEAR(sp.signedDistance(onCurve + n * 0.03), 0.03, 1e-3); // + on the left
    EXPECT_NEAR(sp.signedDistance(onCurve - n * 0.03), -0.03, 1e-3);
    EXPECT_TRUE(sp.staysInOwnBand(onCurve - n * 0.03, onCurve - n * 0.02));
    EXPECT_FALSE(sp.staysInOwnBand(onCurve - n * 0.02, onCurve - n * 0.08));
}

TEST(ApxFillets, StraightAndCurvedNeighbours)
{
    const ApxElemContext ctx;
    const ApxSeg l(node({0, 0}, {1, 0}), node({4, 0}, {1, 0}));
    const ApxSeg n(node({4, 0}, {0, 1}), node({4, 2}, {0, 1}));
    // A straight neighbour: the fillet runs from w min(|L|, |N|) before the corner to as far after it.
    for (int kind : {KindBiarc, KindEll, KindSpline, KindBiEll}) {
        auto f = makeFillet(kind, l, n, 0.5, true, ctx);
        ASSERT_NE(f, nullptr) << kind;
        EXPECT_EQ(f->kind(), kind);
        EXPECT_NEAR(distance(f->startNode().p, {3, 0}), 0, 1e-12);
        EXPECT_NEAR(distance(f->endNode().p, {4, 1}), 0, 1e-12);
        EXPECT_TRUE(f->isValid(false));
        EXPECT_EQ(makeFillet(kind, l, n, 0.5, false, ctx), nullptr); // only when N follows L
    }
    EXPECT_EQ(makeFillet(KindSeg, l, n, 0.5, true, ctx), nullptr);

    // A biarc neighbour turning 45 degrees left at the end of L.
    const ApxBiarc arcN(node({4, 0}, dirAt(45)),
                        node({4 + 2 * std::sqrt(0.5), 2 - 2 * std::sqrt(0.5) + 0.0}, dirAt(135)),
                        Point{4, 0} + perp(dirAt(45)) * 2, true);
    auto f = ApxBiarc::fillet(l, arcN, 0.25, true);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->state(), ApxBiarc::SingleArc);
    EXPECT_NEAR(f->startNode().p.y, 0, 1e-12);                      // starts on L
    EXPECT_NEAR(f->radius1(), 0.25 * 2, 1e-9);                      // w min(|L|, R)
    EXPECT_NEAR(distance(f->endNode().p, arcN.centre1()), 2, 1e-9); // ends on N's arc

    // A cubic neighbour is split; its remaining control points come back.
    const ApxSpline cub(node({4, 0}, dirAt(45)), node({6, 2}, dirAt(90)), 0.0, ctx);
    Point c1, c2;
    auto g = ApxSpline::fillet(l, cub, 0.5, true, ctx, c1, c2);
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(g->startNode().p.y, 0, 1e-12);
    EXPECT_LT(g->startNode().p.x, 4);
    const ApxSpline rest(g->endNode(), cub.endNode(), c1, c2, ctx);
    // The remaining piece still ends with N's end tangent.
    EXPECT_NEAR(cross(unit(cub.endNode().p - c2), dirAt(90)), 0, 1e-12);
}
