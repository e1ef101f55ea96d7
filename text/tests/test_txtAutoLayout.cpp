// Automatic layout: constraints and their stored form, the fitting measures, fitting into a box,
// placing at an anchor, blocks built from the text settings, and splitting such blocks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cad/kcCadDimensioningObject.h"
#include "cad/kcCadObjectList.h"
#include "cad/txtAutoLayoutData.h"
#include "platform/Text.h"
#include "testsupport/AppScopes.h"
#include "testsupport/RecordBytes.h"
#include "text/tests/TextFixtures.h"
#include "text/txtBaseCurve.h"
#include "text/txtBlock.h"
#include "text/txtConstraints.h"

using testsupport::Bytes;
using testsupport::LoadRecord;
using testsupport::LoadRecordThrows;
using testsupport::StoredRecord;

namespace {

// Builds the blocks that are measured, fitted or placed directly, without going through
// txtAutoLayoutData. The size sets the line height: at 10.0 the lines come out 10 high.
std::unique_ptr<txtBlock> Make(const std::string& text, double size = 1.0) { return text_test::MakeBlock(text, size); }

// Sets just the font name, so a test has to add one of two groups before CreateTextBlock succeeds:
// a height and an anchor, or autoLayout with a text box.
txtAutoLayoutData Settings()
{
    txtAutoLayoutData settings;
    settings.fontName = "DejaVu Sans";
    return settings;
}

// Narrows the object that CreateTextBlock returns to a txtBlock. The cast comes before the
// release, so an object of another type is still owned and destroyed on the early return. A
// refused build is null already, and casting null gives null, so it takes the same way out.
std::unique_ptr<txtBlock> Built(const txtAutoLayoutData& settings, const std::string& text)
{
    std::unique_ptr<kcCadObject> object = settings.CreateTextBlock(text);
    auto* block = dynamic_cast<txtBlock*>(object.get());
    if (!block)
        return nullptr;
    // Ownership is given up here and taken over on the next line through the same object's
    // txtBlock pointer, so the two smart pointers don't both delete it.
    object.release();
    return std::unique_ptr<txtBlock>(block);
}

// Compares the coordinates one by one, so a failure shows which axis is off. The tolerance allows
// for rounding in positions that are sums of offsets and widths.
void ExpectNear(const gePoint2& a, const gePoint2& b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}

} // namespace

TEST(TextConstraints, MarginCodesGiveTheBandLeftInTheBox)
{
    const geBox2 box({0, 0}, {100, 40});
    struct Case {
        int32_t code;
        double bandWidth;
        double bandHeight;
    };
    // Code 1 takes a tenth of the box on either side: 100 - 10 - 10 = 80 wide and 40 - 4 - 4 = 32
    // high. Code 2 takes a fifth: 100 - 20 - 20 = 60 and 40 - 8 - 8 = 24. The codes -1 and 7 match
    // no margins, so a new object stays at zero margins and the whole box is left.
    for (const Case& c : {Case{0, 100, 40}, Case{1, 80, 32}, Case{2, 60, 24}, Case{-1, 100, 40}, Case{7, 100, 40}}) {
        SCOPED_TRACE(c.code);
        const txtConstraints constraints(c.code, 0, 0, 0);
        EXPECT_EQ(constraints.GetMarginCode(), c.code);
        EXPECT_DOUBLE_EQ(box.width() - constraints.GetLeftMargin(box) - constraints.GetRightMargin(box), c.bandWidth);
        EXPECT_DOUBLE_EQ(box.height() - constraints.GetTopMargin(box) - constraints.GetBottomMargin(box), c.bandHeight);
        // A default-constructed box has no size to take a share of, so the margin is zero for
        // every code in the table.
        EXPECT_EQ(constraints.GetLeftMargin(geBox2()), 0.0);
    }
    // A code that is no margin code keeps the margins it finds.
    txtConstraints constraints(2, 0, 0, 0);
    // The code is stored although it sets no margins, so the fifth from code 2 stays in force: 0.2
    // x 40 = 8 at the top.
    constraints.SetMarginCode(5);
    EXPECT_EQ(constraints.GetMarginCode(), 5);
    EXPECT_DOUBLE_EQ(constraints.GetTopMargin(box), 8.0);
    EXPECT_FALSE(constraints.GetTop().absolute);
}

