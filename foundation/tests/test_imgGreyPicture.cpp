// Picture files read as 16-bit grey levels with their resolution: the levels of 8- and 16-bit
// pictures and of colour ones, the stated units, and the files that are refused.
#include "foundation/imaging/imgGreyPicture.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/tests/PictureFiles.h"
#include "testsupport/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// A 16-bit grey PNG of the levels, rows top first, written by libpng with no resolution.
void WritePng16(const fs::path& file, int width, int height, const std::vector<uint16_t>& levels)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_LINEAR_Y;
    ASSERT_TRUE(png_image_write_to_file(&image, file.c_str(), 0, levels.data(), 0, nullptr)) << image.message;
}

} // namespace

TEST(imgGreyPicture, SixteenBitLevelsAreKeptRowsTopFirst)
{
    const fs::path file = testsupport::FreshFolder("grey16") / "steps.png";
    const std::vector<uint16_t> levels = {0, 1, 2, 65533, 65534, 65535};
    WritePng16(file, 3, 2, levels);
    imgGreyPicture picture;
    std::string error;
    ASSERT_TRUE(ReadGreyPicture(file.string(), picture, error)) << error;
    EXPECT_EQ(picture.columns, 3);
    EXPECT_EQ(picture.rows, 2);
    EXPECT_EQ(picture.levels, levels);
    EXPECT_EQ(picture.At(2, 0), 2);
    EXPECT_EQ(picture.unit, imgResolutionUnit::Undefined);
    EXPECT_EQ(picture.xDensity, 0.0);
}

TEST(imgGreyPicture, EightBitAndColourPicturesAndTheirResolution)
{
    const fs::path folder = testsupport::FreshFolder("grey8");
    KorvaneImage grey = picturetest::GreyPicture(4, 3, [](int c, int r) { return c * 60 + r; });
    grey.SetResolution(254, 254);
    picturetest::WriteBmp(folder / "grey.bmp", grey);
    imgGreyPicture picture;
    std::string error;
    ASSERT_TRUE(ReadGreyPicture((folder / "grey.bmp").string(), picture, error)) << error;
    EXPECT_EQ(picture.unit, imgResolutionUnit::PerCentimetre);
    EXPECT_NEAR(picture.xDensity, 100.0, 1e-9);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(picture.At(c, r), (c * 60 + r) * 257) << c << ", " << r;

    // Colours become their luminance: white at the top, black, and red in between.
    KorvaneImage colour(3, 1, 24);
    colour.SetPixelColor(0, 0, {255, 255, 255, 0});
    colour.SetPixelColor(1, 0, {0, 0, 0, 0});
    colour.SetPixelColor(2, 0, {0, 0, 255, 0});
    picturetest::WritePng(folder / "colour.png", colour);
    ASSERT_TRUE(ReadGreyPicture((folder / "colour.png").string(), picture, error)) << error;
    ASSERT_EQ(picture.levels.size(), 3u);
    EXPECT_EQ(picture.levels[0], 65535);
    EXPECT_EQ(picture.levels[1], 0);
    EXPECT_GT(picture.levels[2], 65535 / 5);
    EXPECT_LT(picture.levels[2], 65535 / 2);
}

TEST(imgGreyPicture, FilesThatAreRefusedLeaveThePictureAsItWas)
{
    const fs::path folder = testsupport::FreshFolder("greybad");
    std::vector<uint8_t> bmp = picturetest::BmpBytes(picturetest::GreyPicture(8, 8, [](int c, int) { return c; }));
    std::vector<uint8_t> huge = bmp;
    const int32_t side = 60000; // claimed in a file of a few hundred bytes
    std::memcpy(&huge[14 + 4], &side, 4);
    std::memcpy(&huge[14 + 8], &side, 4);
    struct Case {
        const char* name;
        const char* file;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", "empty.bmp", {}},
        {"noise", "noise.png", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"cut short", "short.bmp", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 70)},
        {"a huge claim", "huge.bmp", huge},
        {"a BMP named PNG", "named.png", bmp},
        {"another kind", "grey.raw", bmp},
    };
    imgGreyPicture picture;
    picture.columns = 7;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        picturetest::WriteBytes(folder / c.file, c.bytes);
        std::string error;
        EXPECT_FALSE(ReadGreyPicture((folder / c.file).string(), picture, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(picture.columns, 7);
    }
    std::string error;
    EXPECT_FALSE(ReadGreyPicture((folder / "missing.bmp").string(), picture, error));
    EXPECT_FALSE(error.empty());
}

