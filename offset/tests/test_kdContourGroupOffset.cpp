// Group offsets as the toolpaths call them: squares in and out, oriented copies, repeated passes,
// cancels, the working tolerance by units, open contours to one side, linking, overlaps.
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/kdArcSpan.h"
#include "geometry/kdContourTree.h"
#include "geometry/kdProgress.h"
#include "offset/tests/OffsetFixtures.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"

using namespace offsettest;

namespace {

// The vector is filled by push_back because an initializer list would have to copy its unique_ptr
// elements, which cannot be copied.
std::unique_ptr<kdContourGroup> One(std::unique_ptr<kdContour> contour)
{
    std::vector<std::unique_ptr<kdContour>> v;
    v.push_back(std::move(contour));
    return GroupOf(std::move(v));
}

// The bounds of a contour as (min x, min y, max x, max y).
std::vector<double> Box(const kdContour& c)
{
    const geBox2 b = c.GetBounds();
    return {b.min.x, b.min.y, b.max.x, b.max.y};
}

// The expected values go in the order of Box, and there must be four of them, as the loop indexes
// 0 to 3 without looking at the size.
void ExpectBox(const kdContour& c, std::vector<double> expected, double tolerance = 1e-6)
{
    const std::vector<double> box = Box(c);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(box[i], expected[i], tolerance) << "bound " << i;
}

} // namespace

TEST(GroupOffset, SquareInwardIsASmallerSquare)
{
    testsupport::ScopedUnits units(true);
    auto group = One(Rect(0, 0, 20, 20));
    // A negative distance goes inward. Each side loses 2 at both ends, so the chord is 20 - 2 * 2
    // = 16 and the bounds run from 2 to 18.
    auto result = group->CreateOffsetSimple(-2, 0, 0, true);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->GetCount(), 1);
    const kdContour& square = *result->FirstContour();
    EXPECT_TRUE(square.IsClosed());
    ASSERT_EQ(square.GetSpanCount(), 4);
    for (const kdSpan* span : square.GetSpanList()) {
        EXPECT_TRUE(span->IsStraight());
        EXPECT_NEAR(span->GetChordLength(), 16, 1e-9);
        EXPECT_EQ(span->GetStart().z, 0);
    }
    ExpectBox(square, {2, 2, 18, 18});
}

TEST(GroupOffset, SquareOutwardHasQuarterArcsAtTheCornersAndRunsAnticlockwise)
{
    testsupport::ScopedUnits units(true);
    auto group = One(Rect(0, 0, 20, 20, false)); // clockwise: the result is oriented anyway
    auto result = group->CreateOffsetSimple(2, 0, 0, true);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->GetCount(), 1);
    const kdContour& rounded = *result->FirstContour();
    EXPECT_TRUE(rounded.IsClosed());
    EXPECT_GT(rounded.GetSignedArea(), 0);
    ExpectBox(rounded, {-2, -2, 22, 22});
    int arcs = 0, lines = 0;
    // A side moves out parallel to itself and keeps its length of 20, while each corner is rounded
    // by an arc about the source corner. Four lines and four arcs therefore make up the whole
    // outline, and the bounds grow by exactly 2.
    for (const kdSpan* span : rounded.GetSpanList()) {
        if (!span->IsArc()) {
            ++lines;
            EXPECT_NEAR(span->GetChordLength(), 20, 1e-9);
            continue;
        }
        ++arcs;
        const auto& arc = static_cast<const kdArcSpan&>(*span);
        gePoint3 centre;
        // GetCentre returns the radius and fills in the centre, so this one call serves both the
        // radius check and the corner check below.
        EXPECT_NEAR(arc.GetCentre(centre), 2, 1e-9);
        EXPECT_NEAR(arc.GetSweep(), M_PI / 2, 1e-9);
        EXPECT_TRUE(arc.IsAntiClockwise());
        const bool atCorner = (std::fabs(centre.x) < 1e-9 || std::fabs(centre.x - 20) < 1e-9) &&
                              (std::fabs(centre.y) < 1e-9 || std::fabs(centre.y - 20) < 1e-9);
        EXPECT_TRUE(atCorner) << centre.x << ", " << centre.y;
    }
    EXPECT_EQ(arcs, 4);
    EXPECT_EQ(lines, 4);
}