TEST(TextConstraints, StoredFormIsCodesThenFourMarginValues)
{
    Bytes expected;
    // The version comes first, then the vertical code 2 and the horizontal code 3, which differ so
    // that a swap would show. The constructor takes the margin code first, while the record holds
    // it last.
    expected.i32(1).i32(2).i32(3).i32(1).i32(1);
    // A margin value is its own small record: a version byte, the share as a double and a flag
    // byte.
    for (int i = 0; i < 4; ++i)
        expected.u8(1).f64(0.1).u8(0);
    txtConstraints constraints(1, 2, 3, 1);
    EXPECT_EQ(StoredRecord(constraints), expected.data);

    txtConstraints read;
    LoadRecord(read, expected.data);
    EXPECT_EQ(read.GetVerticalCode(), 2);
    EXPECT_EQ(read.GetHorizontalCode(), 3);
    EXPECT_EQ(read.GetJustification(), 1);
    EXPECT_EQ(read.GetMarginCode(), 1);
    // Writing the object again also checks the four margin values, which the getters above don't
    // look at.
    EXPECT_EQ(StoredRecord(read), expected.data);

    Bytes newer;
    newer.i32(2).i32(0).i32(0).i32(0).i32(0);
    EXPECT_EQ(LoadRecordThrows(read, newer.data), "txtConstraints::Serialize - wrong version");
    Bytes value;
    // The outer version is right here and the first margin value carries version 2, so the refusal
    // has to come from the nested record and name its class.
    value.i32(1).i32(0).i32(0).i32(0).i32(0).u8(2).f64(0).u8(1);
    EXPECT_EQ(LoadRecordThrows(read, value.data), "txtConstraintValue::Serialize - wrong version");
    Bytes cut;
    // The record stops before the flag byte of the first margin value. The test fixes no message
    // for running out of data, just that something is thrown.
    cut.i32(1).i32(0).i32(0).i32(0).i32(0).u8(1).f64(0);
    EXPECT_NE(LoadRecordThrows(read, cut.data), "nothing thrown");
}

TEST(TextFitMeasures, SpaceStretchAndLetterSpacingMakeTheWidestLineTheWidth)
{
    auto block = Make("ab cd\nx");
    // The first line is the wider of the two, so the target is twice its width and the uniform
    // factor is exactly 2.
    const double w = 2 * block->GetMaxLineWidth();
    EXPECT_DOUBLE_EQ(block->GetWidthFitScale(w), 2.0);
    // Here the letters keep their width and the one space must take up the whole missing half of
    // w, so its factor has to be above 1. It must be measured before the line is scaled, since
    // scaling changes the widths it is worked out from.
    const double stretch = block->GetSpaceStretch(w);
    EXPECT_GT(stretch, 1.0);
    block->GetLine(0)->Scale(1, 1, 1, stretch, 1);
    EXPECT_NEAR(block->GetLine(0)->GetWidth(), w, 1e-9);

    auto spaced = Make("abcd");
    // The target w comes from the other block and is merely a number here. Four characters leave
    // three gaps to share the missing width.
    const double spacing = spaced->GetLetterSpacingToFit(w);
    spaced->GetLine(0)->AddLetterSpacing(spacing);
    EXPECT_NEAR(spaced->GetLine(0)->GetWidth(), w, 1e-9);

    // Where nothing can be spread the answer is the neutral one, 0 for an added distance and 1 for
    // a factor, so applying it changes nothing.
    EXPECT_EQ(Make("W")->GetLetterSpacingToFit(100), 0.0) << "one character has no gap to spread";
    EXPECT_EQ(Make("abcd")->GetSpaceStretch(100), 1.0) << "no spaces";
    // The first line of this block is stretched by now, which doesn't matter: a target of zero or
    // less gives the factor 1 whatever the block measures.
    EXPECT_EQ(block->GetWidthFitScale(0), 1.0);
    EXPECT_EQ(block->GetHeightFitScale(-1), 1.0);
}

