// Text on arcs and curves: the arc layout's curve, its handles and drags, flipping, wrapping text
// on another object's contour, fitting and growing the curve, and the layout's stored form.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadObjectList.h"
#include "foundation/ge/geMatrix3.h"
#include "geometry/kdContour.h"
#include "testsupport/RecordBytes.h"
#include "testsupport/TestEnvironment.h"
#include "text/tests/KorvaneFixtures.h"
#include "text/txtArcText.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"

using testsupport::Bytes;
using testsupport::LoadRecordThrows;
using testsupport::StoredRecord;

namespace {

constexpr double Pi = 3.141592653589793;

// The small engraving face at size 10: capitals 10 high, "A" 10 wide, "O" 8.
std::unique_ptr<txtKorvaneFont> Face()
{
    static const std::string path =
        text_test::WriteFace(*text_test::SmallFace("Small"), testsupport::FreshFolder("arc-face") / "small.kfont");
    auto font = std::make_unique<txtKorvaneFont>(path, 10.0, true);
    EXPECT_FALSE(font->HasFailed());
    font->SetSize(10.0);
    return font;
}

// Straight text whose base curve is as long as its first line, with an arc layout.
std::unique_ptr<txtBlock> ArcBlock(const std::u16string& text = u"AOAOA")
{
    auto font = Face();
    auto block = std::make_unique<txtBlock>(text, *font, gePoint2{0, 0}, gePoint2{1, 0}, false);
    block->SetStraightBaseCurveLength(block->GetLine(0)->GetWidth());
    EXPECT_TRUE(block->CreateArcText());
    return block;
}

std::vector<gePoint2> Centres(const txtBlock& block)
{
    std::vector<gePoint2> out;
    for (const auto& line : block.GetLines())
        block.LayOutLine(*line, nullptr, [&](txtChar&, txtWord&, const geMatrix3& m) {
            out.push_back(m * gePoint2{0, 0});
            return true;
        });
    return out;
}

void ExpectSamePlaces(const std::vector<gePoint2>& a, const std::vector<gePoint2>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-9) << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1e-9) << i;
    }
}

double Degrees(const gePoint2& v) { return std::atan2(v.y, v.x) * 180.0 / Pi; }

} // namespace

TEST(ArcText, TooSmallACircleGetsTheMinimumRadius)
{
    auto block = ArcBlock();
    txtArcText& arc = *block->GetArcText();
    const double w = block->GetLine(0)->GetWidth();
    ASSERT_GT(w, 0.0);
    arc.SetArc(w / 20.0, {0, -1}, {0, 0});
    ASSERT_TRUE(arc.RebuildBaseCurve());
    EXPECT_DOUBLE_EQ(arc.GetRadius(), 1.001 * w / (2 * Pi));
    // Just under the whole circle: the curve's ends nearly meet.
    const txtBaseCurve& curve = *block->GetBaseCurve();
    EXPECT_NEAR(curve.GetTotalLength(), w, 1e-3 * w);
    EXPECT_LT((curve.GetPoints().front() - curve.GetPoints().back()).length(), 0.01 * w);
    // Every point on the circle, the text starting on the left of the anchor's direction.
    for (const gePoint2& p : curve.GetPoints())
        EXPECT_NEAR((p - arc.GetCentre()).length(), arc.GetRadius(), 1e-9);
}