TEST(GroupOffset, DistanceZeroGivesAnOrientedCopy)
{
    testsupport::ScopedUnits units(true);
    std::vector<std::unique_ptr<kdContour>> v;
    v.push_back(Rect(0, 0, 20, 20, false));
    v.push_back(Rect(5, 5, 10, 10, true));
    auto group = GroupOf(std::move(v));
    // Both rectangles are fed the wrong way round: the outer one clockwise, the nested one
    // anticlockwise. The copy must turn both, giving the outer contour a positive signed area and
    // the one inside it a negative one, in the order they were added.
    auto copy = group->CreateOffsetSimple(0, 0, 0, true);
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->GetCount(), 2);
    EXPECT_GT(copy->FirstContour()->GetSignedArea(), 0);
    EXPECT_LT(copy->LastContour()->GetSignedArea(), 0);
    // The source is left as it was.
    EXPECT_LT(group->FirstContour()->GetSignedArea(), 0);
    EXPECT_GT(group->LastContour()->GetSignedArea(), 0);
}

TEST(GroupOffset, RepeatedPassesByAStepover)
{
    testsupport::ScopedUnits units(true);
    auto group = One(Rect(0, 0, 20, 20));
    struct Case {
        double distance, stepover;
        int passes;
        std::vector<double> halfSides; // of the squares, in order
    };
    // The source has half side 10, so pass k, counted from 0, leaves 10 - 1 - 2k: 9, 7, 5, 3, 1. A
    // sixth pass would need -1, which is where the unlimited run stops.
    const Case cases[] = {
        {-1, 2, 0, {9, 7, 5, 3, 1}}, // until nothing is left
        {-1, 2, 3, {9, 7, 5}},
        {-1, 0, 3, {9}}, // no stepover: one offset
    };
    for (const Case& c : cases) {
        auto result = group->CreateOffsetSimple(c.distance, c.stepover, c.passes, true);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->GetCount(), static_cast<int>(c.halfSides.size())) << c.passes;
        // The iterator is advanced once per contour without an end check. The ASSERT_EQ on the
        // count keeps it within halfSides.
        auto it = c.halfSides.begin();
        for (const kdContour* square : result->GetContourList()) {
            const double h = *it++;
            ExpectBox(*square, {10 - h, 10 - h, 10 + h, 10 + h});
        }
    }
}

TEST(GroupOffset, RepeatedOutwardPassesDropOneFrameOffsetEach)
{
    testsupport::ScopedUnits units(true);
    auto group = One(Rect(0, 0, 20, 20));
    // The passes lie at 2, 4 and 6, so the last ring spans -6 to 26. The count of 3 also shows
    // that no pass leaves an extra contour behind, such as an offset of the frame.
    auto result = group->CreateOffsetSimple(2, 2, 3, true);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->GetCount(), 3);
    double grow = 2;
    for (const kdContour* ring : result->GetContourList()) {
        ExpectBox(*ring, {-grow, -grow, 20 + grow, 20 + grow});
        grow += 2;
    }
}

TEST(GroupOffset, ACancelGivesNoneWithoutAMessage)
{
    testsupport::ScopedUnits units(true);
    // The message list is shared, so it is emptied first; otherwise a box left by an earlier test
    // would fail the check at the end.
    testsupport::Messages().Clear();
    testsupport::ScopedProgressWindowHooks windows(CancellingWindows(0));
    auto group = One(Rect(0, 0, 20, 20));
    kdProgress progress("offset");
    // The first call asks for a single offset, the second for repeated passes with a stepover of
    // 2. Both get the same progress object, and both must return null.
    EXPECT_FALSE(group->CreateOffset(-2, 0, 0, true, false, nullptr, false, false, nullptr, &progress));
    EXPECT_FALSE(group->CreateOffset(-1, 2, 0, true, false, nullptr, false, false, nullptr, &progress));
    EXPECT_TRUE(testsupport::Messages().Boxes().empty());
}

TEST(GroupOffset, WorkingToleranceFollowsTheJobUnits)
{
    struct Case {
        bool metric;
        double contourTolerance, working;
    };
    // The working tolerance is the smaller of 100 times the contour tolerance and 0.05 mm. In the
    // first case 100 x 0.001 = 0.1 is cut to 0.05; in the last, 0.1 inch is cut to 0.05 / 25.4
    // inch.
    const Case cases[] = {
        {true, 0.001, 0.05},            // 100 x 0.001, at most 0.05
        {true, 0.0001, 0.01},           // 100 x
        {false, 0.00001, 0.001},        // 100 x
        {false, 0.001, 0.001968503937}, // at most 0.05 mm in inches
    };
    for (const Case& c : cases) {
        testsupport::ScopedUnits units(c.metric);
        auto group = One(Rect(0, 0, 20, 20, true, c.contourTolerance));
        auto result = group->CreateOffsetSimple(-2, 0, 0, true);
        ASSERT_TRUE(result);
        // This compares doubles exactly, so the inch limit must be the constant 0.001968503937
        // itself. Computing it as 0.05 / 25.4 gives further digits and would not be equal.
        EXPECT_EQ(result->FirstContour()->GetTolerance(), c.working) << c.metric << " " << c.contourTolerance;
    }
}