TEST(imgGreyPicture, EveryListedFormatGivesTheGreyOfItsPixels)
{
    // Tall enough that the levels come out in several bands of rows, the last one short.
    const int width = 300, height = 700;
    const fs::path folder = testsupport::FreshFolder("greyformats");
    const KorvaneImage grey = picturetest::GreyPicture(width, height, [](int c, int r) { return (c + 3 * r) & 0xFF; });
    // Colours, with a grey band of rows across the middle.
    KorvaneImage colour(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto v = static_cast<uint8_t>(x + y);
            colour.SetPixelColor(x, y,
                                 y / 100 == 3 ? utPaletteEntry{v, v, v, 0}
                                              : utPaletteEntry{v, uint8_t(3 * x), uint8_t(255 - y / 3), 0});
        }
    struct Case {
        const char* file;
        const KorvaneImage* image;
        int32_t format;
    } cases[] = {
        {"grey.bmp", &grey, KorvaneImage::FormatBmp},     {"grey.png", &grey, KorvaneImage::FormatPng},
        {"grey.tif", &grey, KorvaneImage::FormatTiff},    {"grey.gif", &grey, KorvaneImage::FormatGif},
        {"grey.jpg", &grey, KorvaneImage::FormatJpeg},    {"colour.bmp", &colour, KorvaneImage::FormatBmp},
        {"colour.png", &colour, KorvaneImage::FormatPng}, {"colour.tif", &colour, KorvaneImage::FormatTiff},
        {"colour.gif", &colour, KorvaneImage::FormatGif}, {"colour.jpg", &colour, KorvaneImage::FormatJpeg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        uint8_t* block = nullptr;
        int32_t size = 0;
        ASSERT_TRUE(c.image->Encode(block, size, c.format));
        const std::vector<uint8_t> bytes(block, block + size);
        KorvaneImage::FreeMemory(block);
        picturetest::WriteBytes(folder / c.file, bytes);
        // The oracle: the same bytes decoded as a picture (JPEG's and GIF's losses included), each
        // pixel's luminance at 16 bits in the image library's weights of 306, 601 and 117 in 1024,
        // which give a grey pixel's own level.
        KorvaneImage decoded;
        ASSERT_TRUE(decoded.Decode(bytes.data(), bytes.size(), c.format));
        imgGreyPicture picture;
        std::string error;
        ASSERT_TRUE(ReadGreyPicture((folder / c.file).string(), picture, error)) << error;
        ASSERT_EQ(picture.columns, width);
        ASSERT_EQ(picture.rows, height);
        int wrong = 0;
        for (int r = 0; r < height; ++r)
            for (int x = 0; x < width; ++x) {
                const utPaletteEntry pixel = decoded.GetPixelColor(x, height - 1 - r);
                const unsigned level = (306u * pixel.red + 601u * pixel.green + 117u * pixel.blue) * 257u >> 10;
                wrong += picture.At(x, r) != level;
            }
        EXPECT_EQ(wrong, 0);
    }
    // A folder named as a picture is no file to read.
    fs::create_directory(folder / "folder.png");
    imgGreyPicture picture;
    std::string error;
    EXPECT_FALSE(ReadGreyPicture((folder / "folder.png").string(), picture, error));
    EXPECT_FALSE(error.empty());
}
