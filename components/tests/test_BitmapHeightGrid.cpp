#include "components/BitmapHeightGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "cad/kcCadBitmap.h"
#include "components/cmMeshModel.h"
#include "foundation/imaging/KorvaneImage.h"

namespace {

// A picture of the grey levels given row by row (bottom row first), index = grey.
std::unique_ptr<kcCadBitmap> GreyBitmap(int width, int height, const std::vector<int>& greys, int transIndex = -1)
{
    auto image = std::make_unique<KorvaneImage>(width, height, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->SetPixelIndex(x, y, static_cast<uint8_t>(greys[size_t(y * width + x)]));
    image->SetTransIndex(transIndex);
    return std::make_unique<kcCadBitmap>(std::move(image), gePoint2{5, 7}, width * 1.0, height * 2.0, "");
}

} // namespace

TEST(BitmapHeightGrid, LighterIsHigherFromZeroToHalfTheBoxSidesTimesScale)
{
    const auto bitmap = GreyBitmap(3, 2, {0, 255, 128, 64, 0, 255});
    const auto grid = CreateHeightGrid(*bitmap, 0.1);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetColumns(), 3);
    EXPECT_EQ(grid->GetRows(), 2);
    EXPECT_FLOAT_EQ(grid->GetOriginX(), 5);
    EXPECT_FLOAT_EQ(grid->GetOriginY(), 7);
    EXPECT_FLOAT_EQ(grid->GetRealHeight(), 4);
    const float zMax = (3.0f + 4.0f) / 2 * 0.1f;
    EXPECT_FLOAT_EQ(grid->GetHeight(0, 0), 0);
    EXPECT_FLOAT_EQ(grid->GetHeight(1, 0), zMax);
    EXPECT_FLOAT_EQ(grid->GetHeight(2, 1), zMax);
    // Greys between take their step: the fade of the shown palette changes nothing.
    const float mid = grid->GetHeight(2, 0), low = grid->GetHeight(0, 1);
    EXPECT_NEAR(mid, zMax * 127 / 255, zMax / 255 * 1.01);
    EXPECT_NEAR(low, zMax * 63 / 255, zMax / 255 * 1.01);
    EXPECT_LT(low, mid);
    EXPECT_EQ(bitmap->GetImagePalette()[0].red, 120) << "the shown palette stays faded";
}

TEST(BitmapHeightGrid, OneGreyIsFlatAtZMaxAndBadScalesUseTheDefault)
{
    const auto bitmap = GreyBitmap(2, 2, {90, 90, 90, 90});
    for (double scale : {0.0, -1.0}) {
        const auto grid = CreateHeightGrid(*bitmap, scale);
        ASSERT_NE(grid, nullptr);
        const float zMax = (2.0f + 4.0f) / 2 * 0.02f;
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 2; ++c)
                EXPECT_FLOAT_EQ(grid->GetHeight(c, r), zMax);
    }
    kcCadBitmap empty;
    EXPECT_EQ(CreateHeightGrid(empty, 1), nullptr);
}

TEST(BitmapHeightGrid, TransparentPixelsHaveNoHeightAndAreCroppedAway)
{
    // A 10 x 10 transparent picture (index 7) with one opaque pixel at (6, 5).
    std::vector<int> greys(100, 7);
    greys[5 * 10 + 6] = 200;
    const auto bitmap = GreyBitmap(10, 10, greys, 7);
    const auto grid = CreateHeightGrid(*bitmap, 0.02);
    ASSERT_NE(grid, nullptr);
    // The data cell widened by 2: columns 4..8, rows 3..7.
    EXPECT_EQ(grid->GetColumns(), 5);
    EXPECT_EQ(grid->GetRows(), 5);
    EXPECT_FLOAT_EQ(grid->GetHeight(2, 2), (10.0f + 20.0f) / 2 * 0.02f);
    EXPECT_EQ(grid->GetHeight(0, 0), utFloatGrid::NoValue);

    // Nothing opaque: a grid of no height, uncropped.
    const auto none = CreateHeightGrid(*GreyBitmap(3, 3, std::vector<int>(9, 7), 7), 0.02);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetColumns(), 3);
    EXPECT_EQ(none->GetHeight(1, 1), utFloatGrid::NoValue);
}

