// The 2D view's mapping, zoom, pan, scroll bars and sizes, against a recording surface.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "view2d/tests/CadViewJob.h"

namespace {

// A 300 x 200 view of a job with a 100 x 50 material block at the origin.
class CadViewMapping : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        document->ActivateSelectTool(); // mouse moves reach the view only with a tool active
    }
    // Kept out of SetUp because the first size zooms to the material and one test needs a view
    // without a size. A failed ASSERT_TRUE in here leaves only this helper, not the test that
    // called it.
    void Size() { ASSERT_TRUE(view.OnSize(300, 200)); }
};

TEST_F(CadViewMapping, PixelsAndJobPointsFollowTheFormulas)
{
    Size();
    view.SetMapping({10, 20}, 2);
    EXPECT_EQ(view.ScreenToWorld({0, 199}), gePoint2(10, 20)) << "the bottom-left pixel is the origin";
    EXPECT_EQ(view.ScreenToWorld({30, 0}), gePoint2(25, 20 + 199 / 2.0));
    const struct {
        // The offset from the origin times the scale, plus 0.5, is cut towards zero; y is then
        // counted up from row 199. For (60, 119.5): 50 * 2 + 0.5 gives 100, 99.5 * 2 + 0.5 gives
        // 199, and the row is 199 - 199 = 0.
        gePoint2 job;
        utPixelPoint pixel;
    } cases[] = {
        {{10, 20}, {0, 199}},        {{10 - 0.35, 20}, {0, 199}}, // 0.7 pixel left: (int)(-0.2) is 0, not -1
        {{10 - 0.8, 20}, {-1, 199}},                              // (int)(-1.1) is -1
        {{10.24, 20.26}, {0, 198}},                               // 0.48 + 0.5 truncates to 0; 0.52 + 0.5 to 1
        {{60, 119.5}, {100, 0}},
    };
    for (const auto& c : cases) {
        const utPixelPoint p = view.WorldToScreen(c.job);
        EXPECT_EQ(p.x, c.pixel.x) << c.job.x;
        EXPECT_EQ(p.y, c.pixel.y) << c.job.y;
    }
    EXPECT_DOUBLE_EQ(view.GetPickTolerance(), 2.0);
    EXPECT_DOUBLE_EQ(view.PixelsToWorld(6), 3.0);
    EXPECT_DOUBLE_EQ(view.WorldToPixels(3), 6.0);
    // The box covers whole pixels, 300 / 2 = 150 by 200 / 2 = 100, while ScreenToWorld of row 0
    // stops at 199 / 2 above the origin.
    const geBox2 visible = view.GetVisibleBox();
    EXPECT_EQ(visible.min, gePoint2(10, 20));
    EXPECT_EQ(visible.max, gePoint2(160, 120));
}

TEST_F(CadViewMapping, FarAndBrokenPointsStayFarOffTheWindow)
{
    Size();
    view.SetMapping({0, 0}, 100000);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        gePoint2 job;
        // Pixel offsets are held within 2^30 either way, and a NaN goes to the positive end. That
        // leaves room for the flip of y: 200 + 2^30 - 1 still fits 32 bits, where 3e9 would not.
        int32_t x, y;
    } cases[] = {
        {{1e300, 1e300}, 1 << 30, 200 - (1 << 30) - 1},
        {{-1e300, -1e300}, -(1 << 30), 200 + (1 << 30) - 1},
        {{nan, nan}, 1 << 30, 200 - (1 << 30) - 1},
        {{30000, -30000}, 1 << 30, 200 + (1 << 30) - 1}, // 3e9 pixels: past 2^31
    };
    for (const auto& c : cases) {
        const utPixelPoint p = view.WorldToScreen(c.job);
        EXPECT_EQ(p.x, c.x) << c.job.x;
        EXPECT_EQ(p.y, c.y) << c.job.y;
    }
    // A line to such a point reaches the surface with those pixels, not wrapped ones.
    const gePoint2 line[2] = {{0.001, 0.001}, {1e300, nan}};
    view.DrawPolyline(line, 2, false);
    const auto drawn = surface.CallsOf("polyline");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].points[1].x, 1 << 30);
    EXPECT_EQ(drawn[0].points[1].y, 200 - (1 << 30) - 1);
}

