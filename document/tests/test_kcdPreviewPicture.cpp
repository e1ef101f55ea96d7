// The job's 2D preview: its size and mapping, and the picture in the saved job the right way up
// as an outside decoder (GraphicsMagick) reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "document/KorvaneSampleJob.h"
#include "document/kcdPreviewPicture.h"
#include "foundation/files/utSSFile.h"
#include "geometry/tests/ContourFixtures.h"
#include "platform/MessageBox.h"
#include "testsupport/AppScopes.h"
#include "testsupport/OutsideDecoder.h"
#include "testsupport/TestEnvironment.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace fs = std::filesystem;

namespace {

geBox2 Box(double width, double height) { return {{0, 0}, {width, height}}; }

} // namespace

TEST(PreviewPicture, TheMaterialGivesTheSizeOrNone)
{
    struct Case {
        geBox2 material;
        int width;
        int wantWidth, wantHeight; // 0 for none
    };
    const Case cases[] = {
        {Box(1000, 500), 10, 10, 5},    {Box(1000, 500), 9, 0, 0},       {Box(500, 1000), 10, 5, 10},
        {Box(300, 200), 512, 512, 341}, {Box(1000, 0.00005), 512, 0, 0}, {Box(0.0001, 10), 512, 0, 0},
        {geBox2(), 512, 0, 0},          {Box(100000, 1), 512, 512, 1},   {Box(1, 100000), 512, 1, 512},
    };
    for (const Case& c : cases) {
        kcdPreviewPicture picture(c.material, c.width);
        SCOPED_TRACE(::testing::Message() << c.material.max.x << " x " << c.material.max.y << " at " << c.width);
        EXPECT_EQ(picture.IsValid(), c.wantWidth > 0);
        if (c.wantWidth > 0) {
            EXPECT_EQ(picture.GetWidth(), c.wantWidth);
            EXPECT_EQ(picture.GetHeight(), c.wantHeight);
        }
    }
}

TEST(PreviewPicture, JobPointsUpAreRowsUpInThePicture)
{
    // The material fills the picture but for 5 %: its top-left corner lies near the top-left of
    // the screen, and a pixel drawn there is in the picture's top row band, which KorvaneImage
    // keeps last.
    kcdPreviewPicture picture(Box(200, 100), 200);
    ASSERT_TRUE(picture.IsValid());
    const utPixelPoint topLeft = picture.WorldToScreen({0, 100});
    EXPECT_EQ(topLeft.x, 5);
    EXPECT_EQ(topLeft.y, 1);
    const utPixelPoint bottomRight = picture.WorldToScreen({200, 0});
    EXPECT_EQ(bottomRight.x, 195);
    EXPECT_EQ(bottomRight.y, 97);
    picture.DrawLine({0, 100}, {0, 100}, {0, 0, 0, 0});
    std::unique_ptr<KorvaneImage> image = picture.TakeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPixelColor(5, image->GetHeight() - 1 - 1).red, 0);
    EXPECT_EQ(image->GetPixelColor(5, 1).red, 255);
    EXPECT_FALSE(picture.TakeImage());
}

TEST(PreviewPicture, ASavedJobsPreviewShowsItsTopLeftMarkTopLeftToAnOutsideDecoder)
{
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    block.SetBlock(true, 200, 100, 10, 0, {0, 0}, 0);
    testsupport::ScopedJobHooks jobHooks{{{}, [&] { return &block; }, [&] { return &block; }}};
    RecordingMessageHandler boxes;
    testsupport::ScopedMessageHandler handler{&boxes};
    mcToolpathManager manager;
    const fs::path folder = testsupport::FreshFolder("preview-mark");
    const fs::path job = folder / "mark.kjb3d", gif = folder / "mark.gif";
    {
        KorvaneCadDoc document(&manager);
        auto layer = std::make_unique<kcCadLayer>("Mark");
        kcCadLayer* mark = layer.get();
        document.GetLayers().AddLayer(std::move(layer), -1);
        // A filled-in corner: a small square near the material's top-left corner.
        for (double inset = 5; inset < 20; inset += 0.5)
            mark->AddObject(
                std::make_unique<kcCadContour>(contourtest::Polyline(
                    {{inset, 100 - inset}, {20, 100 - inset}, {20, 80}, {inset, 80}, {inset, 100 - inset}})),
                false);
        samplejob::PreviewView view(document);
        ASSERT_TRUE(document.SaveJobFile(job.string(), "Calvora", true, true));
    }
    {
        utSSFile file;
        ASSERT_TRUE(file.Open(job, STGM_READ | STGM_SHARE_EXCLUSIVE));
        ASSERT_TRUE(file.OpenStorage("PreviewData", STGM_READ | STGM_SHARE_EXCLUSIVE));
        CompoundStreamFile stream;
        ASSERT_TRUE(file.OpenStream("Preview2D_GIF", stream, STGM_READ | STGM_SHARE_EXCLUSIVE));
        std::vector<char> bytes(size_t(stream.GetLength()));
        stream.Read(bytes.data(), bytes.size());
        std::ofstream(gif, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    const testsupport::OutsidePicture picture = testsupport::DecodeOutside(gif);
    ASSERT_EQ(picture.width, 512) << "gm cannot read the preview";
    EXPECT_EQ(picture.height, 256);
    // Inside the material's outline (a few pixels in), every dark pixel is the mark's, and the
    // mark is in the top-left quarter as the job shows it.
    int inTopLeft = 0, elsewhere = 0;
    for (int y = 20; y < picture.height - 20; ++y)
        for (int x = 20; x < picture.width - 20; ++x)
            if (picture.At(x, y, 0) < 128)
                ++(x < picture.width / 2 && y < picture.height / 2 ? inTopLeft : elsewhere);
    EXPECT_GT(inTopLeft, 1000);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}
