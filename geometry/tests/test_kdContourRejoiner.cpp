/*
 * Checks how open contours are joined end to end into longer or closed ones, both through
 * kdContourRejoiner directly and through a group's CreateRejoined. The direct tests hand contours
 * over with AddContour, call Rejoin with a set of options, and then take the results out with
 * DetachContours or, for points set aside, DetachExtraContours. Results are compared first by the
 * number of contours and how many are closed, then where needed by vertices, since joining may
 * reverse pieces or start a closed contour at another corner. The options set the gap allowed at a
 * joint, whether two starts or two ends may meet, and how sharp a turn may be.
 */
#include "geometry/kdContourRejoiner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/services/IEntityGroupGuidList.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/tests/ContourFixtures.h"

using namespace contourtest;

namespace {

// One span from a to b. The direction matters, because the joining rules tell a start from an end;
// the type lets a case turn the span into a connector.
struct Segment {
    gePoint2 a, b;
    int32_t type = kdSpan::TypeLine;
};

std::unique_ptr<kdContour> SegmentContour(const Segment& s, double tolerance = 0.001)
{
    auto contour = std::make_unique<kdContour>(tolerance);
    contour->AddLine2D(s.a, s.b, s.type);
    return contour;
}

// Runs one whole join and returns the result, which has to be detached because the rejoiner itself
// dies on return. The checks are EXPECT and not ASSERT, since gtest's ASSERT macros need a
// function that returns void.
std::unique_ptr<kdContourGroup> Rejoined(const std::vector<Segment>& segments, const kdRejoinOptions& options,
                                         int* extra = nullptr)
{
    kdContourRejoiner rejoiner;
    for (const Segment& s : segments)
        EXPECT_TRUE(rejoiner.AddContour(SegmentContour(s)));
    EXPECT_TRUE(rejoiner.Rejoin(options));
    if (extra)
        *extra = rejoiner.GetExtraCount();
    return rejoiner.DetachContours();
}

kdRejoinOptions Options(bool allowSameEnds, bool smoothOnly = false, bool skipReversalTest = false)
{
    kdRejoinOptions options;
    // Ten times the 0.001 that SegmentContour gives its contours, so a gap of 0.009 that joins
    // does so by this value and not by the contours' own tolerance.
    options.tolerance = 0.01;
    options.allowSameEnds = allowSameEnds;
    options.smoothOnly = smoothOnly;
    options.skipReversalTest = skipReversalTest;
    return options;
}

// The number of contours, and how many of them are closed.
std::pair<int, int> Shape(const kdContourGroup& group) { return {group.GetCount(), group.GetClosedContourCount()}; }

// Whether the contour runs through the points in order, one way or the other, starting anywhere
// when it is closed.
bool RunsThrough(const kdContour& contour, std::vector<gePoint2> expected)
{
    std::vector<gePoint2> actual = Vertices(contour);
    // Far tighter than the joining tolerance, so a joint that was moved while closing a gap does
    // not pass for the expected point.
    auto same = [](const gePoint2& p, const gePoint2& q) { return (p - q).length() < 1e-9; };
    for (int direction = 0; direction < 2; ++direction) {
        // A closed contour lists its first vertex again at the end, so the loops leave the last
        // one out and wrap at size - 1. For A, B, C, A the wrap is at 3, and shift 1 compares
        // actual[0] with B. If the sizes differ, the std::equal branch runs instead and fails on
        // length.
        if (contour.IsClosed() && actual.size() == expected.size()) {
            for (size_t shift = 0; shift + 1 < actual.size(); ++shift) {
                bool all = true;
                for (size_t i = 0; i + 1 < actual.size() && all; ++i)
                    all = same(actual[i], expected[(i + shift) % (expected.size() - 1)]);
                if (all)
                    return true;
            }
        } else if (std::equal(actual.begin(), actual.end(), expected.begin(), expected.end(), same)) {
            return true;
        }
        // A closed list still begins and ends with the same vertex after reversal (A, B, C, A
        // becomes A, C, B, A), so the wrap above holds for the second pass too.
        std::reverse(expected.begin(), expected.end());
    }
    return false;
}

// Keeps the GUIDs in the order they arrive, so a test can check order and repeats as well as
// content. Rejoin gets a plain pointer to it, so it must outlive that call.
class RecordingEntityGroup : public IEntityGroupGuidList {
public:
    void AddGuid(const GUID& guid) override { guids.push_back(guid); }
    std::vector<GUID> guids;
};

} // namespace