TEST(GroupOffset, KeepDepthFillsANarrowRegionWithItsCentreLine)
{
    testsupport::ScopedUnits units(true);
    auto group = One(Rect(0, 0, 20, 2)); // half-width 1
    // No point of the region is more than 1 from its boundary, so a plain offset by 2 leaves
    // nothing and returns null. The call below differs in its seventh argument, which keeps what
    // the distance cannot reach, at a depth equal to the clearance there: z = -1 on the centre
    // line.
    EXPECT_FALSE(group->CreateOffsetSimple(-2, 0, 0, true));
    auto result = group->CreateOffset(-2, 0, 0, true, false, nullptr, true, false, nullptr, nullptr);
    ASSERT_TRUE(result);
    double lowest = 0, highest = 0;
    ASSERT_TRUE(result->GetZRange(lowest, highest));
    EXPECT_NEAR(lowest, -1, 1e-9);
    // The centre line y = 1 runs from (1, 1) to (19, 1), where the corner bisectors meet it, so
    // its length is 18. The limit of 17.9 demands one unbroken span and rules out short pieces.
    bool centreLine = false;
    for (const kdContour* c : result->GetContourList())
        for (const kdSpan* s : c->GetSpanList())
            centreLine |= std::fabs(s->GetStart().y - 1) < 1e-9 && std::fabs(s->GetEnd().y - 1) < 1e-9 &&
                          s->GetStart().z == -1 && s->GetEnd().z == -1 && s->GetChordLength() > 17.9;
    EXPECT_TRUE(centreLine);
}

TEST(GroupOffset, LinkingGivesOffsetsTheIdentityOfTheirSourcesAndLeavesTheSourcesAlone)
{
    testsupport::ScopedUnits units(true);
    const GUID a = GUID::Create(), b = GUID::Create();
    std::vector<std::unique_ptr<kdContour>> v;
    v.push_back(Rect(0, 0, 10, 10));
    v.push_back(Rect(20, 0, 30, 10));
    v[0]->SetGuid(a);
    v[0]->SetId(7);
    v[0]->SetOrderIndex(3);
    v[1]->SetGuid(b);
    v[1]->SetId(9);
    v[1]->SetOrderIndex(4);
    auto group = GroupOf(std::move(v));
    // The rectangles are 10 apart, so growing each by 1 leaves a gap from 11 to 19. They don't
    // merge, and both directions give two offsets, one per source.
    for (double distance : {-1.0, 1.0}) {
        bool failed = false;
        auto result = group->CreateOffset(distance, 0, 0, true, true, &failed, false, false, nullptr, nullptr);
        ASSERT_TRUE(result);
        ASSERT_EQ(result->GetCount(), 2);
        EXPECT_FALSE(failed);
        for (const kdContour* offset : result->GetContourList()) {
            // The line x = 15 lies midway between the sources. The left offset ends at 9 or 11 and
            // the right one at 29 or 31, so the test holds for both distances.
            const bool left = offset->GetBounds().max.x < 15;
            EXPECT_EQ(offset->GetGuid(), left ? a : b);
            EXPECT_EQ(offset->GetOrderIndex(), left ? 3 : 4);
        }
        // Linking must not leave altered ids on the sources. They are read after each pass, so the
        // second pass also starts from unchanged sources.
        EXPECT_EQ(group->FirstContour()->GetId(), 7);
        EXPECT_EQ(group->LastContour()->GetId(), 9);
    }
    // One source: no tree; closed offsets start nearest the source's start.
    auto single = One(Rect(0, 0, 10, 10));
    single->FirstContour()->SetGuid(a);
    auto result = single->CreateOffset(-1, 0, 0, true, true, nullptr, false, false, nullptr, nullptr);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->FirstContour()->GetGuid(), a);
    // The inward square runs from 1 to 9, and its corner nearest (0, 0) is (1, 1).
    EXPECT_NEAR(result->FirstContour()->StartPoint().x, 1, 1e-9);
    EXPECT_NEAR(result->FirstContour()->StartPoint().y, 1, 1e-9);
    // Linking returns false for a group with no offsets, and also when its second argument is 0,
    // even though that call gets a group that was linked before.
    kdContourGroup empty(true);
    EXPECT_FALSE(single->LinkOffsetToSource(&empty, 1, nullptr, nullptr));
    EXPECT_FALSE(single->LinkOffsetToSource(result.get(), 0, nullptr, nullptr));
}

