/*
 * Checks the quadratic, cubic and segment-circle solvers, each of which returns how many results
 * it wrote to the caller's array. Fixed cases pin the order of the roots and how often a repeated
 * one is listed; random cubics are then compared with an independent search and with the roots
 * they were built from. Segment results are parameters from 0 at the start point to 1 at the end
 * point, and the shortest length accepted depends on the units in force.
 */
#include "foundation/ge/utRoots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "testsupport/AppScopes.h"

namespace {

// Horner's form, with the coefficient of the highest power first, the same order in which
// SolveCubic takes them.
double Cubic(const double c[4], double x) { return ((c[0] * x + c[1]) * x + c[2]) * x + c[3]; }

// The simple real roots of the cubic found by sign changes on a fine grid over Cauchy's bound,
// each narrowed by bisection; ascending.
std::vector<double> SearchCubicRoots(const double c[4])
{
    // No root lies farther from 0 than this. For 1, -6, 11, -6 it is 1 + 11 = 12, well past the
    // largest root, 3. The leading coefficient must not be 0.
    const double bound = 1.0 + std::max({std::fabs(c[1] / c[0]), std::fabs(c[2] / c[0]), std::fabs(c[3] / c[0])});
    // Two roots within one step cause no sign change and are both missed. With a bound of 12 a
    // step is 24 / 200000 = 0.00012 wide.
    const int steps = 200000;
    std::vector<double> roots;
    double x0 = -bound, f0 = Cubic(c, x0);
    for (int i = 1; i <= steps; ++i) {
        const double x1 = -bound + 2.0 * bound * i / steps, f1 = Cubic(c, x1);
        // A root exactly on a grid point is taken when that point is the left end of a step. The
        // f1 != 0 test below keeps the step before it from reporting the same root too.
        if (f0 == 0.0) {
            roots.push_back(x0);
        } else if ((f0 < 0.0) != (f1 < 0.0) && f1 != 0.0) {
            double lo = x0, hi = x1, flo = f0;
            // Far more halvings than a double can resolve, so the interval ends at the limit of
            // its precision.
            for (int k = 0; k < 200; ++k) {
                const double mid = 0.5 * (lo + hi), fm = Cubic(c, mid);
                // The half kept is the one whose ends still differ in sign, so the root stays
                // between lo and hi.
                if ((fm < 0.0) == (flo < 0.0)) {
                    lo = mid;
                    flo = fm;
                } else {
                    hi = mid;
                }
            }
            roots.push_back(0.5 * (lo + hi));
        }
        x0 = x1;
        f0 = f1;
    }
    return roots;
}

TEST(utRoots, QuadraticRootsInTheSolversOrder)
{
    struct Case {
        double a, b, c;
        std::vector<double> roots;
    };
    // For 2, -3, 1 the discriminant is 9 - 8 = 1, so the roots are (1 + 3) / 4 = 1 and then (-1 +
    // 3) / 4 = 0.5. For -1, 0, 4 it is 16, and 4 / -2 = -2 comes first.
    const Case cases[] = {
        {1, -2, 1, {1, 1}},   // a double root comes twice
        {0, 2, -4, {2}},      // linear
        {1e-15, 0, 5, {}},    // a counts as 0, and so does b
        {1, 0, 1, {}},        // no real roots
        {2, -3, 1, {1, 0.5}}, // (sqrt(D) - b) / 2a first
        {-1, 0, 4, {-2, 2}},  // which is the smaller one when a < 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " x^2 + " << c.b << " x + " << c.c);
        // The filler is no root of any case, so a slot that was counted but not written fails the
        // comparison.
        double roots[2] = {-99, -99};
        ASSERT_EQ(SolveQuadratic(c.a, c.b, c.c, roots), static_cast<int>(c.roots.size()));
        for (size_t i = 0; i < c.roots.size(); ++i) {
            EXPECT_NEAR(roots[i], c.roots[i], 1e-9 * std::max(1.0, std::fabs(c.roots[i])));
            const double x = roots[i];
            EXPECT_NEAR(c.a * x * x + c.b * x + c.c, 0.0, 1e-9 * std::max(1.0, std::fabs(c.b * x)));
        }
    }
    EXPECT_EQ(SolveQuadratic(1, 0, -1, nullptr), 0);
}

TEST(utRoots, CubicRootsOfTheEdgeCasesInDescendingOrder)
{
    struct Case {
        double c[4];
        std::vector<double> roots;
    };
    // Repeated roots are listed as often as they occur, while a complex pair is not counted, so 1,
    // 0, 0, -8 gives just 2. The case with 22.3125 is (x - 4.25)^2 (x - 0.5) multiplied out.
    const Case cases[] = {
        {{1, -6, 11, -6}, {3, 2, 1}},
        {{-1, 6, -11, 6}, {3, 2, 1}}, // the order does not follow the sign of a
        {{1, 0, 0, -8}, {2}},
        {{1, -3, 3, -1}, {1, 1, 1}},                     // a triple root
        {{1, -4, 5, -2}, {2, 1, 1}},                     // double roots: the cosine lands on 1,
        {{1, -9, 22.3125, -9.03125}, {4.25, 4.25, 0.5}}, // or rounds past it
        {{1, 0, -3, -2}, {2, -1, -1}},
        {{2, 0, -2, 0}, {1, 0, -1}},
        {{1e-15, 1, -3, 2}, {2, 1}}, // a counts as 0: the quadratic's order
        {{1, 0, 1, 0}, {0}},         // one real root, a complex pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.c[0] << ", " << c.c[1] << ", " << c.c[2] << ", " << c.c[3]);
        double roots[3] = {-99, -99, -99};
        ASSERT_EQ(SolveCubic(c.c[0], c.c[1], c.c[2], c.c[3], roots), static_cast<int>(c.roots.size()));
        // The tolerance is wider than for the quadratics because rounding in the coefficients
        // moves a repeated root much more than a simple one.
        for (size_t i = 0; i < c.roots.size(); ++i)
            EXPECT_NEAR(roots[i], c.roots[i], 1e-7);
    }
    EXPECT_EQ(SolveCubic(1, -6, 11, -6, nullptr), 0);
    double unused[3];
    EXPECT_EQ(SolveCubic(1, 0, 0, NAN, unused), 0);
    // std::pow gives NaN for a negative base and a fractional exponent, so negative input needs
    // its sign handled apart.
    EXPECT_DOUBLE_EQ(SignedCubeRoot(-27.0), -3.0);
    EXPECT_DOUBLE_EQ(SignedCubeRoot(8.0), 2.0);
    EXPECT_EQ(SignedCubeRoot(0.0), 0.0);
}

TEST(utRoots, CubicRootsAgreeWithSubstitutionAndANumericSearch)
{
    // The fixed seed repeats the same cubics on each run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> value(-10.0, 10.0);
    for (int trial = 0; trial < 300; ++trial) {
        double c[4] = {value(random), value(random), value(random), value(random)};
        // A small leading coefficient widens the search bound and coarsens its grid. At 0.1, with
        // another coefficient of 10, the bound is already 101 and a step about 0.001.
        if (std::fabs(c[0]) < 0.1)
            continue;
        SCOPED_TRACE(testing::Message() << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3]);
        double roots[3];
        const int count = SolveCubic(c[0], c[1], c[2], c[3], roots);
        std::vector<double> found(roots, roots + count);
        const std::vector<double> searched = SearchCubicRoots(c);
        // The sizes must match before the loop below indexes both lists.
        ASSERT_EQ(found.size(), searched.size());
        for (int i = 0; i < count; ++i) {
            // The residual is measured against the size of the coefficients and, for roots beyond
            // 1, the cube of the root, since rounding errors grow with both.
            const double scale = std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]) + std::fabs(c[3]);
            EXPECT_NEAR(Cubic(c, roots[i]) / scale, 0.0, 1e-9 * std::max(1.0, std::pow(std::fabs(roots[i]), 3)));
            if (i > 0) {
                EXPECT_GE(roots[i - 1], roots[i]);
            }
        }
        // The solver gives descending roots and the search ascending ones.
        std::sort(found.begin(), found.end());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i], searched[i], 1e-6);
    }
}

