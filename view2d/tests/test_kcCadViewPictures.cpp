// The 2D view's pictures off the window: sizes, the state put back, and what is drawn.
#include <gtest/gtest.h>

#include <cstring>

#include "testsupport/TestEnvironment.h"
#include "view2d/tests/CadViewJob.h"

namespace {

class CadViewPictures : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        ASSERT_TRUE(view.OnSize(300, 200));
        view.SetMapping({3.25, -1.5}, 2.75);
        view.SetDrawAxes(true);
        view.SetDrawMachineBackground(true);
        view.SetDrawMaterialOutline(true);
    }
    void SetMaterial(double width, double height)
    {
        ASSERT_TRUE(block.SetBlock(true, width, height, 10, 0, {0, 0}, 0));
    }
    // The state compared bit for bit.
    static bool Same(const kcCadViewState& a, const kcCadViewState& b)
    {
        return std::memcmp(&a.origin, &b.origin, sizeof a.origin) == 0 &&
               std::memcmp(&a.scale, &b.scale, sizeof a.scale) == 0 &&
               std::memcmp(&a.visibleBox, &b.visibleBox, sizeof a.visibleBox) == 0 && a.width == b.width &&
               a.height == b.height && a.drawAxes == b.drawAxes && a.drawMaterialOutline == b.drawMaterialOutline &&
               a.drawMachineBackground == b.drawMachineBackground;
    }
};

TEST_F(CadViewPictures, ThePreviewsSizeFollowsTheMaterialAndNeverRoundsToNothing)
{
    struct Case {
        double w, h;
        int width, expectedWidth, expectedHeight; // 0: none
    } cases[] = {
        {1000, 500, 10, 10, 5},    {1000, 500, 9, 0, 0},     {500, 1000, 512, 256, 512},
        {100, 0.00005, 512, 0, 0}, {100000, 1, 512, 512, 1}, {100, 100, 512, 512, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " at " << c.width);
        SetMaterial(c.w, c.h);
        const kcCadViewState before = view.SaveState();
        const std::unique_ptr<KorvaneImage> picture = view.CreatePreviewImage(c.width);
        EXPECT_TRUE(Same(view.SaveState(), before));
        if (!c.expectedWidth) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetWidth(), c.expectedWidth);
        EXPECT_EQ(picture->GetHeight(), c.expectedHeight);
    }
}

TEST_F(CadViewPictures, AFailedBitmapShowsItsMessageAndPutsTheViewBack)
{
    testsupport::Messages().Clear();
    surface.offscreenFails = true;
    const kcCadViewState before = view.SaveState();
    EXPECT_EQ(view.CreatePreviewImage(512), nullptr);
    EXPECT_EQ(view.CreatePrintImage(400, 300, true, false), nullptr);
    EXPECT_TRUE(Same(view.SaveState(), before));
    ASSERT_EQ(testsupport::Messages().Boxes().size(), 2u);
    EXPECT_EQ(testsupport::Messages().Boxes()[0].text,
              "kcCadView::CreatePreviewImage - failed to create thumbnail bitmap");
}

// The preview shows the material zoomed in on white, without the bed and the axes; the window's
// own picture is not touched.
TEST_F(CadViewPictures, ThePreviewDrawsTheJobOffTheWindow)
{
    const std::vector<uint32_t> window = surface.pixels;
    surface.Clear();
    const std::unique_ptr<KorvaneImage> picture = view.CreatePreviewImage(100);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(surface.pixels, window);
    EXPECT_TRUE(surface.CallsOf("invalidate").empty() && surface.CallsOf("invalidate all").empty());
    EXPECT_TRUE(surface.CallsOf("scroll bar").empty());
    // The outline of the 100 x 50 material, zoomed with a margin of 5 %, lies inside the picture.
    bool outline = false;
    for (const auto& call : surface.CallsOf("polyline"))
        for (const utPixelPoint& p : call.points) {
            EXPECT_TRUE(p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 50) << p.x << "," << p.y;
            outline = outline || (p.x <= 3 && p.y >= 47);
        }
    EXPECT_TRUE(outline) << "the material's corner lies near the picture's";
    // Everything not drawn on stays white.
    EXPECT_EQ(picture->GetPixelColor(50, 25).red, 255);
}

// A print shows what the window shows, or the material alone.
TEST_F(CadViewPictures, APrintPictureShowsTheVisibleBoxOrTheMaterial)
{
    view.SetMapping({40, 20}, 10); // 30 x 20 units of the job
    const kcCadViewState before = view.SaveState();
    auto picture = view.CreatePrintImage(300, 200, false, false);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 300);
    EXPECT_EQ(picture->GetHeight(), 200);
    EXPECT_TRUE(Same(view.SaveState(), before));
    EXPECT_EQ(view.CreatePrintImage(300, 9, false, false), nullptr);
}

} // namespace
