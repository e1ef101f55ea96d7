/*
 * Tests the picture class from construction, moves and reused memory through encoding, decoding,
 * files and clipboard blocks to turns and palette reduction. Some rules run through all of it:
 * rows count from the bottom, so (0, 0) is bottom left; a palette entry lists blue, green, red and
 * alpha in that order; and an encoded block belongs to the caller until FreeMemory takes it. A
 * round trip encodes a picture, decodes the bytes into another image and compares size and pixels.
 * Refused input is checked as closely as accepted input, because the calls differ in whether the
 * old picture survives.
 */
#include "foundation/imaging/KorvaneImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "testsupport/TestEnvironment.h"

namespace {

// Copies the encoded block into a vector and frees it, so that callers own no library memory. The
// block pointer has to start null, since Encode refuses one that is still held. A failure is
// reported but does not stop the calling test.
std::vector<uint8_t> EncodedAs(const KorvaneImage& image, int32_t format)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    EXPECT_TRUE(image.Encode(block, size, format));
    std::vector<uint8_t> bytes(block, block + size);
    KorvaneImage::FreeMemory(block);
    return bytes;
}

// An 8-bit picture whose used entries are only black and white, far apart in a full palette:
// an encoder that compacts or re-orders the palette would change the indices.
KorvaneImage TwoColourPicture()
{
    KorvaneImage image(5, 3, 8);
    std::vector<utPaletteEntry> palette(256);
    // Blue equals the entry's own number, so the unused entries all differ and a moved one is
    // noticed when palettes are compared.
    for (int i = 0; i < 256; ++i)
        palette[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0};
    palette[17] = {0, 0, 0, 0};
    palette[200] = {255, 255, 255, 0};
    image.SetPaletteEntries(palette.data(), 256);
    // A chequerboard: an even x + y takes entry 200, white, so (0, 0) is 200. The tests of refused
    // blocks look for that index to see that the picture is still there.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.SetPixelIndex(x, y, (x + y) % 2 ? 17 : 200);
    return image;
}

} // namespace

TEST(KorvaneImage, ConstructionPaletteAndTransparency)
{
    KorvaneImage image(4, 2, 8);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetNumColors(), 256);
    EXPECT_EQ(image.GetPalette()[255].red, 255);
    EXPECT_EQ(image.GetTransIndex(), -1);
    image.SetTransIndex(300);
    EXPECT_EQ(image.GetTransIndex(), 0) << "beyond the palette becomes 0";
    // A new image has index 0 everywhere, so with transparent index 0 each pixel inside is
    // transparent, while a point outside is not.
    EXPECT_TRUE(image.IsTransparent(1, 1));
    EXPECT_FALSE(image.IsTransparent(4, 0)) << "outside";
    image.SetTransIndex(3);
    EXPECT_EQ(image.GetPixelIndex(-1, 0), 3) << "outside: the transparent index";
    image.SetPixelIndex(0, 0, 9);
    // The default palette is a grey ramp, so index 9 has 9 as its green.
    EXPECT_EQ(image.GetPixelColor(0, 0).green, 9);

    // An unsupported depth leaves an invalid image behind, so callers have to ask IsValid after
    // construction.
    for (int bpp : {0, 2, 16, 48})
        EXPECT_FALSE(KorvaneImage(2, 2, bpp).IsValid()) << bpp;
    EXPECT_FALSE(KorvaneImage(0, 2, 8).IsValid());
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits; the limit has to be checked in wider
    // arithmetic.
    EXPECT_FALSE(KorvaneImage(1 << 16, 1 << 16, 24).IsValid()) << "past the pixel limit";

    KorvaneImage colour(2, 2, 32);
    EXPECT_TRUE(colour.AlphaIsValid());
    // The last argument writes the alpha along with the colour, and 0 is fully transparent. A
    // pixel whose alpha was not written reads back as 255, opaque.
    colour.SetPixelColor(1, 0, {1, 2, 3, 0}, true);
    EXPECT_TRUE(colour.IsTransparent(1, 0));
    EXPECT_EQ(colour.GetPixelColor(1, 0, true), (utPaletteEntry{1, 2, 3, 0}));
    EXPECT_EQ(colour.GetPixelColor(0, 0, true).alpha, 255);
}

