/*
 * Checks the convex outline of a set of points, together with the nearest-point search and the
 * comparison by x and then y. ConvexHullOutline sorts its input in place and returns a closed
 * clockwise outline, a thin triangle when the points lie on one line, or nothing when they
 * coincide or are too few. ExpectHullOf judges the true hulls against a slow reference, for a
 * square and for sets from a seeded generator.
 */
#include "foundation/ge/utPointHull.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "foundation/tests/geExpect.h"
#include "testsupport/AppScopes.h"
#include "testsupport/HullOracle.h"

namespace {

// Checks an outline against the slow hull of the points it was made from: closed, the same
// corners, every turn to the right (clockwise) and every point on or right of every edge.
void ExpectHullOf(const std::vector<gePoint2>& points, const utHullOutline& outline)
{
    // Three corners and the first one again make four points, the least a hull can have. The
    // assertion also guards the calls to front and back below.
    ASSERT_GE(outline.points.size(), 4u);
    EXPECT_FALSE(outline.thin);
    EXPECT_EQ(outline.points.front().x, outline.points.back().x);
    EXPECT_EQ(outline.points.front().y, outline.points.back().y);
    // Without the repeated end point each corner counts once, and the index below can wrap round
    // by a remainder.
    std::vector<gePoint2> corners(outline.points.begin(), outline.points.end() - 1);
    std::vector<gePoint2> expected = testsupport::BruteForceHullCorners(points);
    auto byXY = [](const gePoint2& a, const gePoint2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    std::sort(expected.begin(), expected.end(), byXY);
    // The outline starts at the lowest corner in x, then y.
    EXPECT_TRUE(Near(corners.front(), expected.front(), 0.0));
    // A sorted copy can be compared corner by corner with the slow hull, while corners keeps its
    // running order for the turns below. The tolerance of 0 demands the input points themselves.
    std::vector<gePoint2> sorted = corners;
    std::sort(sorted.begin(), sorted.end(), byXY);
    ASSERT_EQ(sorted.size(), expected.size());
    for (size_t i = 0; i < sorted.size(); ++i)
        EXPECT_TRUE(Near(sorted[i], expected[i], 0.0));
    const size_t n = corners.size();
    double area = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const gePoint2& a = corners[i];
        const gePoint2& b = corners[(i + 1) % n];
        // Strictly below 0, so a point in the middle of an edge must not appear as a corner. The
        // check of all points allows 1e-12 for rounding, since they may lie on an edge.
        EXPECT_LT(testsupport::Turn(a, b, corners[(i + 2) % n]), 0.0);
        for (const gePoint2& p : points)
            EXPECT_LE(testsupport::Turn(a, b, p), 1e-12);
        // Adds up twice the signed area, which is negative for a clockwise run: the unit square
        // from (0, 0) by way of (0, 1) gives -2.
        area += a.x * b.y - b.x * a.y;
    }
    EXPECT_LT(area, 0.0);
}

TEST(utPointHull, NearestPointIndexKeepsTheFirstOfEquals)
{
    const gePoint2 points[] = {{0, 0}, {2, 0}, {1, 1}, {2, 0}, {-1, -1}};
    struct Case {
        gePoint2 p;
        int count;
        int index;
    };
    const Case cases[] = {{{1.9, 0.1}, 5, 1}, {{5, 0}, 5, 1}, {{-3, -3}, 5, 4}, {{-3, -3}, 4, 0},
                          {{1, 0.6}, 5, 2},   {{0, 0}, 1, 0}, {{0, 0}, 0, -1},  {{0, 0}, -2, -1}};
    // The point (2, 0) stands at index 1 and 3, and 1 is the answer. The count limits the search:
    // for (-3, -3), five points give 4 and the first four give 0.
    for (const Case& c : cases)
        EXPECT_EQ(NearestPointIndex(points, c.count, c.p), c.index) << c.p.x << ", " << c.p.y << " of " << c.count;
    EXPECT_EQ(NearestPointIndex(nullptr, 3, {0, 0}), -1);
}

TEST(utPointHull, ComparePointsXYOrdersByXThenY)
{
    const gePoint2 a(1, 2), b(1, 3), c(0, 9), d(1, 2);
    EXPECT_EQ(ComparePointsXY(&a, &b), -1);
    EXPECT_EQ(ComparePointsXY(&b, &a), 1);
    EXPECT_EQ(ComparePointsXY(&c, &a), -1);
    EXPECT_EQ(ComparePointsXY(&a, &c), 1);
    EXPECT_EQ(ComparePointsXY(&a, &d), 0);
    EXPECT_EQ(ComparePointsXY(nullptr, &a), 0);
    EXPECT_EQ(ComparePointsXY(&a, nullptr), 0);
}

TEST(utPointHull, SquareWithItsCentreRunsClockwiseThroughTheCorners)
{
    std::vector<gePoint2> points = {{1, 1}, {0.5, 0.5}, {0, 0}, {1, 0}, {0, 1}};
    // A copy, because the hull call takes points by reference and reorders them.
    const std::vector<gePoint2> given = points;
    const utHullOutline outline = ConvexHullOutline(points);
    const std::vector<gePoint2> clockwise = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    ASSERT_EQ(outline.points.size(), clockwise.size());
    for (size_t i = 0; i < clockwise.size(); ++i)
        EXPECT_TRUE(Near(outline.points[i], clockwise[i], 0.0)) << i;
    ExpectHullOf(given, outline);
    // The points were sorted in place.
    EXPECT_TRUE(std::is_sorted(points.begin(), points.end(),
                               [](const gePoint2& a, const gePoint2& b) { return ComparePointsXY(&a, &b) < 0; }));
}

TEST(utPointHull, HullsAgreeWithTheSlowHull)
{
    // The fixed seed repeats the same sets with one standard library. Distributions may differ
    // between libraries, so a trial number speaks for the library it came from.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    std::uniform_int_distribution<int> grid(0, 6);
    for (int trial = 0; trial < 40; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<gePoint2> points;
        const int count = 4 + trial % 30;
        for (int i = 0; i < count; ++i) {
            // Every other set on a small grid: many collinear and repeated points.
            if (trial % 2)
                points.emplace_back(grid(random), grid(random));
            else
                points.emplace_back(coordinate(random), coordinate(random));
        }
        // Points on one line give a thin triangle, which ExpectHullOf would reject.
        if (testsupport::BruteForceHullCorners(points).size() < 3)
            continue;
        std::vector<gePoint2> work = points;
        ExpectHullOf(points, ConvexHullOutline(work));
    }
}

TEST(utPointHull, TwoPointsAndThreeCollinearOnesGiveAThinTriangle)
{
    struct Case {
        bool metric;
        std::vector<gePoint2> points;
        gePoint2 first, apex, last;
    };
    const Case cases[] = {
        {true, {{2, 0}, {0, 0}, {1, 0}}, {0, 0}, {1, -0.01}, {2, 0}},
        {false, {{2, 0}, {0, 0}, {1, 0}}, {0, 0}, {1, -0.0004}, {2, 0}},
        {true, {{0, 3}, {0, 1}}, {0, 1}, {0.01, 2}, {0, 3}},
        {true, {{3, 3}, {1, 1}, {2, 2}}, {1, 1}, {2 + 0.01 / std::sqrt(2.0), 2 - 0.01 / std::sqrt(2.0)}, {3, 3}},
    };
    // The apex stands off the midpoint of the two ends, to the right of the way from first to
    // last. From (0, 0) to (2, 0) that is downwards, by 0.01 in metric units and 0.0004 otherwise;
    // on the diagonal, x and y each take 0.01 / sqrt(2). The units must be set before the hull
    // call.
    for (const Case& c : cases) {
        testsupport::ScopedUnits units(c.metric);
        std::vector<gePoint2> points = c.points;
        const utHullOutline outline = ConvexHullOutline(points);
        EXPECT_TRUE(outline.thin);
        ASSERT_EQ(outline.points.size(), 4u);
        EXPECT_TRUE(Near(outline.points[0], c.first));
        EXPECT_TRUE(Near(outline.points[1], c.apex, 1e-12));
        EXPECT_TRUE(Near(outline.points[2], c.last));
        EXPECT_TRUE(Near(outline.points[3], c.first));
    }
}

TEST(utPointHull, NoHullOfFewerThanTwoOrOfCoincidentPoints)
{
    std::vector<gePoint2> none;
    std::vector<gePoint2> one = {{1, 1}};
    std::vector<gePoint2> equal = {{1, 1}, {1, 1}};
    std::vector<gePoint2> equalThree = {{1, 1}, {1, 1}, {1, 1}};
    // A gap of 1e-11 counts as none, so even points that differ can give an empty outline.
    std::vector<gePoint2> nearlyEqual = {{1, 1}, {1 + 1e-11, 1}};
    // Pointers, because the hull call needs vectors it may change, and the elements of a braced
    // list are const.
    for (std::vector<gePoint2>* points : {&none, &one, &equal, &equalThree, &nearlyEqual})
        EXPECT_TRUE(ConvexHullOutline(*points).points.empty()) << points->size();
}

} // namespace