TEST(BitmapHeightGrid, PaintingAGridUsesShadesOfTheColourOverTheIndexRange)
{
    cmMeshModel grid(3, 1, 3, 1);
    grid.SetHeight(0, 0, 0.0f);
    grid.SetHeight(1, 0, 2.0f);
    grid.SetHeight(2, 0, utFloatGrid::NoValue);
    grid.InvalidateMinMax();
    KorvaneImage image(3, 1, 8);
    ASSERT_TRUE(PaintHeightGridIntoImage(&grid, &image, 5, 250, 0x0000FFFF, BitmapTransparentColour));
    EXPECT_EQ(image.GetPixelIndex(0, 0), 5);
    EXPECT_EQ(image.GetPixelIndex(1, 0), 250);
    EXPECT_EQ(image.GetPixelIndex(2, 0), 0);
    EXPECT_EQ(image.GetTransIndex(), 0);
    EXPECT_TRUE(image.IsTransparent(2, 0));
    const utPaletteEntry& zero = image.GetPalette()[0];
    EXPECT_EQ(zero, (utPaletteEntry{0, 255, 0, 0}));
    // Entry 128 of yellow: 255 x 128 / 255 = 128 for red and green, low bits cleared; no blue.
    EXPECT_EQ(image.GetPalette()[128], (utPaletteEntry{0, 128, 128, 255}));
    EXPECT_EQ(image.GetPalette()[200], (utPaletteEntry{0, 192, 192, 255}));

    // Each row of the grid is the same row of the picture.
    cmMeshModel rows(2, 3, 2, 3);
    const float heights[3][2] = {{0.0f, 1.0f}, {2.0f, utFloatGrid::NoValue}, {3.0f, 4.0f}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            rows.SetHeight(c, r, heights[r][c]);
    rows.InvalidateMinMax();
    KorvaneImage tall(2, 3, 8);
    ASSERT_TRUE(PaintHeightGridIntoImage(&rows, &tall, 10, 50, 0x00FFFFFF, BitmapTransparentColour));
    const int expected[3][2] = {{10, 20}, {30, 0}, {40, 50}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(tall.GetPixelIndex(c, r), expected[r][c]) << c << ", " << r;

    // A NaN cell among heights is a hole, not a shade of whatever its conversion gives.
    cmMeshModel withNan(3, 1, 3, 1);
    withNan.SetHeight(0, 0, 0.0f);
    withNan.SetHeight(1, 0, std::nanf(""));
    withNan.SetHeight(2, 0, 2.0f);
    withNan.InvalidateMinMax();
    KorvaneImage holed(3, 1, 8);
    std::fill(holed.GetBits(), holed.GetBits() + 3, uint8_t(0x77));
    ASSERT_TRUE(PaintHeightGridIntoImage(&withNan, &holed, 5, 250, 0x0000FFFF, BitmapTransparentColour));
    EXPECT_EQ(holed.GetPixelIndex(0, 0), 5);
    EXPECT_EQ(holed.GetPixelIndex(1, 0), 0);
    EXPECT_EQ(holed.GetPixelIndex(2, 0), 250);

    KorvaneImage wrongSize(2, 1, 8), wrongDepth(3, 1, 24);
    EXPECT_FALSE(PaintHeightGridIntoImage(&grid, &wrongSize, 5, 250, 0xFFFF, BitmapTransparentColour));
    EXPECT_FALSE(PaintHeightGridIntoImage(&grid, &wrongDepth, 5, 250, 0xFFFF, BitmapTransparentColour));
    EXPECT_FALSE(PaintHeightGridIntoImage(&grid, nullptr, 5, 250, 0xFFFF, BitmapTransparentColour));
    kcCadBitmap empty;
    EXPECT_FALSE(PaintHeightGrid(empty, &grid, 5, 250, 0xFFFF));
}

TEST(BitmapHeightGrid, PaintingAGridWithoutHeightsClearsEveryPixelAndKeepsThePalette)
{
    // Wider than a vectorised step, holes and NaN, over a picture painted before: every pixel
    // goes to the transparent index, and the palette is the one a grid with heights gets.
    for (bool withNan : {false, true}) {
        SCOPED_TRACE(withNan ? "with NaN" : "holes only");
        cmMeshModel grid(37, 3, 37, 3);
        grid.Fill(utFloatGrid::NoValue);
        if (withNan) {
            grid.SetHeight(0, 0, std::nanf(""));
            grid.SetHeight(36, 2, std::nanf(""));
        }
        grid.InvalidateMinMax();
        KorvaneImage image(37, 3, 8);
        std::fill(image.GetBits(), image.GetBits() + 37 * 3, uint8_t(0x77));
        ASSERT_TRUE(PaintHeightGridIntoImage(&grid, &image, 5, 250, 0x0000FFFF, BitmapTransparentColour));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 37; ++c)
                ASSERT_EQ(image.GetPixelIndex(c, r), 0) << c << ", " << r;
        EXPECT_EQ(image.GetTransIndex(), 0);

        cmMeshModel heights(37, 3, 37, 3);
        heights.Fill(1.0f);
        heights.InvalidateMinMax();
        KorvaneImage painted(37, 3, 8);
        ASSERT_TRUE(PaintHeightGridIntoImage(&heights, &painted, 5, 250, 0x0000FFFF, BitmapTransparentColour));
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(image.GetPalette()[i], painted.GetPalette()[i]) << i;
        EXPECT_EQ(image.GetTransColor(), painted.GetTransColor());

        // Painted with no grid to read, over a picture painted before and over a fresh one: the
        // picture the grid gave.
        for (bool fresh : {false, true}) {
            KorvaneImage blank(37, 3, 8);
            if (!fresh)
                std::fill(blank.GetBits(), blank.GetBits() + 37 * 3, uint8_t(0x77));
            ASSERT_TRUE(PaintNoHeightsIntoImage(&blank, 37, 3, 0x0000FFFF, BitmapTransparentColour, fresh));
            EXPECT_TRUE(std::equal(blank.GetBits(), blank.GetBits() + 37 * 3, image.GetBits())) << fresh;
            EXPECT_EQ(blank.GetPalette(), image.GetPalette());
            EXPECT_EQ(blank.GetTransIndex(), 0);
            EXPECT_EQ(blank.GetTransColor(), image.GetTransColor());
        }
    }
    KorvaneImage wrongDepth(37, 3, 24), image(37, 3, 8);
    EXPECT_FALSE(PaintNoHeightsIntoImage(&wrongDepth, 37, 3, 0xFFFF, BitmapTransparentColour, false));
    EXPECT_FALSE(PaintNoHeightsIntoImage(&image, 36, 3, 0xFFFF, BitmapTransparentColour, false));
    EXPECT_FALSE(PaintNoHeightsIntoImage(&image, 37, 0, 0xFFFF, BitmapTransparentColour, false));
    EXPECT_FALSE(PaintNoHeightsIntoImage(nullptr, 37, 3, 0xFFFF, BitmapTransparentColour, false));
}

TEST(BitmapHeightGrid, PaintingAFlatGridUsesTheUnitRange)
{
    cmMeshModel grid(2, 1, 2, 1);
    grid.Fill(-0.5f);
    grid.InvalidateMinMax();
    KorvaneImage image(2, 1, 8);
    ASSERT_TRUE(PaintHeightGridIntoImage(&grid, &image, 10, 20, 0xFFFFFF, BitmapTransparentColour));
    // A flat grid counts over 0..1: -0.5 lies five of ten steps below the low index.
    EXPECT_EQ(image.GetPixelIndex(0, 0), 5);
}

TEST(BitmapHeightGrid, PaintingMatchesACellByCellIndexOverAwkwardHeights)
{
    // Each cell's index as one cell alone gives it, branch by branch.
    auto indexOf = [](float height, float minimum, float step, int low) {
        const float level = (height - minimum) / step;
        if (height == utFloatGrid::NoValue || level != level)
            return 0;
        return std::clamp(low + static_cast<int>(std::clamp(level, -1e6f, 1e6f)), 0, 255);
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Holes, NaN, infinities, values past an int's range, -0 and heights either side of a step,
    // in a row wider than a vectorised step and not a multiple of one.
    const std::vector<float> awkward = {0.0f,          -0.0f,
                                        1.0f,          utFloatGrid::NoValue,
                                        std::nanf(""), inf,
                                        -inf,          3e38f,
                                        -3e38f,        2.5e9f,
                                        -2.5e9f,       0.999999f,
                                        1e-30f,        7.25f,
                                        -1.0f,         10.0f,
                                        9.9999f,       std::nextafter(utFloatGrid::NoValue, 0.0f),
                                        4.0f};
    struct Range {
        int low, high;
    };
    // The range is the grid's own, or one cached before the awkward heights came in, so that
    // levels fall far outside the index range too.
    for (const bool scanned : {true, false})
        for (const Range range : {Range{5, 250}, Range{0, 255}, Range{10, 10}, Range{200, 20}, Range{-40, 300}}) {
            SCOPED_TRACE(std::to_string(range.low) + ".." + std::to_string(range.high) +
                         (scanned ? " scanned" : " cached"));
            const int columns = 41, rows = 3;
            cmMeshModel grid(columns, rows, columns, rows);
            grid.Fill(0.0f);
            grid.SetHeight(1, 1, 10.0f);
            grid.InvalidateMinMax();
            float cachedLow = 0, cachedHigh = 0;
            ASSERT_TRUE(grid.GetMinMaxZ(cachedLow, cachedHigh));
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    grid.SetHeight(c, r, awkward[size_t(c + r * 7) % awkward.size()]);
            if (scanned)
                grid.InvalidateMinMax();
            float minimum = 0, maximum = 0;
            grid.GetMinMaxZ(minimum, maximum);
            if (minimum == maximum) {
                minimum = 0;
                maximum = 1;
            }
            const float step = (maximum - minimum) / static_cast<float>(range.high - range.low);
            KorvaneImage image(columns, rows, 8);
            ASSERT_TRUE(
                PaintHeightGridIntoImage(&grid, &image, range.low, range.high, 0x00FF8040, BitmapTransparentColour));
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    ASSERT_EQ(image.GetPixelIndex(c, r), indexOf(grid.GetHeight(c, r), minimum, step, range.low))
                        << c << ", " << r << ": " << grid.GetHeight(c, r);
        }
}
