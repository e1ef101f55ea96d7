// The plain view drawn with GL: the software-rendered relief comes back as the frame, the
// toolpath's line lies over it where it is drawn and nowhere else, and its pixels fall where the
// plain view's arithmetic projects the line's points.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "foundation/imaging/k3dImageBuffer.h"
#include "view3d/gl/k3dGlSceneView.h"
#include "view3d/gl/tests/EglContext.h"
#include "view3d/tests/ViewTestScene.h"

TEST(k3dGlSceneView, RestoresTheReliefAndDrawsTheToolpathOverIt)
{
    using gltest::Scene;
    GLTEST_REQUIRE_CONTEXT(Scene::kWidth, Scene::kHeight);
    Scene scene;
    k3dGlSceneView view;
    view.SetDisplayList(&scene.list);
    view.SetClientSize(Scene::kWidth, Scene::kHeight);
    view.SetHeadlight(false);
    view.GetRenderer().Initialise(view.GetTopBackgroundColour());
    view.FitToList(gltest::SceneDirection(), gltest::SceneUp());
    view.PaintFrame(false);

    k3dImageBuffer frame(Scene::kWidth, Scene::kHeight);
    glReadPixels(0, 0, Scene::kWidth, Scene::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.GetData());
    const k3dImageBuffer* image = view.GetPixelImage();
    ASSERT_TRUE(image);
    int reliefPixels = 0, pathPixels = 0, other = 0;
    for (int y = 0; y < Scene::kHeight; ++y)
        for (int x = 0; x < Scene::kWidth; ++x) {
            const uint8_t* got = frame.GetPixel(x, y);
            const uint8_t* want = image->GetPixel(x, y);
            if (std::memcmp(got, want, 3) == 0)
                ++reliefPixels;
            else if (got[0] == 255 && got[1] == 0 && got[2] == 0)
                ++pathPixels;
            else
                ++other;
        }
    EXPECT_EQ(0, other);
    EXPECT_GT(pathPixels, 40);
    EXPECT_GT(reliefPixels, Scene::kWidth * Scene::kHeight * 9 / 10);

    // The line's middle point projects onto a red pixel (window y counts downwards).
    double px = 0, py = 0;
    ASSERT_TRUE(view.Project(gePoint3(0, 0, 14), px, py));
    const uint8_t* middle = frame.GetPixel(int(px + 0.5), Scene::kHeight - 1 - int(py + 0.5));
    EXPECT_EQ(255, middle[0]);
    EXPECT_EQ(0, middle[2]);
}

namespace {

// Draws through the job's own drawing interface, as the material block and a model's tab box do.
class JobInterfaceBox : public k3dDrawable {
public:
    explicit JobInterfaceBox(const geBox3& box) : m_box(box) {}
    bool Draw(IKorvaneGraphicsView* view) override
    {
        view->SetColour(int32_t(0x00FF00));
        view->DrawBox3(m_box);
        const gePoint3 diagonal[2] = {m_box.min, m_box.max};
        return view->DrawPolyline3(diagonal, 2);
    }

protected:
    void ComputeBounds() override { SetCachedBounds(m_box); }

private:
    geBox3 m_box;
};

} // namespace

TEST(k3dGlSceneView, DrawablesOfTheJobInterfaceDrawTheirBoxAndLines)
{
    using gltest::Scene;
    GLTEST_REQUIRE_CONTEXT(Scene::kWidth, Scene::kHeight);
    k3dDisplayList list;
    JobInterfaceBox block(geBox3(gePoint3(-30, -20, -10), gePoint3(30, 20, 0)));
    list.Add(&block, false, false);
    k3dGlSceneView view;
    view.SetDisplayList(&list);
    view.SetClientSize(Scene::kWidth, Scene::kHeight);
    view.GetRenderer().Initialise(view.GetTopBackgroundColour());
    view.FitToList(gltest::SceneDirection(), gltest::SceneUp());
    view.PaintFrame(false);

    k3dImageBuffer frame(Scene::kWidth, Scene::kHeight);
    glReadPixels(0, 0, Scene::kWidth, Scene::kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.GetData());
    int green = 0;
    for (int y = 0; y < Scene::kHeight; ++y)
        for (int x = 0; x < Scene::kWidth; ++x) {
            const uint8_t* got = frame.GetPixel(x, y);
            green += got[0] == 0 && got[1] == 255 && got[2] == 0;
        }
    EXPECT_GT(green, 100);
    // The diagonal's middle, the box's centre, lies on a green pixel (or one beside it).
    double px = 0, py = 0;
    ASSERT_TRUE(view.Project(gePoint3(0, 0, -5), px, py));
    bool onLine = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const uint8_t* p = frame.GetPixel(int(px + 0.5) + dx, Scene::kHeight - 1 - int(py + 0.5) + dy);
            onLine |= p[0] == 0 && p[1] == 255 && p[2] == 0;
        }
    EXPECT_TRUE(onLine);
}
