// A guide dragged over the 2D view's Qt surface, whose lines and text are real pixels: every
// line the drag inverts and every offset box it paints is taken back exactly.
#include <gtest/gtest.h>

#include <QImage>

#include "view2d/kcGuideDragger.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

TEST(GuideDragOnSurface, ADragBackToAPlaceLeavesThePictureByteForByteAsItWasThere)
{
    CadSurfaceView surface;
    surface.ResizePicture(200, 100);
    kcCadView& view = surface.View();
    view.SetMapping({0, 0}, 1); // one pixel a unit: the drag rounds to steps of 10
    surface.PaintPending();
    // Along x for a vertical guide, along y (at half the pace) for a horizontal one.
    auto drag = [&](kcGuideDragger& dragger, bool vertical, double x) {
        const gePoint2 point = vertical ? gePoint2(x, 40) : gePoint2(40, x / 2);
        dragger.Drag(point, view.WorldToScreen(point), &view);
    };
    for (bool vertical : {true, false}) {
        kcGuideDragger dragger;
        dragger.BeginNew(nullptr, {30, 30}, view.WorldToScreen({30, 30}), &view, vertical);
        drag(dragger, vertical, 60);
        const QImage there = surface.Picture();
        for (double x : {70.0, 90.0, 120.0, 150.0})
            drag(dragger, vertical, x);
        EXPECT_NE(surface.Picture(), there) << "the line and its text moved on";
        drag(dragger, vertical, 60);
        EXPECT_EQ(surface.Picture(), there) << (vertical ? "vertical" : "horizontal");
        dragger.Cancel(&view);
    }
}

} // namespace