TEST(ArcText, BendingByTheTopHandle)
{
    struct Case {
        const char* what;
        double above; // how far above the top of the text handle 1 is dragged
        bool straight;
    };
    const Case cases[] = {{"below the baseline", -15.0, true},
                          {"a little", 3.0, false},
                          {"far above", 500.0, false},
                          {"farther still", 5000.0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto block = ArcBlock();
        txtArcText& arc = *block->GetArcText();
        const double w = block->GetLine(0)->GetWidth();
        const double h = arc.GetHeight();
        const gePoint2 handle = arc.GetHandlePoint(txtArcText::BendAbove);
        EXPECT_NEAR(handle.x, w / 2.0, 1e-9);
        EXPECT_NEAR(handle.y, h, 1e-9);
        const gePoint2 got = arc.DragHandle(txtArcText::BendAbove, handle + gePoint2(0.3, c.above), false, {});
        EXPECT_FALSE(got.isUnset());
        if (c.straight) {
            EXPECT_EQ(arc.GetRadius(), 0.0);
            EXPECT_NEAR(block->GetBaseCurve()->GetPoints().front().y, 0.0, 1e-9);
            EXPECT_NEAR(block->GetBaseCurve()->GetPoints().back().y, 0.0, 1e-9);
            continue;
        }
        // The circle through the line's ends and the anchor, held at the half-turn radius.
        const double d = std::min(c.above, w / Pi);
        EXPECT_NEAR(arc.GetRadius(), (w * w / 4 + d * d) / (2 * d), 1e-6);
        // The text's start stays on its baseline.
        EXPECT_NEAR(block->GetLine(0)->GetStartPoint().y, 0.0, 1e-9);
        EXPECT_GT(block->GetBaseCurve()->GetMidPoint().y, 0.0);
        EXPECT_NEAR((arc.GetAnchor() - arc.GetCentre()).length(), arc.GetRadius(), 1e-9);
    }
}

TEST(ArcText, BendingBelowHangsTheTextUnderAFlippedArc)
{
    auto block = ArcBlock();
    txtArcText& arc = *block->GetArcText();
    const gePoint2 handle = arc.GetHandlePoint(txtArcText::BendBelow);
    arc.DragHandle(txtArcText::BendBelow, handle + gePoint2(0, -4), false, {});
    EXPECT_TRUE(arc.IsFlipped());
    EXPECT_GT(arc.GetRadius(), 0.0);
    EXPECT_GT(arc.GetCentre().y, arc.GetAnchor().y); // the circle's centre above the text
    // Dragged back above, the text is straight again where it was.
    const gePoint2 back =
        arc.DragHandle(txtArcText::BendBelow, arc.GetHandlePoint(txtArcText::BendBelow) + gePoint2(0, 50), false, {});
    EXPECT_FALSE(arc.IsFlipped());
    EXPECT_EQ(arc.GetRadius(), 0.0);
    EXPECT_NEAR(back.y, arc.GetHeight(), 1e-6); // handle 1, the top middle
    EXPECT_NEAR(block->GetLine(0)->GetStartPoint().y, 0.0, 1e-6);
}

TEST(ArcText, RotatingWithSnapPutsTheMiddleOnFifteenDegrees)
{
    for (const gePoint2 to : {gePoint2(40, 90), gePoint2(-70, 20), gePoint2(10, -80), gePoint2(-33, -61)}) {
        auto block = ArcBlock();
        txtArcText& arc = *block->GetArcText();
        arc.SetArc(60.0, {25, -60}, {25, 0});
        ASSERT_TRUE(arc.RebuildBaseCurve());
        const double radius = arc.GetRadius();
        arc.DragHandle(txtArcText::RotateStart, arc.GetCentre() + to, true, {});
        const double angle = Degrees(arc.GetAnchor() - arc.GetCentre());
        EXPECT_NEAR(std::remainder(angle, 15.0), 0.0, 1e-9) << angle;
        EXPECT_NEAR((arc.GetAnchor() - arc.GetCentre()).length(), radius, 1e-9);
        // The text's middle is where the anchor went.
        const gePoint2 middle = block->GetBaseCurve()->GetMidPoint();
        EXPECT_NEAR(Degrees(middle - arc.GetCentre()), angle, 0.5);
    }
    // Without snap the text turns by the drag's angle.
    auto block = ArcBlock();
    txtArcText& arc = *block->GetArcText();
    arc.SetArc(60.0, {25, -60}, {25, 0});
    arc.RebuildBaseCurve();
    const gePoint2 handle = arc.GetHandlePoint(txtArcText::RotateEnd);
    const gePoint2 turned = geMatrix3::rotation(-20.0, arc.GetCentre()) * handle;
    arc.DragHandle(txtArcText::RotateEnd, turned, false, {});
    EXPECT_NEAR(Degrees(arc.GetAnchor() - arc.GetCentre()), 70.0, 1e-9);
}

TEST(ArcText, ResizingInsideTheMinimumGivesTheMinimum)
{
    auto block = ArcBlock();
    txtArcText& arc = *block->GetArcText();
    arc.SetArc(60.0, {25, -60}, {25, 0});
    arc.RebuildBaseCurve();
    const double minimum = arc.GetMinimumRadius();
    arc.DragHandle(txtArcText::ResizeStart, arc.GetCentre() + gePoint2(0.5, 0.5), false, {});
    EXPECT_DOUBLE_EQ(arc.GetRadius(), minimum);
    arc.DragHandle(txtArcText::ResizeEnd, arc.GetCentre() + gePoint2(-30, 40), false, {});
    EXPECT_DOUBLE_EQ(arc.GetRadius(), 50.0);
    EXPECT_NEAR(Degrees(arc.GetAnchor() - arc.GetCentre()), 90.0, 1e-9); // the anchor keeps its direction
    // A straight text has no resize handle.
    arc.ResetKeepingPlace();
    EXPECT_TRUE(arc.DragHandle(txtArcText::ResizeEnd, {3, 3}, false, {}).isUnset());
}

TEST(ArcText, HandlesAndHits)
{
    auto one = ArcBlock();
    txtArcText& arc = *one->GetArcText();
    arc.SetArc(60.0, {25, -60}, {25, 0});
    arc.RebuildBaseCurve();
    for (int kind = txtArcText::BendAbove; kind <= txtArcText::Move; ++kind) {
        const gePoint2 h = arc.GetHandlePoint(kind);
        if (kind == txtArcText::BendBelow) {
            EXPECT_TRUE(h.isUnset()); // only straight or flipped text has it
            continue;
        }
        ASSERT_FALSE(h.isUnset()) << kind;
        gePoint2 at;
        EXPECT_EQ(arc.HitTestHandles(h + gePoint2(0.01, 0), 0.05, &at), kind);
        EXPECT_EQ(at.x, h.x);
    }
    EXPECT_EQ(arc.HitTestHandles({500, 500}, 0.05), txtArcText::None);

    // In a block of two lines only the middle handle is hit.
    auto two = ArcBlock(u"AOA\nOA");
    ASSERT_EQ(two->GetLineCount(), 2);
    txtArcText& arc2 = *two->GetArcText();
    EXPECT_EQ(arc2.HitTestHandles(arc2.GetHandlePoint(txtArcText::BendAbove), 0.05), txtArcText::None);
    EXPECT_EQ(arc2.HitTestHandles(arc2.GetHandlePoint(txtArcText::Move), 0.05), txtArcText::Move);

    // Handles follow the block's transform; a drag is read back through it.
    one->Transform(geMatrix3::translation({100, 0}));
    const gePoint2 moved = arc.GetHandlePoint(txtArcText::Move);
    EXPECT_EQ(arc.HitTestHandles(moved, 0.05), txtArcText::Move);
    const gePoint2 got = arc.DragHandle(txtArcText::Move, moved + gePoint2(7, 1), true, moved);
    EXPECT_NEAR(got.x, moved.x + 7, 1e-9); // locked to the wider axis
    EXPECT_NEAR(got.y, moved.y, 1e-9);
    EXPECT_NEAR(arc.GetCentre().x, 32.0, 1e-9);

    // Selected, the handles 1 to 6 widen the extents.
    const geBox2 plain = one->GetExtents();
    one->SetSelected(true);
    one->InvalidateExtents();
    EXPECT_GE(one->GetExtents().max.y, arc.GetHandlePoint(txtArcText::RotateStart).y - 1e-9);
    EXPECT_GT(one->GetExtents().max.y, plain.max.y);
}

TEST(ArcText, FlipThenResetLeavesTheTextWhereItWas)
{
    auto block = ArcBlock();
    txtArcText& arc = *block->GetArcText();
    const std::vector<gePoint2> before = Centres(*block);
    const double h = arc.GetHeight();
    ASSERT_TRUE(arc.Flip());
    EXPECT_TRUE(arc.IsFlipped());
    EXPECT_NEAR(block->GetBaseCurve()->GetPoints().front().y, h, 1e-9); // the curve along the top
    EXPECT_DOUBLE_EQ(block->GetLineOffset(block->GetLine(0)), h);
    ExpectSamePlaces(Centres(*block), before);
    EXPECT_FALSE(arc.Flip()); // once only
    arc.ResetKeepingPlace();
    EXPECT_FALSE(arc.IsFlipped());
    EXPECT_DOUBLE_EQ(block->GetLineOffset(block->GetLine(0)), 0.0);
    ExpectSamePlaces(Centres(*block), before);
}

TEST(TextOnCurve, WrappingSetsTheFirstLineByTheAlignmentCode)
{
    auto font = Face();
    txtBlock probe(u"AOA", *font, {0, 0}, {1, 0}, false);
    const double h = probe.GetLine(0)->GetFontHeight();
    const double t = probe.GetLine(0)->GetInkTop();
    struct Case {
        int32_t code;
        double baseline; // y of the baseline under a horizontal curve at y = 0
    };
    const double d = 2.0;
    const Case cases[] = {{0, d}, {1, d - h / 2}, {2, d - t / 2}, {3, -d - h}, {4, -d - t}, {9, -d}};
    for (const Case& c : cases) {
        txtBlock block(u"AOA", *font, {0, 0}, {1, 0}, false);
        block.Transform(geMatrix3::rotation(30, {0, 0}));
        kcCadContour line(text_test::Stroke({{0, 0}, {200, 0}}));
        ASSERT_TRUE(block.WrapOnCurve(line, false, 1.0, false, c.code, d)) << c.code;
        EXPECT_FALSE(block.HasTransform());
        EXPECT_TRUE(block.IsWrappedOnCurve());
        EXPECT_EQ(block.GetAlignmentCode(), c.code);
        EXPECT_EQ(block.GetSourceId(), line.GetId());
        EXPECT_NEAR(block.GetLine(0)->GetStartPoint().y, c.baseline, 1e-9) << c.code;
    }
    // Code 1 at distance 0: the line runs through the middle of the font height.
    txtBlock block(u"AOA", *font, {0, 0}, {1, 0}, false);
    kcCadContour line(text_test::Stroke({{0, 0}, {200, 0}}));
    block.WrapOnCurve(line, false, 1.0, false, 1, 0.0);
    EXPECT_NEAR(block.GetLine(0)->GetStartPoint().y, -h / 2, 1e-9);
    // Reversed, the text runs the other way along the contour.
    block.WrapOnCurve(line, false, 1.0, true, 0, 0.0);
    EXPECT_NEAR(block.GetLine(0)->GetStartPoint().x, 200.0, 1e-9);
    // A blank text wraps nothing; an object without a contour leaves the curve.
    txtBlock blank(u"   ", *font, {0, 0}, {1, 0}, false);
    EXPECT_FALSE(blank.WrapOnCurve(line, false, 1.0, false, 0, 0.0));
    txtBlock other(u"AO", *font, {0, 0}, {1, 0}, false);
    kcCadContour empty;
    EXPECT_FALSE(other.SetBaseCurveFromObject(empty, false));
}

TEST(TextOnCurve, LongTextShrinksToItsCurveOrGrowsIt)
{
    auto font = Face();
    // Wrapped, over 0.999 of the curve: fitted to it.
    txtBlock wrapped(u"AOAOAOA", *font, {0, 0}, {1, 0}, false);
    const double w = wrapped.GetLine(0)->GetWidth();
    kcCadContour shortLine(text_test::Stroke({{0, 0}, {0.9995 * w, 0}}));
    wrapped.WrapOnCurve(shortLine, false, 1.0, false, 0, 0.0);
    EXPECT_NEAR(wrapped.GetLine(0)->GetWidth(), 0.9995 * w / 1.01, 1e-9 * w);
    // Fitting to a fraction of the curve, clamped to 0.01 to 1.
    kcCadContour longLine(text_test::Stroke({{0, 0}, {4 * w, 0}}));
    txtBlock fitted(u"AOAOAOA", *font, {0, 0}, {1, 0}, false);
    fitted.WrapOnCurve(longLine, true, 0.5, false, 0, 0.0);
    EXPECT_NEAR(fitted.GetLine(0)->GetWidth(), 0.5 * 4 * w / 1.01, 1e-9 * w);
    fitted.FitToCurve(7.0);
    EXPECT_NEAR(fitted.GetLine(0)->GetWidth(), 4 * w / 1.01, 1e-9 * w);

    // Not wrapped, over 0.99 of its straight curve: the curve grows to 1.1 times the line.
    for (const auto justification : {txtBlock::Left, txtBlock::Right, txtBlock::Centre}) {
        txtBlock plain(u"AOAOAOA", *font, {0, 0}, {1, 0}, false);
        plain.SetStraightBaseCurveLength(0.995 * w);
        ASSERT_TRUE(plain.SetJustification(justification));
        const gePoint2 start = plain.GetBaseCurve()->GetPoints().front();
        const gePoint2 end = plain.GetBaseCurve()->GetEndPoint();
        plain.GetLine(0)->CheckBaseCurveLength();
        EXPECT_NEAR(plain.GetBaseCurve()->GetTotalLength(), 1.1 * w, 1e-9 * w) << justification;
        // The justification's anchor point stays.
        const gePoint2 anchor = justification == txtBlock::Left    ? start
                                : justification == txtBlock::Right ? end
                                                                   : (start + end) * 0.5;
        const txtBaseCurve& grown = *plain.GetBaseCurve();
        const gePoint2 now = justification == txtBlock::Left    ? grown.GetPoints().front()
                             : justification == txtBlock::Right ? grown.GetEndPoint()
                                                                : grown.GetMidPoint();
        EXPECT_NEAR(now.x, anchor.x, 1e-9) << justification;
    }
    // Under 0.99 nothing changes.
    txtBlock roomy(u"AOA", *font, {0, 0}, {1, 0}, false);
    roomy.GetLine(0)->CheckBaseCurveLength();
    EXPECT_DOUBLE_EQ(roomy.GetBaseCurve()->GetTotalLength(), 3000.0);
}

TEST(ArcText, StoredFormAndCopies)
{
    auto block = ArcBlock();
    txtArcText& arc = *block->GetArcText();
    arc.SetArc(60.0, {25, -60}, {25, 0});
    arc.RebuildBaseCurve();
    const Bytes expected = Bytes().i32(1).f64(60.0).f64(0.0).u8(0).f64(25).f64(-60).f64(25).f64(0);
    EXPECT_EQ(StoredRecord(arc), expected.data);

    txtArcText read;
    Bytes flipped = Bytes().i32(1).f64(-7.5).f64(3.25).u8(1).f64(1).f64(2).f64(3).f64(4);
    testsupport::LoadRecord(read, flipped.data);
    EXPECT_EQ(read.GetRadius(), -7.5);
    EXPECT_EQ(read.GetReserved(), 3.25);
    EXPECT_TRUE(read.IsFlipped());
    EXPECT_EQ(read.GetCentre().y, 2.0);
    EXPECT_EQ(read.GetAnchor().x, 3.0);
    EXPECT_EQ(StoredRecord(read), flipped.data);
    for (int32_t version : {0, 2})
        EXPECT_EQ(LoadRecordThrows(read, Bytes().i32(version).f64(1).data), "txtArcText::Serialize - wrong version");

    // A copy of the block carries a copy of the layout, bound to the copy.
    std::unique_ptr<kcCadObject> clone = block->Clone();
    auto* copy = dynamic_cast<txtBlock*>(clone.get());
    ASSERT_TRUE(copy && copy->HasArcText());
    EXPECT_EQ(copy->GetArcText()->GetBlock(), copy);
    EXPECT_EQ(copy->GetArcText()->GetRadius(), 60.0);
    EXPECT_EQ(StoredRecord(*copy->GetArcText()), expected.data);
    auto parts = block->SplitIntoLines();
    ASSERT_TRUE(parts);
    auto* part = dynamic_cast<txtBlock*>(parts->GetHead());
    ASSERT_TRUE(part && part->HasArcText());
    EXPECT_EQ(part->GetArcText()->GetBlock(), part);

    // A block without lines gets no layout.
    txtBlock empty;
    EXPECT_FALSE(empty.CreateArcText());
    EXPECT_FALSE(empty.HasArcText());
}

TEST(TextOnCurve, JustificationFollowingAndSpacingEdits)
{
    auto font = Face();
    txtBlock blank(u"   ", *font, {0, 0}, {1, 0}, false);
    EXPECT_FALSE(blank.SetJustification(txtBlock::Right));
    EXPECT_FALSE(blank.SetFollowCurve(false));
    EXPECT_EQ(blank.GetJustification(), txtBlock::Left);
    EXPECT_TRUE(blank.GetFollowCurve());
    txtBlock vertical(u"AO", *font, {0, 0}, {0, -1}, true);
    EXPECT_TRUE(vertical.SetJustification(txtBlock::Centre));
    EXPECT_EQ(vertical.GetJustification(), txtBlock::Left);

    // Widened spacing that runs past the curve grows it, when asked to check.
    txtBlock block(u"AOA", *font, {0, 0}, {1, 0}, false);
    const double w = block.GetLine(0)->GetWidth();
    block.SetStraightBaseCurveLength(1.2 * w);
    const int32_t revision = block.GetRevision();
    block.ScaleSpacing(1.0, 1.0, 2.0, 1.0, false);
    EXPECT_NEAR(block.GetLine(0)->GetWidth(), 2 * w, 1e-9 * w);
    EXPECT_NEAR(block.GetBaseCurve()->GetTotalLength(), 1.2 * w, 1e-9 * w);
    block.ScaleSpacing(1.0, 1.0, 1.0, 1.0, true);
    EXPECT_NEAR(block.GetBaseCurve()->GetTotalLength(), 2.2 * w, 1e-9 * w);
    EXPECT_GT(block.GetRevision(), revision);
}
