// The relief of a greyscale picture read straight from its file against the relief of the
// picture's levels read first, and both against the heights worked out apart from them.
#include "document/kcdGreyRelief.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "components/rlfDrawableRelief.h"
#include "foundation/imaging/imgGreyPicture.h"
#include "foundation/tests/PictureFiles.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// Pixels a job unit from the picture's header, so that the header's resolution counts.
double Resolution(const imgGreyPicture& header) { return header.xDensity > 0 ? header.xDensity / 10 : 7.0; }

// The heights of the picture's levels as the relief defines them, worked out cell by cell.
std::vector<float> ExpectedHeights(const imgGreyPicture& picture)
{
    const auto [low, high] = std::minmax_element(picture.levels.begin(), picture.levels.end());
    const double resolution = Resolution(picture);
    const float width = static_cast<float>(picture.columns / resolution);
    const float height = static_cast<float>(picture.rows / resolution);
    const double scale = (width + height) / 2 * 0.02 / double(*high - *low);
    std::vector<float> heights(picture.levels.size());
    for (int r = 0; r < picture.rows; ++r)
        for (int c = 0; c < picture.columns; ++c)
            heights[size_t(picture.rows - 1 - r) * size_t(picture.columns) + size_t(c)] =
                static_cast<float>((picture.At(c, r) - *low) * scale);
    return heights;
}

bool SameCells(const rlfDrawableRelief& a, const rlfDrawableRelief& b)
{
    return a.GetColumns() == b.GetColumns() && a.GetRows() == b.GetRows() && a.GetRealWidth() == b.GetRealWidth() &&
           a.GetRealHeight() == b.GetRealHeight() &&
           std::memcmp(a.GetData(), b.GetData(), size_t(a.GetCellCount()) * sizeof(float)) == 0;
}

} // namespace

TEST(kcdGreyRelief, AFileReadStraightIntoItsReliefGivesTheCellsOfItsPicture)
{
    const fs::path folder = testsupport::FreshFolder("grey-relief");
    // 1000 columns: the file hands its levels out in several bands of rows, the last one short.
    KorvaneImage wide = picturetest::GreyPicture(1000, 150, [](int c, int r) { return (c * 7 + r * 3) & 0xFF; });
    wide.SetResolution(254, 254);
    picturetest::WriteBmp(folder / "wide.bmp", wide);
    // A ring of 200 on a background of 40 that reaches every corner.
    picturetest::WriteBmp(folder / "ring.bmp", picturetest::GreyPicture(40, 40, [](int c, int r) {
                              return c >= 10 && c < 30 && r >= 10 && r < 30 ? 200 : 40;
                          }));
    KorvaneImage colour(5, 3, 24);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 3; ++y)
            colour.SetPixelColor(x, y, {uint8_t(40 * x), uint8_t(90 * y), uint8_t(255 - 50 * x), 0});
    picturetest::WritePng(folder / "colour.png", colour);
    picturetest::WriteBmp(folder / "colour.bmp", colour);
    picturetest::WritePng(folder / "flat.png", picturetest::GreyPicture(9, 4, [](int, int) { return 77; }));
    // BMP files whose heights are written as their rows come, the range read first: one grey, and
    // one tall enough for several bands.
    picturetest::WriteBmp(folder / "flat.bmp", picturetest::GreyPicture(9, 4, [](int, int) { return 77; }));
    picturetest::WriteBmp(folder / "tall.bmp",
                          picturetest::GreyPicture(1001, 1400, [](int c, int r) { return (c / 3 + r / 5) & 0xFF; }));

    struct Case {
        const char* file;
        bool clearBackground;
        kcdGreyRelief result;
    } cases[] = {
        {"wide.bmp", false, kcdGreyRelief::Made},    {"wide.bmp", true, kcdGreyRelief::Made},
        {"ring.bmp", true, kcdGreyRelief::Made},     {"colour.png", false, kcdGreyRelief::Made},
        {"flat.png", false, kcdGreyRelief::OneGrey}, {"missing.png", false, kcdGreyRelief::NotRead},
        {"colour.bmp", false, kcdGreyRelief::Made},  {"flat.bmp", true, kcdGreyRelief::OneGrey},
        {"tall.bmp", false, kcdGreyRelief::Made},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.clearBackground ? " clearing its background" : ""));
        const std::string path = (folder / c.file).string();
        std::unique_ptr<rlfDrawableRelief> read;
        imgGreyPicture header;
        std::string error;
        ASSERT_EQ(ReadGreyRelief(path, Resolution, c.clearBackground, read, header, error), c.result);
        if (c.result == kcdGreyRelief::NotRead) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(read, nullptr);
            continue;
        }
        imgGreyPicture picture;
        ASSERT_TRUE(ReadGreyPicture(path, picture, error)) << error;
        EXPECT_EQ(header.columns, picture.columns);
        EXPECT_EQ(header.rows, picture.rows);
        EXPECT_TRUE(header.levels.empty());
        std::unique_ptr<rlfDrawableRelief> made;
        ASSERT_EQ(MakeGreyRelief(picture, Resolution(picture), c.clearBackground, made), c.result);
        if (c.result != kcdGreyRelief::Made) {
            EXPECT_EQ(read, nullptr);
            continue;
        }
        ASSERT_NE(read, nullptr);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(SameCells(*read, *made));
        if (!c.clearBackground) {
            const std::vector<float> expected = ExpectedHeights(picture);
            EXPECT_EQ(std::memcmp(made->GetData(), expected.data(), expected.size() * sizeof(float)), 0);
        }
    }
}

