/*
 * Checks the points a contour offers for snapping: which kinds it lists and in what order, which
 * one a search picks, and whether the answers keep up when the contour changes. The order of the
 * list matters beyond its looks, because it decides between two points at equal distance. The
 * tests ask the contour for its snap data afresh after an edit and do not hold on to an earlier
 * result.
 */
#include <gtest/gtest.h>

#include "foundation/ge/geMatrix3.h"
#include "geometry/tests/ContourFixtures.h"

using namespace contourtest;

namespace {

std::vector<int> Kinds(const kdContour& contour)
{
    std::vector<int> kinds;
    for (const kdSnapPoint& p : contour.GetSnapData().GetPoints())
        kinds.push_back(p.kind);
    return kinds;
}

TEST(kdContourSnapData, PointsOfTheCentroidSpanStartsSpanPointsAndTheOpenEnd)
{
    const int C = kdSnapPoint::Centroid, E = kdSnapPoint::EndPoint, M = kdSnapPoint::MidPoint, R = kdSnapPoint::Centre;
    auto square = UnitSquare();
    // One centroid, then a corner and a midpoint for each of the four sides. The last side ends on
    // the first corner, so no closing end point is added.
    EXPECT_EQ(Kinds(*square), (std::vector<int>{C, E, M, E, M, E, M, E, M}));
    const std::vector<kdSnapPoint>& points = square->GetSnapData().GetPoints();
    EXPECT_EQ(points[0].x, 0.5);
    EXPECT_EQ(points[0].y, 0.5);
    // Side i, counted from 0, has its start at 1 + 2i and its midpoint at 2 + 2i, so entry 6
    // belongs to side 2.
    EXPECT_EQ(points[6].x, 0.5); // the midpoint of the top side
    EXPECT_EQ(points[6].y, 1.0);
    EXPECT_EQ(Kinds(*OpenL()), (std::vector<int>{C, E, M, E, M, E}));
    kdContour circle(0.001);
    circle.AddArc2D({1, 0}, {-1, 0}, 1.0);
    circle.AddArc2D({-1, 0}, {1, 0}, 1.0);
    // A centre follows each arc's midpoint, and the two half circles list theirs separately
    // although both lie at the origin.
    EXPECT_EQ(Kinds(circle), (std::vector<int>{C, E, M, R, E, M, R}));
    kdContour point(0.001);
    point.MoveToXY(2, 3);
    EXPECT_EQ(Kinds(point), (std::vector<int>{C}));
    EXPECT_TRUE(kdContour(0.1).GetSnapData().GetPoints().empty());
}

TEST(kdContourSnapData, FindsTheNearestPointOfTheKindsAskedFor)
{
    auto square = UnitSquare();
    const kdContourSnapData& snap = square->GetSnapData();
    kdSnapPoint out;
    struct Case {
        gePoint2 at;
        double distance;
        // With centroidFirst a centroid within range wins even over a nearer point: from (0.1,
        // 0.5) it is 0.4 away and still beats the midpoint at 0.1.
        bool ends, mids, centres, centroidFirst;
        int kind;
        gePoint2 found;
    };
    const Case cases[] = {
        {{0.5, 0.02}, 0.1, true, false, false, false, kdSnapPoint::None, {}}, // corners too far
        {{0.5, 0.02}, 0.1, true, true, false, false, kdSnapPoint::MidPoint, {0.5, 0}},
        {{0.95, 0.1}, 0.2, true, true, true, false, kdSnapPoint::EndPoint, {1, 0}},
        {{0.5, 0.45}, 0.1, true, true, true, false, kdSnapPoint::None, {}}, // the centroid needs asking
        {{0.5, 0.45}, 0.1, false, false, false, true, kdSnapPoint::Centroid, {0.5, 0.5}},
        {{0.5, 0.25}, 0.25, true, true, true, true, kdSnapPoint::None, {}}, // strictly within
        {{0.1, 0.5}, 1.0, true, true, true, true, kdSnapPoint::Centroid, {0.5, 0.5}},
        {{0.1, 0.5}, 1.0, true, true, true, false, kdSnapPoint::MidPoint, {0, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.at.x << "," << c.at.y << " within " << c.distance);
        // The same out serves all cases, so a miss after a hit also shows that a failed search
        // resets it.
        EXPECT_EQ(snap.FindSnapPoint(c.at, c.distance, c.ends, c.mids, c.centres, c.centroidFirst, out),
                  c.kind != kdSnapPoint::None);
        EXPECT_EQ(out.kind, c.kind);
        if (c.kind == kdSnapPoint::None) {
            EXPECT_EQ(out.x, geUnset);
            EXPECT_EQ(out.y, geUnset);
        } else {
            EXPECT_EQ(out.x, c.found.x);
            EXPECT_EQ(out.y, c.found.y);
        }
    }
    // Of two points at the same distance the earlier wins: the midpoint before the corner.
    EXPECT_TRUE(snap.FindSnapPoint({0.75, 0}, 1.0, true, true, true, false, out));
    // The corner (1, 0) and the midpoint (0.5, 0) are both 0.25 away; they are entries 3 and 2 of
    // the list.
    EXPECT_EQ(out.kind, kdSnapPoint::MidPoint);
    EXPECT_EQ(out.x, 0.5);
    EXPECT_FALSE(kdContour(0.1).GetSnapData().FindSnapPoint({0, 0}, 10, true, true, true, true, out));
}

TEST(kdContourSnapData, FollowsTheContourThroughEdits)
{
    auto square = UnitSquare();
    kdSnapPoint out;
    ASSERT_TRUE(square->GetSnapData().FindSnapPoint({1, 1}, 0.1, true, false, false, false, out));
    ASSERT_TRUE(square->Transform2D(geMatrix3::translation({10, 0})));
    EXPECT_FALSE(square->GetSnapData().FindSnapPoint({1, 1}, 0.1, true, false, false, false, out));
    ASSERT_TRUE(square->GetSnapData().FindSnapPoint({11, 1}, 0.1, true, false, false, false, out));
    EXPECT_EQ(out.x, 11.0);
    // A quarter along the side from x 10 to 11 puts the new joint at 10.25.
    ASSERT_TRUE(square->SplitLineAt(square->HeadPosition(), 0.25));
    ASSERT_TRUE(square->GetSnapData().FindSnapPoint({10.25, 0}, 0.01, true, false, false, false, out));
    ASSERT_TRUE(square->LineTo2D({12, 5}));
    ASSERT_TRUE(square->GetSnapData().FindSnapPoint({12, 5}, 0.01, true, false, false, false, out));
}

} // namespace