TEST_F(CadViewMapping, WheelStepsZoomAboutTheCursor)
{
    Size();
    view.SetMapping({-3, -7}, 10);
    const gePoint2 before = view.ScreenToWorld({71, 33});
    // Each step multiplies the scale by 1.25: 10 * 1.25^10 is about 93.13. The point under the
    // cursor may slip by one pixel through rounding.
    for (int i = 0; i < 10; ++i)
        view.OnMouseWheel(0, 120, 71, 33);
    EXPECT_DOUBLE_EQ(view.GetScale(), 93.13225746154785);
    const utPixelPoint after = view.WorldToScreen(before);
    EXPECT_LE(std::abs(after.x - 71), 1);
    EXPECT_LE(std::abs(after.y - 33), 1);

    // A step out multiplies by 0.8: 0.000012 would become 0.0000096 and stops at kMinScale.
    // Likewise 90000 * 1.25 = 112500 stops at kMaxScale further down.
    view.SetMapping({0, 0}, 0.000012);
    view.OnMouseWheel(0, -120, 10, 10);
    EXPECT_DOUBLE_EQ(view.GetScale(), kcCadView::kMinScale);
    view.SetMapping({0, 0}, 0.00002);
    view.OnMouseWheel(0, -1, 10, 10);
    EXPECT_DOUBLE_EQ(view.GetScale(), 0.000016) << "one step per message whatever the delta";
    view.SetMapping({0, 0}, 90000);
    view.OnMouseWheel(0, 5, 10, 10);
    EXPECT_DOUBLE_EQ(view.GetScale(), kcCadView::kMaxScale);

    for (uint32_t button : {kcMouseKeys::LeftButton, kcMouseKeys::RightButton, kcMouseKeys::MiddleButton}) {
        view.SetMapping({0, 0}, 10);
        view.OnMouseWheel(button, 120, 10, 10);
        EXPECT_EQ(view.GetScale(), 10) << "a button held: " << button;
    }
}

TEST_F(CadViewMapping, ZeroSizedViewNeitherZoomsNorPaints)
{
    // With no width or height there is no scale that fits a box, so the zoom leaves the scale at
    // the 10 it had, and painting opens no buffer.
    view.OnSize(0, 0);
    view.OnMouseWheel(0, 120, 0, 0);
    view.ZoomToBox(geBox2({0, 0}, {10, 10}), 0.05);
    view.OnDraw();
    EXPECT_EQ(view.GetScale(), 10);
    EXPECT_TRUE(surface.CallsOf("buffer").empty());
    EXPECT_TRUE(surface.CallsOf("fill").empty());
}

TEST_F(CadViewMapping, ZoomToBoxFitsTheLimitingSide)
{
    Size();
    const double scale = view.GetScale();
    view.ZoomToBox(geBox2({5, 5}, {5, 5}), 0.05);
    EXPECT_EQ(view.GetScale(), scale) << "a zero box does nothing";
    view.ZoomToBox(geBox2(), 0.05);
    EXPECT_EQ(view.GetScale(), scale);

    // A horizontal line 60 long is treated as 60 x 60: the height limits (200 < 300).
    view.ZoomToBox(geBox2({0, 10}, {60, 10}), 0);
    EXPECT_DOUBLE_EQ(view.GetScale(), 200.0 / 60.0);
    // The line's middle (30, 10) goes to the middle of the window, which shows 60 units of height,
    // hence 30 below it.
    EXPECT_DOUBLE_EQ(view.GetVisibleBox().min.y, 10 - 30);
    EXPECT_DOUBLE_EQ((view.GetVisibleBox().min.x + view.GetVisibleBox().max.x) / 2, 30);

    // A wide box: the width limits, with the margin.
    view.ZoomToBox(geBox2({0, 0}, {100, 10}), 0.5);
    // The box grows to 150 x 15; 300 / 150 = 2 is less than 200 / 15, so 2 wins. The window then
    // shows 150 x 100 around the centre (50, 5).
    EXPECT_DOUBLE_EQ(view.GetScale(), 300.0 / 150.0);
    EXPECT_DOUBLE_EQ(view.GetOrigin().x, 50 - 75);
    EXPECT_DOUBLE_EQ(view.GetOrigin().y, 5 - 50);
}