TEST(KorvaneImage, AMoveTakesThePixelsAndLeavesTheSourceEmpty)
{
    KorvaneImage source(3, 2, 32);
    source.SetPixelColor(2, 1, {7, 8, 9, 0}, true);
    source.SetTransIndex(5);
    source.SetResolution(150.0, 300.0);
    // Taken before the move, as something to compare with once the source is empty.
    const KorvaneImage copy(source);
    // Equal pixels would not tell a move from a copy; the same address after both the construction
    // and the assignment does.
    const uint8_t* pixels = source.GetBits();

    KorvaneImage moved(std::move(source));
    EXPECT_EQ(moved.GetBits(), pixels) << "taken, not copied";
    KorvaneImage assigned;
    assigned = std::move(moved);
    EXPECT_EQ(assigned.GetBits(), pixels);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(assigned.GetPixelColor(x, y, true), copy.GetPixelColor(x, y, true)) << x << ", " << y;
    EXPECT_EQ(assigned.GetTransIndex(), copy.GetTransIndex());
    EXPECT_EQ(assigned.GetDpi(), copy.GetDpi());
    EXPECT_EQ(assigned.GetBpp(), 32);
    // The language promises little about a moved-from object, but this class promises an empty
    // image: invalid, without pixels and without alpha.
    for (const KorvaneImage* left : {&source, &moved}) {
        EXPECT_FALSE(left->IsValid());
        EXPECT_EQ(left->GetBits(), nullptr);
        EXPECT_FALSE(left->AlphaIsValid());
    }
}

// A new image's pixels are 0 without being written, from memory had zeroed: so they must be in
// memory freed by pictures painted before, small or large, and after a change of depth, which
// makes its bytes the same way (index 4 of the grey palette is grey 4).
TEST(KorvaneImage, ANewImageIsZeroInMemoryFreedByPaintedOnes)
{
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 5}, {64, 64}, {2048, 1100}};
    // The second round may be handed the blocks that the first left full of 0x55. The largest
    // picture, 2048 x 1100 at 24 bits, takes 6758400 bytes.
    for (int round = 0; round < 2; ++round)
        for (auto [width, height] : sizes)
            for (int bits : {8, 24}) {
                KorvaneImage image(width, height, bits);
                ASSERT_TRUE(image.IsValid());
                // Counts rows as packed, without padding: 3 x 5 pixels at 24 bits are 45 bytes.
                const size_t bytes = size_t(width) * height * (bits / 8);
                EXPECT_TRUE(std::all_of(image.GetBits(), image.GetBits() + bytes, [](uint8_t b) { return b == 0; }))
                    << width << " x " << height << " at " << bits << ", round " << round;
                std::memset(image.GetBits(), 0x55, bytes); // for the next round's memory
            }
    KorvaneImage indexed(7, 3, 8);
    indexed.SetPixelIndex(2, 1, 4);
    ASSERT_TRUE(indexed.IncreaseBpp(24));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(indexed.GetPixelColor(x, y).red, x == 2 && y == 1 ? 4 : 0) << x << ", " << y;
}

TEST(KorvaneImage, APictureInTheMemoryOfOneThatWentStartsBlack)
{
    // Sizes no other test makes, so that the memory kept is this test's own.
    const uint8_t* kept = nullptr;
    {
        // Fills 1013 * 997 * 3 = 3029883 bytes with a pattern and lets the picture go. After this
        // block the saved pointer is only an address to compare with and must not be read through.
        KorvaneImage gone(1013, 997, 24);
        ASSERT_TRUE(gone.IsValid());
        std::memset(gone.GetBits(), 0xAB, size_t(1013) * 997 * 3);
        kept = gone.GetBits();
    }
    struct Case {
        int width, height, bpp;
        bool reuses; // fits the block and needs more than half of it
    };
    // Measured against the 3029883 bytes kept: 1013 x 997 at 8 bits needs 1009961, less than half,
    // and gets other memory; 3000 x 1000 needs 3000000 and fits; 1013 x 1997 at 24 bits needs
    // 6068883 and does not. The order matters: the first case gives the block back when its turn
    // ends, and it must still be there for the third after the second has passed it by.
    for (const Case c : {Case{1013, 997, 24, true}, Case{1013, 997, 8, false}, Case{3000, 1000, 8, true},
                         Case{1013, 1997, 24, false}}) {
        KorvaneImage made(c.width, c.height, c.bpp);
        ASSERT_TRUE(made.IsValid());
        EXPECT_EQ(made.GetBits() == kept, c.reuses) << c.width << " x " << c.height << " x " << c.bpp;
        const size_t bytes = size_t(c.width) * size_t(c.height) * (c.bpp == 24 ? 3 : 1);
        EXPECT_EQ(std::count(made.GetBits(), made.GetBits() + bytes, uint8_t(0)), ptrdiff_t(bytes))
            << c.width << " x " << c.height << " x " << c.bpp;
        EXPECT_EQ(made.GetPixelColor(c.width - 1, c.height - 1), (utPaletteEntry{0, 0, 0, 0}));
        std::memset(made.GetBits(), 0xCD, bytes); // what the next case must not see
    }
}

