// The main view's paint on a context without a window: a print request captures the frame once and
// posts the print command, on a white background unless the shaded one is kept for printing; a save
// request writes the frame the paint drew.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/settings/AppDefaults.h"
#include "testsupport/AppScopes.h"
#include "testsupport/TestEnvironment.h"
#include "view3d/gl/k3dFrameExport.h"
#include "view3d/gl/k3dGlMainView.h"
#include "view3d/gl/tests/EglContext.h"
#include "view3d/tests/ViewTestScene.h"

namespace {

// Members are built in this order and destroyed in reverse: the hooks come after the list and the
// window they point to, and the view after the scene whose display list it is given, so neither
// outlives what it uses.
struct MainViewPaint {
    testsupport::ScopedSettings settings;
    std::vector<int> posted;
    int mainWindow = 0;
    // The lambdas hold this object's address, so it has to stay where it was built. A posted
    // command is only noted in the list, not carried out.
    testsupport::ScopedWindowHooks windows{utWindowHooks{
        [this] { return WindowHandle(&mainWindow); }, {}, [this](int command) { posted.push_back(command); }}};
    gltest::Scene scene;
    k3dGlMainView view;
    MainViewPaint()
    {
        view.SetDisplayList(&scene.list);
        view.SetViewStripVisible(false);
        view.InitialiseContext();
        view.OnSize(gltest::Scene::kWidth, gltest::Scene::kHeight);
        view.OnCommand(kCmdViewIso);
    }
};

bool IsWhite(const utPaletteEntry& c) { return c.red == 255 && c.green == 255 && c.blue == 255; }

} // namespace

TEST(k3dGlMainView, PrintCapturesTheFrameOnceOnWhiteUnlessTheShadedBackgroundIsKept)
{
    // The macro declares a variable and can return from the test, so it stands at the test's top
    // level, ahead of the view's setup. Both passes draw into this one target.
    GLTEST_REQUIRE_CONTEXT(gltest::Scene::kWidth, gltest::Scene::kHeight);
    for (const bool shaded : {false, true}) {
        MainViewPaint paint;
        SetPrintShadedBackground(shaded);
        paint.view.PaintFrame();
        // Starts at a value no print mode here has, so the 0 below shows that the call sets it
        // even when there is no frame to take.
        int mode = -1;
        EXPECT_FALSE(paint.view.TakePrintImage(mode));
        EXPECT_EQ(0, mode);

        // The command only leaves a request; the next paint captures the frame and posts the
        // follow-up command.
        ASSERT_TRUE(paint.view.OnCommand(kCmdFilePrint));
        paint.view.PaintFrame();
        std::unique_ptr<KorvaneImage> frame = paint.view.TakePrintImage(mode);
        ASSERT_TRUE(frame) << shaded;
        EXPECT_EQ(2, mode);
        EXPECT_EQ(std::vector<int>{kCmdPrintNow}, paint.posted);
        EXPECT_EQ(gltest::Scene::kWidth, frame->GetWidth());
        // The top corner shows the background, the middle the relief.
        EXPECT_EQ(!shaded, IsWhite(frame->GetPixelColor(1, frame->GetHeight() - 2))) << shaded;
        EXPECT_FALSE(IsWhite(frame->GetPixelColor(frame->GetWidth() / 2, frame->GetHeight() / 2)));
        // The first take handed the frame over, so a second finds none and the mode is back at 0.
        EXPECT_FALSE(paint.view.TakePrintImage(mode));
        EXPECT_EQ(0, paint.view.GetPrintMode());

        // The paint after it shows the view's own background again.
        paint.view.PaintFrame();
        const KorvaneImage again = paint.view.GetRenderer().CaptureFrame();
        EXPECT_FALSE(IsWhite(again.GetPixelColor(1, again.GetHeight() - 2)));

        // Emptied so that the comparison below sees the preview's command alone, and posted just
        // once.
        paint.posted.clear();
        ASSERT_TRUE(paint.view.OnCommand(kCmdFilePrintPreview));
        paint.view.PaintFrame();
        EXPECT_TRUE(paint.view.TakePrintImage(mode));
        EXPECT_EQ(1, mode);
        EXPECT_EQ(std::vector<int>{kCmdPrintPreviewNow}, paint.posted);
    }
}

TEST(k3dGlMainView, SavesTheFrameThePaintDrew)
{
    GLTEST_REQUIRE_CONTEXT(gltest::Scene::kWidth, gltest::Scene::kHeight);
    MainViewPaint paint;
    const std::filesystem::path file = testsupport::FreshFolder("k3dGlMainView") / "frame.bmp";
    // A picture left here earlier would let the read below succeed without a save.
    std::filesystem::remove(file);
    paint.view.RequestSaveImage(file.string(), kImageBmp);
    paint.view.PaintFrame();
    // Captured before anything else is drawn, so it is the same frame the save had. BMP loses
    // nothing, which allows the exact comparison.
    const KorvaneImage drawn = paint.view.GetRenderer().CaptureFrame();
    KorvaneImage saved;
    ASSERT_TRUE(saved.ReadFile(file.string()));
    std::filesystem::remove(file);
    // Equal sizes are required first, as the loop reads both pictures by the drawn one's bounds.
    ASSERT_EQ(drawn.GetWidth(), saved.GetWidth());
    ASSERT_EQ(drawn.GetHeight(), saved.GetHeight());
    for (int y = 0; y < drawn.GetHeight(); ++y)
        for (int x = 0; x < drawn.GetWidth(); ++x)
            ASSERT_TRUE(drawn.GetPixelColor(x, y) == saved.GetPixelColor(x, y)) << x << ", " << y;
}
