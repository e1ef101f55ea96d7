#include "foundation/imaging/imgBmpWriter.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

std::vector<uint8_t> Take(uint8_t* block, int32_t size)
{
    std::vector<uint8_t> bytes(block, block + size);
    KorvaneImage::FreeMemory(block);
    return bytes;
}

std::vector<uint8_t> Ours(const KorvaneImage& image)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    EXPECT_TRUE(image.Encode(block, size, KorvaneImage::FormatBmp));
    return Take(block, size);
}

std::vector<uint8_t> Library(const KorvaneImage& image)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    EXPECT_TRUE(EncodeThroughImageLibrary(image, KorvaneImage::FormatBmp, block, size));
    return Take(block, size);
}

// A picture of noise: every index of the palette or every colour byte, so that a swapped
// channel, a row out of place or a wrong bit order shows.
KorvaneImage Noise(int width, int height, int bpp, bool grey, bool alpha, unsigned seed)
{
    KorvaneImage image(width, height, bpp);
    std::mt19937 random(seed);
    if (image.IsIndexed() && !grey) {
        std::vector<utPaletteEntry> palette(size_t(image.GetNumColors()));
        for (utPaletteEntry& e : palette)
            e = {uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(random())};
        image.SetPaletteEntries(palette.data(), image.GetNumColors());
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (image.IsIndexed())
                image.SetPixelIndex(x, y, uint8_t(random() % unsigned(image.GetNumColors())));
            else
                image.SetPixelColor(x, y, {uint8_t(random()), uint8_t(random()), uint8_t(random()), 0});
        }
    if (alpha) {
        image.AlphaCreate();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.SetAlpha(x, y, uint8_t(random()));
    }
    return image;
}

} // namespace

// Job files hold pictures the image library wrote; the program's own writer must give the same
// bytes for every depth, for widths whose rows need padding (and, below 8 bits, a part byte),
// with a grey or a coloured palette, and for pictures with an alpha plane the format drops.
TEST(imgBmpWriter, GivesTheImageLibrarysBytes)
{
    const struct {
        int bpp;
        bool grey, alpha;
    } kinds[] = {{1, true, false},  {1, false, false},  {4, true, false},  {4, false, false}, {8, true, false},
                 {8, false, false}, {24, false, false}, {32, false, true}, {8, false, true},  {24, false, true}};
    const int sizes[][2] = {{1, 1}, {2, 3}, {3, 2}, {5, 3}, {7, 4}, {9, 1}, {16, 2}, {17, 5}, {33, 3}, {64, 2}};
    unsigned seed = 1;
    for (const auto& kind : kinds)
        for (const auto& [width, height] : sizes) {
            const KorvaneImage image = Noise(width, height, kind.bpp, kind.grey, kind.alpha, seed++);
            EXPECT_EQ(Ours(image), Library(image)) << kind.bpp << " bits, grey " << kind.grey << ", alpha "
                                                   << kind.alpha << ", " << width << " x " << height;
        }
}

TEST(imgBmpWriter, RefusesAnEmptyPictureWithNoBlock)
{
    uint8_t* block = reinterpret_cast<uint8_t*>(&block);
    int32_t size = 7;
    EXPECT_FALSE(imgWriteBmp(KorvaneImage(), block, size));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0);
}