TEST(TextFitMeasures, SpreadLinesFillTheBandHeight)
{
    auto block = Make("A\nB\nC", 10.0);
    ASSERT_EQ(block->GetLineCount(), 3);
    // The offsets expected below are worked out from a height of exactly 10, so another height
    // must stop the test here.
    for (const auto& line : block->GetLines())
        ASSERT_DOUBLE_EQ(line->GetHeight(), 10.0);
    // k = (60 - 30) / (5 + 5) = 3: every later line 10 + 0.5 x 10 x 3 below the one before.
    block->ArrangeLines(7.0, true, 60.0);
    // Offsets count from the line before, not from the top. Heights and gaps add up to the band:
    // 10 + 15 + 10 + 15 + 10 = 60.
    EXPECT_EQ(block->GetLine(0)->GetLineOffset(), 0.0);
    EXPECT_DOUBLE_EQ(block->GetLine(1)->GetLineOffset(), 25.0);
    EXPECT_DOUBLE_EQ(block->GetLine(2)->GetLineOffset(), 25.0);
    // The first argument moves the start of the base curve along x, and its y stays 0.
    EXPECT_EQ(block->GetBaseCurve()->GetPoints().front(), gePoint2(7.0, 0.0));
    // With spreading off the band height of 60 has no effect, and the offsets of the earlier call
    // are replaced rather than added to.
    block->ArrangeLines(0.0, false, 60.0);
    EXPECT_DOUBLE_EQ(block->GetLine(2)->GetLineOffset(), 15.0) << "1.5 heights apart without spreading";
}

// One line 50 wide in a box of 100 x 10: the height limits, so the scale is uniform by the height
// factor unless the horizontal code stretches the characters to the width factor 2.
TEST(TextFitToBox, TheLimitingDirectionAndTheCodesChooseTheFactors)
{
    // Width grows in proportion to the font size, so dividing 50 by the width at size 1 gives the
    // size at which the text is 50 wide.
    const double size = 50.0 / Make("Hello")->GetMaxLineWidth();
    const geBox2 wide({0, 0}, {100, 10});
    struct Case {
        int32_t horizontal;
        bool heightFactorX; // else the width factor 2
    };
    for (const Case& c : {Case{0, true}, Case{3, false}}) {
        SCOPED_TRACE(c.horizontal);
        auto block = Make("Hello", size);
        ASSERT_NEAR(block->GetMaxLineWidth(), 50.0, 1e-9);
        const double e = block->GetHeightFitScale(10.0);
        // The cases tell something only while the height factor is the smaller one. At 2 or more,
        // the width would limit and the two codes could no longer be told apart.
        ASSERT_LT(e, 2.0);
        // Margin code 0 makes the band the whole box, so the factors follow from 100 and 10
        // directly.
        ASSERT_TRUE(block->FitToBox(wide, txtConstraints(0, 0, c.horizontal, 0)));
        const txtLine& line = *block->GetLine(0);
        EXPECT_DOUBLE_EQ(line.GetYScale(), e);
        EXPECT_DOUBLE_EQ(line.GetXScale(), c.heightFactorX ? e : 2.0);
        // The ink fills the band's height and is centred in it.
        const geBox2 ink = block->GetExtents();
        EXPECT_NEAR(ink.height(), 10.0, 0.02);
        EXPECT_NEAR((ink.min.y + ink.max.y) / 2, 5.0, 1e-6);
        EXPECT_GE(ink.min.x, -0.01);
        EXPECT_LE(ink.max.x, 100.01);
    }

    // A tall box: the width limits, and the vertical code decides the height factor.
    const geBox2 tall({0, 0}, {100, 1000});
    // Code 0 keeps the characters in proportion with the limiting width factor 100 / 50 = 2, code
    // 2 stretches them to the height factor, and 9, which is no known code, leaves the height at
    // 1.
    for (int32_t vertical : {0, 2, 9}) {
        SCOPED_TRACE(vertical);
        auto block = Make("Hello", size);
        const double e = block->GetHeightFitScale(1000.0);
        ASSERT_TRUE(block->FitToBox(tall, txtConstraints(0, vertical, 0, 0)));
        EXPECT_DOUBLE_EQ(block->GetLine(0)->GetXScale(), 2.0);
        EXPECT_DOUBLE_EQ(block->GetLine(0)->GetYScale(), vertical == 0 ? 2.0 : vertical == 2 ? e : 1.0);
    }
    EXPECT_FALSE(Make("   ")->FitToBox(wide, txtConstraints(0, 0, 0, 0))) << "blank text";
    // A box without width and a default box are refused with false, so a caller must check the
    // result before using the layout.
    EXPECT_FALSE(Make("a")->FitToBox(geBox2({0, 0}, {0, 10}), txtConstraints(0, 0, 0, 0)));
    EXPECT_FALSE(Make("a")->FitToBox(geBox2(), txtConstraints(0, 0, 0, 0)));
}

