// The GL frame on a context without a window: the cached frame restored with its depths, drawing
// hidden behind nearer surface pixels, the origin axes, the view strip and the camera cube as
// pictures, and the captured frame's pixel order through to a saved picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/imaging/k3dImageBuffer.h"
#include "foundation/imaging/utFloatGrid.h"
#include "testsupport/ImageBufferGolden.h"
#include "testsupport/TestEnvironment.h"
#include "view3d/gl/k3dGlRenderer.h"
#include "view3d/gl/tests/EglContext.h"

namespace {

// The framebuffer read back as the pixel image's kind of picture (RGBA, bottom row first).
std::unique_ptr<k3dImageBuffer> ReadFrame(int width, int height)
{
    auto frame = std::make_unique<k3dImageBuffer>(width, height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, frame->GetData());
    return frame;
}

std::vector<float> ReadDepths(int width, int height)
{
    std::vector<float> depths(size_t(width) * size_t(height));
    glReadPixels(0, 0, width, height, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
    return depths;
}

// An orthographic projection of the box [-r, r] across and up, depths -r to r mapped to 0 to 1
// (nearer the eye, larger z, gives the smaller depth).
geMatrix4 Orthographic(double r)
{
    return geMatrix4(gePoint4(1 / r, 0, 0, 0), gePoint4(0, 1 / r, 0, 0), gePoint4(0, 0, -1 / r, 0),
                     gePoint4(0, 0, 0, 1));
}

// Looking at the origin from direction (1, 1, 1) with Z up on screen.
geMatrix4 IsoModelView()
{
    gePoint3 z(0, 0, 1), x(1, 0, 0);
    const geMatrix4 tilt = geMatrix4::rotation(x, -54.7356);
    const geMatrix4 turn = geMatrix4::rotation(z, -135.0);
    return tilt * turn;
}

// The renderer's first state over the whole target, cleared.
void Start(k3dGlRenderer& renderer, int width, int height, uint32_t clearColour)
{
    renderer.Initialise(clearColour);
    renderer.Resize(width, height);
    renderer.ClearFrame();
}

std::filesystem::path Goldens() { return std::filesystem::path(CALVORA_TESTDATA) / "ui"; }

} // namespace

TEST(k3dGlRenderer, RestoresColourAndDepthAndHidesWhatLiesBehindTheSurface)
{
    constexpr int w = 16, h = 8;
    GLTEST_REQUIRE_CONTEXT(w, h);
    k3dGlRenderer renderer;
    // Whatever the buffer held before, nearer or farther, gives way to the stored depths.
    Start(renderer, w, h, 0xFFFFFF);
    glClearDepth(0.1);
    renderer.ClearFrame();
    glClearDepth(1.0);
    // A surface over the left half, near (depth 0.25); the right half empty (the no-data value,
    // which GL clamps to the far plane).
    k3dImageBuffer image(w, h);
    utFloatGrid depths(w, h, 8000.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = image.GetPixel(x, y);
            p[0] = uint8_t(10 * x), p[1] = uint8_t(20 * y), p[2] = 77, p[3] = uint8_t(x % 2 ? 255 : 0);
            if (x < w / 2)
                depths.SetHeight(x, y, 0.25f);
        }
    ASSERT_TRUE(renderer.RestoreFrame(image, depths));
    // The colours as stored; the frame opaque whatever alpha the surfaces left.
    const auto restored = ReadFrame(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ(0, std::memcmp(restored->GetPixel(x, y), image.GetPixel(x, y), 3)) << x << ", " << y;
            ASSERT_EQ(255, restored->GetPixel(x, y)[3]) << x << ", " << y;
        }
    const std::vector<float> restoredDepths = ReadDepths(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_NEAR(restoredDepths[size_t(y * w + x)], x < w / 2 ? 0.25f : 1.0f, 1e-6) << x << ", " << y;

    // A line across the window at depth 0.5 (z = 0 in this projection): hidden on the left, where
    // the surface is nearer, shown on the right.
    renderer.LoadTransforms(Orthographic(1.0), geMatrix4::identity());
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    renderer.SetColour(0x0000FF);
    const std::vector<gePoint3> line = {gePoint3(-1, 0.125, 0), gePoint3(1, 0.125, 0)};
    renderer.DrawPolyline(line, 0);
    const auto drawn = ReadFrame(w, h);
    const int row = h / 2 + 0; // y = 0.125 covers row 4's centre
    for (int x = 0; x < w; ++x) {
        const uint8_t* p = drawn->GetPixel(x, row);
        if (x < w / 2)
            EXPECT_EQ(p[2], 77) << "hidden at " << x;
        else
            EXPECT_TRUE(p[0] == 255 && p[1] == 0 && p[2] == 0) << "shown at " << x;
    }
    // A grid of another size is refused before anything is drawn.
    utFloatGrid wrong(w - 1, h, 1.0f);
    EXPECT_FALSE(renderer.RestoreFrame(image, wrong));
}

TEST(k3dGlRenderer, DrawsTheOriginAxesTheStripAndTheCameraCube)
{
    constexpr int w = 64, h = 64;
    GLTEST_REQUIRE_CONTEXT(w, h);
    k3dGlRenderer renderer;
    Start(renderer, w, h, 0xFFFFFF);
    renderer.LoadTransforms(Orthographic(2.0), IsoModelView());
    // Visible length 50: s = 2, the arrows 2.1 long in a window 4 across.
    renderer.DrawOriginAxes(50.0, 20.0);
    const auto axes = ReadFrame(w, h);
    EXPECT_TRUE(testsupport::MatchesGolden(*axes, Goldens(), "gl_origin_axes"));
    int red = 0, green = 0, blue = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = axes->GetPixel(x, y);
            red += p[0] == 200 && p[1] == 0 && p[2] == 0;
            green += p[0] == 0 && p[1] == 200 && p[2] == 0;
            blue += p[0] == 0 && p[1] == 0 && p[2] == 200;
        }
    EXPECT_GT(red, 10);
    EXPECT_GT(green, 10);
    EXPECT_GT(blue, 10);

    // The strip: opaque red on the left half, half-transparent blue on the right, over grey.
    renderer.SetClearColour(0x808080);
    renderer.ClearFrame();
    k3dViewStrip strip;
    strip.width = 20;
    strip.height = 6;
    strip.rgba.resize(size_t(strip.width * strip.height) * 4);
    for (int i = 0; i < strip.width * strip.height; ++i) {
        uint8_t* p = &strip.rgba[size_t(i) * 4];
        const bool left = i % strip.width < strip.width / 2;
        p[0] = left ? 255 : 0, p[1] = 0, p[2] = left ? 0 : 255, p[3] = left ? 255 : 128;
    }
    renderer.DrawViewStrip(strip);
    const auto stripped = ReadFrame(w, h);
    EXPECT_TRUE(testsupport::MatchesGolden(*stripped, Goldens(), "gl_view_strip"));
    // Its corner: 5 pixels from the right, 7 below the top (GL rows count from the bottom).
    const int left = w - 5 - strip.width, top = h - 1 - 7;
    EXPECT_EQ(255, stripped->GetPixel(left, top)[0]);
    EXPECT_EQ(128, stripped->GetPixel(left - 1, top)[0]);
    EXPECT_EQ(128, stripped->GetPixel(left, top + 1)[0]);
    EXPECT_EQ(128, stripped->GetPixel(left, top - strip.height)[0]);
    const uint8_t* blended = stripped->GetPixel(w - 6, top);
    EXPECT_NEAR(blended[0], 64, 1);
    EXPECT_NEAR(blended[2], 192, 1);
    // The frame stays opaque under the blend.
    EXPECT_EQ(255, blended[3]);

    renderer.SetClearColour(0xFFFFFF);
    renderer.ClearFrame();
    renderer.LoadTransforms(Orthographic(12.0), IsoModelView());
    renderer.DrawCameraCube(gePoint3(0, 0, 0));
    EXPECT_TRUE(testsupport::MatchesGolden(*ReadFrame(w, h), Goldens(), "gl_camera_cube"));
}

TEST(k3dGlRenderer, CapturesTheFrameBottomRowFirstAndSavesItExactly)
{
    constexpr int w = 3, h = 2;
    GLTEST_REQUIRE_CONTEXT(w, h);
    k3dGlRenderer renderer;
    Start(renderer, w, h, 0);
    // Six distinct pixels, bottom row first, each (r, g, b) = (10 + i, 100 + i, 200 + i).
    k3dImageBuffer image(w, h);
    for (int i = 0; i < w * h; ++i) {
        uint8_t* p = image.GetPixel(i % w, i / w);
        p[0] = uint8_t(10 + i), p[1] = uint8_t(100 + i), p[2] = uint8_t(200 + i), p[3] = 255;
    }
    utFloatGrid depths(w, h, 1.0f);
    ASSERT_TRUE(renderer.RestoreFrame(image, depths));
    const KorvaneImage captured = renderer.CaptureFrame();
    ASSERT_TRUE(captured.IsValid());
    ASSERT_EQ(w, captured.GetWidth());
    ASSERT_EQ(h, captured.GetHeight());
    ASSERT_EQ(24, captured.GetBpp());
    // The rows as read, packed, each pixel blue, green, red.
    const uint8_t* bits = captured.GetBits();
    for (int i = 0; i < w * h; ++i) {
        EXPECT_EQ(200 + i, bits[i * 3]) << i;
        EXPECT_EQ(100 + i, bits[i * 3 + 1]) << i;
        EXPECT_EQ(10 + i, bits[i * 3 + 2]) << i;
    }
    const std::filesystem::path file = testsupport::FreshFolder("gl_capture") / "k3dGlRenderer_capture.png";
    ASSERT_TRUE(testsupport::WritePngFile(captured, file));
    KorvaneImage read;
    ASSERT_TRUE(read.ReadFile(file.string()));
    std::filesystem::remove(file);
    ASSERT_EQ(w, read.GetWidth());
    ASSERT_EQ(h, read.GetHeight());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_TRUE(read.GetPixelColor(x, y) == captured.GetPixelColor(x, y)) << x << ", " << y;
}

TEST(k3dGlRenderer, NamesSoftwareRasterisers)
{
    struct Case {
        const char* renderer;
        const char* note;
    } cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", "(Software OpenGL)"},
                 {"Gallium 0.4 on softpipe", "(Software OpenGL)"},
                 {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49)", ""},
                 {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(c.note, k3dGlRenderer::RendererNote(c.renderer)) << c.renderer;
    if (gltest::EglContext::Get()) {
        EXPECT_FALSE(k3dGlRenderer::CurrentRenderer().empty());
    }
}
