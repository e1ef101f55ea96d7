// Predicates and polynomial solvers of the curve approximation.
#include "offset/apx/ApxPredicates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace apx;

TEST(ApxPredicates, OrientAndSolve2)
{
    EXPECT_EQ(orient({0, 0}, {1, 0}, {0.5, 1}), 1);
    EXPECT_EQ(orient({0, 0}, {1, 0}, {0.5, -1}), -1);
    EXPECT_EQ(orient({0, 0}, {1, 0}, {0.5, 5e-13}), 0); // within the tolerance of the line
    EXPECT_EQ(orient({0, 0}, {1, 0}, {0.5, 0.1}, 0.2), 0);

    struct Case {
        Point c0, c1, rhs;
        int kind;
        Point out;
    };
    const Case cases[] = {
        {{2, 0}, {0, 4}, {2, 8}, 1, {1, 2}},    {{0, 3}, {1, 0}, {5, 6}, 1, {2, 5}}, // pivot in the second row
        {{1, 2}, {2, 4}, {3, 6}, 2, {3, 0}},    // dependent rows: free part set to 0
        {{1, 2}, {2, 4}, {3, 7}, 0, {}},        // inconsistent
        {{0, 0}, {0, 0}, {0, 0}, 2, {0, 0}},    // zero matrix, zero right-hand side
        {{0, 0}, {0, 0}, {1, 0}, 0, {}},        // zero matrix
        {{0, 0}, {1, 1}, {2, 2}, 2, {0, 2}},    // first column zero: pivot in the second
        {{1e-13, 0}, {0, 1e-13}, {1, 1}, 0, {}} // entries below 1e-12 count as zero
    };
    for (const Case& c : cases) {
        Point out{99, 99};
        EXPECT_EQ(solve2(c.c0, c.c1, c.rhs, out), c.kind);
        if (c.kind != 0) {
            EXPECT_NEAR(out.x, c.out.x, 1e-12);
            EXPECT_NEAR(out.y, c.out.y, 1e-12);
        }
    }
    Point meet;
    ASSERT_EQ(lineLine({0, 0}, {1, 1}, {2, 0}, {0, 1}, meet), 1);
    EXPECT_NEAR(meet.x, 2, 1e-12);
    EXPECT_NEAR(meet.y, 2, 1e-12);
    EXPECT_EQ(lineLine({0, 0}, {1, 0}, {0, 1}, {2, 0}, meet), 0);
}

