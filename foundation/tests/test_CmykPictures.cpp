// CMYK JPEGs (as print workflows write them) read by both picture readers as the colours they
// show: against GraphicsMagick's own reading of the file, and through an embedded profile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <lcms2.h>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/imgGreyPicture.h"
#include "testsupport/OutsideDecoder.h"
#include "testsupport/TestEnvironment.h"

namespace {

// Made by scripts/make_picture_fixtures.sh: 16 x 8, rows from the top: 4 of dark blue
// (6, 6, 24), 2 of orange (240, 128, 32), a black and a white row; turned into CMYK by gm.
std::string Fixture(const char* name) { return (std::filesystem::path(CALVORA_TESTDATA) / "pictures" / name).string(); }

// The image library's grey of a colour (its intensity), 0 to 255.
double Grey(int red, int green, int blue) { return (9798.0 * red + 19235.0 * green + 3735.0 * blue) / 32768.0; }

} // namespace

TEST(CmykPictures, BothReadersGiveTheColoursGraphicsMagickShows)
{
    const std::string path = Fixture("cmyk.jpg");
    const testsupport::OutsidePicture outside = testsupport::DecodeOutside(path);
    ASSERT_EQ(outside.width, 16) << "gm cannot read " << path;
    ASSERT_EQ(outside.height, 8);
    KorvaneImage image;
    ASSERT_TRUE(image.ReadFile(path));
    imgGreyPicture grey;
    std::string error;
    ASSERT_TRUE(ReadGreyPicture(path, grey, error)) << error;
    ASSERT_EQ(image.GetWidth(), 16);
    ASSERT_EQ(grey.columns, 16);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            SCOPED_TRACE(::testing::Message() << x << ", " << y);
            // KorvaneImage counts its rows from the bottom.
            const utPaletteEntry c = image.GetPixelColor(x, 7 - y);
            const int r = outside.At(x, y, 0), g = outside.At(x, y, 1), b = outside.At(x, y, 2);
            EXPECT_NEAR(c.red, r, 2);
            EXPECT_NEAR(c.green, g, 2);
            EXPECT_NEAR(c.blue, b, 2);
            EXPECT_NEAR(grey.At(x, y) / 257.0, Grey(r, g, b), 3);
        }
    // Dark stays dark: a relief made from the picture has its dark areas low.
    EXPECT_LT(grey.At(0, 0), grey.At(0, 5));
}

TEST(CmykPictures, AnEmbeddedProfileGivesTheColoursTheProfileTransformGives)
{
    // The oracle: gm's own transform from the file's profile to the colour engine's sRGB profile.
    const std::string path = Fixture("cmyk-profile.jpg");
    const std::string srgb = (testsupport::FreshFolder("cmyk") / "sRGB.icc").string();
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    ASSERT_TRUE(profile && cmsSaveProfileToFile(profile, srgb.c_str()));
    cmsCloseProfile(profile);
    const testsupport::OutsidePicture outside = testsupport::DecodeOutside(path, false, "-profile '" + srgb + "'");
    ASSERT_EQ(outside.width, 16) << "gm cannot read " << path;
    KorvaneImage image;
    ASSERT_TRUE(image.ReadFile(path));
    imgGreyPicture grey;
    std::string error;
    ASSERT_TRUE(ReadGreyPicture(path, grey, error)) << error;
    // The dark blue block, the orange one and the black row: the profile puts them far from
    // where the plain conversion does.
    for (int row : {1, 4, 6}) {
        SCOPED_TRACE(row);
        const utPaletteEntry c = image.GetPixelColor(8, 7 - row);
        const int r = outside.At(8, row, 0), g = outside.At(8, row, 1), b = outside.At(8, row, 2);
        EXPECT_NEAR(c.red, r, 3);
        EXPECT_NEAR(c.green, g, 3);
        EXPECT_NEAR(c.blue, b, 3);
        EXPECT_NEAR(grey.At(8, row) / 257.0, Grey(r, g, b), 3);
    }
}