TEST(kcdGreyRelief, AReliefWrittenWholeNotesTheRangeAScanFinds)
{
    const fs::path folder = testsupport::FreshFolder("grey-relief-written");
    picturetest::WriteBmp(folder / "ramp.bmp",
                          picturetest::GreyPicture(300, 90, [](int c, int r) { return 20 + (c + r) % 200; }));
    // A palette that falls: its range comes from the indices the pixels use.
    KorvaneImage falling = picturetest::GreyPicture(64, 50, [](int c, int r) { return 30 + (c * 3 + r) % 150; });
    std::vector<utPaletteEntry> palette(256);
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = {uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i), 0};
    falling.SetPaletteEntries(palette.data(), 256);
    picturetest::WriteBmp(folder / "falling.bmp", falling);
    KorvaneImage colour(6, 4, 24);
    for (int x = 0; x < 6; ++x)
        for (int y = 0; y < 4; ++y)
            colour.SetPixelColor(x, y, {uint8_t(40 * x), uint8_t(60 * y), 10, 0});
    picturetest::WriteBmp(folder / "colour.bmp", colour);

    const struct {
        const char* file;
        bool clearBackground;
        bool written;
    } cases[] = {
        {"ramp.bmp", false, true},
        {"falling.bmp", false, true},
        {"ramp.bmp", true, false},    // the background cleared leaves cells without height
        {"colour.bmp", false, false}, // no range before the rows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.clearBackground ? " clearing its background" : ""));
        std::unique_ptr<rlfDrawableRelief> relief;
        imgGreyPicture header;
        std::string error;
        bool written = !c.written;
        ASSERT_EQ(
            ReadGreyRelief((folder / c.file).string(), Resolution, c.clearBackground, relief, header, error, &written),
            kcdGreyRelief::Made);
        EXPECT_EQ(written, c.written);
        if (!written)
            continue;
        float noted[2], scanned[2];
        ASSERT_TRUE(relief->GetMinMaxZ(noted[0], noted[1]));
        cmCellRect data;
        bool found = false;
        EXPECT_TRUE(relief->CheckValid(data, found)) << "nothing to repair";
        ASSERT_TRUE(found);
        EXPECT_EQ(data.left, 0);
        EXPECT_EQ(data.bottom, 0);
        EXPECT_EQ(data.right, relief->GetColumns() - 1);
        EXPECT_EQ(data.top, relief->GetRows() - 1);
        ASSERT_TRUE(relief->GetMinMaxZ(scanned[0], scanned[1]));
        EXPECT_EQ(std::memcmp(noted, scanned, sizeof noted), 0)
            << noted[0] << " " << noted[1] << " against " << scanned[0] << " " << scanned[1];
        EXPECT_GT(scanned[1], scanned[0]);
    }
}