// The triangle A(0,0), B(4,0), C(0,3) from three segments in every order and direction.
TEST(kdContourRejoiner, ATriangleInAnyOrderAndDirectionClosesWhenSameEndsMayMeet)
{
    const gePoint2 A(0, 0), B(4, 0), C(0, 3);
    const Segment edges[3] = {{A, B}, {B, C}, {C, A}};
    // Must start sorted: next_permutation stops after the last ordering, so another start would
    // skip some.
    int orders[3] = {0, 1, 2};
    int combinations = 0;
    do {
        for (int flips = 0; flips < 8; ++flips) {
            std::vector<Segment> segments;
            for (int k = 0; k < 3; ++k) {
                Segment s = edges[orders[k]];
                // Bit k turns the segment at position k of the current order, not edge k of the
                // triangle.
                if (flips & (1 << k))
                    std::swap(s.a, s.b);
                segments.push_back(s);
            }
            SCOPED_TRACE(testing::Message() << "order " << orders[0] << orders[1] << orders[2] << " flips " << flips);
            auto group = Rejoined(segments, Options(true));
            ASSERT_EQ(Shape(*group), std::make_pair(1, 1));
            EXPECT_TRUE(RunsThrough(*group->FirstContour(), {A, B, C, A}));
            // Half of 4 x 3. The same positive value is expected even when all three segments were
            // given clockwise.
            EXPECT_NEAR(group->FirstContour()->GetArea(), 6.0, 1e-12);

            // Without same ends, only segments that already run one way round join up: as many
            // contours as there are runs of agreeing direction around the triangle.
            auto strict = Rejoined(segments, Options(false));
            // Carries the flip bits from positions back to edges. With order 2, 0, 1 and flips 1,
            // edge CA is the turned one, so agreeing is 0, 0, 1.
            int agreeing[3];
            for (int k = 0; k < 3; ++k)
                agreeing[orders[k]] = (flips >> k) & 1;
            const bool allOneWay = agreeing[0] == agreeing[1] && agreeing[1] == agreeing[2];
            // Counts the corners where the direction changes. For 0, 0, 1 that is two: A to B to C
            // joins, and A to C stays alone. Around a ring the count is 0 or 2, and 0 is the case
            // where the loop closes.
            int runs = 0;
            for (int e = 0; e < 3; ++e)
                runs += agreeing[e] != agreeing[(e + 1) % 3] ? 1 : 0;
            EXPECT_EQ(Shape(*strict), allOneWay ? std::make_pair(1, 1) : std::make_pair(runs, 0));
            ++combinations;
        }
    } while (std::next_permutation(orders, orders + 3));
    // 3! orders times 2^3 flips.
    EXPECT_EQ(combinations, 48);
}

