#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/tests/BitmapFixtures.h"
#include "foundation/files/LzmaCodec.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/imgBmpWriter.h"
#include "testsupport/RecordBytes.h"

using bitmap_fixtures::GreyRamp;
using bitmap_fixtures::Placed;

namespace {

void PutI32(std::vector<uint8_t>& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(u >> (8 * i)));
}

struct Settings {
    unsigned dictionary;
    int lc, lp, pb;
};
constexpr Settings kSaved{1048576, 3, 0, 2};

// The stored picture as saves made it before the BMP was packed from the picture's rows: the
// image library's BMP, packed whole with the same settings (or with others).
std::vector<uint8_t> PictureAsItWasStored(const KorvaneImage& image, const Settings& with = kSaved)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    EXPECT_TRUE(EncodeThroughImageLibrary(image, KorvaneImage::FormatBmp, block, size));
    std::vector<uint8_t> packed(size_t(size) * 2);
    size_t packedSize = packed.size();
    uint8_t props[LzmaPropsSize] = {};
    size_t propsSize = LzmaPropsSize;
    EXPECT_EQ(LzmaCompress(packed.data(), &packedSize, block, size_t(size), props, &propsSize, 5, with.dictionary,
                           with.lc, with.lp, with.pb, 32, 2),
              0);
    KorvaneImage::FreeMemory(block);
    std::vector<uint8_t> out;
    PutI32(out, KorvaneImage::FormatBmp);
    PutI32(out, 0);
    PutI32(out, size);
    PutI32(out, int32_t(LzmaPropsSize));
    out.insert(out.end(), props, props + LzmaPropsSize);
    PutI32(out, int32_t(packedSize));
    out.insert(out.end(), packed.begin(), packed.begin() + std::ptrdiff_t(packedSize));
    return out;
}

bool Holds(const std::vector<uint8_t>& record, const std::vector<uint8_t>& part)
{
    return std::search(record.begin(), record.end(), part.begin(), part.end()) != record.end();
}

// Counts the calls that reach the packer.
int g_packings = 0;
int CountedPacker(uint8_t* dest, size_t* destLen, const LzmaPiece* pieces, size_t count, uint8_t* outProps,
                  size_t* outPropsSize, int level, unsigned dictSize, int lc, int lp, int pb, int fb, int numThreads)
{
    ++g_packings;
    return LzmaCompressPieces(dest, destLen, pieces, count, outProps, outPropsSize, level, dictSize, lc, lp, pb, fb,
                              numThreads);
}

// Puts the counting packer in place for a test's length.
struct kcCadBitmapKeptForm : ::testing::Test {
    void SetUp() override
    {
        g_packings = 0;
        saved = kcCadBitmap::SetCompressor(&CountedPacker);
    }
    void TearDown() override { kcCadBitmap::SetCompressor(saved); }
    kcCadBitmap::Compressor saved = nullptr;
};

// A mostly flat picture, as component previews are: bands of a few greys on a plain ground.
std::unique_ptr<KorvaneImage> Flat(int width, int height)
{
    auto image = GreyRamp(width, height, 0);
    for (int y = height / 4; y < height / 2; ++y)
        for (int x = width / 3; x < width; ++x)
            image->SetPixelIndex(x, y, uint8_t(80 + x / 8));
    return image;
}

// A picture of noise, which packs to no less than its plain size.
std::unique_ptr<KorvaneImage> Noise(int width, int height)
{
    auto image = GreyRamp(width, height, 0);
    std::mt19937 random(11);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->SetPixelIndex(x, y, uint8_t(random()));
    return image;
}

// The picture's bytes in the record are those packing it now gives.
::testing::AssertionResult HoldsFreshPacking(const std::vector<uint8_t>& record, const kcCadBitmap& bitmap)
{
    if (Holds(record, PictureAsItWasStored(*bitmap.GetImage())))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the record does not hold the picture as packing it now writes it";
}

} // namespace

