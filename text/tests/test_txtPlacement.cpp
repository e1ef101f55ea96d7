// Base curves, the cursor that walks them and where each character of a line is placed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"
#include "platform/Text.h"
#include "testsupport/AppScopes.h"
#include "text/tests/TextFixtures.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"

namespace {

// Walks base curves with a cursor and lays text blocks on them, checking where points and
// characters end up. The cursor tests use txtCurveCursor alone: Init ties it to a curve and a
// start, Advance moves it by a distance, and the point, segment or normal is read afterwards. The
// placement tests go through txtBlock: they set its curve, justification or follow setting, and
// Placements then collects the matrices that LayOutLine hands to its callback. Expected positions
// along a line are worked out from the measures of the characters themselves, so they do not
// depend on the metrics of the font.
std::unique_ptr<kdContour> Polyline(const std::vector<gePoint2>& points)
{
    auto c = std::make_unique<kdContour>(-1, 0.001);
    c->MoveTo2D(points[0]);
    for (size_t i = 1; i < points.size(); ++i)
        c->LineTo2D(points[i]);
    return c;
}

// Where each character's placement puts the glyph's centre, and the placement's rotation cosine.
struct Placed {
    gePoint2 centre;
    double cosine;
};
std::vector<Placed> Placements(const txtBlock& block, int lineIndex)
{
    std::vector<Placed> out;
    // Answering true for each character keeps the layout going to the end of the line.
    block.LayOutLine(*block.GetLine(lineIndex), nullptr, [&](txtChar&, txtWord&, const geMatrix3& m) {
        out.push_back({m * gePoint2{0, 0}, m[0].x});
        return true;
    });
    return out;
}

TEST(CurveCursor, WrappingRestartsFromTheCurveStartByTheStepModuloTheLength)
{
    txtBaseCurve curve({0, 0}, {10, 0});
    ASSERT_EQ(curve.GetTotalLength(), 10.0);
    struct Case {
        double from, step;
        bool wrap, answer;
        double at;
    };
    // A wrapped step counts from the curve's start and forgets the old position: from 8 by 5 lands
    // on 5, not on 13 - 10 = 3, and from 2 by -3 lands on -3 + 10 = 7, not on 9. Without wrapping
    // the cursor stops at the end it ran into and answers false, while landing exactly on an end,
    // as from 0 by 10, still answers true.
    const Case cases[] = {
        {2, 3, false, true, 5},   {8, 5, false, false, 10}, {8, 5, true, true, 5},   {0, 25, true, true, 5},
        {2, -3, false, false, 0}, {2, -3, true, true, 7},   {4, -4, false, true, 0}, {0, 10, false, true, 10},
    };
    for (const Case& c : cases) {
        txtCurveCursor cursor;
        cursor.Init(&curve, 0.0, 0);
        // Brings the cursor to the starting distance; only the next step is under test.
        cursor.Advance(c.from, false);
        EXPECT_EQ(cursor.Advance(c.step, c.wrap), c.answer) << c.from << " by " << c.step;
        EXPECT_DOUBLE_EQ(cursor.GetPoint().x, c.at) << c.from << " by " << c.step;
    }
    txtCurveCursor cursor;
    EXPECT_TRUE((cursor.Init(&curve, 2.0, 2), true));
    EXPECT_EQ(cursor.GetPoint(), (gePoint2{5, 2})); // the middle, moved along the normal
    // 0 and 2 are the start and the middle; 3 is no known position and is refused.
    EXPECT_FALSE(cursor.Restart(0.0, 3));
}

TEST(CurveCursor, HugeAndNonNumberStepsEndAtOnce)
{
    // Steps of stored characters: walking them length by length once took longer than any job.
    txtBaseCurve curve({0, 0}, {1e-5, 0});
    txtCurveCursor cursor;
    cursor.Init(&curve, 0.0, 0);
    EXPECT_TRUE(cursor.Advance(1e300, true));
    EXPECT_GE(cursor.GetDistance(), 0.0);
    EXPECT_LE(cursor.GetDistance(), 1e-5);
    EXPECT_TRUE(cursor.Advance(-1e300, true));
    // Such steps have no remainder by the length, so they are refused even with wrapping on.
    EXPECT_FALSE(cursor.Advance(std::nan(""), true));
    EXPECT_FALSE(cursor.Advance(INFINITY, true));
    // A distance that had become NaN would fail this comparison, so it also shows that the refused
    // steps left a usable position.
    EXPECT_LE(cursor.GetDistance(), 1e-5);
}

TEST(CurveCursor, TheCursorStepsOverSegmentsBothWays)
{
    // The contour is destroyed at the end of this statement, so the curve must not depend on it
    // afterwards. The segments are 3, 4 and 3 long, 10 in all.
    txtBaseCurve curve(Polyline({{0, 0}, {3, 0}, {3, 4}, {0, 4}}).get());
    EXPECT_EQ(curve.GetSegmentCount(), 3);
    txtCurveCursor cursor;
    cursor.Init(&curve, 0.0, 0);
    // 5 is the whole first segment and 2 of the second.
    EXPECT_TRUE(cursor.Advance(5.0, false));
    EXPECT_EQ(cursor.GetSegment(), 1);
    EXPECT_EQ(cursor.GetPoint(), (gePoint2{3, 2}));
    EXPECT_EQ(cursor.GetNormal(), (gePoint2{-1, 0})); // left of the way up
    // Back from distance 5 to 1, across the corner into the first segment.
    EXPECT_TRUE(cursor.Advance(-4.0, false));
    EXPECT_EQ(cursor.GetSegment(), 0);
    EXPECT_EQ(cursor.GetPoint(), (gePoint2{1, 0}));
    cursor.MoveToEnd();
    EXPECT_EQ(cursor.GetPoint(), (gePoint2{0, 4}));
    // Half of the length of 10 is 5, the point reached by the first step.
    EXPECT_EQ(curve.GetMidPoint(), (gePoint2{3, 2}));
}

TEST(CurveCursor, TheSmoothNormalReachesFurtherInMillimetreJobs)
{
    txtBaseCurve curve(Polyline({{0, 0}, {1, 0}, {1, 1}}).get());
    for (bool metric : {true, false}) {
        testsupport::ScopedUnits units(metric);
        txtCurveCursor cursor;
        cursor.Init(&curve, 0.0, 0);
        cursor.Advance(0.98, false); // 0.02 before the corner: within 0.0254, beyond 0.001
        const gePoint2 n = cursor.GetSmoothNormal();
        if (metric) {
            // Half way between the normals (0, 1) and (-1, 0) of the two segments, at unit length.
            EXPECT_NEAR(n.x, -std::sqrt(0.5), 1e-12);
            EXPECT_NEAR(n.y, std::sqrt(0.5), 1e-12);
        } else {
            EXPECT_EQ(n, (gePoint2{0, 1}));
        }
        // 0.98 + 0.019 puts the cursor 0.001 before the corner.
        cursor.Advance(0.019, false); // within the last hundredth: smoothed either way
        EXPECT_NEAR(cursor.GetSmoothNormal().x, -std::sqrt(0.5), 1e-12);
    }
}

TEST(Placement, TextLongerThanItsCurveWrapsToTheStart)
{
    auto font = text_test::DejaVu();
    txtBlock block(u"HH", *font, {0, 0}, {1, 0}, false);
    block.SetBaseCurve(std::make_unique<txtBaseCurve>(gePoint2{0, 0}, gePoint2{1.2, 0}));
    const auto placed = Placements(block, 0);
    ASSERT_EQ(placed.size(), 2u);
    // Both characters are an "H", so the measures of the first serve for the second too.
    const txtChar& h = *block.GetLine(0)->GetWord(0)->GetChar(0);
    EXPECT_DOUBLE_EQ(placed[0].centre.x, h.GetGlyphWidth() / 2);
    // The second passes the end: placed at its step from the pen, counted from the start.
    EXPECT_DOUBLE_EQ(placed[1].centre.x, h.GetCentreOffset());
}

TEST(Placement, JustificationPlacesTheLineOnTheCurve)
{
    auto font = text_test::DejaVu();
    txtBlock block(u"HH", *font, {0, 0}, {1, 0}, false);
    const double width = block.GetLine(0)->GetWidth();
    const double half = block.GetLine(0)->GetWord(0)->GetChar(0)->GetGlyphWidth() / 2;
    block.SetJustification(txtBlock::Right);
    // The block's own base curve is 3000 long. The last character's centre lies half a glyph
    // before its end.
    EXPECT_NEAR(Placements(block, 0)[1].centre.x, 3000.0 - half, 1e-9); // ends on the curve's end
    block.SetJustification(txtBlock::Centre);
    // The line starts half its width before the middle at 1500, and the first centre is half a
    // glyph further on.
    EXPECT_NEAR(Placements(block, 0)[0].centre.x, 1500.0 - width / 2 + half, 1e-9);
    // A right-justified line longer than its curve starts at the curve's start.
    block.SetJustification(txtBlock::Right);
    // The curve is 1 long, shorter than the two characters, so ending the line on its end would
    // put the start before the curve.
    block.SetBaseCurve(std::make_unique<txtBaseCurve>(gePoint2{0, 0}, gePoint2{1, 0}));
    EXPECT_DOUBLE_EQ(Placements(block, 0)[0].centre.x, half);
}

TEST(Placement, FollowingACircleTurnsCharactersAndOtherwiseTheyStayUpright)
{
    auto font = text_test::DejaVu();
    txtBlock block(u"H", *font, {0, 0}, {1, 0}, false);
    std::unique_ptr<kdContour> circle = CreateCircleContour(0, 0, 10, 0.001, 0);
    circle->Reverse(); // clockwise from the top
    block.SetBaseCurve(std::make_unique<txtBaseCurve>(circle.get()));
    block.SetJustification(txtBlock::Centre); // half way round: the bottom
    auto placed = Placements(block, 0);
    // The tolerance is wide because the circle is only approximated.
    EXPECT_NEAR(placed[0].centre.y, -10, 1e-3);
    EXPECT_NEAR(placed[0].cosine, -1, 1e-3); // upside down
    block.SetFollowCurve(false);
    placed = Placements(block, 0);
    // The place on the curve is the same as before; only the turn is dropped.
    EXPECT_NEAR(placed[0].centre.y, -10, 1e-3);
    EXPECT_EQ(placed[0].cosine, 1.0);
}

TEST(Placement, LinesGoDownAndAVerticalBlocksSecondLineLiesOnTheRight)
{
    auto font = text_test::DejaVu();
    txtBlock across(u"A\nB", *font, {0, 0}, {1, 0}, false);
    // The pitch between lines is 1.5 here, and it counts downwards.
    EXPECT_NEAR(Placements(across, 1)[0].centre.y, -1.5, 1e-12);
    txtBlock down(u"A\nB", *font, {0, 0}, {0, -1}, true);
    const auto first = Placements(down, 0), second = Placements(down, 1);
    EXPECT_NEAR(first[0].centre.x, 0.0, 1e-12);
    // The same pitch of 1.5, now to the right, as the text runs down.
    EXPECT_NEAR(second[0].centre.x, 1.5, 1e-12);
    EXPECT_GT(second[0].centre.x, first[0].centre.x);
}

TEST(LineMeasures, ScalingChangesSizeAndPitchApart)
{
    auto font = text_test::DejaVu();
    txtBlock block(u"H H", *font, {0, 0}, {1, 0}, false);
    txtLine& line = *block.GetLine(0);
    const txtChar& h = *line.GetWord(0)->GetChar(0);
    // The space is a word of its own between the two "H" words.
    const txtChar& space = *line.GetWord(1)->GetChar(0);
    // Copied before scaling, because the references above show the changed values afterwards.
    const double width = h.GetGlyphWidth(), advance = h.GetAdvance(), spaceAdvance = space.GetAdvance();
    // The measures end up with different factors: 2 for the glyph's width, 3 for its height and
    // its advance, 0.5 for the advance of the space.
    line.Scale(2.0, 3.0, 1.0, 0.5, 1.5);
    EXPECT_DOUBLE_EQ(h.GetGlyphWidth(), 2 * width);
    EXPECT_DOUBLE_EQ(h.GetAdvance(), 3 * advance);
    EXPECT_DOUBLE_EQ(space.GetAdvance(), 0.5 * spaceAdvance);
    EXPECT_DOUBLE_EQ(h.GetHeight(), 3.0);
    EXPECT_NEAR(h.GetOutlineBox().height(), 3.0, 1e-9);
    EXPECT_DOUBLE_EQ(line.GetYScale(), 3.0);
    line.AddLetterSpacing(0.25);
    // Letter spacing is added to the pitch after scaling and is not multiplied by it.
    EXPECT_DOUBLE_EQ(h.GetPitch(), 3 * advance + 0.25);
}

} // namespace
