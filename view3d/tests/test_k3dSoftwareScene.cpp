// The plain view's software scene: triangle models, quads and lines lit and depth-tested into the
// pixel image over the reliefs, in front of or behind a relief by the point it shows, translucent
// faces blended once across a shared edge, and the scene's picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "components/rlfDrawableRelief.h"
#include "components/tests/ReliefViewFixtures.h"
#include "foundation/imaging/k3dImageBuffer.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dDrawable.h"
#include "foundation/services/k3dIGraphicsView.h"
#include "testsupport/ImageBufferGolden.h"
#include "view3d/k3dPlainView.h"
#include "view3d/tests/HillsMesh.h"
#include "view3d/tests/MeshFixtures.h"
#include "view3d/tests/ViewTestScene.h"

namespace {

// A flat square of half size h at height z in one colour and alpha, unlit, drawn as the planes are.
class Square : public k3dDrawable {
public:
    Square(double h, double z, uint32_t colour, int alpha) : m_h(h), m_z(z), m_colour(colour), m_alpha(alpha) {}
    bool Draw(IKorvaneGraphicsView* view) override
    {
        auto* view3d = dynamic_cast<k3dIGraphicsView*>(view);
        const gePoint3 corners[4] = {{-m_h, -m_h, m_z}, {m_h, -m_h, m_z}, {m_h, m_h, m_z}, {-m_h, m_h, m_z}};
        view->SetDepthTest(true);
        view3d->SetBlending(m_alpha < 255);
        view3d->SetFaceColour(m_colour, m_alpha);
        view3d->DrawQuad(corners, gePoint3(0, 0, 1));
        view3d->SetBlending(false);
        view->SetDepthTest(false);
        return true;
    }

protected:
    void ComputeBounds() override { SetCachedBounds(geBox3(gePoint3(-m_h, -m_h, m_z), gePoint3(m_h, m_h, m_z))); }

private:
    double m_h, m_z;
    uint32_t m_colour;
    int m_alpha;
};

struct Rgb {
    int r, g, b;
};

Rgb PixelAt(const k3dImageBuffer& image, int x, int y)
{
    const uint8_t* p = image.GetPixel(x, image.GetHeight() - 1 - y);
    return {p[0], p[1], p[2]};
}

int Count(const k3dImageBuffer& image, const std::function<bool(Rgb)>& test)
{
    int count = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            count += test(PixelAt(image, x, y));
    return count;
}

// The view from straight above: 200 x 200 pixels, half a millimetre each when parallel.
void LookDown(k3dPlainView& view, k3dDisplayList& list, bool orthographic)
{
    view.SetDisplayList(&list);
    view.SetClientSize(200, 200);
    view.SetCamera(gePoint3(0, 0, 100), gePoint3(0, 0, 0), gePoint3(0, 1, 0));
    if (orthographic)
        view.SetOrthographic(100);
    else
        view.SetPerspective(30);
}

// The box's colour (60, 170, 200) lit by GL's fixed function as the GL view sets it up: global
// ambient 0.2 and the light's ambient 0.3 of the colour, and its diffuse 0.8 of it times the cosine
// of the face's normal with the light from (0.3, 0.3, 1) in eye space. A face looking straight at the
// eye takes 0.5 + 0.8 / |(0.3, 0.3, 1)| of each channel.
constexpr Rgb kLitTop{74, 210, 247};

bool Near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

TEST(k3dSoftwareScene, ABoxFromAboveCoversItsTopLitAsTheGlViewLightsIt)
{
    struct Case {
        const char* name;
        bool orthographic;
        double expected; // pixels
        double tolerance;
    };
    // Parallel: 20 mm across at half a millimetre a pixel, the edges between pixel centres. In
    // perspective the top, 90 mm from the eye, is drawn 100 / 90 of its size on the target's plane,
    // which shows 2 x 100 x tan 15 degrees across 200 pixels; the sides hide under it.
    const double perspectiveSide = 20.0 * 100.0 / 90.0 / (200.0 * std::tan(std::numbers::pi / 12.0)) * 200.0;
    const Case cases[] = {
        {"parallel", true, 1600.0, 0.0},
        {"perspective", false, perspectiveSide * perspectiveSide, 0.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<triModel> box = meshtest::Box(gePoint3(-10, -10, 0), gePoint3(10, 10, 10), 0xC8AA3C);
        k3dDisplayList list;
        ASSERT_TRUE(list.Add(box.get(), false, false));
        k3dPlainView view;
        view.SetBackgroundColours(0x000000, 0x000000);
        LookDown(view, list, c.orthographic);
        ASSERT_TRUE(view.PaintScene());
        const k3dImageBuffer& image = *view.GetPixelImage();
        const int top = Count(image, [](Rgb p) { return Near(p, kLitTop, 1); });
        EXPECT_NEAR(top, c.expected, c.expected * c.tolerance);
        // Nothing else of the box shows: every other pixel is the black background.
        EXPECT_EQ(Count(image, [&](Rgb p) { return !Near(p, kLitTop, 1) && !Near(p, Rgb{0, 0, 0}, 0); }), 0);
    }
}

TEST(k3dSoftwareScene, ASquareThroughAReliefShowsWhereverItLiesAboveTheReliefsPoint)
{
    // The dome is 2 high at its rim and 12 at its centre (h = 2 + 10 (1 - (r / 20)^2)), with a pad
    // 0.5 high of 12 x 12 mm; the red square spans 60 x 60 mm, 120 x 120 pixels from above.
    struct Case {
        double z;
        double expected; // red pixels
        double tolerance;
    };
    const double square = 120.0 * 120.0;
    // At 7 the dome rises above the square inside r = 20 / sqrt 2 mm, 28.3 pixels.
    const double disc = std::numbers::pi * 800.0;
    const Case cases[] = {{13.0, square, 0.0}, {7.0, square - disc, 0.03}, {1.0, 24.0 * 24.0, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        std::unique_ptr<rlfDrawableRelief> dome = relieftest::Dome();
        Square red(30, c.z, 0x0000FF, 255);
        k3dDisplayList list;
        ASSERT_TRUE(list.Add(dome.get(), false, false));
        ASSERT_TRUE(list.Add(&red, false, false));
        k3dPlainView view;
        LookDown(view, list, true);
        ASSERT_TRUE(view.PaintScene());
        const int shown = Count(*view.GetPixelImage(), [](Rgb p) { return p.r == 255 && p.g == 0 && p.b == 0; });
        EXPECT_NEAR(shown, c.expected, c.expected * c.tolerance);
    }
}

TEST(k3dSoftwareScene, ATranslucentQuadIsBlendedOnceAlongItsDiagonal)
{
    Square blue(20, 0, 0xFF0000, 128);
    k3dDisplayList list;
    ASSERT_TRUE(list.Add(&blue, false, false));
    k3dPlainView view;
    view.SetBackgroundColours(0x000000, 0x000000);
    LookDown(view, list, true);
    ASSERT_TRUE(view.PaintScene());
    // Half of blue over black, on each of the 80 x 80 pixels and nowhere else: a pixel of the
    // diagonal drawn by both triangles would show three quarters.
    const k3dImageBuffer& image = *view.GetPixelImage();
    EXPECT_EQ(Count(image, [](Rgb p) { return p.r == 0 && p.g == 0 && p.b == 128; }), 80 * 80);
    EXPECT_EQ(Count(image, [](Rgb p) { return p.b != 0 && p.b != 128; }), 0);
}

TEST(k3dSoftwareScene, AFaceReachingBehindTheEyeIsCutAtTheNearDistance)
{
    // A floor seen from just above it, running from far ahead to well behind the eye.
    Square floor(200, 0, 0x00FF00, 255);
    k3dDisplayList list;
    ASSERT_TRUE(list.Add(&floor, false, false));
    k3dPlainView view;
    view.SetDisplayList(&list);
    view.SetClientSize(160, 120);
    view.SetCamera(gePoint3(0, -20, 5), gePoint3(0, 100, 0), gePoint3(0, 0, 1));
    view.SetPerspective(60);
    ASSERT_TRUE(view.PaintScene());
    const k3dImageBuffer& image = *view.GetPixelImage();
    // Below the horizon every pixel is floor, above it none.
    for (int x = 0; x < 160; x += 20) {
        EXPECT_EQ(PixelAt(image, x, 119).g, 255) << x;
        EXPECT_NE(PixelAt(image, x, 0).g, 255) << x;
    }
}

TEST(k3dSoftwareScene, ALineShowsAboveTheReliefAndHidesUnderIt)
{
    // The red zigzag runs 14 high over the dome's middle (12 at most) and ends at 1 beside it, under
    // the dome's rim of 2.
    gltest::Scene scene;
    k3dPlainView view;
    LookDown(view, scene.list, true);
    ASSERT_TRUE(view.PaintScene());
    // Red within a pixel of where the point lands.
    const auto redAt = [&](const gePoint3& point) {
        double x = 0, y = 0;
        EXPECT_TRUE(view.Project(point, x, y));
        bool red = false;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const Rgb p = PixelAt(*view.GetPixelImage(), int(std::lround(x)) + dx, int(std::lround(y)) + dy);
                red = red || (p.r == 255 && p.g == 0 && p.b == 0);
            }
        return red;
    };
    EXPECT_TRUE(redAt(gePoint3(0, 0, 14)));
    EXPECT_TRUE(redAt(gePoint3(-5, 5, 14)));
    EXPECT_FALSE(redAt(gePoint3(-29, -9, 1.65)));
    EXPECT_FALSE(redAt(gePoint3(29, 9, 1.65)));
}

TEST(k3dSoftwareScene, AMeshSetUpOnTheThreadsGivesThePictureOfItsPiecesDrawnInTurn)
{
    // A large mesh is projected and shaded on the threads, small ones on the calling thread: the
    // same 16,000 triangles at once or a thousand at a time give the same pixels, hidden faces
    // and all.
    std::vector<uint8_t> pictures[2];
    for (int pieces = 0; pieces < 2; ++pieces) {
        meshtest::Hills hills(90, 1.0f, pieces == 1 ? 1000 : 0);
        k3dDisplayList list;
        ASSERT_TRUE(list.Add(&hills, false, false));
        k3dPlainView view;
        view.SetDisplayList(&list);
        view.SetClientSize(240, 180);
        view.SetCamera(gePoint3(0, -110, 45), gePoint3(0, 0, 3), gePoint3(0, 0, 1));
        view.SetPerspective(50);
        ASSERT_TRUE(view.PaintScene());
        const k3dImageBuffer& image = *view.GetPixelImage();
        pictures[pieces].assign(image.GetData(), image.GetData() + image.GetByteCount());
        list.Remove(&hills, false);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
}

TEST(k3dSoftwareScene, AHemisphereAndAPlaneOverTheDomeAsTheSoftwareViewShowsThem)
{
    std::unique_ptr<rlfDrawableRelief> dome = relieftest::Dome();
    std::unique_ptr<triModel> ball = meshtest::Hemisphere(12, triModel::kDefaultColour);
    // The hemisphere sits in the dome's side, partly sunk into it.
    ball->SetTransform(geMatrix4::translation(gePoint3(14, 10, 2)));
    Square glass(26, 6, 0x50C8C8, 128);
    k3dDisplayList list;
    ASSERT_TRUE(list.Add(dome.get(), false, false));
    ASSERT_TRUE(list.Add(ball.get(), false, false));
    ASSERT_TRUE(list.Add(&glass, false, false));
    k3dPlainView view;
    view.SetDisplayList(&list);
    view.SetClientSize(240, 180);
    view.SetCamera(gePoint3(60, -90, 70), gePoint3(0, 0, 2), gePoint3(0, 0, 1));
    view.SetPerspective(40);
    view.SetHeadlight(false);
    ASSERT_TRUE(view.PaintScene());
    // The model shows lit: its brightest face clearly brighter than its darkest.
    int darkest = 255, brightest = 0;
    const k3dImageBuffer& image = *view.GetPixelImage();
    Count(image, [&](Rgb p) {
        if (p.g - p.r > 60 && p.b > p.g) {
            darkest = std::min(darkest, p.g);
            brightest = std::max(brightest, p.g);
        }
        return false;
    });
    EXPECT_GT(brightest - darkest, 40);
    EXPECT_TRUE(testsupport::MatchesGolden(image, std::filesystem::path(CALVORA_TESTDATA) / "ui", "software_scene"));
}

} // namespace
