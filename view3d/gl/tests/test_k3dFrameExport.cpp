// Saving the 3D view's frame: the file type from the chosen name (any case), a type of another
// kind refused with its message, the last type kept for the next dialog, GIF onto at most 256
// colours, PNG with the flat background clear, and a path that cannot be written reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppOutputHooks.h"
#include "foundation/settings/utProfile.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/FreshProfile.h"
#include "testsupport/TestEnvironment.h"
#include "view3d/gl/k3dFrameExport.h"
#include "view3d/k3dGraphicsView.h"

namespace {

// A 32 x 16 frame: a flat background of (180, 180, 250) round a 16 x 8 square of 600 greys and
// colours, more than a GIF holds.
KorvaneImage Frame()
{
    KorvaneImage frame(32, 16, 24);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            frame.SetPixelColor(x, y, utPaletteEntry{250, 180, 180, 0});
    for (int y = 4; y < 12; ++y)
        for (int x = 8; x < 24; ++x) {
            const int i = (y - 4) * 16 + (x - 8);
            frame.SetPixelColor(x, y, utPaletteEntry{uint8_t(i), uint8_t(255 - i / 2), uint8_t(i * 7), 0});
        }
    return frame;
}
constexpr uint32_t kBackground = 180 | 180 << 8 | 250 << 16;

struct SaveImageTest : ::testing::Test {
    testsupport::ScopedSettings settings;
    // Inside this run's sandbox: the shards of the program run at once.
    std::filesystem::path folder = testsupport::FreshFolder("k3dFrameExport");
    void TearDown() override { std::filesystem::remove_all(folder); }
};

} // namespace

TEST_F(SaveImageTest, TakesTheTypeFromTheNameAndKeepsIt)
{
    struct Case {
        const char* name;
        k3dImageFormat format;
    } cases[] = {{"x.PNG", kImagePng},  {"x.bmp", kImageBmp}, {"x.Jpg", kImageJpeg}, {"x.gif", kImageGif},
                 {"x.tif", kImageNone}, {"x", kImageNone},    {"x.jpeg", kImageNone}};
    for (const Case& c : cases)
        EXPECT_EQ(c.format, ImageFormatOfPath(c.name)) << c.name;
    EXPECT_EQ("", SaveImageExtension(0));
    EXPECT_EQ("gif", SaveImageExtension(4));
    EXPECT_EQ("", SaveImageExtension(5));

    // The dialog opens on the last type; a ".tif" is refused with its message and nothing asked.
    k3dGraphicsView view;
    std::string chosen = (folder / "a.PNG").string();
    utSaveFileDialogRequest asked;
    utOutputHooks hooks;
    hooks.saveFileDialog = [&](const utSaveFileDialogRequest& request) -> std::optional<std::string> {
        asked = request;
        return chosen;
    };
    testsupport::ScopedOutputHooks scope(hooks);
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    ProfileSetInt("SaveImage", "ImageType", 4);
    ASSERT_TRUE(RunSaveImageCommand(view));
    EXPECT_EQ("gif", asked.defaultExtension);
    EXPECT_NE(std::string::npos, asked.filter.find("(*.png)|*.png|"));
    EXPECT_EQ(3, ProfileGetInt("SaveImage", "ImageType", 0));
    k3dSaveImageRequest request;
    ASSERT_TRUE(view.TakeSaveImageRequest(request));
    EXPECT_EQ(chosen, request.path);
    EXPECT_EQ(kImagePng, request.format);

    chosen = (folder / "a.tif").string();
    EXPECT_FALSE(RunSaveImageCommand(view));
    EXPECT_FALSE(view.TakeSaveImageRequest(request));
    EXPECT_EQ(3, ProfileGetInt("SaveImage", "ImageType", 0));
    ASSERT_EQ(1u, messages.Boxes().size());
    EXPECT_NE(std::string::npos, messages.Boxes()[0].text.find("BMP, JPEG, PNG or GIF"));

    // A type outside the filter's four gives no default extension.
    ProfileSetInt("SaveImage", "ImageType", 9);
    chosen = (folder / "b.bmp").string();
    ASSERT_TRUE(RunSaveImageCommand(view));
    EXPECT_EQ("", asked.defaultExtension);
}

TEST_F(SaveImageTest, WritesGifOnAPaletteAndPngWithTheFlatBackgroundClear)
{
    const std::string gif = (folder / "frame.gif").string();
    ASSERT_TRUE(SaveFrameImage(Frame(), gif, kImageGif, false, kBackground));
    KorvaneImage read;
    ASSERT_TRUE(read.ReadFile(gif));
    std::set<uint32_t> colours;
    for (int y = 0; y < read.GetHeight(); ++y)
        for (int x = 0; x < read.GetWidth(); ++x) {
            const utPaletteEntry c = read.GetPixelColor(x, y);
            colours.insert(uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16);
        }
    EXPECT_LE(colours.size(), 256u);
    EXPECT_GT(colours.size(), 100u);
    // The flat background stays exactly its colour (no error spreads into it).
    const utPaletteEntry corner = read.GetPixelColor(0, 0);
    EXPECT_TRUE(corner.red == 180 && corner.green == 180 && corner.blue == 250);

    for (const bool flat : {true, false}) {
        const std::string png = (folder / (flat ? "flat.png" : "shaded.png")).string();
        ASSERT_TRUE(SaveFrameImage(Frame(), png, kImagePng, flat, kBackground));
        ASSERT_TRUE(read.ReadFile(png));
        EXPECT_EQ(flat, read.IsTransparent(0, 0)) << png;
        EXPECT_FALSE(read.IsTransparent(16, 8)) << png;
        EXPECT_TRUE(read.GetPixelColor(16, 8) == Frame().GetPixelColor(16, 8)) << png;
    }
}

TEST_F(SaveImageTest, ReportsAPathThatCannotBeWritten)
{
    RecordingMessageHandler messages;
    testsupport::ScopedMessageHandler handler{&messages};
    const std::string path = (folder / "missing-folder" / "frame.png").string();
    EXPECT_FALSE(SaveFrameImage(Frame(), path, kImagePng, false, kBackground));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(1u, messages.Boxes().size());
    EXPECT_NE(std::string::npos, messages.Boxes()[0].text.find(path));

    // An existing picture is replaced whole, and no scratch file is left beside it.
    const std::string kept = (folder / "kept.bmp").string();
    ASSERT_TRUE(SaveFrameImage(Frame(), kept, kImageBmp, false, kBackground));
    ASSERT_TRUE(SaveFrameImage(Frame(), kept, kImageBmp, false, kBackground));
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}