// The picture's bytes in a bitmap record stay those of earlier saves, whether its rows are packed
// in place (8-bit and 24-bit pictures, with or without row padding) or written out first (fewer
// bits a pixel).
TEST(kcCadBitmapPacking, StoredPictureKeepsItsBytes)
{
    const struct {
        int width, height, bpp;
    } pictures[] = {{40, 30, 8}, {37, 5, 8}, {1, 1, 8}, {16, 4, 24}, {13, 4, 24}, {9, 3, 4}, {11, 2, 1}};
    std::mt19937 random(3);
    for (const auto& p : pictures) {
        auto image = std::make_unique<KorvaneImage>(p.width, p.height, p.bpp);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                if (image->IsIndexed())
                    image->SetPixelIndex(x, y, uint8_t(random() % unsigned(image->GetNumColors())));
                else
                    image->SetPixelColor(x, y, {uint8_t(random()), uint8_t(random()), uint8_t(random()), 0});
            }
        auto bitmap = Placed(std::move(image));
        ASSERT_NE(bitmap->GetImage(), nullptr);
        const std::vector<uint8_t> expected = PictureAsItWasStored(*bitmap->GetImage());
        EXPECT_TRUE(Holds(testsupport::StoredRecord(*bitmap), expected))
            << p.width << " x " << p.height << " at " << p.bpp << " bits";
    }
}

// A second store of an unchanged picture writes what the first packed, without packing again; a
// picture that packs badly keeps nothing and is packed every time.
TEST_F(kcCadBitmapKeptForm, StoringAgainWritesTheKeptForm)
{
    auto flat = Placed(Flat(120, 90));
    const std::vector<uint8_t> first = testsupport::StoredRecord(*flat);
    EXPECT_EQ(g_packings, 1);
    EXPECT_TRUE(HoldsFreshPacking(first, *flat));
    EXPECT_EQ(testsupport::StoredRecord(*flat), first);
    EXPECT_EQ(testsupport::StoredRecord(*flat), first);
    EXPECT_EQ(g_packings, 1);

    auto noise = Placed(Noise(64, 64));
    const std::vector<uint8_t> packed = testsupport::StoredRecord(*noise);
    EXPECT_EQ(testsupport::StoredRecord(*noise), packed);
    EXPECT_EQ(g_packings, 3);
}

// Whatever changed the picture, its palette or its size, and by whatever path, the next store
// packs the picture as it is now, and keeps that form for the store after.
TEST_F(kcCadBitmapKeptForm, AChangedPictureIsPackedAfresh)
{
    const struct {
        const char* what;
        std::function<void(kcCadBitmap&)> change;
    } changes[] = {
        {"a pixel through GetImage", [](kcCadBitmap& b) { b.GetImage()->SetPixelIndex(5, 7, 200); }},
        {"a palette entry through GetImage",
         [](kcCadBitmap& b) {
             const utPaletteEntry red{255, 0, 0, 0};
             b.GetImage()->SetPaletteEntries(&red, 1);
         }},
        {"the rows flipped through GetImage", [](kcCadBitmap& b) { b.GetImage()->FlipVertical(); }},
        // 120 x 88 turns to 88 x 120: rows of whole words both ways, so the same BMP length.
        {"turned through GetImage", [](kcCadBitmap& b) { ASSERT_TRUE(b.GetImage()->RotateRight()); }},
        {"the palette set",
         [](kcCadBitmap& b) {
             std::vector<utPaletteEntry> palette(b.GetImagePalette(), b.GetImagePalette() + 256);
             palette[80].blue ^= 1;
             b.SetImagePalette(palette.data());
         }},
        {"faded", [](kcCadBitmap& b) { b.SetFade(30); }},
        {"mirrored",
         [](kcCadBitmap& b) {
             b.Transform(geMatrix3::scaling({-1, 1}));
         }},
        {"a new picture placed",
         [](kcCadBitmap& b) {
             ASSERT_TRUE(b.SetImage(Flat(100, 60), {0, 0}, 100, 60));
         }},
    };
    for (const auto& c : changes) {
        auto bitmap = Placed(Flat(120, 88));
        testsupport::StoredRecord(*bitmap);
        g_packings = 0;
        c.change(*bitmap);
        const std::vector<uint8_t> record = testsupport::StoredRecord(*bitmap);
        EXPECT_EQ(g_packings, 1) << c.what;
        EXPECT_TRUE(HoldsFreshPacking(record, *bitmap)) << c.what;
        EXPECT_EQ(testsupport::StoredRecord(*bitmap), record) << c.what;
        EXPECT_EQ(g_packings, 1) << c.what;
    }
}

