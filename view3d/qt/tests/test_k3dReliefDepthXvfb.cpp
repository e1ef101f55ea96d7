// A model through a relief in the GL widget (a virtual X server; skipped elsewhere): the relief's
// picture comes back with its depths, so the part of a model below the relief's surface is hidden
// and the part above it shows.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <memory>

#include "components/rlfDrawableRelief.h"
#include "foundation/services/k3dDisplayList.h"
#include "view3d/qt/k3dGlWidget.h"
#include "view3d/qt/tests/WidgetPixels.h"
#include "view3d/tests/MeshFixtures.h"

namespace {

constexpr int kW = 240, kH = 180;

// The model's colour (60, 170, 200), lit: clearly greener than it is red, unlike the relief's grey
// and the background.
bool ModelColour(QColor c) { return c.green() - c.red() > 40; }

// Every cell of the relief at the height.
void Flatten(rlfDrawableRelief& relief, float height)
{
    for (int r = 0; r < relief.GetRows(); ++r)
        for (int c = 0; c < relief.GetColumns(); ++c)
            relief.SetHeight(c, r, height);
    relief.OnModified(false);
}

} // namespace

TEST(k3dGlWidgetReliefDepthXvfb, ASquareThroughAFlatReliefShowsOnlyItsUpperHalf)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (the xvfb label runs it)";
    // An upright square across the middle of the relief, from its base to twice the surface's height.
    std::unique_ptr<triModel> square =
        meshtest::ModelOf({{gePoint3(-10, 0, 0), gePoint3(10, 0, 0), gePoint3(10, 0, 10)},
                           {gePoint3(-10, 0, 0), gePoint3(10, 0, 10), gePoint3(-10, 0, 10)}},
                          gePoint3(0, 1, 5), triModel::kDefaultColour);
    // A flat relief 40 across about the origin, first at half the square's height.
    rlfDrawableRelief relief(40, 40, 40.0, 40.0);
    relief.SetOrigin(-20, -20, 0);
    Flatten(relief, 5.0f);
    k3dDisplayList list;
    list.Add(&relief, false, false);
    list.Add(square.get(), false, false);

    // The list outlives the view that shows it.
    std::unique_ptr<QWidget> window(Make3dViewWidget());
    auto* widget = qobject_cast<k3dGlWidget*>(window.get());
    ASSERT_TRUE(widget) << "no GL widget on this display";
    k3dGraphicsView& view = widget->View();
    view.SetViewStripVisible(false);
    view.SetOrthographicProjection(true);
    view.SetDisplayList(&list);
    widget->resize(kW, kH);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    view.OnCommand(kCmdViewIso);
    const QImage upper = widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    // The same view over the relief lowered to the square's foot: all of the square shows.
    Flatten(relief, 0.0f);
    view.Invalidate(true);
    const QImage whole = widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);

    const int all = widgettest::CountPixels(whole, ModelColour);
    const int shown = widgettest::CountPixels(upper, ModelColour);
    ASSERT_GT(all, kW * kH / 50);
    // In a parallel view the upper half covers half the square's picture; the rows along the cut
    // may go either way.
    EXPECT_NEAR(shown, all / 2, all / 20) << shown << " of " << all;
    // Every pixel shown of the upper half is one of the whole square's.
    int outside = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            outside += ModelColour(upper.pixelColor(x, y)) && !ModelColour(whole.pixelColor(x, y));
    EXPECT_LE(outside, all / 100);
}