TEST(ApxPredicates, SegmentsIntersect)
{
    struct Case {
        Point a, b, c, d;
        bool meet;
    };
    const Case cases[] = {
        {{0, 0}, {2, 2}, {0, 2}, {2, 0}, true},        // crossing
        {{0, 0}, {1, 0}, {0, 1}, {1, 1}, false},       // parallel apart
        {{0, 0}, {2, 0}, {1, 0}, {3, 0}, true},        // collinear overlapping
        {{0, 0}, {1, 0}, {2, 0}, {3, 0}, false},       // collinear disjoint
        {{0, 0}, {1, 0}, {1, 0}, {2, 1}, true},        // shared end point
        {{0, 0}, {2, 0}, {1, 0}, {1, 1}, true},        // T junction
        {{0, 0}, {2, 0}, {1, 1e-13}, {1, 1}, true},    // end within the tolerance of the line
        {{0, 0}, {2, 0}, {3, 1e-13}, {3, 1}, false},   // ... but outside its slab
        {{0, 0}, {0.5, 0}, {0.2, -1}, {0.3, 1}, true}, // the shorter one given first
        {{0, 0}, {1, 1}, {0.6, 0.4}, {2, 0.4}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(segSeg(c.a, c.b, c.c, c.d), c.meet) << c.c.x << "," << c.c.y;
        EXPECT_EQ(segSeg(c.c, c.d, c.a, c.b), c.meet);
        EXPECT_EQ(segSeg(c.b, c.a, c.d, c.c), c.meet);
    }
}

TEST(ApxPredicates, WedgesAndRays)
{
    const Point q{0, 0};
    struct Case {
        Point x, r, s;
        int side;
        bool convex, inside;
    };
    const Case cases[] = {
        {{1, 1}, {0, 1}, {1, 0}, 0, true, true}, // clockwise quarter from +y to +x
        {{-1, 1}, {0, 1}, {1, 0}, 0, true, false},
        {{1, 1}, {1, 0}, {0, 1}, 1, true, true}, // counter-clockwise quarter
        {{1, -1}, {1, 0}, {0, 1}, 1, true, false},
        {{0, 2}, {0, 1}, {1, 0}, 0, true, true},     // on a boundary ray
        {{-1, -1}, {0, 1}, {-1, 0}, 0, false, true}, // three quarters clockwise from +y to -x
        {{-1, 1}, {0, 1}, {-1, 0}, 0, false, false},
        {{-1, 1}, {0, 1}, {-1, 0}, 0, true, false},
        // S on the line QR: the sector is reflex for side 0 (a half turn, then more).
        {{0, -1}, {1, 0}, {-1, 0}, 0, false, true},
        {{0, 1}, {1, 0}, {-1, 0}, 0, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inWedge(c.x, q, c.r, c.s, c.side, c.convex), c.inside) << c.x.x << "," << c.x.y;

    EXPECT_TRUE(nearRay({0, 0}, {0, 0}, {5, 5}, 0)); // no ray
    EXPECT_TRUE(nearRay({0, 0}, {1, 0}, {10, 0.03}, 1));
    EXPECT_FALSE(nearRay({0, 0}, {1, 0}, {10, 0.03}, 0)); // left of the ray, side 0 wants right
    EXPECT_FALSE(nearRay({0, 0}, {1, 0}, {-10, 0.0}, 1)); // behind
    EXPECT_FALSE(nearRay({0, 0}, {1, 0}, {1, 0.05}, 1));  // more than 2 degrees off
}

TEST(ApxPredicates, ArcTests)
{
    const Arc upper{{0, 0}, {1, 0}, {-1, 0}, true}; // upper half of the unit circle
    EXPECT_TRUE(segArc({0, 0}, {0, 2}, upper));
    EXPECT_FALSE(segArc({0, 0}, {0, -2}, upper)); // crosses the circle outside the sector
    EXPECT_FALSE(segArc({-2, 1}, {2, 1}, upper)); // tangent
    EXPECT_TRUE(segArc({-2, 0.999}, {2, 0.999}, upper));
    EXPECT_FALSE(segArc({0, 0}, {0, 0.5}, upper)); // inside the circle

    // Two arcs of one circle meet exactly when an end of one lies in the other's sector.
    EXPECT_TRUE(arcArc(upper, {{0, 0}, {0, 1}, {0, -1}, true}));
    EXPECT_FALSE(arcArc({{0, 0}, {1, 0}, {0, 1}, true}, {{0, 0}, {-1, 0}, {0, -1}, true}));
    EXPECT_FALSE(arcArc(upper, {{0, 0}, {2, 0}, {-2, 0}, true})); // concentric, other radius
    EXPECT_TRUE(arcArc(upper, {{1, 0}, {2, 0}, {0, 0}, true}));   // crossing at (0.5, 0.866)
    EXPECT_FALSE(arcArc(upper, {{1, 0}, {1, -1}, {2, 0}, true})); // crossing point outside the second arc

    double s[2];
    ASSERT_EQ(lineArc({-2, 0.5}, {1, 0}, upper, s), 2);
    EXPECT_NEAR(std::min(s[0], s[1]), 2 - std::sqrt(0.75), 1e-12);
    EXPECT_EQ(lineArc({-2, -0.5}, {1, 0}, upper, s), 0);
    EXPECT_EQ(lineArc({-2, 1}, {1, 0}, upper, s), 1); // tangent: the foot alone

    const Point hit = segCircle({0, 0.5}, {3, 0.5}, {0, 0}, 1);
    EXPECT_NEAR(hit.x, std::sqrt(0.75), 1e-12);
    const Point along = segCircle({-3, 0}, {0.5, 0}, {0, 0}, 1); // centre on the line
    EXPECT_NEAR(along.x, -1, 1e-12);
}

namespace {

// The arc sampled finely: an oracle for distances apart from the quartic.
double sampledDistance(const EllArc& arc, const Point& x)
{
    const double a = arc.length1 / 2, b = arc.length2 / 2;
    auto angle = [&](const Point& p) {
        const Point v = p - arc.centre;
        return std::atan2(dot(v, perp(arc.axis)) / b, dot(v, arc.axis) / a);
    };
    double t0 = angle(arc.start), t1 = angle(arc.end);
    if (arc.ccw)
        while (t1 < t0)
            t1 += 2 * std::numbers::pi;
    else
        while (t1 > t0)
            t1 -= 2 * std::numbers::pi;
    double best = 1e300;
    for (int i = 0; i <= 200000; ++i) {
        const double t = t0 + (t1 - t0) * i / 200000;
        const Point p = arc.centre + arc.axis * (a * std::cos(t)) + perp(arc.axis) * (b * std::sin(t));
        best = std::min(best, distance(p, x));
    }
    return best;
}

} // namespace

TEST(ApxPredicates, EllipseDistanceAndCrossing)
{
    const Point axis = unit({1, 0.5});
    const Point c{0.3, -0.2};
    auto on = [&](double t) { return c + axis * (2 * std::cos(t)) + perp(axis) * (1 * std::sin(t)); };
    const EllArc arc{c, axis, 4, 2, on(0.2), on(1.9), true};
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-3, 3);
    for (int i = 0; i < 40; ++i) {
        const Point x{u(rng), u(rng)};
        const double d = ellDistance(x, arc);
        EXPECT_NEAR(std::fabs(d), sampledDistance(arc, x), 1e-4) << x.x << "," << x.y;
    }
    // Sign: + on the left of travel (inside for a counter-clockwise arc), - outside.
    EXPECT_GT(ellDistance(c + (on(1.0) - c) * 0.9, arc), 0);
    EXPECT_LT(ellDistance(c + (on(1.0) - c) * 1.1, arc), 0);
    EllArc cw = arc;
    std::swap(cw.start, cw.end);
    cw.ccw = false;
    EXPECT_LT(ellDistance(c + (on(1.0) - c) * 0.9, cw), 0);

    EXPECT_TRUE(segEll(c, c + (on(1.0) - c) * 2, arc));    // one end inside, through the arc
    EXPECT_FALSE(segEll(c, c + (on(3.0) - c) * 2, arc));   // through the ellipse elsewhere
    EXPECT_FALSE(segEll(c, c + (on(1.0) - c) * 0.5, arc)); // both ends inside
    const Point far = on(1.0) + (on(1.0) - c);
    EXPECT_TRUE(segEll(far, far - (on(1.0) - c) * 4, arc)); // both outside, crossing twice
}

TEST(ApxPredicates, TangentArcFillet)
{
    // Line along +x, then a counter-clockwise arc of radius 5 starting at (10, 0) going up.
    const Arc arc{{10, 5}, {10, 0}, {15, 5}, true};
    TangentArcResult r;
    // The arc continues the line tangentially, so a fillet parallel to it is impossible.
    EXPECT_FALSE(tangentArc({0, 0}, {10, 0}, arc, 1, r));
    // A line into an arc that leaves its end at 45 degrees to the left.
    const Point g = unit({1, 1});
    const Point c = Point{10, 0} + perp(g) * 5;
    const double e0 = std::atan2(-perp(g).y, -perp(g).x) + std::numbers::pi / 3;
    const Arc arc2{c, {10, 0}, c + Point{std::cos(e0), std::sin(e0)} * 5, true};
    ASSERT_TRUE(tangentArc({0, 0}, {10, 0}, arc2, 1, r));
    EXPECT_NEAR(r.foot.y, 0, 1e-12);
    EXPECT_GT(r.foot.x, 9);
    EXPECT_LT(r.foot.x, 10);
    EXPECT_NEAR(r.centre.x, r.foot.x, 1e-9); // tangent to the line
    EXPECT_NEAR(r.centre.y, 1, 1e-9);
    EXPECT_NEAR(distance(r.centre, c), 4, 1e-9); // inside the circle, touching it
    EXPECT_NEAR(distance(r.touch, c), 5, 1e-9);
    EXPECT_NEAR(distance(r.touch, r.centre), 1, 1e-9);
    EXPECT_TRUE(r.ccw);
    EXPECT_FALSE(tangentArc({0, 0}, {10, 0}, arc2, 0, r)); // no radius
}

TEST(ApxPredicates, PolynomialRoots)
{
    auto sorted = [](double* r, int n) {
        std::vector<double> v(r, r + std::max(n, 0));
        std::sort(v.begin(), v.end());
        return v;
    };
    struct Case {
        double c[5]; // highest power first; degree by the solver
        int degree;
        std::vector<double> roots;
        int count;
    };
    const Case cases[] = {
        {{1, -3, 2}, 2, {1, 2}, 2},
        {{1, -2, 1}, 2, {1}, 1},
        {{1e-3, 1e-3, 1e-3}, 2, {}, 0},
        {{1e-60, -3e-60, 2e-60}, 2, {1, 2}, 2}, // found only because tiny coefficients are scaled up
        {{0, 0, 0}, 2, {}, -1},
        {{0, 2, -4}, 2, {2}, 1},
        {{0, 0, 5}, 2, {}, 0},
        {{1, -6, 11, -6}, 3, {1, 2, 3}, 3},
        {{1, 0, 0, -1}, 3, {1}, 1},
        {{0, 1, -3, 2}, 3, {1, 2}, 2},
        {{1, -10, 35, -50, 24}, 4, {1, 2, 3, 4}, 4},
        {{1, 0, -5, 0, 4}, 4, {-2, -1, 1, 2}, 4},
        {{1, 0, 0, 0, 1}, 4, {}, 0},
        {{2, -3, -11, 3, 9}, 4, {-1.5, -1, 1, 3}, 4}, // 2(x + 1.5)(x + 1)(x - 1)(x - 3)
        {{0, 1, -6, 11, -6}, 4, {1, 2, 3}, 3},
    };
    for (const Case& c : cases) {
        double r[4] = {};
        int n = 0;
        if (c.degree == 2)
            n = quadratic(c.c[0], c.c[1], c.c[2], r);
        else if (c.degree == 3)
            n = cubic(c.c[0], c.c[1], c.c[2], c.c[3], r);
        else
            n = quartic(c.c[0], c.c[1], c.c[2], c.c[3], c.c[4], r);
        ASSERT_EQ(n, c.count) << c.c[0] << " " << c.c[1];
        const std::vector<double> got = sorted(r, n);
        for (size_t i = 0; i < c.roots.size(); ++i)
            EXPECT_NEAR(got[i], c.roots[i], 1e-9);
    }
}
