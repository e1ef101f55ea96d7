// The relief's software render and pick: golden pictures of a dome with a pocket, the cell walk's
// single-cell rule, the border's side light, the slab and inlay thresholds, the interactive pass,
// the threads, picking and partial redraws, and the bounds and textures the render uses.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/cmJobDocument.h"
#include "components/k3dCamera.h"
#include "components/k3dLighting.h"
#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/ReliefViewFixtures.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/settings/AppDefaults.h"
#include "testsupport/AppScopes.h"
#include "testsupport/ImageBufferGolden.h"

namespace {

using relieftest::Dome;
using relieftest::ReliefView;

// The pixel at window column x and row y (from the top), as 0x00RRGGBB.
int32_t Pixel(ReliefView& view, int x, int y)
{
    const uint8_t* p = view.GetPixelImage()->GetPixel(x, view.height - 1 - y);
    return (p[0] << 16) | (p[1] << 8) | p[2];
}

std::vector<uint8_t> Pixels(ReliefView& view)
{
    const k3dImageBuffer& image = *view.GetPixelImage();
    return std::vector<uint8_t>(image.GetData(), image.GetData() + image.GetByteCount());
}

std::vector<float> Depths(ReliefView& view)
{
    const utFloatGrid& depths = *view.GetDepthGrid();
    return std::vector<float>(depths.GetData(), depths.GetData() + depths.GetCellCount());
}

::testing::AssertionResult MatchesGolden(ReliefView& view, const std::string& name)
{
    return testsupport::MatchesGolden(*view.GetPixelImage(), std::filesystem::path(CALVORA_TESTDATA) / "ui", name);
}

void Perspective(ReliefView& view) { view.LookAt(gePoint3(60, -90, 70), gePoint3(0, 0, 2), gePoint3(0, 0, 1), 40); }

// A shader prepared as the render prepares its surface shader for a view without a headlight.
k3dShader SurfaceShader(const rlfDrawableRelief& relief, const ReliefView& view, int32_t colour)
{
    k3dShader shader;
    shader.Prepare(relief.GetSurfaceLighting(), colour, -gePoint3(0.5, -0.5, -1.0), -view.direction);
    return shader;
}

// A 9 x 9 relief of cell size 1 from the origin, heights 3 with a border of 1.
std::unique_ptr<rlfDrawableRelief> Bordered()
{
    auto relief = std::make_unique<rlfDrawableRelief>(9, 9, 9.0, 9.0);
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            relief->SetHeight(c, r, r == 0 || c == 0 || r == 8 || c == 8 ? 1.0f : 3.0f);
    return relief;
}

// An orthographic top view of the bordered relief, one pixel a cell: pixel (c, 8 - r) shows cell
// (c, r) at its sample point.
void TopView(ReliefView& view) { view.LookOrtho(gePoint3(4, 4, 50), gePoint3(4, 4, 0), gePoint3(0, 1, 0), 9.0); }

} // namespace