TEST(TextLayoutAtAnchor, TheAnchorIsTheStartEndOrMiddleOfTheFirstBaseline)
{
    const gePoint2 anchor(30, 12);
    for (int32_t justification : {txtBlock::Left, txtBlock::Right, txtBlock::Centre}) {
        SCOPED_TRACE(justification);
        auto block = Make("Plate\nNo. 7");
        ASSERT_TRUE(block->LayoutAtAnchor(4.0, anchor, justification));
        const txtLine& first = *block->GetLine(0);
        EXPECT_DOUBLE_EQ(first.GetHeight(), 4.0);
        // The justification code picks which point of the baseline is compared, so one check
        // serves the three cases.
        ExpectNear(first.GetJustifiedStart(justification), anchor);
        // Compares with the end point as well, so the right-hand case doesn't rest on
        // GetJustifiedStart alone.
        if (justification == txtBlock::Right)
            ExpectNear(first.GetEndPoint(), anchor);
        // The second line follows at 1.5 times the new height, 1.5 x 4 = 6, so the line spacing is
        // worked out again with the layout.
        EXPECT_DOUBLE_EQ(block->GetLine(1)->GetLineOffset(), 6.0);
    }
    EXPECT_FALSE(Make("a")->LayoutAtAnchor(0.0, anchor, 0));
    // A default-constructed point counts as no anchor.
    EXPECT_FALSE(Make("a")->LayoutAtAnchor(1.0, gePoint2(), 0));
    EXPECT_FALSE(Make("")->LayoutAtAnchor(1.0, anchor, 0));
}

TEST(TextSettingsBlocks, AreBuiltAtTheAnchorOrInTheBoxWithTheSettingsStored)
{
    txtAutoLayoutData settings = Settings();
    settings.height = 5.0;
    settings.anchor = {10, 20};
    settings.justification = txtAutoLayoutData::JustifyRight;
    auto block = Built(settings, "Main St");
    ASSERT_TRUE(block);
    // With right justification the anchor is where the text ends, so the end point is compared and
    // not the start.
    ExpectNear(block->GetLine(0)->GetEndPoint(), settings.anchor);
    // This asks whether settings are stored with the block, not whether it was fitted: the block
    // was placed at an anchor and the answer is still true.
    EXPECT_TRUE(txtAutoLayoutData::HasAutoLayout(block.get()));
    txtAutoLayoutData read;
    std::string text;
    // The text comes back through its own argument because it isn't a member of the settings.
    ASSERT_TRUE(read.LoadFromObject(block.get(), text));
    EXPECT_EQ(text, "Main St");
    EXPECT_EQ(read.anchor, settings.anchor);

    // No height or anchor is given, as the box alone decides size and place. With a tenth off
    // either side of 100 x 40 the ink must lie within x 10 to 90 and y 4 to 36, centred at y 20.
    txtAutoLayoutData fitted = Settings();
    fitted.autoLayout = true;
    fitted.textBox = geBox2({0, 0}, {100, 40});
    auto inBox = Built(fitted, "NAME\nPLATE");
    ASSERT_TRUE(inBox);
    const geBox2 ink = inBox->GetExtents();
    EXPECT_NEAR((ink.min.y + ink.max.y) / 2, 20.0, 1e-6);
    EXPECT_GE(ink.min.x, 10.0 - 0.01) << "inside the ten percent margins";
    EXPECT_LE(ink.max.x, 90.0 + 0.01);
    EXPECT_GE(ink.min.y, 4.0 - 0.01);
    EXPECT_LE(ink.max.y, 36.0 + 0.01);

    struct Refused {
        const char* why;
        txtAutoLayoutData settings;
        std::string text;
    };
    // The copies come from settings that have just built a block, and one value is spoiled in
    // each, so a null result can be put down to that value.
    txtAutoLayoutData noFont = settings;
    noFont.fontName.clear();
    txtAutoLayoutData noBox = fitted;
    noBox.textBox.reset();
    txtAutoLayoutData flatBox = fitted;
    flatBox.textBox = geBox2({0, 0}, {100, 0});
    txtAutoLayoutData noHeight = settings;
    noHeight.height = 0;
    txtAutoLayoutData noAnchor = settings;
    noAnchor.anchor = gePoint2();
    txtAutoLayoutData missingFace = settings;
    missingFace.fontName = "No Such Face 7f3a";
    for (const Refused& r : {Refused{"empty text", settings, ""}, Refused{"no font", noFont, "a"},
                             Refused{"auto layout without a box", noBox, "a"}, Refused{"flat box", flatBox, "a"},
                             Refused{"no height", noHeight, "a"}, Refused{"no anchor", noAnchor, "a"},
                             Refused{"missing face", missingFace, "a"}})
        EXPECT_EQ(r.settings.CreateTextBlock(r.text), nullptr) << r.why;
}