TEST(KorvaneImage, BmpKeepsEveryIndexAndTheWholePalette)
{
    const KorvaneImage image = TwoColourPicture();
    const std::vector<uint8_t> bmp = EncodedAs(image, KorvaneImage::FormatBmp);
    // The file header of 14 bytes and the info header of 40 come before the palette. The assert
    // stops the test here, because the next lines index into them.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[28], 8) << "8 bits a pixel";
    KorvaneImage back;
    ASSERT_TRUE(back.Decode(bmp.data(), bmp.size(), KorvaneImage::FormatBmp));
    EXPECT_EQ(back.GetNumColors(), 256);
    EXPECT_EQ(back.GetPalette(), image.GetPalette());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(back.GetPixelIndex(x, y), image.GetPixelIndex(x, y)) << x << ", " << y;
}

TEST(KorvaneImage, PngKeepsColoursAndAlpha)
{
    KorvaneImage image(3, 2, 32);
    image.SetPixelColor(0, 0, {10, 20, 30, 255}, true);
    image.SetPixelColor(2, 1, {200, 100, 50, 0}, true);
    KorvaneImage back;
    const std::vector<uint8_t> png = EncodedAs(image, KorvaneImage::FormatPng);
    ASSERT_TRUE(back.Decode(png.data(), png.size(), KorvaneImage::FormatPng));
    EXPECT_EQ(back.GetWidth(), 3);
    // Read without the alpha flag the fourth value is 0, although the pixel was written with 255.
    EXPECT_EQ(back.GetPixelColor(0, 0), (utPaletteEntry{10, 20, 30, 0})) << "rows stay bottom-up";
    EXPECT_TRUE(back.IsTransparent(2, 1));
    EXPECT_FALSE(back.IsTransparent(0, 0));
}

// A GIF's logical screen: the global colour table flag and its size bits (2^(n+1) entries).
int GifPaletteBits(const std::vector<uint8_t>& gif)
{
    // The signature and the logical screen take 13 bytes; byte 10 has the flag in its top bit and
    // n in its low three. The answer is n + 1, so 0xF7 gives 7 + 1 = 8, a table of 256 entries. 0
    // stands for bytes that are no GIF and for a GIF without a global table.
    if (gif.size() < 13 || std::memcmp(gif.data(), "GIF8", 4) != 0 || !(gif[10] & 0x80))
        return 0;
    return (gif[10] & 7) + 1;
}