TEST(rlfReliefRender, GoldenPicturesOfADomeWithAPocket)
{
    struct Scene {
        const char* name;
        void (*set)(ReliefView&, rlfDrawableRelief&);
    };
    const Scene scenes[] = {
        {"relief_perspective", [](ReliefView& v, rlfDrawableRelief&) { Perspective(v); }},
        {"relief_top",
         [](ReliefView& v, rlfDrawableRelief&) {
             v.LookOrtho(gePoint3(0, 0, 100), gePoint3(0, 0, 0), gePoint3(0, 1, 0), 80);
         }},
        {"relief_below",
         [](ReliefView& v, rlfDrawableRelief&) {
             v.LookAt(gePoint3(40, -70, -45), gePoint3(0, 0, 0), gePoint3(0, 0, 1), 45);
         }},
        {"relief_slab",
         [](ReliefView& v, rlfDrawableRelief& r) {
             Perspective(v);
             r.SetMaterial(2.0f, 10.0f, true);
         }},
        {"relief_textured",
         [](ReliefView& v, rlfDrawableRelief& r) {
             Perspective(v);
             static k3dTextureImage stripes(16, 16);
             for (int y = 0; y < 16; ++y)
                 for (int x = 0; x < 16; ++x)
                     stripes.SetPixel(x, y, (x / 4 + y / 4) % 2 ? 0x2060C0 : 0xE0C090);
             r.SetTextureImage(&stripes);
         }},
        {"relief_footprint",
         [](ReliefView& v, rlfDrawableRelief& r) {
             Perspective(v);
             for (int row = 0; row < 64; ++row)
                 for (int c = 0; c < 64; ++c)
                     if (std::hypot(c - 32.0, row - 32.0) > 26.0)
                         r.SetHeight(c, row, utFloatGrid::NoValue);
             r.SetFootprintTint(0.4f, 0x40FF40);
         }},
        {"relief_flat_inlay",
         [](ReliefView& v, rlfDrawableRelief&) {
             Perspective(v);
             Set3dViewUseShadedBackground(false);
             v.inlayMode = true;
         }},
    };
    for (const Scene& scene : scenes) {
        std::unique_ptr<rlfDrawableRelief> relief = Dome();
        ReliefView view(200, 150);
        scene.set(view, *relief);
        ASSERT_TRUE(relief->Render(view)) << scene.name;
        EXPECT_TRUE(MatchesGolden(view, scene.name));
        relief->SetTextureImage(nullptr);
        Set3dViewUseShadedBackground(true);
    }
}

TEST(rlfReliefRender, ARayStraightDownMeetsOneCellAndTheBorderFacesOutwards)
{
    std::unique_ptr<rlfDrawableRelief> relief = Bordered();
    ReliefView view(9, 9);
    TopView(view);
    ASSERT_TRUE(relief->Render(view));
    const int32_t grey = 0x808080; // the snapshot's surface colour
    const k3dShader shader = SurfaceShader(*relief, view, grey);
    // Inside: the flat top, normal up.
    EXPECT_EQ(Pixel(view, 4, 4), shader.ShadeColour(gePoint3(0, 0, 1), grey));
    // The border: left, right, front, back; corners by their column.
    struct Case {
        int c, r;
        gePoint3 normal;
    };
    for (const Case& k : {Case{0, 4, {-1, 0, 0}}, Case{8, 4, {1, 0, 0}}, Case{4, 0, {0, -1, 0}}, Case{4, 8, {0, 1, 0}},
                          Case{0, 0, {-1, 0, 0}}, Case{8, 8, {1, 0, 0}}, Case{0, 8, {-1, 0, 0}}})
        EXPECT_EQ(Pixel(view, k.c, 8 - k.r), shader.ShadeColour(k.normal, grey)) << k.c << ", " << k.r;
    // The ray spans the box (3 units) at least twice the cell size: the cell's height is the hit.
    gePoint3 point;
    int cx = -1, cy = -1;
    ASSERT_TRUE(relief->Pick(&view, 4, 4, point, cx, cy, nullptr));
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 4);
    EXPECT_NEAR(point.x, 4.0, 1e-9);
    EXPECT_NEAR(point.y, 4.0, 1e-9);
    EXPECT_NEAR(point.z, 3.0, 1e-6);
}