// Each line of a split block stays where it was: its curve moves to the line and its offset goes,
// and its settings place it there again with fitting off.
TEST(TextSettingsBlocks, SplittingKeepsEveryLineInPlaceWithItsOwnSettings)
{
    for (int32_t justification : {txtBlock::Left, txtBlock::Right, txtBlock::Centre}) {
        SCOPED_TRACE(justification);
        txtAutoLayoutData settings = Settings();
        settings.autoLayout = true;
        settings.justification = justification;
        settings.textBox = geBox2({0, 0}, {120, 60});
        auto block = Built(settings, "One\nTwo two\nThree");
        ASSERT_TRUE(block);
        auto parts = block->SplitIntoLines();
        ASSERT_TRUE(parts);
        ASSERT_EQ(parts->GetCount(), 3);
        int i = 0;
        for (kcCadObject* object : *parts) {
            // Parts and source lines are paired by position. That holds because no line here is
            // blank: a blank line gives no part and would shift the pairs after it.
            const txtLine& source = *block->GetLine(i++);
            auto* part = dynamic_cast<txtBlock*>(object);
            ASSERT_TRUE(part);
            const txtLine& line = *part->GetLine(0);
            EXPECT_EQ(line.GetLineOffset(), 0.0);
            ExpectNear(line.GetStartPoint(), source.GetStartPoint());
            ExpectNear(line.GetJustifiedStart(justification), source.GetJustifiedStart(justification));
            txtAutoLayoutData read;
            std::string text;
            ASSERT_TRUE(read.LoadFromObject(part, text));
            // Left on, fitting would blow the single line up to fill the whole box when it is
            // built again.
            EXPECT_FALSE(read.autoLayout);
            EXPECT_EQ(text, Utf16ToUtf8(source.GetText()));
            // Anchor and font height are what a build without fitting needs. They are taken from
            // the fitted line, so building the part again puts it at the same place and size.
            ExpectNear(read.anchor, source.GetJustifiedStart(justification));
            EXPECT_DOUBLE_EQ(read.height, source.GetFontHeight());
        }
    }
    // Without settings each part lays its line on the copied curve.
    auto plain = Make("a\nb");
    auto parts = plain->SplitIntoLines();
    ASSERT_TRUE(parts);
    EXPECT_FALSE(txtAutoLayoutData::HasAutoLayout(dynamic_cast<txtBlock*>(*parts->begin())));
}

TEST(TextSettingsBlocks, DimensionsBuiltWithTheMakerHoldRealText)
{
    txtAutoLayoutData settings = Settings();
    settings.height = 3.0;
    settings.anchor = {5, 10};
    auto dimension =
        CreateLinearDimension(kcCadLinearDimensioningObject::Horizontal, {0, 0}, {10, 0}, settings, 1, 1.0, 1.0, 2.0);
    ASSERT_TRUE(dimension);
    // The pointer is borrowed from the dimension, which must outlive it.
    const txtBlock* text = nullptr;
    for (const kcCadObject* part : dimension->GetParts())
        if (auto* block = dynamic_cast<const txtBlock*>(part))
            text = block;
    ASSERT_TRUE(text);
    // The measured points are 10 apart along x, and the settings, passed in as the maker, turn
    // that value into a real block.
    EXPECT_EQ(Utf16ToUtf8(text->GetLine(0)->GetText()), "10.0");
}