TEST_F(CadViewMapping, FirstSizeZoomsToTheMaterialLaterSizesKeepTheMapping)
{
    Size();
    // 100 x 50 in 300 x 200: the width limits; shown width 105.
    EXPECT_DOUBLE_EQ(view.GetScale(), 300 / 105.0);
    EXPECT_DOUBLE_EQ(view.GetOrigin().x, 50 - 52.5);
    const gePoint2 origin = view.GetOrigin();
    const double scale = view.GetScale();
    ASSERT_TRUE(view.OnSize(400, 250));
    EXPECT_EQ(view.GetOrigin(), origin);
    EXPECT_EQ(view.GetScale(), scale);
    EXPECT_EQ(view.GetClientWidth(), 400);
    // Makes the next size count as a first one again; without it the third OnSize would keep the
    // mapping as the second did.
    view.OnLayoutRestored();
    ASSERT_TRUE(view.OnSize(300, 200));
    EXPECT_DOUBLE_EQ(view.GetScale(), 300 / 105.0) << "a restored layout zooms at the next size";
}

TEST_F(CadViewMapping, ZoomDragStepsEverySixPixels)
{
    Size();
    view.SetMapping({0, 0}, 10);
    view.OnRButtonDown(kcMouseKeys::RightButton | kcMouseKeys::Shift, 100, 100);
    ASSERT_TRUE(view.IsZoomDragging());
    EXPECT_TRUE(view.HasCapture());
    view.OnMouseMove(kcMouseKeys::RightButton, 100, 95);
    EXPECT_EQ(view.GetScale(), 10) << "5 pixels do nothing";
    // Counted from the press at 100, not from the last move: 95 to 94 alone would be one pixel.
    // After the step the count starts from 94, so going back to 100 is 6 downward and 12.5 * 0.8 =
    // 10.
    view.OnMouseMove(kcMouseKeys::RightButton, 100, 94);
    EXPECT_DOUBLE_EQ(view.GetScale(), 12.5) << "6 upward zoom in once";
    view.OnMouseMove(kcMouseKeys::RightButton, 100, 100);
    EXPECT_DOUBLE_EQ(view.GetScale(), 10) << "6 downward zoom out";
    view.OnRButtonUp(0, 100, 100);
    EXPECT_FALSE(view.IsZoomDragging());
    EXPECT_FALSE(view.HasCapture());
}

TEST_F(CadViewMapping, MiddleAndCtrlRightButtonsPanButNotUnderAnotherCapture)
{
    Size();
    view.SetMapping({0, 0}, 2);
    view.SetCapture(); // a tool holds the mouse
    view.OnMButtonDown(kcMouseKeys::MiddleButton, 10, 10);
    EXPECT_FALSE(view.IsPanning());
    view.ReleaseCapture();

    view.OnMButtonDown(kcMouseKeys::MiddleButton, 10, 10);
    ASSERT_TRUE(view.IsPanning());
    // Remembered before the move: 10 right and 4 down at scale 2 shift the origin by (-5, 2),
    // which keeps this job point under the cursor.
    const gePoint2 grabbed = view.ScreenToWorld({10, 10});
    view.OnMouseMove(kcMouseKeys::MiddleButton, 20, 14);
    const utPixelPoint now = view.WorldToScreen(grabbed);
    EXPECT_EQ(now.x, 20);
    EXPECT_EQ(now.y, 14) << "the grabbed point follows the cursor";
    // The pan remembers which button started it; only that one ends it and lets go of the capture.
    view.OnRButtonUp(0, 20, 14);
    EXPECT_TRUE(view.IsPanning()) << "a middle-button pan ignores the right button";
    view.OnMButtonUp(0, 20, 14);
    EXPECT_FALSE(view.IsPanning());
    EXPECT_FALSE(view.HasCapture());

    view.OnRButtonDown(kcMouseKeys::RightButton | kcMouseKeys::Control, 10, 10);
    EXPECT_TRUE(view.IsPanning());
    view.OnMButtonUp(0, 10, 10);
    EXPECT_TRUE(view.IsPanning()) << "a right-button pan ignores the middle button";
    view.OnRButtonUp(0, 10, 10);
    EXPECT_FALSE(view.IsPanning());
}

