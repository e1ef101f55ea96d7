// A triangle model drawn by the 3D view's windows: a hemisphere in a form's own display list shown
// in place of the job's, lit, fills between a twentieth and two thirds of the window; the job's
// list comes back without it. The GL widget needs a real display (a virtual X server; skipped
// elsewhere), the software stand-in draws it anywhere.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/services/k3dDisplayList.h"
#include "view3d/qt/k3dGlWidget.h"
#include "view3d/qt/tests/WidgetPixels.h"
#include "view3d/tests/MeshFixtures.h"

namespace {

constexpr int kW = 320, kH = 240;

using widgettest::CountPixels;

// The model's colour (60, 170, 200) lit: clearly greener than it is red, unlike the background.
bool ModelColour(QColor c) { return c.green() - c.red() > 40; }

// The lists a view shows, made before the window so that they outlive the view.
struct Lists {
    k3dDisplayList job;
    k3dDisplayList form;
};

// The hemisphere in a form's list shown by the window in place of the job's, grabbed as shown.
void ShowsTheHemisphereLitInPlaceOfTheJob(Lists& lists, QWidget& window, k3dGraphicsView& view,
                                          const std::function<QImage()>& grab)
{
    k3dDisplayList& job = lists.job;
    k3dDisplayList& form = lists.form;
    std::unique_ptr<triModel> model = meshtest::Hemisphere(40, triModel::kDefaultColour);
    view.SetDisplayList(&job);
    view.SetViewStripVisible(false);
    window.resize(kW, kH);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    form.Add(model.get(), false, false);
    view.ShowFormDisplayList(&form);
    EXPECT_TRUE(view.IsOrthographic());
    const QImage shown = grab().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.width(), kW);
    const int covered = CountPixels(shown, ModelColour);
    EXPECT_GT(covered, kW * kH / 20);
    EXPECT_LT(covered, kW * kH * 2 / 3);
    // Lit, not flat: the faces facing the light are brighter than those turned away.
    int darkest = 255, brightest = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (const QColor c = shown.pixelColor(x, y); ModelColour(c)) {
                darkest = std::min(darkest, c.green());
                brightest = std::max(brightest, c.green());
            }
    EXPECT_GT(brightest - darkest, 40);

    view.ShowFormDisplayList(nullptr);
    EXPECT_EQ(view.GetDisplayList(), &job);
    EXPECT_FALSE(view.IsOrthographic());
    const QImage back = grab().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(CountPixels(back, ModelColour), 0);
}

} // namespace

TEST(k3dGlWidgetTrianglesXvfb, AHemisphereInAFormsListIsDrawnLitInPlaceOfTheJob)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (the xvfb label runs it)";
    Lists lists;
    std::unique_ptr<QWidget> window(Make3dViewWidget());
    auto* widget = qobject_cast<k3dGlWidget*>(window.get());
    ASSERT_TRUE(widget) << "no GL widget on this display";
    ShowsTheHemisphereLitInPlaceOfTheJob(lists, *widget, widget->View(),
                                         [widget] { return widget->grabFramebuffer(); });
}

TEST(k3dSoftwareViewTriangles, AHemisphereInAFormsListIsDrawnLitInPlaceOfTheJob)
{
    // The stand-in, as the offscreen platform and a display without GL get it.
    Lists lists;
    k3dSoftwareViewWidget widget;
    ShowsTheHemisphereLitInPlaceOfTheJob(lists, widget, widget.View(), [&widget] { return widget.grab().toImage(); });
}