TEST(rlfReliefRender, SlabAndInlayThresholds)
{
    // Cells at the material top less 0.001 are cut and take the inlay colour; 0.0005 below the top
    // is not cut. A cell far below the slab's bottom is no hit while there is a thickness.
    std::unique_ptr<rlfDrawableRelief> relief = Bordered();
    relief->SetMaterial(3.0f, 2.0f, false);
    relief->SetHeight(3, 4, 3.0f - 0.001f);
    relief->SetHeight(5, 4, 3.0f - 0.0005f);
    relief->SetHeight(4, 2, -50.0f);
    ReliefView view(9, 9);
    TopView(view);
    view.inlayMode = true;
    ASSERT_TRUE(relief->Render(view));
    k3dShader material;
    material.Prepare(relief->GetMaterialLighting(), ColourRefToRgb(view.inlayColour), -gePoint3(0.5, -0.5, -1.0),
                     -view.direction);
    const int32_t grey = 0x808080;
    const k3dShader surface = SurfaceShader(*relief, view, grey);
    gePoint3 normal;
    ASSERT_TRUE(relief->GetNormal(3, 4, normal, true));
    EXPECT_EQ(Pixel(view, 3, 4), material.Shade(normal));
    ASSERT_TRUE(relief->GetNormal(5, 4, normal, true));
    EXPECT_EQ(Pixel(view, 5, 4), surface.ShadeColour(normal, grey));
    // Below the slab: the ray goes on to the background of its row.
    gePoint3 point;
    int cx = 0, cy = 0;
    EXPECT_FALSE(relief->Pick(&view, 4, 6, point, cx, cy, nullptr));
    // Exempt from inlay colouring: the surface light.
    relief->SetNoInlay(true);
    ASSERT_TRUE(relief->Render(view));
    ASSERT_TRUE(relief->GetNormal(3, 4, normal, true));
    EXPECT_EQ(Pixel(view, 3, 4), surface.ShadeColour(normal, grey));
    // Without a thickness nothing is slab: the low cell is a hit.
    relief->SetMaterial(3.0f, 0.0f, false);
    EXPECT_TRUE(relief->Pick(&view, 4, 6, point, cx, cy, nullptr));
    EXPECT_NEAR(point.z, -50.0, 1e-4);
}

TEST(rlfReliefRender, TheInteractivePassTheThreadsAndTheDepths)
{
    std::unique_ptr<rlfDrawableRelief> relief = Dome();
    // Odd sizes: the last column's and row's 2 x 2 blocks reach past the image.
    ReliefView view(151, 101);
    Perspective(view);
    view.UseCamera();
    ASSERT_TRUE(relief->RenderRegionForView(0, 0, 151, 101, view, false));
    const std::vector<uint8_t> full = Pixels(view);
    const std::vector<float> fullDepths = Depths(view);
    EXPECT_NE(std::count(fullDepths.begin(), fullDepths.end(), 1.0f), int64_t(fullDepths.size()));
    // On three threads: the same bytes and depths.
    const int saved = GetWorkerThreadCount();
    SetWorkerThreadCount(3);
    std::memset(view.GetPixelImage()->GetData(), 0, view.GetPixelImage()->GetByteCount());
    view.GetDepthGrid()->Fill(0.0f);
    ASSERT_TRUE(relief->RenderRegionForView(0, 0, 151, 101, view, true));
    EXPECT_EQ(Pixels(view), full);
    EXPECT_EQ(Depths(view), fullDepths);
    // While a button is held: every second pixel cast, each filling its 2 x 2 block, no byte
    // written outside the image (the buffer's size is checked by the sanitizers).
    view.interactive = true;
    std::memset(view.GetPixelImage()->GetData(), 0, view.GetPixelImage()->GetByteCount());
    ASSERT_TRUE(relief->RenderRegionForView(0, 0, 151, 101, view, true));
    SetWorkerThreadCount(saved);
    const std::vector<uint8_t> quick = Pixels(view);
    const int stride = 151 * 4;
    for (int y = 0; y < 101; ++y)
        for (int x = 0; x < 151; ++x) {
            const int row = 100 - y, sourceRow = 100 - (y - y % 2);
            const size_t at = size_t(row) * stride + size_t(x) * 4;
            const size_t source = size_t(sourceRow) * stride + size_t(x - x % 2) * 4;
            ASSERT_EQ(std::memcmp(&quick[at], &full[source], 4), 0) << x << ", " << y;
        }
}

