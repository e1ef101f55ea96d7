// The texture image: pictures of every material format, the bytes the 3D view uploads (rows from
// the top, blue, green, red, rows padded to 4 bytes) and the archive form with its bitmap block.
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <magick/api.h>

#include "components/k3dTextureImage.h"
#include "components/tests/ArchiveFixtures.h"
#include "foundation/settings/AppDefaults.h"
#include "platform/Archive.h"
#include "testsupport/TestEnvironment.h"

namespace {

// A picture file written by the image library: the top half green (0x00C800), below it the left
// half red (0x0000C8) and the right half blue (0xC80000). The extension chooses the format.
std::string WritePicture(const std::string& name, int width, int height)
{
    InitializeMagick(nullptr);
    std::vector<unsigned char> rgb;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (y < height / 2)
                rgb.insert(rgb.end(), {0, 200, 0});
            else if (x < width / 2)
                rgb.insert(rgb.end(), {200, 0, 0});
            else
                rgb.insert(rgb.end(), {0, 0, 200});
        }
    ExceptionInfo ex;
    GetExceptionInfo(&ex);
    Image* image = ConstituteImage(width, height, "RGB", CharPixel, rgb.data(), &ex);
    EXPECT_NE(image, nullptr);
    const std::filesystem::path path = testsupport::FreshFolder("texture_formats") / name;
    ImageInfo* info = CloneImageInfo(nullptr);
    std::strncpy(image->filename, path.c_str(), MaxTextExtent - 1);
    EXPECT_EQ(WriteImage(info, image), MagickPass) << name;
    DestroyImageInfo(info);
    DestroyImage(image);
    DestroyExceptionInfo(&ex);
    return path.string();
}

int Channel(uint32_t colour, int shift) { return int((colour >> shift) & 0xFF); }

void ExpectNear(uint32_t colour, uint32_t expected, int tolerance, const std::string& what)
{
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(Channel(colour, shift), Channel(expected, shift), tolerance) << what << " channel " << shift;
}

} // namespace

TEST(k3dTextureImage, ReadsEveryMaterialFormatTopRowFirst)
{
    struct Case {
        const char* name;
        int tolerance; // JPEG loses a little
    };
    for (const Case& c : {Case{"a.png", 0}, Case{"a.bmp", 0}, Case{"a.tif", 0}, Case{"a.TIFF", 0}, Case{"a.jpg", 12},
                          Case{"a.jpeg", 12}}) {
        // Blocks of 16 pixels, so that JPEG's halved colour planes keep them apart.
        const std::string file = WritePicture(c.name, 32, 32);
        const k3dTextureImage image(file, "Oak");
        ASSERT_TRUE(image.HasPicture()) << c.name;
        EXPECT_EQ(image.GetWidth(), 32);
        EXPECT_EQ(image.GetHeight(), 32);
        EXPECT_EQ(image.GetFileName(), file);
        ExpectNear(image.GetPixel(16, 2), 0x00C800, c.tolerance, std::string(c.name) + " top");
        ExpectNear(image.GetPixel(4, 26), 0x0000C8, c.tolerance, std::string(c.name) + " left");
        ExpectNear(image.GetPixel(28, 26), 0xC80000, c.tolerance, std::string(c.name) + " right");
    }
}

TEST(k3dTextureImage, RefusesOtherFilesAndDamagedPictures)
{
    const std::filesystem::path folder = testsupport::FreshFolder("texture_refused");
    // A real picture under a name of another kind, and a PNG's name on other bytes.
    const std::string gif = (folder / "a.gif").string();
    std::filesystem::copy_file(WritePicture("b.png", 4, 4), gif);
    const std::string damaged = (folder / "c.png").string();
    std::filesystem::copy_file(WritePicture("d.bmp", 4, 4), damaged);
    for (const std::string& file : {gif, damaged, (folder / "missing.jpg").string(), std::string()}) {
        const k3dTextureImage image(file, "x");
        EXPECT_FALSE(image.HasPicture()) << file;
        EXPECT_EQ(image.GetWidth(), 0);
    }
}

