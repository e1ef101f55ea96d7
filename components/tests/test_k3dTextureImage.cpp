// The texture image: pictures of every material format, the bytes the 3D view uploads (rows from
// the top, blue, green, red, rows padded to 4 bytes) and the archive form.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <magick/api.h>

#include "components/k3dTextureImage.h"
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

    // The archive keeps red, green, blue bytes without padding, and reads back the same pixels.
    MemoryArchiveStream stream;
    {
        Archive out(stream, Archive::Store);
        image.Serialize(out);
    }
    MemoryArchiveStream in(stream.Bytes());
    Archive reader(in, Archive::Load);
    k3dTextureImage read;
    read.Serialize(reader);
    EXPECT_EQ(read.GetRowStride(), 16);
    EXPECT_EQ(read.GetPixel(0, 0), 0x332211u);
    EXPECT_EQ(read.GetPixel(4, 1), 0xCCBBAAu);
    const std::vector<uint8_t>& bytes = stream.Bytes();
    ASSERT_GE(bytes.size(), 30u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 3, bytes.end()), (std::vector<uint8_t>{0xAA, 0xBB, 0xCC}));
}
