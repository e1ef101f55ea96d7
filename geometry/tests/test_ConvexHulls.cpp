/*
 * Tests the convex hulls built from loose points, from one contour and from a group of contours.
 * Straight-edged shapes go through ExpectHullOf, which compares the result with a brute-force hull
 * of the same points; PolygonAt supplies those points from a contour. Shapes with arcs and
 * degenerate inputs are checked against corners worked out by hand instead. Several tests set the
 * units first, because the tolerance of a hull depends on them.
 */
#include "geometry/ConvexHulls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/kdContourGroup.h"
#include "geometry/tests/ContourFixtures.h"
#include "geometry/tests/SpanTestUtil.h"
#include "testsupport/AppScopes.h"
#include "testsupport/HullOracle.h"

using namespace contourtest;

namespace {

// The hull must be a closed clockwise polygon of lines whose corners are those of the slow hull
// of the points, with every point on or right of every edge.
void ExpectHullOf(const std::vector<gePoint2>& points, const kdContour* hull)
{
    // A failed ASSERT here leaves only this helper, and the calling test goes on; it does keep the
    // lines below from using a null hull.
    ASSERT_TRUE(hull);
    EXPECT_TRUE(hull->IsClosed());
    // A clockwise polygon has a negative signed area.
    EXPECT_LT(hull->GetSignedArea(), 0.0);
    for (int type : Types(*hull))
        EXPECT_EQ(type, kdSpan::TypeLine);
    std::vector<gePoint2> corners = Vertices(*hull);
    // Vertices lists a closed contour's first corner again as its end, while the brute-force
    // corners are compared without a repeat.
    corners.pop_back();
    std::vector<gePoint2> expected = testsupport::BruteForceHullCorners(points);
    auto byXY = [](const gePoint2& a, const gePoint2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); };
    // The hull may start at any corner, so both lists are sorted and compared as sets. Sorting
    // loses the order round the hull, which the edge loop below checks on the unsorted corners.
    std::sort(expected.begin(), expected.end(), byXY);
    std::vector<gePoint2> sorted = corners;
    std::sort(sorted.begin(), sorted.end(), byXY);
    ASSERT_EQ(sorted.size(), expected.size());
    // The zero tolerance means hull corners must be input points unchanged, not recomputed ones.
    for (size_t i = 0; i < sorted.size(); ++i)
        EXPECT_XY_NEAR(sorted[i], expected[i].x, expected[i].y, 0.0);
    for (size_t i = 0; i < corners.size(); ++i) {
        const gePoint2& a = corners[i];
        // The modulo closes the ring: after the last corner comes corner 0, so the closing edge is
        // tested too.
        const gePoint2& b = corners[(i + 1) % corners.size()];
        for (const gePoint2& p : points)
            EXPECT_LE(testsupport::Turn(a, b, p), 1e-9);
    }
}

std::vector<gePoint2> PolygonAt(const kdContour& contour, double tolerance)
{
    std::vector<gePoint2> points;
    // GetPolyline runs before the resize, which then leaves the vector with exactly the count it
    // returned.
    points.resize(static_cast<size_t>(contour.GetPolyline(points, tolerance)));
    return points;
}

// A five-pointed star: its inner corners are not on the hull.
std::unique_ptr<kdContour> Star()
{
    std::vector<gePoint3> points;
    for (int i = 0; i < 10; ++i) {
        // Even steps are tips at radius 3, odd ones inner corners at radius 1; step 0 is the tip
        // (5, 8). The edges between neighbouring tips pass about 2.43 from the centre (3 times cos
        // 36 degrees), so the inner corners lie well inside the hull.
        const double angle = gePi / 2 + i * gePi / 5, radius = i % 2 ? 1.0 : 3.0;
        points.emplace_back(5 + radius * std::cos(angle), 5 + radius * std::sin(angle), 0.0);
    }
    return PolylineThrough(points, true, 0.001);
}