TEST(k3dTextureImage, PixelsAreBlueGreenRedInRowsPaddedToFourBytes)
{
    k3dTextureImage image(5, 2);
    EXPECT_EQ(image.GetRowStride(), 16); // 15 bytes of pixels, padded
    image.SetPixel(0, 0, 0x332211);      // red 0x11, green 0x22, blue 0x33
    image.SetPixel(4, 1, 0xCCBBAA);
    const uint8_t* bits = image.GetBits();
    EXPECT_EQ(bits[0], 0x33);
    EXPECT_EQ(bits[1], 0x22);
    EXPECT_EQ(bits[2], 0x11);
    EXPECT_EQ(bits[16 + 12], 0xCC);
    EXPECT_EQ(bits[16 + 13], 0xBB);
    EXPECT_EQ(bits[16 + 14], 0xAA);
    EXPECT_EQ(image.GetPixel(4, 1), 0xCCBBAAu);
}

namespace {

using archivetest::Stored;

// The error text of reading the bytes, empty when they were read.
std::string ReadError(k3dTextureImage& image, const std::vector<uint8_t>& bytes)
{
    try {
        archivetest::ReadStored(image, bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(k3dTextureImage, StoresABitmapBlockBottomRowFirst)
{
    k3dTextureImage image(5, 2);
    image.SetPixel(0, 0, 0x332211); // top row
    image.SetPixel(4, 1, 0xCCBBAA); // bottom row
    image.SetGridSize(10, 4);       // half a pixel a cell
    const std::vector<uint8_t> bytes = Stored([&](Archive& ar) { image.Serialize(ar); });

    std::vector<uint8_t> rows(32, 0);
    rows[12] = 0xCC, rows[13] = 0xBB, rows[14] = 0xAA;             // the bottom row first
    rows[16 + 0] = 0x33, rows[16 + 1] = 0x22, rows[16 + 2] = 0x11; // then the top row
    const std::vector<uint8_t> expected = Stored([&](Archive& ar) {
        ar << int32_t(2) << std::string() << std::string() << uint8_t(1) << int32_t(5) << int32_t(2)
           << int32_t(40 + 32);
        // The bitmap info header: its size, width, height, 1 plane of 24 bits, no compression, the
        // size of the rows, 96 pixels an inch, no palette.
        ar << int32_t(40) << int32_t(5) << int32_t(2) << uint16_t(1) << uint16_t(24) << int32_t(0) << int32_t(32)
           << int32_t(3780) << int32_t(3780) << int32_t(0) << int32_t(0);
        ar.Write(rows.data(), rows.size());
        ar << int32_t(4) << int32_t(1) << int32_t(10) << int32_t(4) << 0.5f;
    });
    EXPECT_EQ(bytes, expected);

    k3dTextureImage read;
    EXPECT_EQ(ReadError(read, bytes), "");
    EXPECT_EQ(read.GetWidth(), 5);
    EXPECT_EQ(read.GetRowStride(), 16);
    EXPECT_EQ(read.GetPixel(0, 0), 0x332211u);
    EXPECT_EQ(read.GetPixel(4, 1), 0xCCBBAAu);
    EXPECT_EQ(read.GetPixel(1, 1), 0u);
    EXPECT_EQ(read.GetGridWidth(), 10);
    EXPECT_EQ(read.GetGridHeight(), 4);
    EXPECT_EQ(read.GetPixelsPerCell(), 0.5);

    // An image without pixels stores no block; -1 marks the missing pixel extents and grid.
    k3dTextureImage empty;
    EXPECT_EQ(Stored([&](Archive& ar) { empty.Serialize(ar); }), Stored([](Archive& ar) {
                  ar << int32_t(2) << std::string() << std::string() << uint8_t(0) << int32_t(-1) << int32_t(-1)
                     << int32_t(-1) << int32_t(-1) << 1.0f;
              }));
}

TEST(k3dTextureImage, OlderNewerAndDamagedRecords)
{
    const auto record = [](int32_t version, int32_t width, int32_t height, int32_t size, size_t blockBytes) {
        return Stored([&](Archive& ar) {
            ar << version << std::string("oak.png");
            if (version > 1)
                ar << std::string("Master");
            ar << uint8_t(1) << width << height << size;
            const std::vector<uint8_t> block(blockBytes, 7);
            ar.Write(block.data(), block.size());
            ar << int32_t(width - 1) << int32_t(height - 1) << width << height << 1.0f;
        });
    };
    struct Case {
        std::vector<uint8_t> bytes;
        std::string error;
    } cases[] = {
        {record(2, 3, 2, 40 + 24, 64), ""},
        {record(1, 3, 2, 40 + 24, 64), ""}, // no display name before version 2
        {record(3, 3, 2, 40 + 24, 64), "k3dTextureImage::Serialize - wrong version"},
        {record(2, 3, 2, 40 + 18, 58), "k3dTextureImage::Serialize - wrong image size!"}, // rows not padded
        {record(2, 0, 2, 40, 40), "k3dTextureImage::Serialize - failed to create image"},
        // A size that the bytes left cannot hold is refused before the image is made.
        {record(2, 16384, 16384, 40 + 16384 * 49152, 0), "k3dTextureImage::Serialize - failed to create image"},
    };
    for (const Case& c : cases) {
        k3dTextureImage read;
        EXPECT_EQ(ReadError(read, c.bytes), c.error);
        if (c.error.empty()) {
            EXPECT_EQ(read.GetFileName(), "oak.png");
            EXPECT_EQ(read.GetDisplayName(), c.bytes[0] == 2 ? "Master" : "");
            EXPECT_EQ(read.GetWidth(), 3);
            EXPECT_EQ(read.GetPixel(2, 1), 0x070707u);
        }
    }
}

TEST(k3dTextureImage, ADamagedPixelsPerCellIsTakenFromTheGrid)
{
    // Cell look-ups scale by the factor: one that is not a positive number would send them
    // anywhere, so the stored grid gives it again.
    for (float stored : {std::nanf(""), 0.0f, -2.0f, INFINITY}) {
        k3dTextureImage image(4, 4);
        image.SetGridSize(8, 8);
        std::vector<uint8_t> bytes = Stored([&](Archive& ar) { image.Serialize(ar); });
        std::memcpy(bytes.data() + bytes.size() - 4, &stored, 4);
        k3dTextureImage read;
        EXPECT_EQ(ReadError(read, bytes), "");
        EXPECT_EQ(read.GetPixelsPerCell(), 0.5) << stored;
        read.SetCellColour(6, 6, 0x123456);
        EXPECT_EQ(read.GetPixel(3, 3), 0x123456u) << stored; // cell 6 at half a pixel a cell
    }
}

TEST(k3dTextureImage, TilingGivesEachPixelTheSourcePixelOfItsCell)
{
    // A 3 x 2 picture of distinct pixels tiled onto larger images at several source scales:
    // each target pixel is the source's colour of its cell, wrapped round the picture.
    k3dTextureImage source(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            source.SetPixel(x, y, 0x010203u * uint32_t(1 + x + 3 * y));
    for (int sourceCells : {3, 2, 6, 1}) {
        source.SetGridSize(sourceCells, sourceCells);
        k3dTextureImage target(7, 5);
        target.SetGridSize(7, 5); // one pixel a cell
        source.TileInto(target);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(target.GetPixel(x, y), source.GetCellColour(x, y))
                    << sourceCells << " cells, pixel " << x << ", " << y;
        // A band of rows: the rows outside it stay as they were.
        k3dTextureImage band(7, 5);
        band.SetGridSize(7, 5);
        band.Fill(0xABCDEF);
        source.TileInto(band, 1, 4);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(band.GetPixel(x, y), y >= 1 && y < 4 ? source.GetCellColour(x, y) : 0xABCDEFu)
                    << sourceCells << " cells, band pixel " << x << ", " << y;
    }
}

TEST(k3dTextureImage, CellsTakeTheFloorOfTheirPixelPosition)
{
    // 512 x 256 pixels over 256 x 256 cells: the smaller ratio, 1.0 pixels a cell.
    k3dTextureImage wide(512, 256);
    wide.SetGridSize(256, 256);
    EXPECT_EQ(wide.GetPixelsPerCell(), 1.0);
    // At half a pixel a cell, cells 2 and 3 share pixel 1 (rounding would give 3 its own, 2),
    // and a product a hair below a whole number counts as it.
    k3dTextureImage image(4, 2);
    for (int x = 0; x < 4; ++x)
        image.SetPixel(x, 0, 0x111111u * uint32_t(x + 1));
    image.SetGridSize(8, 4);
    ASSERT_EQ(image.GetPixelsPerCell(), 0.5);
    EXPECT_EQ(image.GetCellColour(2, 0), 0x222222u);
    EXPECT_EQ(image.GetCellColour(3, 0), 0x222222u);
    EXPECT_EQ(image.GetCellColour(9, 0), 0x111111u); // pixel 4 wraps to 0
    image.SetGridSize(12, 6);                        // 1/3 of a pixel a cell: 3 x (1/3) is 1
    EXPECT_EQ(image.GetCellColour(3, 0), 0x222222u);
}

TEST(k3dTextureImage, TilingOnThreeThreadsIsTheSerialTilingAndANarrowSourceTiles)
{
    k3dTextureImage source(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            source.SetPixel(x, y, 0x030507u * uint32_t(1 + x + 7 * y));
    source.SetGridSize(3, 3); // 5/3 pixels a cell: no row is a plain copy
    auto tile = [&](int threads) {
        const int saved = GetWorkerThreadCount();
        SetWorkerThreadCount(threads);
        k3dTextureImage target(400, 300); // enough cells for the threads to start
        target.SetGridSize(400, 300);
        EXPECT_TRUE(source.TileInto(target));
        SetWorkerThreadCount(saved);
        return std::vector<uint8_t>(target.GetBits(), target.GetBits() + target.GetRowStride() * 300);
    };
    EXPECT_EQ(tile(3), tile(1));
    // A source one pixel wide or high has nothing to wrap by but itself.
    for (auto [w, h] : {std::pair{1, 4}, std::pair{4, 1}, std::pair{1, 1}}) {
        k3dTextureImage narrow(w, h);
        narrow.Fill(0x445566);
        narrow.SetGridSize(w, h);
        k3dTextureImage target(9, 7);
        target.SetGridSize(9, 7);
        ASSERT_TRUE(narrow.TileInto(target)) << w << " x " << h;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(target.GetPixel(x, y), 0x445566u);
    }
    k3dTextureImage empty;
    k3dTextureImage target(2, 2);
    EXPECT_FALSE(empty.TileInto(target));
    EXPECT_FALSE(source.TileInto(empty));
}

TEST(k3dTextureImage, CopiesClonesAndLayouts)
{
    k3dTextureImage image(5, 3);
    image.SetPixel(4, 2, 0xABCDEF);
    image.SetGridSize(10, 6);
    image.SetDisplayName("Oak");
    // The copy has the pixels over a grid of its own pixel size, no names.
    const k3dTextureImage copy(image);
    EXPECT_EQ(copy.GetPixel(4, 2), 0xABCDEFu);
    EXPECT_EQ(copy.GetGridWidth(), 5);
    EXPECT_EQ(copy.GetPixelsPerCell(), 1.0);
    EXPECT_EQ(copy.GetDisplayName(), "");
    EXPECT_TRUE(copy.IsCompatible(image));
    EXPECT_FALSE(copy.IsSameLayout(image)); // another grid
    const std::unique_ptr<k3dTextureImage> clone = image.Clone(true);
    ASSERT_TRUE(clone);
    EXPECT_EQ(clone->GetPixel(4, 2), 0xABCDEFu);
    clone->SetGridSize(10, 6);
    EXPECT_TRUE(clone->IsSameLayout(image));
    EXPECT_FALSE(k3dTextureImage(5, 4).IsCompatible(image));
    EXPECT_FALSE(k3dTextureImage().IsCompatible(k3dTextureImage()));
    EXPECT_EQ(k3dTextureImage().Clone(true), nullptr);
}

TEST(k3dTextureImage, LoadsAFileOnlyWhenItChanged)
{
    const std::string file = WritePicture("load.png", 8, 8);
    k3dTextureImage image(4, 4);
    image.SetGridSize(4, 4);
    EXPECT_FALSE(image.LoadIfChanged(""));
    ASSERT_TRUE(image.LoadIfChanged(file));
    EXPECT_EQ(image.GetWidth(), 8);
    EXPECT_EQ(image.GetPixelsPerCell(), 2.0); // laid over the stored grid again
    image.SetPixel(0, 0, 0x010203);
    // The same name in other case is the picture held: no reload (that file does not exist).
    std::string upper = file;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(image.LoadIfChanged(upper));
    EXPECT_EQ(image.GetPixel(0, 0), 0x010203u);
    // A file that cannot be read leaves the image as it was.
    EXPECT_FALSE(image.LoadIfChanged(file + ".missing"));
    EXPECT_EQ(image.GetFileName(), file);
    EXPECT_EQ(image.GetPixel(0, 0), 0x010203u);
}