TEST(rlfReliefRender, PickingAndRedrawingABox)
{
    std::unique_ptr<rlfDrawableRelief> relief = Dome();
    ReliefView view(81, 81);
    view.LookOrtho(gePoint3(0, 0, 100), gePoint3(0, 0, 0), gePoint3(0, 1, 0), 81);
    // The centre of the top view: the cell's point at its height.
    gePoint3 point;
    int cx = 0, cy = 0;
    bool approximate = true;
    ASSERT_TRUE(relief->Pick(&view, 40, 40, point, cx, cy, &approximate));
    EXPECT_FALSE(approximate);
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 32);
    EXPECT_NEAR(point.z, 12.0, 1e-5);
    // Off the grid: nothing, not even the base plane.
    EXPECT_FALSE(relief->Pick(&view, 2, 2, point, cx, cy, nullptr));
    EXPECT_FALSE(relief->Pick(&view, 2, 2, point, cx, cy, &approximate));
    // A hole in the grid: the base plane under the pixel, approximate.
    for (int r = 40; r < 44; ++r)
        for (int c = 40; c < 44; ++c)
            relief->SetHeight(c, r, utFloatGrid::NoValue);
    const int holeX = 40 + 10, holeY = 40 - 10; // cell (42, 42) at x = 10, y = 10
    EXPECT_FALSE(relief->Pick(&view, holeX, holeY, point, cx, cy, nullptr));
    ASSERT_TRUE(relief->Pick(&view, holeX, holeY, point, cx, cy, &approximate));
    EXPECT_TRUE(approximate);
    EXPECT_NEAR(point.z, 0.0, 1e-9);
    EXPECT_EQ(cx, 42);
    EXPECT_EQ(cy, 42);
    // A redraw of a box renders its rectangle widened by a pixel, and nothing outside it.
    ASSERT_TRUE(relief->Render(view));
    std::memset(view.GetPixelImage()->GetData(), 7, view.GetPixelImage()->GetByteCount());
    utPixelRect rect;
    const geBox3 box(gePoint3(-5, -5, 0), gePoint3(5, 5, 12));
    ASSERT_TRUE(relief->UpdateScreenRect(box, view, rect));
    EXPECT_EQ(rect.left, 34);
    EXPECT_EQ(rect.top, 34);
    EXPECT_EQ(rect.right, 46);
    EXPECT_EQ(rect.bottom, 46);
    for (int y = 0; y < 81; ++y)
        for (int x = 0; x < 81; ++x) {
            const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y <= rect.bottom;
            ASSERT_EQ(Pixel(view, x, y) == 0x070707, !inside) << x << ", " << y;
        }
    ASSERT_FALSE(view.shown.empty());
    EXPECT_EQ(view.shown.back().left, rect.left);
    EXPECT_FALSE(relief->UpdateScreenRect(geBox3(gePoint3(500, 500, 0), gePoint3(510, 510, 1)), view, rect));
}

TEST(rlfReliefRender, RowSpansRenderTheirPixelsAsTheWholeRenderAndNothingElse)
{
    std::unique_ptr<rlfDrawableRelief> relief = Dome();
    ReliefView view(81, 81);
    Perspective(view);
    ASSERT_TRUE(relief->Render(view));
    std::vector<int32_t> whole;
    for (int y = 0; y < 81; ++y)
        for (int x = 0; x < 81; ++x)
            whole.push_back(Pixel(view, x, y));
    std::memset(view.GetPixelImage()->GetData(), 7, view.GetPixelImage()->GetByteCount());
    // Rows 30 to 35: a span, an empty one, one past either side of the view, single pixels.
    const std::vector<int> starts{10, 40, -5, 0, 80, 79};
    const std::vector<int> ends{20, 40, 200, 1, 81, 80};
    ASSERT_TRUE(relief->RenderRowsForView(30, starts, ends, view));
    for (int y = 0; y < 81; ++y)
        for (int x = 0; x < 81; ++x) {
            const bool in = y >= 30 && y <= 35 && x >= starts[size_t(y - 30)] && x < ends[size_t(y - 30)];
            ASSERT_EQ(Pixel(view, x, y), in ? whole[size_t(y * 81 + x)] : 0x070707) << x << ", " << y;
        }
}