TEST(ConvexHulls, SquareAndCentreGiveFourClockwiseLinesAtTheJobsTolerance)
{
    for (bool metric : {true, false}) {
        testsupport::ScopedUnits units(metric);
        // The centre comes first and the corners are shuffled, so the expected order cannot be
        // taken over from the input.
        std::vector<gePoint2> points = {{0.5, 0.5}, {1, 0}, {0, 1}, {1, 1}, {0, 0}};
        auto hull = ConvexHullOfPoints(points);
        ASSERT_TRUE(hull);
        EXPECT_TRUE(SameVertices(*hull, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, 0.0));
        EXPECT_EQ(Types(*hull), std::vector<int>(4, kdSpan::TypeLine));
        EXPECT_TRUE(hull->IsClosed());
        EXPECT_DOUBLE_EQ(hull->GetSignedArea(), -1.0);
        EXPECT_EQ(hull->GetId(), -1);
        EXPECT_EQ(hull->GetTolerance(), metric ? 0.001 : 0.00004);
        EXPECT_EQ(hull->StartPoint().z, 0.0);
    }
}

TEST(ConvexHulls, CollinearPointsGiveAThinTriangleAndCoincidentOnesNone)
{
    testsupport::ScopedUnits mm(true);
    std::vector<gePoint2> collinear = {{4, 2}, {0, 2}, {1, 2}};
    auto thin = ConvexHullOfPoints(collinear);
    ASSERT_TRUE(thin);
    // The points span 4 along y 2, so a third corner is placed at the midpoint, 0.01 lower: (2,
    // 1.99). The inner point (1, 2) drops out, and the area is 0.5 * 4 * 0.01 = 0.02.
    EXPECT_TRUE(SameVertices(*thin, {{0, 2}, {2, 1.99}, {4, 2}, {0, 2}}, 1e-12));
    EXPECT_TRUE(thin->IsClosed());
    EXPECT_NEAR(thin->GetArea(), 0.5 * 4 * 0.01, 1e-12);

    std::vector<gePoint2> equal = {{1, 1}, {1, 1}};
    std::vector<gePoint2> one = {{1, 1}};
    EXPECT_FALSE(ConvexHullOfPoints(equal));
    EXPECT_FALSE(ConvexHullOfPoints(one));
    EXPECT_FALSE(ConvexHullOfPoints({}));
}

TEST(ConvexHulls, HullOfAContourIsTheHullOfItsPolygon)
{
    testsupport::ScopedUnits mm(true);
    struct Case {
        const char* name;
        std::unique_ptr<kdContour> (*make)();
    };
    // (A circle's hull comes back as its arcs: see below.)
    const Case cases[] = {{"star", Star},
                          {"square with a hole", SquareWithHole},
                          {"open L", OpenL},
                          {"clockwise square", UnitSquareClockwise}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto contour = c.make();
        // SquareWithHole gives null when its hole cannot be linked, so the contour is checked
        // before it is used.
        ASSERT_TRUE(contour);
        auto hull = ConvexHullOfContour(contour.get(), 2);
        ExpectHullOf(PolygonAt(*contour, 0.005), hull.get());
    }
}

