// Text blocks as drawing objects: drawing, extents, outlines in line order, the box test,
// snapping and hits on the character outlines.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cad/kcHitTestQuery.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourGroupList.h"
#include "geometry/kdSnapPoint.h"
#include "platform/Text.h"
#include "testsupport/RecordingGraphicsView.h"
#include "text/tests/TextFixtures.h"
#include "text/txtBlock.h"

namespace {

// Letters of one contour each, so that contours and characters correspond.
std::unique_ptr<txtBlock> Make(const char16_t* text)
{
    auto font = text_test::DejaVu();
    return std::make_unique<txtBlock>(text, *font, gePoint2{0, 0}, gePoint2{1, 0}, false);
}

gePoint2 Centre(const geBox2& box) { return (box.min + box.max) * 0.5; }

TEST(TextOutlines, EverySecondLineGivesItsOutlinesInReverse)
{
    // Three lines of three letters make nine contours, so index line * 3 is where a line starts in
    // either list. A letter with two contours, such as o, would shift the later ones.
    auto block = Make(u"lzx\nwvk\nLTV");
    kdContourGroup contours(true);
    // The flag goes in as true and has to come out equal to the block's two marks ANDed together.
    bool marked = true;
    ASSERT_TRUE(block->AppendContours(contours, 0.01, &marked));
    EXPECT_TRUE(marked == (block->IsMarkA() && block->IsMarkB()));
    kdContourGroupList groups(true);
    ASSERT_TRUE(block->AppendOutlineGroups(groups));
    ASSERT_EQ(contours.GetCount(), 9);
    ASSERT_EQ(groups.GetCount(), 9);
    std::vector<gePoint2> fromContours, fromGroups;
    for (const kdContour* c : contours.GetContourList()) {
        fromContours.push_back(Centre(c->GetBounds()));
        EXPECT_EQ(c->GetGuid(), block->GetId());
    }
    for (const kdContourGroup* g : groups.GetGroups()) {
        ASSERT_EQ(g->GetCount(), 1);
        fromGroups.push_back(Centre(g->FirstContour()->GetBounds()));
    }
    // The centres are compared exactly and in sequence, so both calls must walk the lines in the
    // same order and place the letters by the same arithmetic.
    EXPECT_EQ(fromContours, fromGroups);
    for (int line = 0; line < 3; ++line) {
        const gePoint2* p = &fromContours[size_t(line) * 3];
        EXPECT_LT(p[0].y, line == 0 ? 10.0 : fromContours[size_t(line - 1) * 3].y - 1.0) << line;
        // The text wvk arrives as k, v, w, so x falls along the list, while lzx and LTV arrive in
        // reading order and x rises.
        if (line == 1) { // the 2nd line from its end
            EXPECT_GT(p[0].x, p[1].x);
            EXPECT_GT(p[1].x, p[2].x);
        } else {
            EXPECT_LT(p[0].x, p[1].x);
            EXPECT_LT(p[1].x, p[2].x);
        }
    }
    // A list constructed with false is refused, although the same block filled the one constructed
    // with true.
    kdContourGroupList borrowed(false);
    EXPECT_FALSE(block->AppendOutlineGroups(borrowed));
}

TEST(TextOutlines, ExtentsAndDrawingFollowThePlacedOutlines)
{
    auto block = Make(u"lo\nk");
    // Moving the block before anything is measured shows that extents, contours and drawing all
    // take the placement into account.
    block->Transform(geMatrix3::translation({10, 20}));
    kdContourGroup contours(true);
    ASSERT_TRUE(block->AppendContours(contours, 0.01, nullptr));
    geBox2 expected;
    contours.GetBounds(expected);
    const geBox2& extents = block->GetExtents();
    EXPECT_NEAR(extents.min.x, expected.min.x, 0.01);
    EXPECT_NEAR(extents.max.x, expected.max.x, 0.01);
    EXPECT_NEAR(extents.min.y, expected.min.y, 0.01);
    EXPECT_NEAR(extents.max.y, expected.max.y, 0.01);

    testsupport::RecordingGraphicsView view;
    block->Draw(&view, nullptr, nullptr);
    const auto polylines = view.CallsOf("polyline");
    EXPECT_EQ(polylines.size(), 4u); // l, the two of o, k
    for (const auto& call : polylines) {
        EXPECT_FALSE(call.dotted);
        EXPECT_FALSE(call.xorMode);
        for (const gePoint2& p : call.points)
            EXPECT_TRUE(extents.isInsideOrOn(p, 0.01));
    }
    // Without clearing, the second query would also return the four polylines of the first drawing
    // and count 8.
    view.Clear();
    block->DrawTransformed(&view, geMatrix3::translation({-10, -20}), 0x00FF00, true);
    const auto moved = view.CallsOf("polyline");
    ASSERT_EQ(moved.size(), 4u);
    EXPECT_TRUE(moved[0].xorMode);
    EXPECT_EQ(moved[0].colour, 0x00FF00u);
    // The matrix acts on top of the block's own placement: a point that Draw put at x comes out at
    // x - 10, which undoes the earlier move by 10.
    EXPECT_NEAR(moved[0].points[0].x, polylines[0].points[0].x - 10, 1e-9);
}

TEST(TextBoxTest, AnEmptyLineDoesNotStopAWholeBlockTest)
{
    auto block = Make(u"ab\n\ncd");
    const geBox2 all = block->GetExtents();
    geBox2 around = all;
    around.inflate(0.1);
    EXPECT_TRUE(block->IsInBox(around, false, nullptr));
    EXPECT_TRUE(block->IsInBox(around, true, nullptr));
    // The box reaches down to y = -0.5, which takes in ab but not cd. The test for the whole block
    // (false) therefore fails, and the one satisfied by a part of it (true) succeeds.
    geBox2 topLine(gePoint2{all.min.x - 0.1, -0.5}, gePoint2{all.max.x + 0.1, all.max.y + 0.1});
    EXPECT_FALSE(block->IsInBox(topLine, false, nullptr));
    EXPECT_TRUE(block->IsInBox(topLine, true, nullptr));
    EXPECT_FALSE(block->IsInBox(geBox2(gePoint2{100, 100}, gePoint2{101, 101}), true, nullptr));
}

TEST(TextSnapping, OnlyPointsInsideTheGrownExtentsSnap)
{
    auto block = Make(u"l");
    const geBox2 extents = block->GetExtents();
    // The two queries lie 0.05005 and 0.025 to the right of the corner, just outside and well
    // inside the extents grown by 0.05. The result must be the corner itself, not the queried
    // point.
    const double tolerance = 0.05;
    kdSnapPoint snap;
    const gePoint2 corner = extents.max;
    EXPECT_FALSE(block->GetSnapPoint({corner.x + tolerance * 1.001, corner.y - 0.01}, tolerance, 1, 0, 0, 0, snap));
    ASSERT_TRUE(block->GetSnapPoint({corner.x + tolerance * 0.5, corner.y - 0.01}, tolerance, 1, 0, 0, 0, snap));
    EXPECT_EQ(snap.kind, kdSnapPoint::EndPoint);
    EXPECT_NEAR(snap.x, corner.x, 1e-9);
    EXPECT_NEAR(snap.y, corner.y, 1e-9);
}

TEST(TextHits, TheToleranceFollowsThePlacementsScale)
{
    auto block = Make(u"l");
    block->Transform(geMatrix3::scaling({2, 2}));
    const geBox2 extents = block->GetExtents();
    // The tolerance is meant in placed units. Applied unchanged to the unscaled letter it would
    // reach 0.2 after the doubling, and the case at 0.15 would wrongly hit; the case at 0.09
    // guards against a reach that is too short.
    const double tolerance = 0.1;
    const double midY = (extents.min.y + extents.max.y) / 2;
    struct Case {
        double distance;
        bool hit;
    };
    for (const Case& c : {Case{0.9 * tolerance, true}, Case{1.5 * tolerance, false}}) {
        // Halfway up the right side of the l, the nearest outline is the inside of a span, far
        // from its end points, so the hit lands on that side at the same height.
        kcHitTestQuery query(nullptr, {extents.max.x + c.distance, midY}, tolerance, kcHitTestQuery::TestSpans);
        EXPECT_EQ(block->HitTest(query), c.hit) << c.distance;
        if (!c.hit)
            continue;
        auto* hit = dynamic_cast<txtCursorHitInfo*>(query.result.get());
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->kind, kCursorHitInfo::Span);
        EXPECT_EQ(hit->object, block.get());
        EXPECT_EQ(hit->line, block->GetLine(0));
        EXPECT_EQ(hit->character, block->GetLine(0)->GetWord(0)->GetChar(0));
        EXPECT_NEAR(hit->hitPoint.x, extents.max.x, 1e-9);
        EXPECT_NEAR(hit->hitPoint.y, midY, 1e-9);
    }
    // The query is about 0.071 from the corner, within the tolerance of 0.1. With a mask of 0, as
    // in the last query, even a point exactly on the corner hits nothing.
    kcHitTestQuery corner(nullptr, extents.max + gePoint2{0.05, 0.05}, tolerance, kcHitTestQuery::TestNodes);
    ASSERT_TRUE(block->HitTest(corner));
    EXPECT_EQ(corner.result->kind, kCursorHitInfo::Node);
    kcHitTestQuery none(nullptr, extents.max, tolerance, 0);
    EXPECT_FALSE(block->HitTest(none));
}

} // namespace
