/*
 * Feeds points one at a time to a utStraightRun and checks which of them AddPoint accepts and
 * which segment TakeSegment then returns. The caller adds points until one is refused, takes the
 * segment and offers the refused point again, because the taken segment's end has become the start
 * of the next run. A table covers single runs, a second test goes on adding after a refusal, and a
 * third follows the whole cycle round a corner. The allowance is checked for NaN, since a
 * comparison with NaN is false and a limit test built on it would stop refusing.
 */
#include "foundation/ge/utStraightRun.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct RunCase {
    const char* what;
    std::vector<gePoint3> points;
    // The AddPoint result expected for the point at the same index, so this list must be as long
    // as points.
    std::vector<bool> accepted;
    bool segment; // whether a segment can be taken afterwards
    gePoint3 first, last;
};

void ExpectPoint(const gePoint3& got, const gePoint3& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-12) << what;
    EXPECT_NEAR(got.y, want.y, 1e-12) << what;
    EXPECT_NEAR(got.z, want.z, 1e-12) << what;
}

} // namespace

TEST(utStraightRun, PointsAreTakenWhileTheyStayOnOneLine)
{
    const RunCase cases[] = {
        {"collinear points span first to last",
         {{0, 0, 0}, {1, 0, -1}, {2, 0, -2}, {5, 0, -5}},
         {true, true, true, true},
         true,
         {0, 0, 0},
         {5, 0, -5}},
        {"a point turning back is refused",
         {{0, 0, 0}, {4, 0, 0}, {2, 0.001, 0}},
         {true, true, false},
         true,
         {0, 0, 0},
         {4, 0, 0}},
        {"a second point within the tolerance is ignored", {{0, 0, 0}, {0.05, 0, 0}}, {true, true}, false, {}, {}},
        {"a point straying beyond the allowance is refused",
         {{0, 0, 0}, {10, 0, 0}, {20, 1, 0}},
         {true, true, false},
         true,
         {0, 0, 0},
         {10, 0, 0}},
        {"a point within 1e-8 of the last replaces it",
         {{0, 0, 0}, {10, 0, 0}, {10, 5e-9, 0}},
         {true, true, true},
         true,
         {0, 0, 0},
         {10, 5e-9, 0}},
        // A closed ramp coming home: without the guard the allowance became NaN and every later
        // point was taken.
        {"a point back at the first of two is refused",
         {{0, 0, 0}, {10, 0, -2}, {0, 0, 0}},
         {true, true, false},
         true,
         {0, 0, 0},
         {10, 0, -2}},
        {"an unset point is refused", {{0, 0, 0}, {}}, {true, false}, false, {}, {}},
    };
    for (const RunCase& c : cases) {
        utStraightRun run(0.1);
        for (size_t i = 0; i < c.points.size(); ++i)
            EXPECT_EQ(run.AddPoint(c.points[i]), c.accepted[i]) << c.what << ", point " << i;
        EXPECT_FALSE(std::isnan(run.GetAllowance())) << c.what;
        gePoint3 first, last;
        ASSERT_EQ(run.TakeSegment(first, last), c.segment) << c.what;
        if (c.segment) {
            ExpectPoint(first, c.first, c.what);
            ExpectPoint(last, c.last, c.what);
        } else {
            // Both points start unset, so this shows that a TakeSegment returning false wrote
            // nothing to them.
            EXPECT_TRUE(first.isUnset() && last.isUnset()) << c.what;
        }
    }
}

TEST(utStraightRun, AfterTheClosedRampCameHomeTheRunStillRefusesOffLinePoints)
{
    utStraightRun run(0.1);
    run.AddPoint({0, 0, 0});
    run.AddPoint({10, 0, -2});
    EXPECT_FALSE(run.AddPoint({0, 0, 0}));
    // The refusal left the run at (0,0,0) to (10,0,-2), so a point 10 away in y must be refused as
    // well.
    EXPECT_FALSE(run.AddPoint({10, 10, 0}));
    EXPECT_FALSE(std::isnan(run.GetAllowance()));
}

TEST(utStraightRun, TheNextRunStartsAtTheOldEndSoSegmentsJoin)
{
    utStraightRun run(0.01);
    const gePoint3 corner{10, 0, -3};
    // The first three points lie on z = -0.3x and the last two leave it along y, so the refusal
    // comes at (10,5,-3).
    std::vector<gePoint3> points{{0, 0, 0}, {5, 0, -1.5}, corner, {10, 5, -3}, {10, 10, -3}};
    std::vector<std::pair<gePoint3, gePoint3>> segments;
    for (const gePoint3& p : points) {
        if (run.AddPoint(p))
            continue;
        gePoint3 a, b;
        ASSERT_TRUE(run.TakeSegment(a, b));
        segments.emplace_back(a, b);
        // Offered again, the refused point belongs to the new run.
        EXPECT_TRUE(run.AddPoint(p));
    }
    // The loop takes a segment only on a refusal, so the run still open after the last point is
    // taken here.
    gePoint3 a, b;
    ASSERT_TRUE(run.TakeSegment(a, b));
    segments.emplace_back(a, b);
    ASSERT_EQ(segments.size(), 2u);
    ExpectPoint(segments[0].first, {0, 0, 0}, "first");
    ExpectPoint(segments[0].second, corner, "corner");
    ExpectPoint(segments[1].first, corner, "corner again");
    ExpectPoint(segments[1].second, {10, 10, -3}, "end");
    // The end carried over counts as the new run's first point, and the allowance is back at the
    // tolerance given to the constructor.
    EXPECT_EQ(run.GetCount(), 1);
    EXPECT_DOUBLE_EQ(run.GetAllowance(), 0.01);
}