TEST(ConvexHulls, HullsOfContoursGetTheirArcsBack)
{
    testsupport::ScopedUnits mm(true);
    auto onCircle = [](const kdSpan* span) {
        gePoint3 centre;
        // Arc casts by reference, so a span of another type throws std::bad_cast instead of
        // returning false. The sign of the radius is dropped, as only its size matters here.
        const double radius = std::fabs(Arc(span).GetCentre(centre));
        return std::fabs(radius - 2.0) < 1e-9 && std::hypot(centre.x - 3, centre.y - 4) < 1e-9;
    };
    auto circle = FourArcCircle(); // radius 2 about (3, 4)
    std::unique_ptr<kdContour> hull = ConvexHullOfContour(circle.get(), 2);
    ASSERT_TRUE(hull);
    // The source circle runs anticlockwise and the hull clockwise, so the four arcs must come back
    // reversed.
    EXPECT_EQ(Types(*hull), std::vector<int>(4, kdSpan::TypeArc));
    EXPECT_TRUE(hull->IsClosed());
    EXPECT_TRUE(hull->IsClockwise());
    for (const kdSpan* span : hull->GetSpanList())
        EXPECT_TRUE(onCircle(span));

    // With a triangle far to the right the hull leaves the circle at its polygon's last vertex
    // before the tangent points (86.6 degrees above and below the direction of the triangle's
    // corners): the junctions at the top and the bottom. The left half comes back as its two arcs.
    kdContourGroup group(true);
    group.AddContour(FourArcCircle());
    group.AddContour(Polyline({{20, 3}, {21, 4}, {20, 5}, {20, 3}}));
    std::unique_ptr<kdContour> both = ConvexHullOfGroup(&group, 2);
    ASSERT_TRUE(both);
    // The walk starts at the circle's leftmost point, takes an arc up to (3, 6), four lines round
    // the triangle to (3, 2), and an arc back. The two arcs are therefore the first and last
    // spans, which are the ones checked against the circle below.
    EXPECT_TRUE(SameVertices(*both, {{1, 4}, {3, 6}, {20, 5}, {21, 4}, {20, 3}, {3, 2}, {1, 4}}, 1e-12));
    EXPECT_EQ(Types(*both), (std::vector<int>{kdSpan::TypeArc, kdSpan::TypeLine, kdSpan::TypeLine, kdSpan::TypeLine,
                                              kdSpan::TypeLine, kdSpan::TypeArc}));
    EXPECT_TRUE(onCircle(both->FirstSpan()));
    EXPECT_TRUE(onCircle(both->LastSpan()));
}

TEST(ConvexHulls, HullOfAContourNeedsTheMinimumNumberOfPoints)
{
    auto square = UnitSquare(); // five polygon points: the first comes again at the end
    // Five points satisfy a minimum of 5 but not of 6. A minimum of 1 is refused even though the
    // square has enough points.
    EXPECT_TRUE(ConvexHullOfContour(square.get(), 5));
    EXPECT_FALSE(ConvexHullOfContour(square.get(), 6));
    EXPECT_FALSE(ConvexHullOfContour(square.get(), 1));
    EXPECT_FALSE(ConvexHullOfContour(nullptr, 2));
    kdContour empty(0.001);
    EXPECT_FALSE(ConvexHullOfContour(&empty, 2));
}

TEST(ConvexHulls, HullOfAGroupTakesTheContoursWithEnoughPoints)
{
    testsupport::ScopedUnits mm(true);
    auto square = UnitSquare();
    auto star = Star();
    // Lies up and left of the other two shapes, so taking it in or leaving it out changes the
    // hull.
    auto line = Polyline({{-10, 20}, {-9, 21}}); // two points
    const std::vector<gePoint2> squarePoints = PolygonAt(*square, 0.005);
    const std::vector<gePoint2> starPoints = PolygonAt(*star, 0.005);
    std::vector<gePoint2> both = squarePoints;
    both.insert(both.end(), starPoints.begin(), starPoints.end());
    std::vector<gePoint2> all = both;
    all.insert(all.end(), {{-10, 20}, {-9, 21}});

    // The contours stay owned by the unique_ptrs above, which lets the same line go into a second
    // group further down.
    kdContourGroup group(false);
    group.AddContour(square.get());
    group.AddContour(star.get());
    group.AddContour(line.get());
    auto hull = ConvexHullOfGroup(&group, 2);
    ExpectHullOf(all, hull.get());
    // The minimum applies to each contour, not to the total: at 3 the two-point line is left out,
    // while the square and star still count.
    auto withoutLine = ConvexHullOfGroup(&group, 3);
    ExpectHullOf(both, withoutLine.get());

    kdContourGroup lineOnly(false);
    lineOnly.AddContour(line.get());
    EXPECT_FALSE(ConvexHullOfGroup(&lineOnly, 3));
    EXPECT_FALSE(ConvexHullOfGroup(&group, 1));
    EXPECT_FALSE(ConvexHullOfGroup(nullptr, 2));
    kdContourGroup empty(true);
    EXPECT_FALSE(ConvexHullOfGroup(&empty, 2));
}

} // namespace
