#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "cad/kcCadBitmap.h"
#include "cad/tests/BitmapFixtures.h"
#include "foundation/files/LzmaCodec.h"
#include "foundation/imaging/imgBmpWriter.h"
#include "testsupport/RecordBytes.h"

using bitmap_fixtures::Placed;

namespace {

void PutI32(std::vector<uint8_t>& out, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(u >> (8 * i)));
}

// The stored picture as saves made it before the BMP was packed from the picture's rows: the
// image library's BMP, packed whole with the same settings.
std::vector<uint8_t> PictureAsItWasStored(const KorvaneImage& image)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    EXPECT_TRUE(EncodeThroughImageLibrary(image, KorvaneImage::FormatBmp, block, size));
    std::vector<uint8_t> packed(size_t(size) * 2);
    size_t packedSize = packed.size();
    uint8_t props[LzmaPropsSize] = {};
    size_t propsSize = LzmaPropsSize;
    EXPECT_EQ(
        LzmaCompress(packed.data(), &packedSize, block, size_t(size), props, &propsSize, 5, 1048576, 3, 0, 2, 32, 2),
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