TEST(utRoots, CubicRootsOfCubicsBuiltFromTheirRoots)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> value(-5.0, 5.0);
    for (int trial = 0; trial < 200; ++trial) {
        std::vector<double> r = {value(random), value(random), value(random)};
        // Sorting through reverse iterators leaves the roots in descending order, as the solver
        // returns them.
        std::sort(r.rbegin(), r.rend());
        // Alternating the sign and size of the leading coefficient shows that neither changes the
        // roots or their order.
        const double a = trial % 2 ? 3.0 : -0.5;
        // a (x - r0)(x - r1)(x - r2)
        const double b = -a * (r[0] + r[1] + r[2]);
        // The coefficients follow from multiplying out the product: with a = 1 and roots 3, 2, 1
        // they are -6, 6 + 2 + 3 = 11 and -6.
        const double c = a * (r[0] * r[1] + r[1] * r[2] + r[0] * r[2]);
        const double d = -a * r[0] * r[1] * r[2];
        double roots[3];
        ASSERT_EQ(SolveCubic(a, b, c, d, roots), 3) << r[0] << " " << r[1] << " " << r[2];
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(roots[i], r[i], 1e-6);
    }
}

TEST(utRoots, SegmentCircleParameters)
{
    testsupport::ScopedUnits mm(true);
    const gePoint2 origin(0, 0);
    struct Case {
        const char* name;
        gePoint2 start, end;
        std::vector<double> params;
    };
    // Along "through", x = -2 + 4t meets the circle at x = 1 for t = 0.75 and at x = -1 for t =
    // 0.25, the larger first. In "ends inside" the other crossing would be at t = 1.5, past the
    // end, and is dropped. A tangent gives its parameter twice.
    const Case cases[] = {
        {"through", {-2, 0}, {2, 0}, {0.75, 0.25}},
        {"ends inside", {-2, 0}, {0, 0}, {0.5}},
        {"starts inside", {0, 0}, {0, -3}, {1.0 / 3.0}},
        {"touches", {-1, 1}, {1, 1}, {0.5, 0.5}},
        {"misses", {-1, 2}, {1, 2}, {}},
        {"inside", {-0.5, 0}, {0.5, 0}, {}},
        {"short of the circle", {-3, 0}, {-2, 0}, {}},
        {"shorter than the tolerance", {0.9996, 0}, {1.0004, 0}, {}},
        {"unset", {-2, geUnset}, {2, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double params[2] = {-99, -99};
        ASSERT_EQ(SegmentCircleParams(origin, 1.0, c.start, c.end, params), static_cast<int>(c.params.size()));
        for (size_t i = 0; i < c.params.size(); ++i) {
            EXPECT_NEAR(params[i], c.params[i], 1e-12);
            // The distance from the origin serves as the check because the circle is centred there
            // with radius 1.
            EXPECT_NEAR((c.start + params[i] * (c.end - c.start)).length(), 1.0, 1e-12);
        }
    }
    // The same short segment is long enough in an inch job.
    testsupport::ScopedUnits inch(false);
    double params[2];
    // The segment is 0.0008 long and crosses x = 1 at its middle, hence one parameter of 0.5.
    ASSERT_EQ(SegmentCircleParams(origin, 1.0, {0.9996, 0}, {1.0004, 0}, params), 1);
    EXPECT_NEAR(params[0], 0.5, 1e-9);
    EXPECT_EQ(SegmentCircleParams(origin, 1.0, {-2, 0}, {2, 0}, nullptr), 0);
    // A default-built centre does not count as the origin, for which this segment would give two
    // crossings.
    EXPECT_EQ(SegmentCircleParams(gePoint2(), 1.0, {-2, 0}, {2, 0}, params), 0);
}

} // namespace