// Each case has two segments that meet at or near (2, 0), so the shape is {1, 0} when they join
// and {2, 0} when they don't; none can close. Cases that repeat the same segments under another
// option show the effect of that option alone.
TEST(kdContourRejoiner, TheJoiningRules)
{
    // The 40-degree case is built as 4/3 of this. Together the two cases place the smooth limit
    // between 30 and 40 degrees without fixing it more closely.
    const double d30 = 30.0 * gePi / 180.0;
    struct Case {
        const char* name;
        std::vector<Segment> segments;
        kdRejoinOptions options;
        std::pair<int, int> shape; // contours, closed
    };
    const Case cases[] = {
        {"head to head needs same ends", {{{0, 0}, {2, 0}}, {{4, 0}, {2, 0}}}, Options(false), {2, 0}},
        {"head to head with same ends", {{{0, 0}, {2, 0}}, {{4, 0}, {2, 0}}}, Options(true), {1, 0}},
        {"tail to tail with same ends", {{{2, 0}, {0, 0}}, {{2, 0}, {4, 0}}}, Options(true), {1, 0}},
        {"a gap beyond the tolerance", {{{0, 0}, {2, 0}}, {{2.011, 0}, {4, 0}}}, Options(false), {2, 0}},
        {"a gap within the tolerance", {{{0, 0}, {2, 0}}, {{2.009, 0}, {4, 0}}}, Options(false), {1, 0}},
        {"doubling back is refused", {{{0, 0}, {2, 0}}, {{2, 0}, {1, 0}}}, Options(false), {2, 0}},
        {"doubling back when the test is skipped",
         {{{0, 0}, {2, 0}}, {{2, 0}, {1, 0}}},
         Options(false, false, true),
         {1, 0}},
        {"a right angle joins", {{{0, 0}, {2, 0}}, {{2, 0}, {2, 2}}}, Options(false), {1, 0}},
        {"a right angle is not smooth", {{{0, 0}, {2, 0}}, {{2, 0}, {2, 2}}}, Options(false, true), {2, 0}},
        {"a 30-degree bend is smooth",
         {{{0, 0}, {2, 0}}, {{2, 0}, {2 + 2 * std::cos(d30), 2 * std::sin(d30)}}},
         Options(false, true),
         {1, 0}},
        {"a 40-degree bend is not",
         {{{0, 0}, {2, 0}}, {{2, 0}, {2 + 2 * std::cos(4 * d30 / 3), 2 * std::sin(4 * d30 / 3)}}},
         Options(false, true),
         {2, 0}},
        {"a back connector meets an out connector",
         {{{0, 0}, {2, 0}, kdSpan::TypeConnectorBack}, {{2, 0}, {2, 2}, kdSpan::TypeConnectorOut}},
         Options(false),
         {1, 0}},
        {"a back connector meets nothing else",
         {{{0, 0}, {2, 0}, kdSpan::TypeConnectorBack}, {{2, 0}, {2, 2}}},
         Options(false),
         {2, 0}},
        {"a line meets no out connector",
         {{{0, 0}, {2, 0}}, {{2, 0}, {2, 2}, kdSpan::TypeConnectorOut}},
         Options(false),
         {2, 0}},
        {"two back connectors do not meet",
         {{{0, 0}, {2, 0}, kdSpan::TypeConnectorBack}, {{2, 0}, {2, 2}, kdSpan::TypeConnectorBack}},
         Options(false),
         {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = Rejoined(c.segments, c.options);
        EXPECT_EQ(Shape(*group), c.shape);
    }
}

// The line arrives heading along +x and the arc leaves along -x, the same half turn that is
// refused between two lines in the table above. The reversal test is left on here, so the join
// shows that the refusal does not extend to this arc.
TEST(kdContourRejoiner, AnArcMayDoubleBackOnALine)
{
    kdContourRejoiner rejoiner;
    rejoiner.AddContour(SegmentContour({{0, 0}, {2, 0}}));
    auto arc = std::make_unique<kdContour>(0.001);
    arc->AddArc2D({2, 0}, {2, 2}, -1.0); // clockwise about (2, 1): leaves (2, 0) heading back along the line
    rejoiner.AddContour(std::move(arc));
    ASSERT_TRUE(rejoiner.Rejoin(Options(false)));
    auto group = rejoiner.DetachContours();
    ASSERT_EQ(Shape(*group), std::make_pair(1, 0));
    EXPECT_EQ(Types(*group->FirstContour()), (std::vector<int>{kdSpan::TypeLine, kdSpan::TypeArc}));
}

TEST(kdContourRejoiner, PointContoursOnEndsGoAndOthersAreSetAside)
{
    kdContourRejoiner rejoiner;
    rejoiner.AddContour(SegmentContour({{0, 0}, {2, 0}}));
    rejoiner.AddContour(SegmentContour({{2, 0}, {2, 2}}));
    auto onEnd = std::make_unique<kdContour>(0.001);
    // 0.0005 from the end at (2, 2), well within the tolerance of 0.01.
    onEnd->MoveToXY(2.0005, 2);
    auto elsewhere = std::make_unique<kdContour>(0.001);
    elsewhere->MoveToXY(7, 7);
    rejoiner.AddContour(std::move(onEnd));
    rejoiner.AddContour(std::move(elsewhere));
    rejoiner.AddContour(UnitSquare());
    // Before joining, points count as open contours: two segments and two points. The square
    // counts as closed from the start.
    EXPECT_EQ(rejoiner.GetOpenCount(), 4);
    EXPECT_EQ(rejoiner.GetClosedCount(), 1);
    ASSERT_TRUE(rejoiner.Rejoin(Options(false)));
    // The point on the end is dropped without being counted; the one at (7, 7) touched nothing and
    // is set aside.
    EXPECT_EQ(rejoiner.GetExtraCount(), 1);
    std::unique_ptr<kdContourGroup> extra = rejoiner.DetachExtraContours();
    ASSERT_TRUE(extra);
    ASSERT_EQ(extra->GetCount(), 1);
    EXPECT_TRUE(extra->FirstContour()->IsPoint());
    EXPECT_EQ(extra->FirstContour()->StartPoint(), gePoint3(7, 7, 0));
    // Detaching hands the group over, so a second call returns null.
    EXPECT_FALSE(rejoiner.DetachExtraContours());

    std::unique_ptr<kdContourGroup> all = rejoiner.DetachContours();
    ASSERT_EQ(Shape(*all), std::make_pair(2, 1));
    EXPECT_EQ(all->FirstContour()->GetSpanCount(), 4); // closed contours first
    // The joined path still ends exactly at (2, 2): the dropped point did not pull the end to
    // 2.0005.
    EXPECT_TRUE(RunsThrough(*all->LastContour(), {{0, 0}, {2, 0}, {2, 2}}));
    EXPECT_EQ(rejoiner.GetOpenCount() + rejoiner.GetClosedCount(), 0);
}

TEST(kdContourRejoiner, OneOpenContourClosesWhenItsEndsMeet)
{
    // Not const, because each contour is moved out into its rejoiner. The lone point is filled in
    // after the table, as it takes a separate MoveToXY call to make.
    struct Case {
        const char* name;
        std::unique_ptr<kdContour> contour;
        int open, closed, extra;
    };
    Case cases[] = {
        {"ends within the tolerance", Polyline({{0, 0}, {3, 0}, {3, 3}, {0.005, 0}}), 0, 1, 0},
        {"ends apart", Polyline({{0, 0}, {3, 0}, {3, 3}, {0.5, 0}}), 1, 0, 0},
        {"a lone point", nullptr, 0, 0, 1},
    };
    cases[2].contour = std::make_unique<kdContour>(0.001);
    cases[2].contour->MoveToXY(1, 1);
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        kdContourRejoiner rejoiner;
        ASSERT_TRUE(rejoiner.AddContour(std::move(c.contour)));
        ASSERT_TRUE(rejoiner.Rejoin(Options(false)));
        EXPECT_EQ(rejoiner.GetOpenCount(), c.open);
        EXPECT_EQ(rejoiner.GetClosedCount(), c.closed);
        EXPECT_EQ(rejoiner.GetExtraCount(), c.extra);
    }
    kdContourRejoiner rejoiner;
    // Null is refused, and Rejoin still succeeds with nothing to join.
    EXPECT_FALSE(rejoiner.AddContour(nullptr));
    EXPECT_TRUE(rejoiner.Rejoin(Options(false)));
}

TEST(kdContourRejoiner, AbsorbedIdentitiesGoToTheEntityGroupAndTheSmallerIdStays)
{
    RecordingEntityGroup entities;
    kdContourRejoiner rejoiner;
    const gePoint2 points[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}};
    for (int i = 0; i < 3; ++i) {
        auto piece = SegmentContour({points[i], points[i + 1]});
        // Ids fall as 10, 9, 8, so the smallest belongs to the last piece while the GUID that
        // stays belongs to the first. The two are therefore seen to be chosen separately.
        piece->SetId(10 - i);
        // The GUIDs are CountingGuid(1) and CountingGuid(33); the middle piece gets none, to check
        // that no entry is reported for it.
        if (i != 1)
            piece->SetGuid(CountingGuid(static_cast<uint8_t>(16 * i + 1)));
        rejoiner.AddContour(std::move(piece));
    }
    kdRejoinOptions options = Options(false);
    options.entityGroup = &entities;
    ASSERT_TRUE(rejoiner.Rejoin(options));
    auto group = rejoiner.DetachContours();
    ASSERT_EQ(group->GetCount(), 1);
    EXPECT_EQ(group->FirstContour()->GetId(), 8);
    EXPECT_EQ(group->FirstContour()->GetGuid(), CountingGuid(1)); // the first piece's identity stays
    // The second piece has no identity; the third's was absorbed.
    EXPECT_EQ(entities.guids, (std::vector<GUID>{CountingGuid(33)}));
}