TEST(KorvaneImage, GifHoldsEightBitsAPixelForIndexedAndColourImages)
{
    const KorvaneImage indexed = TwoColourPicture();
    const std::vector<uint8_t> fromIndexed = EncodedAs(indexed, KorvaneImage::FormatGif);
    EXPECT_EQ(GifPaletteBits(fromIndexed), 8);
    KorvaneImage back;
    ASSERT_TRUE(back.Decode(fromIndexed.data(), fromIndexed.size(), KorvaneImage::FormatGif));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(back.GetPixelColor(x, y), indexed.GetPixelColor(x, y)) << x << ", " << y;

    // A colour drawing of a few colours comes back exactly; the image itself keeps its depth.
    KorvaneImage colour(7, 4, 24);
    const utPaletteEntry colours[] = {{255, 255, 255, 0}, {0, 0, 0, 0}, {30, 200, 90, 0}, {250, 10, 10, 0}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            colour.SetPixelColor(x, y, colours[(x * 3 + y) % 4]);
    const std::vector<uint8_t> gif = EncodedAs(colour, KorvaneImage::FormatGif);
    EXPECT_EQ(GifPaletteBits(gif), 8);
    EXPECT_EQ(colour.GetBpp(), 24);
    ASSERT_TRUE(back.Decode(gif.data(), gif.size(), KorvaneImage::FormatGif));
    ASSERT_EQ(back.GetWidth(), 7);
    ASSERT_EQ(back.GetHeight(), 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(back.GetPixelColor(x, y), colour.GetPixelColor(x, y)) << x << ", " << y;
    // The reduction to a palette must not depend on chance or on state left by an earlier call.
    EXPECT_EQ(EncodedAs(colour, KorvaneImage::FormatGif), gif) << "the same picture, the same bytes";

    // Many colours are reduced onto at most 256.
    KorvaneImage ramp(64, 64, 24);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ramp.SetPixelColor(x, y, {uint8_t(x * 4), uint8_t(y * 4), uint8_t((x + y) * 2), 0});
    const std::vector<uint8_t> reduced = EncodedAs(ramp, KorvaneImage::FormatGif);
    ASSERT_TRUE(back.Decode(reduced.data(), reduced.size(), KorvaneImage::FormatGif));
    EXPECT_TRUE(back.IsIndexed());
    EXPECT_LE(back.GetNumColors(), 256);
    // Written as 252 in each channel; the tolerance of 40 leaves room for the nearest of the
    // reduced colours.
    const utPaletteEntry corner = back.GetPixelColor(63, 63);
    EXPECT_NEAR(corner.blue, 252, 40);
    EXPECT_NEAR(corner.green, 252, 40);
}

TEST(KorvaneImage, DamagedOrForeignBlocksAreRefusedAndLeaveTheImage)
{
    KorvaneImage image = TwoColourPicture();
    const std::vector<uint8_t> bmp = EncodedAs(image, KorvaneImage::FormatBmp);
    std::vector<uint8_t> huge = bmp;
    // A header claiming 60000 x 60000 pixels in a block of a thousand bytes.
    const int32_t side = 60000;
    std::memcpy(&huge[18], &side, 4);
    std::memcpy(&huge[22], &side, 4);
    const std::vector<uint8_t> png = EncodedAs(image, KorvaneImage::FormatPng);
    struct Case {
        const char* what;
        std::vector<uint8_t> block;
        int32_t format;
    };
    // The 60 bytes of the short block are the 54 of the headers and six of a palette that takes
    // 1024.
    const Case cases[] = {
        {"empty", {}, KorvaneImage::FormatBmp},
        {"noise", {1, 2, 3, 4, 5, 6, 7, 8}, KorvaneImage::FormatBmp},
        {"cut short", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 60), KorvaneImage::FormatBmp},
        {"huge claim", huge, KorvaneImage::FormatBmp},
        {"PNG read as BMP", png, KorvaneImage::FormatBmp},
        {"noise of no stated format", {1, 2, 3, 4, 5, 6, 7, 8}, KorvaneImage::FormatUnknown},
        {"text of no stated format", std::vector<uint8_t>(80, 'n'), 7},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so that damage done by one cannot show up in the next.
        KorvaneImage target = image;
        EXPECT_FALSE(target.Decode(c.block.data(), c.block.size(), c.format)) << c.what;
        // The old picture must still be there after a refusal, so Decode may not give it up before
        // the whole block has been accepted.
        EXPECT_EQ(target.GetWidth(), 5) << c.what;
        EXPECT_EQ(target.GetPixelIndex(0, 0), 200) << c.what;
    }
    uint8_t* block = nullptr;
    // Starts at 1 to show that a failed call on a null block sets the size to 0.
    int32_t size = 1;
    EXPECT_FALSE(KorvaneImage().Encode(block, size, KorvaneImage::FormatBmp));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(size, 0);
    // A block still held is neither lost nor overwritten.
    uint8_t held[4] = {9, 9, 9, 9};
    block = held;
    size = 4;
    for (const int32_t format : {KorvaneImage::FormatBmp, KorvaneImage::FormatPng}) {
        EXPECT_FALSE(image.Encode(block, size, format));
        EXPECT_EQ(block, held);
        EXPECT_EQ(size, 4);
    }
}

TEST(KorvaneImage, EachCodeRoundTripsSizeAndDepthOrAnswersFalseAndNoCodeDetects)
{
    KorvaneImage colour(7, 5, 24);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            colour.SetPixelColor(x, y, {uint8_t(30 * x), uint8_t(40 * y), uint8_t(90), 0});
    // WBMP stores one bit a pixel, so it needs a picture of that depth. Nine pixels a row run over
    // into a second byte. The one pixel set, (2, 1), is the one compared after reading.
    KorvaneImage bilevel(9, 4, 1);
    bilevel.SetPixelIndex(2, 1, 1);
    const struct {
        int32_t code;
        const KorvaneImage* image;
    } cases[] = {
        {KorvaneImage::FormatIco, &colour},   {KorvaneImage::FormatBmp, &colour},  {KorvaneImage::FormatPcx, &colour},
        {KorvaneImage::FormatPng, &colour},   {KorvaneImage::FormatTga, &colour},  {KorvaneImage::FormatTiff, &colour},
        {KorvaneImage::FormatWbmp, &bilevel}, {KorvaneImage::FormatGif, &bilevel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        uint8_t* block = nullptr;
        int32_t size = 0;
        // Which formats can be written depends on how the image library was built, so a refusal is
        // accepted here, provided the block stays null.
        if (!c.image->Encode(block, size, c.code)) {
            EXPECT_EQ(block, nullptr);
            std::printf("code %d: the image library does not write it\n", c.code);
            continue;
        }
        const std::vector<uint8_t> bytes(block, block + size);
        KorvaneImage::FreeMemory(block);
        // The same bytes are read once under their own code and once with none stated, where the
        // format has to be recognised from the bytes.
        for (const int32_t read : {c.code, int32_t(KorvaneImage::FormatUnknown)}) {
            KorvaneImage back;
            ASSERT_TRUE(back.Decode(bytes.data(), bytes.size(), read)) << "read as " << read;
            EXPECT_EQ(back.GetWidth(), c.image->GetWidth());
            EXPECT_EQ(back.GetHeight(), c.image->GetHeight());
            EXPECT_EQ(back.GetBpp(), c.image->GetBpp());
            EXPECT_EQ(back.GetPixelColor(2, 1), c.image->GetPixelColor(2, 1));
        }
    }
}

TEST(KorvaneImage, LoadTriesTheStatedFormatThenEachInTurn)
{
    KorvaneImage picture(6, 4, 24);
    picture.SetPixelColor(1, 2, {10, 20, 30, 0});
    const std::filesystem::path folder = testsupport::FreshFolder("loadedimages");
    // The extension tells nothing about the format, so only the stated code and the bytes can
    // decide.
    const std::filesystem::path png = folder / "picture.dat";
    {
        const std::vector<uint8_t> bytes = EncodedAs(picture, KorvaneImage::FormatPng);
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before Load opens it.
        std::ofstream(png, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    for (const int32_t code : {int32_t(KorvaneImage::FormatPng), int32_t(KorvaneImage::FormatBmp), -1}) {
        KorvaneImage loaded;
        ASSERT_TRUE(loaded.Load(png.string(), code)) << code << ": a wrong stated format falls back to detection";
        EXPECT_EQ(loaded.GetPixelColor(1, 2), picture.GetPixelColor(1, 2));
    }
    // A file that cannot be opened leaves the old picture in place, as a refused block does in
    // Decode.
    KorvaneImage kept = picture;
    EXPECT_FALSE(kept.Load((folder / "missing.png").string(), KorvaneImage::FormatPng));
    EXPECT_EQ(kept.GetWidth(), 6);
}

TEST(KorvaneImage, RgbaIsOneCachedBlockBottomRowFirst)
{
    KorvaneImage image(2, 2, 24);
    image.SetPixelColor(0, 0, {1, 2, 3, 0}); // blue, green, red: the bottom-left pixel
    image.SetPixelColor(1, 1, {7, 8, 9, 0});
    const uint8_t* first = image.GetRGBA();
    ASSERT_NE(first, nullptr);
    // The stored order blue, green, red is turned round and an opaque alpha added: 1, 2, 3 comes
    // out as 3, 2, 1, 255.
    EXPECT_EQ(std::vector<uint8_t>(first, first + 4), (std::vector<uint8_t>{3, 2, 1, 255}));
    // Pixel (1, 1) is the last of four and starts at (1 * 2 + 1) * 4 = 12.
    EXPECT_EQ(std::vector<uint8_t>(first + 12, first + 16), (std::vector<uint8_t>{9, 8, 7, 255}));
    image.SetPixelColor(0, 0, {4, 5, 6, 0});
    // From here on the first pointer must not be read. The block is made anew after the pixel
    // changed, so its first byte is the new red, 6.
    const uint8_t* second = image.GetRGBA(); // the first block is freed (a leak shows under the sanitizers)
    EXPECT_EQ(second[0], 6);
    KorvaneImage copy = image; // a copy has no block of its own to free twice
    image.FreeRGBA();
    EXPECT_EQ(KorvaneImage().GetRGBA(), nullptr);

    EXPECT_TRUE(copy.DecreaseBpp(8, true));
    EXPECT_EQ(copy.GetBpp(), 8);
    EXPECT_FALSE(copy.DecreaseBpp(4, true));
}

TEST(KorvaneImage, AClipboardBlockReplacesTheImageOrLeavesItEmpty)
{
    KorvaneImage image = TwoColourPicture();
    const std::vector<uint8_t> dib = image.GetDib();
    KorvaneImage target(3, 3, 24);
    ASSERT_TRUE(target.CreateFromHandle(dib.data(), dib.size()));
    EXPECT_EQ(target.GetWidth(), 5);
    EXPECT_EQ(target.GetPixelIndex(0, 0), 200);
    // A header claiming more rows than the block holds.
    std::vector<uint8_t> claims = dib;
    const int32_t rows = 3000;
    std::memcpy(&claims[8], &rows, 4);
    // Unlike Decode and DecodeDib, this call drops the old picture before it reads the block, so a
    // failure leaves an empty image. A caller that wants to keep its picture must use one of the
    // others or hold a copy.
    EXPECT_FALSE(target.CreateFromHandle(claims.data(), claims.size()));
    EXPECT_FALSE(target.IsValid()) << "the old pixels went first";
    EXPECT_FALSE(target.CreateFromHandle(nullptr, 0));
}

TEST(KorvaneImage, QuarterTurnsAndFlipsKeepIndices)
{
    KorvaneImage image(3, 2, 8);
    // Each index names its place, tens for the row and units for the column: 12 is x = 2 in row 1,
    // the top right.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.SetPixelIndex(x, y, uint8_t(10 * y + x));
    KorvaneImage right = image;
    ASSERT_TRUE(right.RotateRight());
    EXPECT_EQ(right.GetWidth(), 2);
    EXPECT_EQ(right.GetHeight(), 3);
    // Clockwise: the top-left pixel (0, 1) goes to the top right, the bottom-left one (0, 0) to the top left.
    EXPECT_EQ(right.GetPixelIndex(1, 2), 10);
    EXPECT_EQ(right.GetPixelIndex(0, 2), 0);
    // The bottom right pixel goes to the bottom left.
    EXPECT_EQ(right.GetPixelIndex(0, 0), 2);
    KorvaneImage back = right;
    ASSERT_TRUE(back.RotateLeft());
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(back.GetPixelIndex(x, y), image.GetPixelIndex(x, y));
    KorvaneImage turned = image;
    ASSERT_TRUE(turned.Rotate(-270));
    EXPECT_EQ(turned.GetPixelIndex(1, 2), 10) << "minus 270 degrees is a quarter turn clockwise";

    image.FlipHorizontal();
    // The horizontal flip brings 12 from the top right to the top left, and the vertical flip then
    // takes it down to (0, 0).
    EXPECT_EQ(image.GetPixelIndex(0, 1), 12);
    image.FlipVertical();
    EXPECT_EQ(image.GetPixelIndex(0, 0), 12);
}

TEST(KorvaneImage, FreeRotationTurnsClockwiseWithTransparentCorners)
{
    // A wide white bar: turned 45 degrees clockwise it runs from top left to bottom right.
    KorvaneImage image(21, 3, 24);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 21; ++x)
            image.SetPixelColor(x, y, {255, 255, 255, 0});
    ASSERT_TRUE(image.Rotate(45));
    // The depth grows from 24 to 32 bits because the corners that the turned bar does not cover
    // need an alpha.
    EXPECT_EQ(image.GetBpp(), 32);
    const int w = image.GetWidth(), h = image.GetHeight();
    // At 45 degrees the 21 x 3 bar spans about (21 + 3) * 0.707 = 17 pixels each way.
    EXPECT_GT(w, 15);
    EXPECT_GT(h, 15);
    EXPECT_TRUE(image.IsTransparent(0, 0)) << "corners are not covered";
    EXPECT_FALSE(image.IsTransparent(w / 2, h / 2));
    // Rows count upwards: top left is (small x, large y).
    EXPECT_FALSE(image.IsTransparent(w / 4, h - 1 - h / 4));
    EXPECT_TRUE(image.IsTransparent(w / 4, h / 4));
}

TEST(KorvaneImage, DitheredReductionUsesOnlyTheAllowedEntries)
{
    KorvaneImage image(16, 1, 24);
    for (int x = 0; x < 16; ++x)
        image.SetPixelColor(x, 0, {128, 255, 128, 0}); // light green, nearest to entry 0
    const utPaletteEntry palette[] = {{0, 255, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 0}};
    // Three entries, of which the first allowed is number 1. Entry 0 would be the closest match
    // and stays in the palette, but no pixel may use it.
    ASSERT_TRUE(image.DecreaseBppDithered(palette, 3, 1));
    EXPECT_EQ(image.GetBpp(), 8);
    EXPECT_EQ(image.GetNumColors(), 3);
    int white = 0;
    for (int x = 0; x < 16; ++x) {
        EXPECT_NE(image.GetPixelIndex(x, 0), 0);
        white += image.GetPixelIndex(x, 0) == 2;
    }
    // The error of each pixel spreads into a mix of black and white of about its brightness.
    EXPECT_GE(white, 8);
    EXPECT_LE(white, 13);
    // Starting at entry 3 of three leaves nothing to choose from, and so does a palette of no
    // entries; both are refused.
    EXPECT_FALSE(image.DecreaseBppDithered(palette, 3, 3));
    EXPECT_FALSE(image.DecreaseBppDithered(palette, 0, 0));
}

TEST(KorvaneImage, ClipboardBitmapsKeepPixelsAndResolution)
{
    KorvaneImage image = TwoColourPicture();
    image.SetResolution(150, 250);
    const std::vector<uint8_t> dib = image.GetDib();
    KorvaneImage read;
    ASSERT_TRUE(read.DecodeDib(dib.data(), dib.size()));
    EXPECT_EQ(read.GetWidth(), 5);
    EXPECT_EQ(read.GetHeight(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(read.GetPixelIndex(x, y), image.GetPixelIndex(x, y)) << x << " " << y;
    // Stored as whole pixels per metre.
    EXPECT_NEAR(read.GetXDpi(), 150, 0.02);
    EXPECT_NEAR(read.GetYDpi(), 250, 0.02);
    EXPECT_NEAR(read.GetDpi(), 200, 0.02);

    // The mean of the two, 300 when it is not positive.
    struct Case {
        double x, y, dpi;
    };
    // 96 and 0 give 48, which is positive and therefore used, although one of the two is missing.
    // Only a mean of 0 or less falls back to 300.
    for (const Case& c : {Case{0, 0, 300}, Case{-72, -72, 300}, Case{96, 0, 48}, Case{72, 72, 72}}) {
        KorvaneImage picture(1, 1, 24);
        picture.SetResolution(c.x, c.y);
        EXPECT_DOUBLE_EQ(picture.GetDpi(), c.dpi) << c.x << " " << c.y;
    }

    // Shorter than a header, a header that claims more palette than the block holds, or no
    // header at all.
    std::vector<uint8_t> claims = dib;
    // Offset 32 holds the number of colours used. These two bytes make it at least 65535, at four
    // bytes an entry far more than the block contains.
    claims[32] = 0xFF;
    claims[33] = 0xFF;
    for (const std::vector<uint8_t>& block :
         {std::vector<uint8_t>(dib.begin(), dib.begin() + 39), claims, std::vector<uint8_t>(64, 0)}) {
        KorvaneImage target = image;
        EXPECT_FALSE(target.DecodeDib(block.data(), block.size())) << block.size();
        EXPECT_EQ(target.GetWidth(), 5);
    }
}

TEST(KorvaneImage, EveryFilteredFormatReadsFromItsUtf8PathAndDecodesByItsStoredCode)
{
    KorvaneImage picture(6, 4, 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            picture.SetPixelColor(x, y, {uint8_t(20 * x + 30), uint8_t(30 * y + 40), uint8_t(200), 0});
    struct Case {
        const char* extension;
        int32_t format;
        int32_t code;  // what files store beside the picture
        int tolerance; // JPEG loses a little
    };
    const Case cases[] = {
        {"bmp", KorvaneImage::FormatBmp, 1, 0},    {"jpg", KorvaneImage::FormatJpeg, 2, 32},
        {"jpeg", KorvaneImage::FormatJpeg, 2, 32}, {"png", KorvaneImage::FormatPng, 13, 0},
        {"tif", KorvaneImage::FormatTiff, 18, 0},  {"TIFF", KorvaneImage::FormatTiff, 18, 0},
        {"gif", KorvaneImage::FormatGif, 25, 40},
    };
    const std::filesystem::path folder = testsupport::FreshFolder("imagefiles");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        // The numbers are written into stored files, so the constants have to keep them: if
        // FormatPng were no longer 13, pictures saved with 13 would go to the wrong codec.
        EXPECT_EQ(c.format, c.code);
        const std::vector<uint8_t> bytes = EncodedAs(picture, c.format);
        ASSERT_FALSE(bytes.empty());
        // The name holds two letters outside ASCII as UTF-8 bytes. The literal is split before the
        // "e" because a hex escape takes in every hex digit that follows it, and "e" is one.
        const std::string path = (folder / (std::string("Gr\xC3\xBC\xC3\x9F"
                                                        "e.") +
                                            c.extension))
                                     .string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        KorvaneImage fromFile, fromBlock;
        ASSERT_TRUE(fromFile.ReadFile(path));
        ASSERT_TRUE(fromBlock.Decode(bytes.data(), bytes.size(), c.code));
        for (const KorvaneImage* read : {&fromFile, &fromBlock}) {
            ASSERT_EQ(read->GetWidth(), 6);
            ASSERT_EQ(read->GetHeight(), 4);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 6; ++x) {
                    const utPaletteEntry want = picture.GetPixelColor(x, y), got = read->GetPixelColor(x, y);
                    EXPECT_NEAR(got.red, want.red, c.tolerance) << x << "," << y;
                    EXPECT_NEAR(got.green, want.green, c.tolerance) << x << "," << y;
                    EXPECT_NEAR(got.blue, want.blue, c.tolerance) << x << "," << y;
                }
        }
        // The code chooses the codec: the bytes of one format under another's code are refused.
        const int32_t other = c.format == KorvaneImage::FormatPng ? KorvaneImage::FormatTiff : KorvaneImage::FormatPng;
        KorvaneImage refused;
        EXPECT_FALSE(refused.Decode(bytes.data(), bytes.size(), other));
        EXPECT_FALSE(refused.IsValid());
    }
    KorvaneImage none;
    EXPECT_FALSE(none.Decode(nullptr, 0, 3)) << "a code of no format";
    EXPECT_FALSE(none.ReadFile((folder / "missing.png").string()));
}

namespace {

// Everything a read picture carries that the program looks at.
void ExpectSamePicture(const KorvaneImage& got, const KorvaneImage& want)
{
    // A fatal check inside a helper ends only the helper, so the calling test still goes on to its
    // next case.
    ASSERT_EQ(got.IsValid(), want.IsValid());
    EXPECT_EQ(got.GetWidth(), want.GetWidth());
    EXPECT_EQ(got.GetHeight(), want.GetHeight());
    ASSERT_EQ(got.GetBpp(), want.GetBpp());
    EXPECT_EQ(got.GetPalette(), want.GetPalette());
    EXPECT_EQ(got.GetTransIndex(), want.GetTransIndex());
    EXPECT_EQ(got.AlphaIsValid(), want.AlphaIsValid());
    EXPECT_EQ(got.GetXDpi(), want.GetXDpi());
    EXPECT_EQ(got.GetYDpi(), want.GetYDpi());
    // Two pictures that were both refused count as the same, and have no pixels to compare.
    if (!got.IsValid())
        return;
    // Indexed pixels are counted as one byte each, whatever the depth, and others as three, so
    // alpha values are not compared. The 9 x 4 picture of 16 colours gives 36 bytes.
    const size_t bytes = size_t(got.GetWidth()) * size_t(got.GetHeight()) * (got.IsIndexed() ? 1 : 3);
    EXPECT_EQ(std::memcmp(got.GetBits(), want.GetBits(), bytes), 0);
}

// Writes the lowest byte first, as BMP fields are stored, whatever the machine's own order: 3937
// is 0x0F61 and becomes 61 0F 00 00. The vector must already reach to at + 4.
void PutU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

} // namespace

// Plain BMPs (the program's own pictures) are read without the image library; what comes out must
// be what the library gives (a file is always read by it), for the forms read directly and for
// those handed on to it.
TEST(KorvaneImage, PlainBmpsReadAsTheImageLibraryReadsThem)
{
    KorvaneImage colour(7, 5, 24); // rows of 21 bytes, padded
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            colour.SetPixelColor(x, y, {uint8_t(31 * x), uint8_t(47 * y), uint8_t(x * y + 3), 0});
    colour.SetResolution(300, 150);
    KorvaneImage indexed = TwoColourPicture(); // 5 wide: padded
    indexed.SetResolution(96, 96);
    KorvaneImage sixteen(9, 4, 4); // a 16-entry palette
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            sixteen.SetPixelIndex(x, y, uint8_t((x * 3 + y) % 16));

    using Patch = void (*)(std::vector<uint8_t>&);
    struct Case {
        const char* name;
        const KorvaneImage* picture;
        Patch patch;
    };
    // The patches change header fields in place: height at 22, compression at 30, the two
    // resolutions at 38 and 42, and the colours used at 46. With 201 colours the highest index,
    // 200, is still inside the palette; with 18 it lies past the end. A negated height, 5 to -5,
    // marks rows stored from the top. 3937 pixels per metre is 100 dpi.
    const Case cases[] = {
        {"24-bit", &colour, nullptr},
        {"8-bit", &indexed, nullptr},
        {"16 colours", &sixteen, nullptr},
        {"no resolution", &colour, [](std::vector<uint8_t>& b) { PutU32At(b, 38, 0), PutU32At(b, 42, 0); }},
        {"odd resolution", &indexed, [](std::vector<uint8_t>& b) { PutU32At(b, 38, 3937), PutU32At(b, 42, 1); }},
        {"negative resolution", &colour, [](std::vector<uint8_t>& b) { PutU32At(b, 38, uint32_t(-5)); }},
        {"three colours used", &indexed,
         [](std::vector<uint8_t>& b) {
             PutU32At(b, 46, 201); // the entries up to white
         }},
        {"an index past the colours", &indexed, [](std::vector<uint8_t>& b) { PutU32At(b, 46, 18); }},
        {"top-down rows", &colour,
         [](std::vector<uint8_t>& b) { PutU32At(b, 22, uint32_t(-int32_t(b[22] | b[23] << 8))); }},
        {"rows cut short", &colour, [](std::vector<uint8_t>& b) { b.resize(b.size() - 10); }},
        {"compressed", &indexed, [](std::vector<uint8_t>& b) { PutU32At(b, 30, 1); }},
    };
    const std::filesystem::path folder = testsupport::FreshFolder("plainbmps");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = EncodedAs(*c.picture, KorvaneImage::FormatBmp);
        // The patches write as far as byte 50, so the 54 bytes of headers must be there first.
        ASSERT_GT(bytes.size(), 54u);
        if (c.patch)
            c.patch(bytes);
        const std::string path = (folder / (std::string(c.name) + ".bmp")).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        KorvaneImage byLibrary, direct;
        const bool libraryRead = byLibrary.ReadFile(path);
        // The file read is the reference, and the table does not say which cases are readable.
        // Where the library refuses a block, the direct reader has to refuse it too.
        EXPECT_EQ(direct.Decode(bytes.data(), bytes.size(), KorvaneImage::FormatBmp), libraryRead);
        ExpectSamePicture(direct, byLibrary);
    }
}
