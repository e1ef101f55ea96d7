// The depths a relief leaves in the 3D view's depth grid, which the GL frame restores before it
// draws the list over them: in camera mode each relief pixel holds the window depth the camera's
// transforms give the point it shows (its near and far values, negative, taken as distances);
// outside camera mode, and for the background, the far plane, so that the list's other drawables
// show over the relief. A view drawing in software resolves the depths with its own rasteriser and
// gets the far plane everywhere.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/rlfDrawableRelief.h"
#include "components/tests/ReliefViewFixtures.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/k3dDisplayList.h"
#include "testsupport/AppScopes.h"
#include "view3d/k3dGraphicsView.h"

namespace {

constexpr int kWidth = 160, kHeight = 120;

struct Mode {
    const char* name;
    bool orthographic;
    bool camera;
    bool software;
};

// The main view as the GL frame is: the list's faces and lines are GL's, not the rasteriser's.
class GlDrawnView : public k3dGraphicsView {
public:
    explicit GlDrawnView(bool software) : m_software(software) {}
    bool DrawsInSoftware() const override { return m_software; }

private:
    bool m_software;
};

// What a pixel of the grid shows: the picked point and the depth written for it.
struct Sample {
    gePoint3 point;
    double along = 0; // the point's distance in front of the eye, along the view direction
    float depth = 0;
};

} // namespace

TEST(k3dReliefDepths, InCameraModeEachReliefPixelHoldsItsPointsWindowDepthElseTheFarPlane)
{
    const Mode modes[] = {{"perspective", false, false, false},
                          {"parallel", true, false, false},
                          {"camera", false, true, false},
                          {"software, perspective", false, false, true},
                          {"software, camera", false, true, true}};
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        testsupport::ScopedSettings settings;
        std::unique_ptr<rlfDrawableRelief> relief = relieftest::Dome();
        k3dDisplayList list;
        ASSERT_TRUE(list.Add(relief.get(), false, false));
        GlDrawnView view(mode.software);
        view.SetDisplayList(&list);
        view.SetOrthographicProjection(mode.orthographic);
        view.OnSize(kWidth, kHeight);
        view.OnCommand(kCmdViewIso, 0, false);
        if (mode.camera) {
            view.OnCommand(kCmdViewIso, kMkControl, true);
            ASSERT_TRUE(view.IsCameraMode());
        }
        view.OnZoomAll();
        ASSERT_TRUE(relief->Render(view));
        const utFloatGrid& depths = *view.GetDepthGrid();

        // The transforms the GL frame loads: the view's projection and model-view, or the camera's.
        const k3dCamera& camera = *view.GetCamera();
        const geMatrix4 toClip =
            mode.camera ? camera.projection * camera.inverseView : view.GetProjection() * view.GetModelView();
        const gePoint3 eye = view.GetEyePoint();
        const gePoint3 ahead =
            mode.camera ? camera.rotation.transformPoint(gePoint3(0, 0, -1)) : view.GetViewDirection();

        // Pixels over the dome, and the corners, where the sky shows.
        const utPixelPoint onDome[] = {{80, 60}, {60, 45}, {100, 45}, {80, 35},
                                       {80, 85}, {55, 70}, {105, 75}, {70, 52}};
        const utPixelPoint sky[] = {{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}};
        const auto depthAt = [&](const utPixelPoint& at) {
            return depths.GetData()[int64_t(kHeight - 1 - at.y) * depths.GetColumns() + at.x];
        };
        std::vector<Sample> samples;
        for (const utPixelPoint& at : onDome) {
            gePoint3 point;
            int column = 0, row = 0;
            ASSERT_TRUE(relief->Pick(&view, at.x, at.y, point, column, row, nullptr)) << at.x << ", " << at.y;
            const gePoint4 q = toClip * gePoint4(point);
            ASSERT_GT(q.w, 0.0);
            const float depth = depthAt(at);
            if (mode.software || !mode.camera) {
                EXPECT_EQ(depth, 1.0f) << at.x << ", " << at.y;
                continue;
            }
            EXPECT_NEAR(depth, 0.5 * q.z / q.w + 0.5, 1e-5) << at.x << ", " << at.y;
            EXPECT_GE(depth, 0.0f);
            EXPECT_LT(depth, 1.0f);
            samples.push_back({point, gePoint3::dot(point - eye, ahead), depth});
        }
        for (const utPixelPoint& at : sky) {
            gePoint3 point;
            int column = 0, row = 0;
            ASSERT_FALSE(relief->Pick(&view, at.x, at.y, point, column, row, nullptr)) << at.x << ", " << at.y;
            EXPECT_EQ(depthAt(at), 1.0f) << at.x << ", " << at.y;
        }

        // Nearer points, by their distance along the line of sight, have smaller depths: the first
        // pair out of order, if any.
        const Sample* nearer = nullptr;
        const Sample* farther = nullptr;
        for (const Sample& a : samples)
            for (const Sample& b : samples)
                if (!nearer && a.along + 0.5 < b.along && !(a.depth < b.depth)) {
                    nearer = &a;
                    farther = &b;
                }
        EXPECT_FALSE(nearer) << nearer->along << " at " << nearer->depth << " before " << farther->along << " at "
                             << farther->depth;
    }
}
