// The create shape form's slider mappings, commit test, mark reach and flat fill, by table.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "app/CommonControls.h"
#include "forms/modelling/uiShapeFormRules.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/imaging/utMonoBitmap.h"

namespace {

using namespace shapeform;

// Checks the pure arithmetic and decision rules behind a shape form without opening any window.
// Slider positions 0 to 100 are mapped to values and back, and edit texts, slider codes and mouse
// points are each put to one rule. The last tests fill a relief grid through a bitmap mask and
// read the cells back. No state is shared between the tests.
constexpr double kInf = std::numeric_limits<double>::infinity();
// std::nan is not constexpr in the standard library, so this one is only const.
const double kNaN = std::nan("");

TEST(ShapeFormSliders, AngleBothWays)
{
    struct Case {
        int position;
        double angle;
    };
    // Each step is 1.8 degrees down from 90, so 25 gives 90 - 45 = 45. EXPECT_DOUBLE_EQ takes -0.0
    // and 0.0 as equal, so the sign of the middle zero is not pinned.
    for (const Case& c : {Case{0, 90}, Case{25, 45}, Case{50, -0.0}, Case{75, -45}, Case{100, -90}}) {
        SCOPED_TRACE(c.position);
        EXPECT_DOUBLE_EQ(AngleFromSlider(c.position), c.angle);
    }
    struct Back {
        double angle;
        std::optional<int> position;
    };
    // The steps from the middle are cut, not rounded: 30 / 1.8 = 16.67 counts as 16, giving 50 -
    // 16 = 34, and -30 mirrors it at 66. An angle outside -90 to 90, or NaN, has no position
    // instead of being clamped.
    for (const Back& b : {Back{30, 34}, Back{-30, 66}, Back{0, 50}, Back{90, 0}, Back{-90, 100}, Back{95, std::nullopt},
                          Back{-90.5, std::nullopt}, Back{kNaN, std::nullopt}}) {
        SCOPED_TRACE(b.angle);
        EXPECT_EQ(SliderFromAngle(b.angle), b.position);
    }
}

TEST(ShapeFormSliders, BaseHeightOverHalfTheThickness)
{
    struct Case {
        int position;
        double half;
        double height;
    };
    // A 10 mm block: half is 5.
    for (const Case& c :
         {Case{75, 5, 2.5}, Case{50, 5, 0}, Case{0, 5, -5}, Case{100, 5, 5}, Case{75, 0, 0}, Case{75, kNaN, 0}}) {
        SCOPED_TRACE(c.position);
        EXPECT_DOUBLE_EQ(BaseHeightFromSlider(c.position, c.half), c.height);
    }
    struct Back {
        double height;
        double half;
        int position;
    };
    // The position is 50 + 50 * height / half, so -3 over 5 gives 20. Finite heights beyond the
    // range clamp to an end, while a zero half or a non-finite input falls back to the middle.
    for (const Back& b : {Back{-3, 5, 20}, Back{2.5, 5, 75}, Back{0, 5, 50}, Back{12, 5, 100}, Back{-1e300, 5, 0},
                          Back{2, 0, 50}, Back{2, kInf, 50}, Back{kNaN, 5, 50}, Back{kInf, 5, 50}}) {
        SCOPED_TRACE(b.height);
        EXPECT_EQ(SliderFromBaseHeight(b.height, b.half), b.position);
    }
}

TEST(ShapeFormSliders, LimitOverTheThickness)
{
    EXPECT_DOUBLE_EQ(LimitFromSlider(0, 10), 0.1); // 1 % of the thickness, never 0
    EXPECT_DOUBLE_EQ(LimitFromSlider(1, 10), 0.1);
    EXPECT_DOUBLE_EQ(LimitFromSlider(40, 10), 4);
    EXPECT_DOUBLE_EQ(LimitFromSlider(40, 0), 0);
    struct Back {
        double limit;
        double thickness;
        int position;
    };
    // An infinite limit gives 0, but 1e300 / 1e-300 overflows from finite inputs and must still
    // clamp to 100, so the inputs are judged before the quotient.
    for (const Back& b : {Back{12, 10, 100}, Back{4, 10, 40}, Back{-1, 10, 0}, Back{4, 0, 0}, Back{4, kNaN, 0},
                          Back{kInf, 10, 0}, Back{1e300, 1e-300, 100}}) {
        SCOPED_TRACE(b.limit);
        EXPECT_EQ(SliderFromLimit(b.limit, b.thickness), b.position);
    }
}

TEST(ShapeFormSliders, OnlyStepsAndTheReleaseRebuild)
{
    for (int code : {0, 1, 2, 3, 6, 7, kNiceSliderReleasedCapture})
        EXPECT_TRUE(SliderMessageRebuilds(code)) << code;
    for (int code : {kScrollThumbPosition, kScrollThumbTrack, 8})
        EXPECT_FALSE(SliderMessageRebuilds(code)) << code;
}

TEST(ShapeFormEdits, TextCommitsOnATrailingBlank)
{
    struct Case {
        const char* text;
        std::optional<std::string> committed;
    };
    // The blank that commits is trimmed along with leading ones, inner blanks stay, and blanks
    // alone commit nothing.
    for (const Case& c : {Case{"3", std::nullopt}, Case{"3 ", "3"}, Case{" 3.5\t", "3.5"}, Case{"  ", std::nullopt},
                          Case{"", std::nullopt}, Case{"2 3 ", "2 3"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CommittedText(c.text), c.committed);
    }
    EXPECT_EQ(FiniteOr(kNaN, 2.0), 2.0);
    EXPECT_EQ(FiniteOr(-kInf, 2.0), 2.0);
    EXPECT_EQ(FiniteOr(-3.0, 2.0), -3.0);
}

TEST(ShapeFormEdits, DoubleClickReachesFourPixelsAroundAMark)
{
    // The reach includes its edges on both axes: x from 96 to 106 and y from 46 to 64 count.
    const utRect mark{100, 50, 102, 60};
    EXPECT_TRUE(NearMark(mark, 96, 55));
    EXPECT_TRUE(NearMark(mark, 106, 64));
    EXPECT_TRUE(NearMark(mark, 101, 46));
    EXPECT_FALSE(NearMark(mark, 95, 55));
    EXPECT_FALSE(NearMark(mark, 107, 55));
    EXPECT_FALSE(NearMark(mark, 101, 65));
}

TEST(ShapeFormFlatFill, MaskBitsTakeTheBaseHeightAndTheRestNone)
{
    utFloatGrid relief(20, 20, 1.0f);
    utMonoBitmap mask;
    ASSERT_TRUE(InitMonoBitmap(mask, 20, 20));
    // A rectangle of cells 3..16 x 5..9, across the byte boundary of the rows.
    for (int r = 5; r < 10; ++r)
        for (int c = 3; c < 17; ++c)
            mask.Set(c, r);
    ASSERT_TRUE(FillFlatShape(relief, mask, 2.5f));
    for (int r = 0; r < 20; ++r)
        for (int c = 0; c < 20; ++c) {
            const bool inside = r >= 5 && r < 10 && c >= 3 && c < 17;
            // ASSERT stops at the first wrong cell instead of reporting up to 400. Cells outside
            // the mask must lose their initial 1.0.
            ASSERT_EQ(relief.GetHeight(c, r), inside ? 2.5f : utFloatGrid::NoValue) << c << ", " << r;
        }
}

// After the relief was made again at another size the mask no longer matches it: reading it at
// the relief's cells would run past its rows.
TEST(ShapeFormFlatFill, AMaskOfAnotherSizeIsRefusedAndTheReliefKept)
{
    utMonoBitmap mask;
    ASSERT_TRUE(InitMonoBitmap(mask, 20, 20));
    // With this bit set, a wrongly accepted fill would turn cell (0, 0) into 2.5, which the corner
    // check below would catch.
    mask.Set(0, 0);
    for (auto [columns, rows] : {std::pair{40, 20}, std::pair{20, 40}, std::pair{10, 10}}) {
        utFloatGrid relief(columns, rows, 1.0f);
        EXPECT_FALSE(FillFlatShape(relief, mask, 2.5f)) << columns << " x " << rows;
        EXPECT_EQ(relief.GetHeight(columns - 1, rows - 1), 1.0f);
        EXPECT_EQ(relief.GetHeight(0, 0), 1.0f);
    }
    // A mask that was never initialised is refused too.
    utMonoBitmap empty;
    utFloatGrid relief(20, 20, 1.0f);
    EXPECT_FALSE(FillFlatShape(relief, empty, 2.5f));
}

} // namespace