TEST(kdContourRejoiner, TheGroupsRejoinedFormClonesAndRejoins)
{
    kdContourGroup group(true);
    group.AddContour(SegmentContour({{0, 0}, {2, 0}}));
    group.AddContour(SegmentContour({{2, 2}, {2, 0}}));
    group.AddContour(SegmentContour({{0, 2}, {2, 2}}));
    group.AddContour(UnitSquare());
    auto lonePoint = std::make_unique<kdContour>(0.001);
    lonePoint->MoveToXY(9, 9);
    group.AddContour(std::move(lonePoint));
    group.SetGuid(CountingGuid(3));

    // At (2, 2) the third piece ends where the second starts, so they join. At (2, 0) two ends
    // meet, which needs the same-ends argument that the next call turns on.
    auto strict = group.CreateRejoined(0.01, false, false);
    ASSERT_TRUE(strict);
    EXPECT_EQ(Shape(*strict), std::make_pair(3, 1)); // the square, and two runs: the middle piece points back
    auto joined = group.CreateRejoined(0.01, true, false);
    ASSERT_TRUE(joined);
    ASSERT_EQ(Shape(*joined), std::make_pair(2, 1)); // the point that met nothing is dropped
    // The square comes first because closed contours lead the group, so the joined open path is
    // the last one.
    EXPECT_TRUE(RunsThrough(*joined->LastContour(), {{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    EXPECT_EQ(group.GetCount(), 5); // the group itself is untouched

    // A single open contour has no partner, and its ends are 2 apart, so it cannot close on itself
    // either. The result keeps the group's GUID.
    kdContourGroup oneOpen(true);
    oneOpen.AddContour(SegmentContour({{0, 0}, {2, 0}}));
    oneOpen.AddContour(UnitSquare());
    oneOpen.SetGuid(CountingGuid(4));
    auto clone = oneOpen.CreateRejoined(0.01, true, false);
    ASSERT_TRUE(clone);
    EXPECT_EQ(Shape(*clone), std::make_pair(2, 1)); // a plain clone: nothing joined
    EXPECT_EQ(clone->GetGuid(), CountingGuid(4));
}
