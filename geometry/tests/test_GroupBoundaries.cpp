#include "geometry/GroupBoundaries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/tests/RegionFixtures.h"
#include "platform/gpcHeap.h"

using namespace regiontest;

namespace {

const double kLens = 50.0 * std::acos(0.6) - 24.0; // two circles of radius 5, 6 apart
const double kCircle = gePi * 25.0;
// Two circles of radius 5 whose centres lie 30 apart, and the hull around both.
const double kStadium = kCircle + 10.0 * 30.0;

std::unique_ptr<kdContour> FigureEight()
{
    return contourtest::PolylineThrough({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, true, kTolerance);
}

TEST(UnionOfGroup, OuterOutlinesWithArcsBackAndHolesDropped)
{
    // One outline, anticlockwise, its arcs restored where the union kept them.
    auto overlapping = GroupOf(Circle(0, 0, 5), Circle(6, 0, 5));
    auto united = UnionOfGroup(overlapping.get());
    ASSERT_NE(united, nullptr);
    ASSERT_EQ(united->GetCount(), 1);
    EXPECT_NEAR(united->FirstContour()->GetSignedArea(), 2 * kCircle - kLens, 0.2);
    EXPECT_GT(ArcCount(*united), 0);

    auto disjoint = GroupOf(Circle(0, 0, 5), Circle(30, 0, 5));
    united = UnionOfGroup(disjoint.get());
    ASSERT_NE(united, nullptr);
    EXPECT_EQ(united->GetCount(), 2);
    EXPECT_NEAR(RegionArea(*united), 2 * kCircle, 0.2);

    // Four bars round a square hole: the union has the hole, the outline does not.
    auto frame =
        GroupOf(contourtest::PolylineThrough({{0, 0, 0}, {10, 0, 0}, {10, 2, 0}, {0, 2, 0}}, true, kTolerance),
                contourtest::PolylineThrough({{8, 0, 0}, {10, 0, 0}, {10, 10, 0}, {8, 10, 0}}, true, kTolerance),
                contourtest::PolylineThrough({{0, 8, 0}, {10, 8, 0}, {10, 10, 0}, {0, 10, 0}}, true, kTolerance),
                contourtest::PolylineThrough({{0, 0, 0}, {2, 0, 0}, {2, 10, 0}, {0, 10, 0}}, true, kTolerance));
    united = UnionOfGroup(frame.get());
    ASSERT_NE(united, nullptr);
    ASSERT_EQ(united->GetCount(), 1);
    EXPECT_NEAR(united->FirstContour()->GetSignedArea(), 100.0, 1e-9);

    EXPECT_EQ(UnionOfGroup(nullptr), nullptr);
    auto empty = std::make_unique<kdContourGroup>(true);
    EXPECT_EQ(UnionOfGroup(empty.get()), nullptr);
    // The union ran on a heap of its own and left none behind.
    EXPECT_EQ(gpcHeap::Current(), nullptr);
}

// Points clear of every circle's edge lie in the union exactly when they lie in a circle.
TEST(UnionOfGroup, ManyCirclesGiveTheRegionOfAny)
{
    std::vector<gePoint2> centres;
    for (int i = 0; i < 7; ++i)
        centres.emplace_back(6.0 * i, (i % 2) * 3.0); // a zigzag chain, no gap enclosed
    centres.emplace_back(100, 0);
    centres.emplace_back(120, 5);
    auto circles = std::make_unique<kdContourGroup>(true);
    for (const gePoint2& c : centres)
        circles->AddContour(Circle(c.x, c.y, 5));
    auto united = UnionOfGroup(circles.get());
    ASSERT_NE(united, nullptr);
    EXPECT_EQ(united->GetCount(), 3);
    int tested = 0;
    for (double x = -6; x <= 126; x += 0.7) {
        for (double y = -6; y <= 11; y += 0.7) {
            bool inAny = false, nearEdge = false;
            for (const gePoint2& c : centres) {
                const double d = std::hypot(x - c.x, y - c.y);
                inAny |= d < 5.0;
                nearEdge |= std::fabs(d - 5.0) < 0.05;
            }
            if (nearEdge)
                continue;
            ++tested;
            EXPECT_EQ(InRegion(*united, {x, y}), inAny) << x << ", " << y;
        }
    }
    EXPECT_GT(tested, 1000);
}

// The union is given up only when the first two contours enclose nothing.
TEST(UnionOfGroup, FirstTwoContoursEnclosingNothing)
{
    auto flat = [] { return contourtest::PolylineThrough({{0, 0, 0}, {1, 0, 0}}, true, kTolerance); };
    auto both = GroupOf(flat(), flat(), Square(0, 0, 1));
    EXPECT_EQ(UnionOfGroup(both.get()), nullptr);
    auto one = GroupOf(flat(), Square(0, 0, 1), Square(5, 5, 1));
    auto united = UnionOfGroup(one.get());
    ASSERT_NE(united, nullptr);
    EXPECT_NEAR(RegionArea(*united), 2.0, 1e-9);
}

TEST(ClosedSimpleCopyOfGroup, CrossingAndOpenContoursBecomeHulls)
{
    auto group = GroupOf(FigureEight(), contourtest::OpenL(), Square(5, 5, 1));
    EXPECT_TRUE(ContourSelfIntersects(group->FirstContour()));
    EXPECT_FALSE(ContourSelfIntersects(group->LastContour()));
    auto simple = ClosedSimpleCopyOfGroup(group.get());
    ASSERT_NE(simple, nullptr);
    ASSERT_EQ(simple->GetCount(), 3);
    const double areas[] = {4.0, 2.0, 1.0}; // the eight's square, the L's triangle, the square itself
    int i = 0;
    for (const kdContour* contour : simple->GetContourList()) {
        EXPECT_TRUE(contour->IsClosed());
        EXPECT_FALSE(ContourSelfIntersects(contour));
        EXPECT_NEAR(contour->GetArea(), areas[i++], 1e-9);
    }
    // The L's triangle lies in the eight's hull.
    auto united = UnionOfGroup(simple.get());
    ASSERT_NE(united, nullptr);
    EXPECT_EQ(united->GetCount(), 2);
    EXPECT_NEAR(RegionArea(*united), 5.0, 1e-9);
    // Taken as it is, the eight is only its two lobes.
    auto eight = GroupOf(FigureEight(), Square(10, 10, 1));
    united = UnionOfGroup(eight.get());
    ASSERT_NE(united, nullptr);
    EXPECT_EQ(united->GetCount(), 3);
    EXPECT_NEAR(RegionArea(*united), 3.0, 1e-9);
}

TEST(BoundaryOfGroup, UnionOrHull)
{
    auto disjoint = GroupOf(Circle(0, 0, 5), Circle(30, 0, 5));
    auto outlines = BoundaryOfGroup(disjoint.get(), true);
    ASSERT_NE(outlines, nullptr);
    EXPECT_EQ(outlines->GetCount(), 2);
    auto hull = BoundaryOfGroup(disjoint.get(), false);
    ASSERT_NE(hull, nullptr);
    ASSERT_EQ(hull->GetCount(), 1);
    EXPECT_NEAR(hull->FirstContour()->GetArea(), kStadium, 0.5);
    EXPECT_TRUE(hull->FirstContour()->IsPointInside({15, 4}));
    EXPECT_EQ(BoundaryOfGroup(nullptr, true), nullptr);
}

TEST(BoundaryContourOfGroup, TheUnionWhenItIsOnePieceElseTheHull)
{
    auto overlapping = GroupOf(Circle(0, 0, 5), Circle(6, 0, 5));
    auto boundary = BoundaryContourOfGroup(overlapping.get(), true);
    ASSERT_NE(boundary, nullptr);
    EXPECT_NEAR(boundary->GetArea(), 2 * kCircle - kLens, 0.2);
    EXPECT_FALSE(boundary->IsPointInside({3, 4.5})); // the notch the hull would fill

    // Two outlines: the hull of both stands in, marked as such.
    auto disjoint = GroupOf(Circle(0, 0, 5), Circle(30, 0, 5));
    disjoint->FirstContour()->SetId(7);
    boundary = BoundaryContourOfGroup(disjoint.get(), true);
    ASSERT_NE(boundary, nullptr);
    EXPECT_EQ(boundary->GetId(), -1);
    EXPECT_NEAR(boundary->GetArea(), kStadium, 0.5);

    boundary = BoundaryContourOfGroup(overlapping.get(), false);
    ASSERT_NE(boundary, nullptr);
    EXPECT_TRUE(boundary->IsPointInside({3, 4.5}));

    auto empty = std::make_unique<kdContourGroup>(true);
    EXPECT_EQ(BoundaryContourOfGroup(empty.get(), true), nullptr);
    EXPECT_EQ(BoundaryContourOfGroup(nullptr, false), nullptr);
}

// Parts closer than twice the distance merge into one outline; farther ones stay apart.
TEST(OffsetBoundaryOfGroup, ClosesGapsNarrowerThanTwiceTheDistance)
{
    struct Case {
        double gap;
        int outlines;
    };
    for (const Case c : {Case{1.0, 1}, Case{3.5, 1}, Case{6.0, 2}}) {
        SCOPED_TRACE(c.gap);
        auto squares = GroupOf(Square(0, 0, 10), Square(10 + c.gap, 0, 10));
        auto boundary = OffsetBoundaryOfGroup(squares.get(), 2.0, nullptr);
        ASSERT_NE(boundary, nullptr);
        ASSERT_EQ(boundary->GetCount(), c.outlines);
        const gePoint2 inGap(10 + c.gap / 2, 5);
        EXPECT_EQ(InRegion(*boundary, inGap), c.outlines == 1);
        // Out and back in again: the outline runs along the squares' own edges, corners sharp.
        for (const gePoint2 p : {gePoint2(5, 5), gePoint2(15 + c.gap, 5), gePoint2(0.05, 0.05), gePoint2(9.95, 9.95)})
            EXPECT_TRUE(InRegion(*boundary, p)) << p.x << ", " << p.y;
        for (const gePoint2 p : {gePoint2(-0.05, 5), gePoint2(5, 10.05), gePoint2(20.05 + c.gap, 5)})
            EXPECT_FALSE(InRegion(*boundary, p)) << p.x << ", " << p.y;
        // The gap fills but for notches where the rounded corners met; apart, the squares are
        // left as they were.
        const double area = RegionArea(*boundary);
        if (c.outlines == 1) {
            EXPECT_GT(area, 200 + 5 * c.gap);
            EXPECT_LT(area, 200 + 10 * c.gap + 0.05);
        } else {
            EXPECT_NEAR(area, 200, 0.05);
        }
    }
    EXPECT_EQ(OffsetBoundaryOfGroup(nullptr, 2.0, nullptr), nullptr);
}

} // namespace