TEST_F(CadViewMapping, SmallPansScrollAndInvalidateTwoStripsLargeOnesRepaint)
{
    Size();
    view.SetMapping({0, 0}, 1);
    surface.Clear();
    // At scale 1 a job unit is a pixel. The left strip is 3 + 2 = 5 wide, 2 more than was
    // uncovered, and the other strip keeps 2 rows even with no vertical movement.
    ASSERT_TRUE(view.PanBy({10, 10}, {13, 10})); // 3 pixels right
    ASSERT_EQ(surface.CallsOf("scroll").size(), 1u);
    EXPECT_EQ(surface.CallsOf("scroll")[0].a, 3);
    auto strips = surface.CallsOf("invalidate");
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0].rect.left, 0);
    EXPECT_EQ(strips[0].rect.right, 5);
    EXPECT_FALSE(strips[0].flag);
    EXPECT_EQ(strips[1].rect.bottom, 2);
    EXPECT_TRUE(strips[1].flag);
    EXPECT_EQ(view.GetOrigin(), gePoint2(-3, 0));
    EXPECT_TRUE(surface.CallsOf("invalidate all").empty());

    surface.Clear();
    // The picture moves left and up, so the strips lie at the right, from 300 - 3 - 2 = 295, and
    // at the bottom, from 200 - 4 - 2 = 194.
    ASSERT_TRUE(view.PanBy({10, 10}, {7, 14})); // 3 left, 4 up
    strips = surface.CallsOf("invalidate");
    ASSERT_EQ(strips.size(), 2u);
    EXPECT_EQ(strips[0].rect.left, 300 - 3 - 2);
    EXPECT_EQ(strips[0].rect.right, 300);
    EXPECT_EQ(strips[1].rect.top, 200 - 4 - 2);

    surface.Clear();
    ASSERT_TRUE(view.PanBy({0, 0}, {100, 0})); // a third of the width
    EXPECT_TRUE(surface.CallsOf("scroll").empty());
    EXPECT_EQ(surface.CallsOf("invalidate all").size(), 1u);

    EXPECT_FALSE(view.PanBy({0, 0}, {0.5, 0.5})) << "under a pixel";
    EXPECT_FALSE(view.PanBy({0, 0}, gePoint2()));
}

TEST_F(CadViewMapping, PageDownStopsAtTheExtentsEnd)
{
    Size();
    // The scroll extent: 100 x 50 grown by its size on each side, x -100..200, y -50..100.
    view.SetMapping({100, 0}, 3); // visible x 100..200: less than half a page (50) is left
    view.OnScroll(false, kcScrollAction::PageDown, 0);
    EXPECT_DOUBLE_EQ(view.GetVisibleBox().max.x, 200);
    view.SetMapping({0, 0}, 3);
    view.OnScroll(false, kcScrollAction::PageDown, 0);
    EXPECT_DOUBLE_EQ(view.GetOrigin().x, 50) << "half a page";
    // The window shows 100 units across, and a line is a twentieth of that: 50 - 5 = 45.
    view.OnScroll(false, kcScrollAction::LineUp, 0);
    EXPECT_DOUBLE_EQ(view.GetOrigin().x, 45);
    // The vertical bar runs downwards: page down shows lower y, stopped at the extent's bottom.
    view.SetMapping({0, -30}, 3);
    // The window shows 200 / 3 units of height. Half of that below -30 would be about -63, past
    // the extent, so the origin stops at -50.
    view.OnScroll(true, kcScrollAction::PageDown, 0);
    EXPECT_DOUBLE_EQ(view.GetOrigin().y, -50);
    // The bars: the horizontal page is the visible share of the extent.
    view.SetMapping({0, 0}, 3);
    view.UpdateScrollBars();
    // 100 of the extent's 300 units, in thousandths.
    EXPECT_EQ(view.GetHorizontalPage(), 333);
    const auto bars = surface.CallsOf("scroll bar");
    ASSERT_GE(bars.size(), 2u);
    // The horizontal bar is set before the vertical one, so it is the last but one.
    EXPECT_EQ(bars[bars.size() - 2].b, 333) << "the visible centre at half the extent, less half a page";
}

} // namespace

namespace {

TEST_F(CadViewMapping, TheJobGoingLetsGoOfTheView)
{
    Size();
    view.SetCapture();
    // Destroying the document makes the view forget it and release the capture, so the calls that
    // follow find no document and touch nothing on the surface.
    document.reset(); // the window may outlive its job a moment
    EXPECT_EQ(view.GetCadDocument(), nullptr);
    EXPECT_FALSE(view.HasCapture());
    surface.Clear();
    view.OnMouseWheel(0, 120, 10, 10);
    view.OnDraw();
    EXPECT_FALSE(view.OnCommand(kcCadView::kCommandZoomToJob));
    EXPECT_TRUE(surface.calls.empty());
}

} // namespace