TEST(rlfReliefRender, NothingIsDrawnWithoutAnImageOrDepthsOrWhileSurfacesAreHidden)
{
    std::unique_ptr<rlfDrawableRelief> relief = Dome();
    ReliefView view(20, 10);
    Perspective(view);
    view.noDepths = true;
    EXPECT_FALSE(relief->RenderRegionForView(0, 0, 20, 10, view, true));
    EXPECT_EQ(Pixels(view), std::vector<uint8_t>(20 * 10 * 4, 0));
    view.noDepths = false;
    view.noImage = true;
    EXPECT_FALSE(relief->RenderRegionForView(0, 0, 20, 10, view, true));
    EXPECT_FALSE(relief->RenderAll()); // nor from the last snapshot
    view.noImage = false;
    // Drawn through the drawing interface: only while the view shows surfaces.
    view.showSurfaces = false;
    EXPECT_TRUE(relief->Draw(&view));
    EXPECT_EQ(Pixels(view), std::vector<uint8_t>(20 * 10 * 4, 0));
    view.showSurfaces = true;
    EXPECT_TRUE(relief->Draw(&view));
    EXPECT_NE(Pixels(view), std::vector<uint8_t>(20 * 10 * 4, 0));
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].right, 20);
    EXPECT_EQ(view.shown[0].bottom, 10);
    EXPECT_TRUE(relief->IsSurface());
    // RenderAll needs a camera in the last snapshot as well.
    EXPECT_FALSE(relief->RenderAll());
    view.UseCamera();
    relief->RenderRegionForView(0, 0, 1, 1, view, false);
    EXPECT_TRUE(relief->RenderAll());
}

TEST(rlfReliefRender, BoundsTakeTheSlabAndAMargin)
{
    rlfDrawableRelief relief(10, 10, 20.0, 10.0);
    relief.SetOrigin(1, 2, 5);
    relief.Fill(1.0f);
    relief.SetHeight(3, 3, 4.0f);
    struct Case {
        float top, thickness;
        bool slab;
        double bottom, high;
    };
    // Z base 5; the grid's own range is reported from 0 (its lowest above 0) to 4.
    for (const Case& k : {Case{0, 0, false, 5, 9}, Case{6, 2, false, 5, 11}, Case{3, 1, false, 5, 9},
                          Case{3, 1, true, 7, 9}, Case{2, 8, false, -1, 9}}) {
        relief.SetMaterial(k.top, k.thickness, k.slab);
        relief.InvalidateBounds();
        const geBox3 box = relief.k3dDrawable::GetBounds();
        EXPECT_DOUBLE_EQ(box.min.x, 1.0);
        EXPECT_DOUBLE_EQ(box.max.x, 21.0);
        EXPECT_DOUBLE_EQ(box.max.y, 12.0);
        EXPECT_NEAR(box.min.z, k.bottom - 0.00001, 1e-9) << k.top << " " << k.thickness << " " << k.slab;
        EXPECT_NEAR(box.max.z, k.high + 0.00001, 1e-9) << k.top << " " << k.thickness << " " << k.slab;
    }
    relief.ExtendZRange(20.0);
    EXPECT_DOUBLE_EQ(relief.k3dDrawable::GetBounds().max.z, 20.0);
    relief.SetRealSize(40.0f, 10.0f);
    EXPECT_DOUBLE_EQ(relief.k3dDrawable::GetBounds().max.x, 41.0);
    // A grid with no height: Z from the base.
    rlfDrawableRelief none(4, 4, 4.0, 4.0);
    none.SetOrigin(0, 0, 2);
    EXPECT_NEAR(none.k3dDrawable::GetBounds().min.z, 2 - 0.00001, 1e-9);
}

