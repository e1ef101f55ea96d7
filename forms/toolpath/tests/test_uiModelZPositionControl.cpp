// The model Z picture: where the model slab lands on the material's front face, when it is not
// shown, and the painted picture of a model as thick as the material.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "forms/toolpath/uiModelZPositionControl.h"
#include "foundation/imaging/k3dImageBuffer.h"
#include "testsupport/ImageBufferGolden.h"
#include "testsupport/RecordingDrawSurface.h"

namespace {

// The client rectangle is all the geometry the control gets, so a test picks the picture's size
// here; the default 120 by 80 is what the pixel numbers below are worked out for.
uiModelZPositionControl Control(int width = 120, int height = 80)
{
    uiModelZPositionControl control;
    control.SetClientRect({0, 0, width, height});
    return control;
}

// Fills convex polygons with the brush (pixel centres inside or on an edge) and draws their
// outlines with the pen, into a picture rows from the bottom as the golden comparison takes it.
class PolygonRaster : public testsupport::RecordingDrawSurface {
public:
    PolygonRaster(int width, int height) : RecordingDrawSurface(width, height), image(width, height)
    {
        // Starts the picture white and opaque, so pixels that no polygon reaches have a known
        // value in the golden comparison.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Put(x, y, 0xFFFFFF);
    }
    // Keeps the colour for the raster and passes the call on, so the recording stays complete. The
    // dotted flag goes to the recording alone; outlines in the picture are solid.
    void SetPen(uint32_t colour, bool dotted) override
    {
        pen = colour;
        RecordingDrawSurface::SetPen(colour, dotted);
    }
    void SetBrush(uint32_t colour) override
    {
        brush = colour;
        RecordingDrawSurface::SetBrush(colour);
    }
    // Records the call, fills, and then draws the outline over the fill, so edge pixels end in the
    // pen's colour. The fill tests every pixel of the picture against every edge, which works for
    // convex polygons in either winding.
    void DrawPolygon(const utPixelPoint* p, int n) override
    {
        RecordingDrawSurface::DrawPolygon(p, n);
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                bool neg = false, pos = false;
                for (int i = 0; i < n; ++i) {
                    const utPixelPoint a = p[i], b = p[(i + 1) % n];
                    // The sign tells on which side of the edge the pixel lies, and 0 means on its
                    // line. For the square (0,0), (10,0), (10,10), (0,10) the pixel (5,5) gives 50
                    // for the first two edges, while (12,5) gives 50 and then -20. Mixed signs
                    // mean outside.
                    const long cross = long(b.x - a.x) * (y - a.y) - long(b.y - a.y) * (x - a.x);
                    neg |= cross<0, pos |= cross> 0;
                }
                if (!(neg && pos))
                    Put(x, y, brush);
            }
        for (int i = 0; i < n; ++i) {
            const utPixelPoint a = p[i], b = p[(i + 1) % n];
            // Stepping along the longer axis leaves no gaps: from (0,0) to (4,2) there are 4
            // steps, with y at 0, 0, 1, 1, 2. An edge whose ends coincide has 0 steps and still
            // plots its one point, without dividing by zero.
            const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
            for (int s = 0; s <= steps; ++s)
                Put(a.x + (steps ? (b.x - a.x) * s / steps : 0), a.y + (steps ? (b.y - a.y) * s / steps : 0), pen);
        }
    }
    // Packs the bytes the way Put unpacks them, red lowest, and leaves out alpha, so the result
    // compares directly with the control's colour constants.
    uint32_t At(int x, int y) const
    {
        const uint8_t* q = image.GetPixel(x, image.GetHeight() - 1 - y);
        return uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16;
    }
    k3dImageBuffer image;

private:
    // Drops pixels outside the picture, because the outline loop does not clip. Surface rows count
    // from the top and picture rows from the bottom, hence the flipped y.
    void Put(int x, int y, uint32_t colour)
    {
        if (x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
            return;
        uint8_t* q = image.GetPixel(x, image.GetHeight() - 1 - y);
        q[0] = uint8_t(colour), q[1] = uint8_t(colour >> 8), q[2] = uint8_t(colour >> 16), q[3] = 255;
    }
    uint32_t pen = 0, brush = 0xFFFFFF;
};

} // namespace