// A record read back is stored again as it was read, without packing; one packed with other
// settings reads as well and is packed afresh on the next store.
TEST_F(kcCadBitmapKeptForm, AReadPictureKeepsItsFormOnlyWithTheSavedSettings)
{
    auto bitmap = Placed(Flat(120, 90));
    const std::vector<uint8_t> record = testsupport::StoredRecord(*bitmap);
    g_packings = 0;
    kcCadBitmap back;
    testsupport::LoadRecord(back, record);
    EXPECT_EQ(testsupport::StoredRecord(back), record);
    EXPECT_EQ(g_packings, 0);

    const std::vector<uint8_t> ours = PictureAsItWasStored(*bitmap->GetImage());
    const auto at = std::search(record.begin(), record.end(), ours.begin(), ours.end());
    ASSERT_NE(at, record.end());
    for (const Settings& other : {Settings{1048576, 0, 2, 0}, Settings{1048576, 1, 1, 1}, Settings{65536, 3, 0, 2}}) {
        std::vector<uint8_t> theirs(record.begin(), at);
        const std::vector<uint8_t> packed = PictureAsItWasStored(*bitmap->GetImage(), other);
        theirs.insert(theirs.end(), packed.begin(), packed.end());
        theirs.insert(theirs.end(), at + std::ptrdiff_t(ours.size()), record.end());
        g_packings = 0;
        kcCadBitmap read;
        testsupport::LoadRecord(read, theirs);
        ASSERT_EQ(read.GetPixelIndex(60, 30), bitmap->GetPixelIndex(60, 30)) << other.dictionary << " " << other.lc;
        EXPECT_EQ(testsupport::StoredRecord(read), record) << other.dictionary << " " << other.lc;
        EXPECT_EQ(g_packings, 1) << other.dictionary << " " << other.lc;
    }
}

// A kept form that does not decode to the picture, whatever way the decoder fails, is never
// written: the picture is packed afresh.
TEST_F(kcCadBitmapKeptForm, AKeptFormThatFailsToDecodeIsPackedAfresh)
{
    using Decoder = int (*)(std::vector<uint8_t>&, size_t, const uint8_t*, size_t, const uint8_t*, size_t);
    const struct {
        const char* what;
        Decoder decoder;
    } failures[] = {
        {"an error",
         [](std::vector<uint8_t>& out, size_t, const uint8_t*, size_t, const uint8_t*, size_t) {
             out.clear();
             return 1;
         }},
        {"a short output",
         [](std::vector<uint8_t>& out, size_t max, const uint8_t* src, size_t n, const uint8_t* props, size_t p) {
             const int result = LzmaUncompress(out, max, src, n, props, p);
             out.pop_back();
             return result;
         }},
        {"a wrong byte",
         [](std::vector<uint8_t>& out, size_t max, const uint8_t* src, size_t n, const uint8_t* props, size_t p) {
             const int result = LzmaUncompress(out, max, src, n, props, p);
             out[out.size() / 2] ^= 0x40;
             return result;
         }},
    };
    for (const auto& f : failures) {
        auto bitmap = Placed(Flat(120, 90));
        const std::vector<uint8_t> first = testsupport::StoredRecord(*bitmap);
        g_packings = 0;
        const LzmaDecompressor saved = kcCadBitmap::SetDecompressor(f.decoder);
        const std::vector<uint8_t> again = testsupport::StoredRecord(*bitmap);
        kcCadBitmap::SetDecompressor(saved);
        EXPECT_EQ(g_packings, 1) << f.what;
        EXPECT_EQ(again, first) << f.what;
    }
}
