#include "geometry/shpZMCB_Data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geometry/kdContour.h"
#include "geometry/tests/ContourFixtures.h"

using namespace contourtest;

namespace {

struct CrossingCase {
    std::string name;
    std::vector<gePoint3> points;
    bool closed;
    int crossings;
};

// A pentagram through every second vertex of a regular pentagon of radius 10.
std::vector<gePoint3> Pentagram()
{
    std::vector<gePoint3> points;
    for (int i = 0; i < 5; ++i) {
        const double angle = gePi / 2.0 + (2 * i % 5) * 2.0 * gePi / 5.0;
        points.emplace_back(10.0 * std::cos(angle), 10.0 * std::sin(angle), 0.0);
    }
    return points;
}

TEST(shpZMCB_Data, SelfCrossingsOfClosedAndOpenPolygons)
{
    const std::vector<CrossingCase> cases = {
        // The first and last edges meet where a closed polygon closes: not a crossing.
        {"closed square", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true, 0},
        {"figure eight", {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, true, 1},
        {"pentagram", Pentagram(), true, 5},
        // Left open, the last edge ends on the first one's start, which counts.
        {"open square ending on its start", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}, {0, 0, 0}}, false, 1},
        {"open hook crossing its first edge", {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {2, 4, 0}, {2, -2, 0}}, false, 1},
        {"open zigzag", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}, false, 0},
    };
    for (const CrossingCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto contour = PolylineThrough(c.points, c.closed, 0.001);
        if (!c.closed)
            contour->SetForcedOpen(true);
        ASSERT_EQ(contour->IsClosed(), c.closed);
        shpZMCB_Data data(contour.get(), 0.001);
        ASSERT_FALSE(data.IsEmpty());
        ASSERT_TRUE(data.FindSelfIntersections(nullptr));
        ASSERT_EQ(data.GetIntersectionCount(), 2 * c.crossings);
        for (int i = 0; i < data.GetIntersectionCount(); ++i) {
            const shpZMCB_Intersection& record = data.GetIntersection(i);
            ASSERT_NE(record.partner, nullptr);
            EXPECT_EQ(record.partner->partner, &record);
            EXPECT_EQ(record.partner->point, record.point);
            EXPECT_GE(std::abs(record.partner->segment - record.segment), 2);
            EXPECT_EQ(record.kind, shpZMCB_Intersection::KindSelf);
            EXPECT_EQ(record.owner, &data);
        }
    }
}

TEST(shpZMCB_Data, SortingOrdersCrossingsAlongThePolygon)
{
    auto eight = PolylineThrough({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, true, 0.001);
    shpZMCB_Data data(eight.get(), 0.001);
    ASSERT_TRUE(data.FindSelfIntersections(nullptr));
    ASSERT_TRUE(data.SortIntersections());
    ASSERT_EQ(data.GetIntersectionCount(), 2);
    const shpZMCB_Intersection& first = data.GetIntersection(0);
    const shpZMCB_Intersection& second = data.GetIntersection(1);
    EXPECT_EQ(first.point, gePoint2(1, 1));
    EXPECT_EQ(first.segment, 0);
    EXPECT_DOUBLE_EQ(first.t, 0.5);
    EXPECT_DOUBLE_EQ(first.distance, std::sqrt(2.0));
    EXPECT_EQ(second.segment, 2);
    // Along the diagonal, down the right side, then half of the other diagonal.
    EXPECT_DOUBLE_EQ(second.distance, std::sqrt(8.0) + 2.0 + std::sqrt(2.0));
    EXPECT_EQ(first.partner, &second);
}

TEST(shpZMCB_Data, NoPolygonMeansNoSearch)
{
    shpZMCB_Data missing(nullptr, 0.001);
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_FALSE(missing.FindSelfIntersections(nullptr));

    kdContour empty(0.001);
    shpZMCB_Data none(&empty, 0.001);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_FALSE(none.FindSelfIntersections(nullptr));

    // The settings a caller passes are kept; none gives the defaults.
    auto square = UnitSquare();
    const shpWeaveSettings weave{0.5, 1.5, 0.25, false};
    shpZMCB_Data woven(square.get(), 0.001, &weave);
    EXPECT_EQ(woven.GetSettings().overFactor, 1.5);
    EXPECT_FALSE(woven.GetSettings().unitEnds);
    EXPECT_EQ(shpZMCB_Data(square.get(), 0.001).GetSettings().underFactor, 0.7);
    woven.Clear();
    EXPECT_TRUE(woven.IsEmpty());
}

} // namespace
