// The relief's coarse mesh for the frames of a drag: sampled at whole cells with the last row and
// column kept, heights above the grid's Z base, no triangle touching a cell without height; and the
// main view drawing it while the view is turned, the relief's own cast again once the drag ends.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <vector>

#include "components/rlfDrawableRelief.h"
#include "testsupport/AppScopes.h"
#include "view3d/gl/k3dGlMainView.h"
#include "view3d/gl/k3dGlReliefMesh.h"
#include "view3d/gl/tests/EglContext.h"
#include "view3d/tests/ViewTestScene.h"

TEST(k3dGlReliefMesh, SamplesWholeCellsKeepsTheEdgesAndLeavesHolesWithoutHeight)
{
    struct Case {
        int columns, rows, expectColumns, expectRows;
    };
    // One step for both sides: 1000 cells at most 192 a side give a step of 6, 167 samples and
    // the last cell; 7 rows the first and the last; 193 rows a step of 2, the last row on it.
    for (const Case& c : {Case{5, 3, 5, 3}, Case{1000, 7, 168, 2}, Case{192, 193, 97, 97}}) {
        rlfDrawableRelief relief(c.columns, c.rows, double(c.columns), double(c.rows));
        relief.SetOrigin(10.0f, 20.0f, -4.0f);
        for (int r = 0; r < c.rows; ++r)
            for (int col = 0; col < c.columns; ++col)
                relief.SetHeight(col, r, float(col + r));
        k3dGlReliefMesh mesh;
        mesh.Build(relief, 0x00FF00);
        const std::vector<float>& v = mesh.Vertices();
        ASSERT_EQ(v.size(), size_t(c.expectColumns) * c.expectRows * 3) << c.columns << " x " << c.rows;
        EXPECT_EQ(mesh.Triangles().size(), size_t(c.expectColumns - 1) * (c.expectRows - 1) * 6);
        // The far corner is the grid's last cell, at its height above the base.
        const size_t last = v.size() - 3;
        const gePoint2 corner = relief.CellToWorld(c.columns - 1, c.rows - 1);
        EXPECT_FLOAT_EQ(v[last], float(corner.x));
        EXPECT_FLOAT_EQ(v[last + 1], float(corner.y));
        EXPECT_FLOAT_EQ(v[last + 2], -4.0f + float(c.columns - 1 + c.rows - 1));
        // A plane rising along x and y: the normals lean back against both.
        EXPECT_LT(mesh.Normals()[0], 0.0f);
        EXPECT_LT(mesh.Normals()[1], 0.0f);
        EXPECT_GT(mesh.Normals()[2], 0.0f);
    }

    // A cell without height in a 3 x 3 grid: only the triangles of the other cells' corners (the
    // middle one missing leaves one triangle in each of two quads, a corner one three quads).
    rlfDrawableRelief holed(3, 3, 3.0, 3.0);
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            holed.SetHeight(col, r, 1.0f);
    holed.SetHeight(1, 1, utFloatGrid::NoValue);
    k3dGlReliefMesh mesh;
    mesh.Build(holed, 0);
    EXPECT_EQ(mesh.Triangles().size(), size_t(2 * 3));
    for (uint32_t index : mesh.Triangles())
        EXPECT_NE(index, 4u);
    holed.SetHeight(1, 1, 1.0f);
    holed.SetHeight(2, 2, utFloatGrid::NoValue);
    mesh.Build(holed, 0);
    EXPECT_EQ(mesh.Triangles().size(), size_t(6 * 3));
    for (uint32_t index : mesh.Triangles())
        EXPECT_NE(index, 8u);
}

namespace {

utPaletteEntry PixelAt(int x, int y)
{
    unsigned char rgba[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return {rgba[0], rgba[1], rgba[2], 0};
}

} // namespace

TEST(k3dGlMainView, TurningDrawsTheReliefsMeshAndTheCastComesBackWhenTheDragEnds)
{
    GLTEST_REQUIRE_CONTEXT(gltest::Scene::kWidth, gltest::Scene::kHeight);
    testsupport::ScopedSettings settings;
    gltest::Scene scene;
    k3dGlMainView view;
    view.SetDisplayList(&scene.list);
    view.SetViewStripVisible(false);
    view.InitialiseContext();
    view.OnSize(gltest::Scene::kWidth, gltest::Scene::kHeight);
    view.OnCommand(kCmdViewIso);
    const int cx = gltest::Scene::kWidth / 2, cy = gltest::Scene::kHeight / 2;
    view.PaintFrame();
    glFinish();
    const utPaletteEntry background = PixelAt(1, 1);
    ASSERT_NE(PixelAt(cx, cy), background) << "the dome covers the middle";

    // A press alone shows the cached frame; the first move turns the view and draws the mesh.
    view.OnLButtonDown(kMkLButton, cx, cy);
    EXPECT_FALSE(view.IsNavigating());
    view.OnMouseMove(kMkLButton, cx + 3, cy + 1);
    ASSERT_TRUE(view.IsNavigating());
    const unsigned drag = view.GetNavigationCount();
    // The pixel image is what the cast leaves; the mesh frame leaves it untouched.
    k3dImageBuffer* pixels = view.GetPixelImage();
    ASSERT_TRUE(pixels && !pixels->IsEmpty());
    const std::vector<uint8_t> cast(pixels->GetData(), pixels->GetData() + pixels->GetStride() * pixels->GetHeight());
    view.PaintFrame();
    glFinish();
    EXPECT_NE(PixelAt(cx, cy), background) << "the mesh covers the middle";
    EXPECT_TRUE(std::equal(cast.begin(), cast.end(), view.GetPixelImage()->GetData()));
    view.OnMouseMove(kMkLButton, cx + 6, cy + 2);
    view.PaintFrame();
    EXPECT_EQ(view.GetNavigationCount(), drag) << "one drag, one mesh";

    view.OnLButtonUp(0, cx + 6, cy + 2);
    EXPECT_FALSE(view.IsNavigating());
    view.PaintFrame();
    glFinish();
    EXPECT_NE(PixelAt(cx, cy), background);
    EXPECT_FALSE(std::equal(cast.begin(), cast.end(), view.GetPixelImage()->GetData()))
        << "the full frame casts the turned relief again";
}