TEST(rlfReliefRender, OwnedAndLentTextures)
{
    const std::filesystem::path folder = testsupport::FreshFolder("relief_textures");
    KorvaneImage picture(4, 2, 24);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            picture.SetPixelColor(x, y, utPaletteEntry{uint8_t(40 * x), 200, uint8_t(60 * y), 0});
    const std::string file = (folder / "t.bmp").string();
    {
        uint8_t* block = nullptr;
        int32_t size = 0;
        ASSERT_TRUE(picture.Encode(block, size, KorvaneImage::FormatBmp));
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(block, 1, size_t(size), out);
        std::fclose(out);
        KorvaneImage::FreeMemory(block);
    }
    std::unique_ptr<rlfDrawableRelief> relief = Bordered();
    EXPECT_FALSE(relief->SetTextureFile((folder / "missing.png").string()));
    EXPECT_EQ(relief->GetTextureImage(), nullptr);
    ASSERT_TRUE(relief->SetTextureFile(file));
    ASSERT_TRUE(relief->GetTextureImage());
    EXPECT_TRUE(relief->OwnsTexture());
    EXPECT_EQ(relief->GetTextureImage()->GetDisplayName(), "Default");
    EXPECT_EQ(relief->GetTextureImage()->GetGridWidth(), 9);
    EXPECT_EQ(relief->GetTextureFileName(), file);
    // Lent: kept whatever file is asked for, and not the relief's to delete.
    k3dTextureImage lent(3, 3);
    relief->SetTextureImage(&lent);
    EXPECT_FALSE(relief->OwnsTexture());
    EXPECT_TRUE(relief->SetTextureFile(file));
    EXPECT_EQ(relief->GetTextureImage(), &lent);
    // A render without a material picture keeps a lent image but drops an owned one.
    testsupport::ScopedSimulationMaterialHooks none;
    ReliefView view(9, 9);
    TopView(view);
    relief->Render(view);
    EXPECT_EQ(relief->GetTextureImage(), &lent);
    relief->ClearTexture();
    EXPECT_EQ(relief->GetTextureImage(), nullptr);
    EXPECT_TRUE(relief->OwnsTexture());
    ASSERT_TRUE(relief->SetTextureFile(file));
    relief->Render(view);
    EXPECT_EQ(relief->GetTextureImage(), nullptr);
    EXPECT_EQ(relief->GetReliefColour(), 0x808080);
    // The simulation's chosen material is the texture of the next render.
    testsupport::ScopedSimulationMaterialHooks chosen{{{}, {}, {}, [file] { return file; }}};
    relief->Render(view);
    ASSERT_TRUE(relief->GetTextureImage());
    EXPECT_TRUE(relief->OwnsTexture());
    EXPECT_EQ(relief->GetRenderParameters().GetMaterialTextureFile(), file);
}

TEST(k3dRenderParameters, ASnapshotOfTheViewAndOfItsCamera)
{
    ReliefView view(30, 20);
    Perspective(view);
    view.headlight = true;
    view.interactive = true;
    view.inlayMode = true;
    view.inlayColour = 0x123456;
    k3dRenderParameters p;
    testsupport::ScopedSimulationMaterialHooks none;
    p.SetupFromView(view);
    EXPECT_TRUE(p.headlight && p.interactive && p.inlayMode && p.perspective);
    EXPECT_EQ(p.inlayColour, 0x123456u);
    EXPECT_FALSE(p.materialTextureSet);
    EXPECT_EQ(p.pixelImage, view.GetPixelImage());
    EXPECT_EQ(p.depthGrid, view.GetDepthGrid());
    EXPECT_EQ(p.camera, nullptr);
    EXPECT_EQ(p.GetEyePoint().x, view.eye.x);
    EXPECT_EQ(p.GetColumnStep().y, view.columnStep.y);
    // In camera mode every geometry accessor answers from the camera, whatever was copied before.
    view.UseCamera();
    view.camera->position = gePoint3(1, 2, 3);
    view.camera->columnStep = gePoint3(0.5, 0, 0);
    view.camera->rowStep = gePoint3(0, 0.25, 0);
    view.camera->jobCorners[0] = gePoint3(-7, -8, -9);
    view.camera->view = geMatrix4::translation(gePoint3(4, 5, 6));
    p.SetupFromView(view);
    EXPECT_EQ(p.camera, view.camera.get());
    EXPECT_EQ(p.GetEyePoint().z, 3.0);
    EXPECT_EQ(p.GetColumnStep().x, 0.5);
    EXPECT_EQ(p.GetRowStep().y, 0.25);
    EXPECT_EQ(p.GetBottomLeftPoint().y, -8.0);
    EXPECT_EQ(p.GetViewDirection().z, -1.0); // a translation does not turn it
    EXPECT_EQ(p.GetViewTransform()[0].w, 4.0);
    // A chosen material sticks once set.
    {
        testsupport::ScopedSimulationMaterialHooks chosen{{{}, {}, {}, [] { return std::string("oak.png"); }}};
        p.SetupFromView(view);
    }
    p.SetupFromView(view);
    EXPECT_TRUE(p.materialTextureSet);
    EXPECT_EQ(p.GetMaterialTextureFile(), "oak.png");
}