TEST(GroupOffset, OpenContoursOffsetToOneSide)
{
    testsupport::ScopedUnits units(true);
    struct Case {
        double distance, y; // the side: right of (0,0)->(10,0) is below
    };
    // For an open contour the sign picks the side instead of inward or outward: positive is right
    // of the direction of travel, negative is left. The result stays open, with its ends level
    // with those of the source.
    for (const Case& c : {Case{1, -1}, Case{-1, 1}}) {
        auto group = One(Polygon({{0, 0}, {10, 0}}, false));
        auto result = group->CreateOffsetWithOpenContours(c.distance, 0, 0, true, false, nullptr);
        ASSERT_TRUE(result) << c.distance;
        ASSERT_EQ(result->GetCount(), 1);
        const kdContour& piece = *result->FirstContour();
        EXPECT_FALSE(piece.IsClosed());
        EXPECT_NEAR(piece.StartPoint().x, 0, 1e-6);
        EXPECT_NEAR(piece.StartPoint().y, c.y, 1e-6);
        EXPECT_NEAR(piece.EndPoint().x, 10, 1e-6);
        EXPECT_NEAR(piece.EndPoint().y, c.y, 1e-6);
    }
    // An L: the right side runs inside the corner.
    auto l = One(Polygon({{0, 10}, {0, 0}, {10, 0}}, false));
    // The path runs down to the origin and then along +x. Its right side is x = -1 on the first
    // leg and y = -1 on the second, so the start is checked in x and the end in y.
    auto result = l->CreateOffsetWithOpenContours(1, 0, 0, true, false, nullptr);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->GetCount(), 1);
    EXPECT_NEAR(result->FirstContour()->StartPoint().x, -1, 1e-6);
    EXPECT_NEAR(result->FirstContour()->EndPoint().y, -1, 1e-6);
}

TEST(GroupOffset, OverlapTest)
{
    struct Case {
        const char* name;
        std::vector<double> b; // second rectangle
        bool overlap;
    };
    // Only boundaries that cross count as an overlap. A shared edge at x = 10 does not, nor does a
    // rectangle lying wholly inside the other.
    const Case cases[] = {
        {"touching along an edge", {10, 0, 20, 10}, false},
        {"crossing a corner", {8, 8, 18, 18}, true},
        {"nested", {2, 2, 5, 5}, false},
        {"apart", {30, 0, 40, 10}, false},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<kdContour>> v;
        v.push_back(Rect(0, 0, 10, 10));
        v.push_back(Rect(c.b[0], c.b[1], c.b[2], c.b[3]));
        EXPECT_EQ(GroupOf(std::move(v))->HasOverlappingContours(0), c.overlap) << c.name;
    }
    std::vector<std::unique_ptr<kdContour>> open;
    // The open line from (5, 5) to (15, 5) does cross the side x = 10, yet the answer is false,
    // because open contours are not counted.
    open.push_back(Rect(0, 0, 10, 10));
    open.push_back(Polygon({{5, 5}, {15, 5}}, false));
    EXPECT_FALSE(GroupOf(std::move(open))->HasOverlappingContours(0));
}

TEST(GroupOffset, RemoveLargestContourTakesTheLargestArea)
{
    std::vector<std::unique_ptr<kdContour>> v;
    v.push_back(Rect(0, 0, 1, 1));
    // Clockwise, this square has the signed area -25, which would rank it smallest. Its removal
    // shows that size is compared without the sign. Placed in the middle, it also shows that the
    // choice does not follow position, and the others keep their order: 1, then 4.
    v.push_back(Rect(0, 0, 5, 5, false));
    v.push_back(Rect(0, 0, 2, 2));
    auto group = GroupOf(std::move(v));
    group->RemoveLargestContour();
    ASSERT_EQ(group->GetCount(), 2);
    EXPECT_NEAR(group->LastContour()->GetArea(), 4, 1e-12);
    EXPECT_NEAR(group->FirstContour()->GetArea(), 1, 1e-12);
}