TEST(ModelZPositionControl, TheSlabLandsOnTheFrontFaceOrIsHidden)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double thickness;
        bool surface;
        double top, bottom;
        bool shown, atTop;
        int modelTop, modelBottom; // pixels, when shown
    };
    // The front face of a 120 x 80 control runs from y 19 to 79: 60 pixels for the thickness.
    for (const Case& c : {
             // A row follows from the depth below the material's top, as a share of the thickness
             // times 60, plus 19. In the second case Z zero is at the bottom, so a top of 5 lies 5
             // below the surface: 5 / 10 * 60 + 19 = 49. In the rounded case 0.5 / 7 * 60 is 4.29,
             // which gives 23.
             Case{"as thick as the material", 10, true, 0, -10, true, true, 19, 79},
             Case{"the lower half, Z zero at the bottom", 10, false, 5, 0, true, false, 49, 79},
             Case{"a quarter below the top", 20, true, -5, -15, true, false, 34, 64},
             Case{"rounded to the nearest pixel", 7, true, -0.5, -7, true, false, 23, 79},
             Case{"top 0.0005 above is inside the tolerance", 10, true, 0.0005, -2, true, true, 19, 31},
             Case{"top 0.002 above", 10, true, 0.002, -2, false, false, 0, 0},
             Case{"bottom 0.002 below", 10, false, 4, -0.002, false, false, 0, 0},
             Case{"no thickness", 0, true, 0, 0, false, false, 0, 0},
             Case{"negative thickness", -1, true, 0, -2, false, false, 0, 0},
             Case{"thickness not a number", nan, true, 0, -2, false, false, 0, 0},
             Case{"model top not a number", 10, true, nan, -2, false, false, 0, 0},
         }) {
        SCOPED_TRACE(c.name);
        uiModelZPositionControl control = Control();
        int repaints = 0;
        control.invalidateInParent = [&] { ++repaints; };
        EXPECT_EQ(control.SetModelPosition(c.thickness, c.surface, c.top, c.bottom), c.shown);
        EXPECT_EQ(control.IsModelShown(), c.shown);
        EXPECT_EQ(control.IsModelAtTop(), c.atTop);
        // A hidden model has no face to compare, so the pixel columns of those cases are not read.
        if (c.shown) {
            EXPECT_EQ(control.ModelFace().top, c.modelTop);
            EXPECT_EQ(control.ModelFace().bottom, c.modelBottom);
            EXPECT_EQ(control.ModelFace().left, control.MaterialFace().left);
            EXPECT_EQ(control.ModelFace().right, control.MaterialFace().right);
        }
        // A usable thickness repaints once even when the model ends up hidden, since the old
        // picture may have shown one. Zero, negative and NaN thicknesses all fail the comparison
        // and expect no repaint.
        EXPECT_EQ(repaints, c.thickness > 0 ? 1 : 0);
    }
}

TEST(ModelZPositionControl, AModelAsThickAsTheMaterialFillsTheFrontAndColoursTheTop)
{
    uiModelZPositionControl control = Control();
    ASSERT_TRUE(control.SetModelPosition(10, true, 0, -10));
    PolygonRaster surface(120, 80);
    control.DrawItem(surface);
    EXPECT_EQ(surface.At(50, 50), uiModelZPositionControl::kModel) << "front face";
    EXPECT_EQ(surface.At(50, 10), uiModelZPositionControl::kModel) << "top face";
    EXPECT_TRUE(testsupport::MatchesGolden(surface.image, CALVORA_TESTDATA "/ui", "model_z_position_full"));

    // A slab in the middle leaves the material's own colour above and below it.
    ASSERT_TRUE(control.SetModelPosition(10, true, -3, -7));
    // A new surface keeps the first picture out of this one. By the same scale the slab runs from
    // y 37 to 61, so y 25 is material on the front face, y 50 is model, and y 10 on the top face
    // has gone back to the material's colour.
    PolygonRaster middle(120, 80);
    control.DrawItem(middle);
    EXPECT_EQ(middle.At(50, 10), uiModelZPositionControl::kMaterialWithModel);
    EXPECT_EQ(middle.At(50, 25), uiModelZPositionControl::kMaterialWithModel);
    EXPECT_EQ(middle.At(50, 50), uiModelZPositionControl::kModel);
}

// Even a model that would fill the material is refused without width, and the empty call list
// shows that DrawItem did not so much as set a pen.
TEST(ModelZPositionControl, AControlWithoutWidthPaintsNothing)
{
    uiModelZPositionControl control = Control(0, 80);
    EXPECT_FALSE(control.SetModelPosition(10, true, 0, -10));
    testsupport::RecordingDrawSurface surface(1, 80);
    control.DrawItem(surface);
    EXPECT_TRUE(surface.calls.empty());
}
