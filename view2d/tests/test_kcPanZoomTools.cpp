// The pan and zoom tools, driven through the 2D view's events on a recording surface.
#include <gtest/gtest.h>

#include <memory>

#include "view2d/View2dServices.h"
#include "view2d/kcPanZoomTools.h"
#include "view2d/tests/CadViewJob.h"

namespace {

constexpr uint32_t kPzLeft = kcMouseKeys::LeftButton, kPzShift = kcMouseKeys::Shift;

// The job's 300 x 200 view at 2 pixels a job unit, with the 2D view's tools.
class PanZoom : public CadViewJob {
protected:
    void SetUp() override
    {
        CadViewJob::SetUp();
        ASSERT_TRUE(view.OnSize(300, 200));
        view.SetMapping({0, 0}, 2);
    }
    kcCadTool* Activate(const char* name)
    {
        document->ActivateTool(name);
        return document->GetActiveTool();
    }

    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
};

TEST_F(PanZoom, TheDocumentsToolsAreThe2dViewsOwn)
{
    EXPECT_NE(dynamic_cast<kcPanTool*>(Activate("kcPanTool")), nullptr);
    EXPECT_NE(dynamic_cast<kcZoomTool*>(Activate("kcZoomTool")), nullptr);
}

// A click, or a drag too short to be a box, zooms by two steps at the release: in, or out with
// Shift; a real drag zooms to its box.
TEST_F(PanZoom, AZoomClickZoomsByTwoStepsAndADragToItsBox)
{
    ASSERT_TRUE(Activate("kcZoomTool"));
    struct Case {
        uint32_t keys;
        int dx, dy;
        double factor;
    } cases[] = {{0, 0, 0, 2.5}, {0, 3, 0, 2.5}, {kPzShift, 0, 0, 0.4}, {kPzShift, 1, 1, 0.4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keys " << c.keys << " drag " << c.dx << "," << c.dy);
        view.SetMapping({0, 0}, 2);
        const gePoint2 grabbed = view.ScreenToWorld({100 + c.dx, 80 + c.dy});
        view.OnLButtonDown(kPzLeft | c.keys, 100, 80);
        view.OnMouseMove(kPzLeft | c.keys, 100 + c.dx, 80 + c.dy);
        view.OnLButtonUp(c.keys, 100 + c.dx, 80 + c.dy);
        EXPECT_NEAR(view.GetScale(), 2 * c.factor, 1e-12);
        const gePoint2 after = view.ScreenToWorld({100 + c.dx, 80 + c.dy});
        EXPECT_NEAR(after.x, grabbed.x, 1 / view.GetScale()) << "the released point stays put";
        EXPECT_NEAR(after.y, grabbed.y, 1 / view.GetScale());
        EXPECT_TRUE(document->IsToolActive("kcZoomTool")) << "the tool stays";
    }
    // A 100 x 50 pixel drag (50 x 25 units) fills the window with its box.
    view.SetMapping({0, 0}, 2);
    view.OnLButtonDown(kPzLeft, 20, 150);
    view.OnMouseMove(kPzLeft, 120, 100);
    view.OnLButtonUp(0, 120, 100);
    const geBox2 visible = view.GetVisibleBox();
    EXPECT_GT(view.GetScale(), 4.5);
    EXPECT_LE(visible.min.x, 10.0);
    EXPECT_GE(visible.max.x, 60.0);
    // With Shift the same 3 pixels grow from the press both ways: a 6-pixel box, zoomed to.
    view.SetMapping({0, 0}, 2);
    view.OnLButtonDown(kPzLeft | kPzShift, 100, 80);
    view.OnMouseMove(kPzLeft | kPzShift, 103, 83);
    view.OnLButtonUp(kPzShift, 103, 83);
    EXPECT_GT(view.GetScale(), 40.0);
}

TEST_F(PanZoom, APanDragKeepsTheGrabbedPointUnderTheCursor)
{
    auto* pan = dynamic_cast<kcPanTool*>(Activate("kcPanTool"));
    ASSERT_NE(pan, nullptr);
    const gePoint2 grabbed = view.ScreenToWorld({50, 50});
    view.OnLButtonDown(kPzLeft, 50, 50);
    EXPECT_TRUE(pan->IsPanning());
    for (utPixelPoint p : {utPixelPoint{60, 55}, utPixelPoint{90, 70}, utPixelPoint{130, 20}}) {
        view.OnMouseMove(kPzLeft, p.x, p.y);
        const gePoint2 under = view.ScreenToWorld(p);
        EXPECT_NEAR(under.x, grabbed.x, 0.5);
        EXPECT_NEAR(under.y, grabbed.y, 0.5);
    }
    view.OnLButtonUp(0, 130, 20);
    EXPECT_FALSE(pan->IsPanning());
    EXPECT_FALSE(view.HasCapture());
    // Moves without the button held leave the view where it is.
    const gePoint2 origin = view.GetOrigin();
    view.OnMouseMove(0, 10, 10);
    EXPECT_EQ(view.GetOrigin().x, origin.x);
}

TEST_F(PanZoom, APanPressWhileAnotherHoldsTheMouseDoesNothing)
{
    auto* pan = dynamic_cast<kcPanTool*>(Activate("kcPanTool"));
    ASSERT_NE(pan, nullptr);
    view.SetCapture();
    const gePoint2 origin = view.GetOrigin();
    view.OnLButtonDown(kPzLeft, 50, 50);
    EXPECT_FALSE(pan->IsPanning());
    view.OnMouseMove(kPzLeft, 90, 90);
    EXPECT_EQ(view.GetOrigin().x, origin.x);
    EXPECT_EQ(view.GetOrigin().y, origin.y);
    view.ReleaseCapture();
}

// Escape (also while panning) or a right release gives the view back to the select tool.
TEST_F(PanZoom, EscapeOrARightReleaseReturnsToTheSelectTool)
{
    for (const char* name : {"kcPanTool", "kcZoomTool"}) {
        for (bool escape : {true, false}) {
            SCOPED_TRACE(testing::Message() << name << (escape ? " escape" : " right release"));
            kcCadTool* tool = Activate(name);
            ASSERT_TRUE(tool && tool->IsNamed(name));
            view.OnLButtonDown(kPzLeft, 50, 50);
            if (escape)
                tool->KeyDown(&view, 27, 1, 0, 50, 50, view.ScreenToWorld({50, 50}));
            else
                tool->RButtonUp(&view, 0, 50, 50, view.ScreenToWorld({50, 50}));
            EXPECT_TRUE(document->IsToolActive("kcSelectTool"));
            EXPECT_FALSE(view.HasCapture()) << "the drag lets go of the mouse";
            if (auto* pan = dynamic_cast<kcPanTool*>(tool)) {
                EXPECT_FALSE(pan->IsPanning());
            }
        }
    }
}

} // namespace
