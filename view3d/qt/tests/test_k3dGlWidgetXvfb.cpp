// The GL widget on a real display (a virtual X server; skipped elsewhere): it shows the relief and
// the toolpath, redraws on a wheel notch, and its frame is the one the context without a window
// draws of the same scene, to a tenth of a percent of the pixels.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "foundation/imaging/k3dImageBuffer.h"
#include "view3d/gl/tests/EglContext.h"
#include "view3d/qt/k3dGlWidget.h"
#include "view3d/qt/tests/WidgetPixels.h"
#include "view3d/tests/ViewTestScene.h"

namespace {

constexpr int kW = gltest::Scene::kWidth, kH = gltest::Scene::kHeight;

using widgettest::CountPixels;

} // namespace

TEST(k3dGlWidgetXvfb, ShowsTheSceneAsTheContextWithoutAWindowDrawsIt)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (the xvfb label runs it)";
    gltest::Scene scene;
    std::unique_ptr<QWidget> window(Make3dViewWidget());
    auto* widget = qobject_cast<k3dGlWidget*>(window.get());
    ASSERT_TRUE(widget) << "no GL widget on this display";
    widget->View().SetDisplayList(&scene.list);
    widget->View().SetViewStripVisible(false);
    widget->resize(kW, kH);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    widget->View().OnCommand(kCmdViewIso);
    const QImage shown = widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(kW, shown.width());
    ASSERT_EQ(kH, shown.height());
    EXPECT_GT(CountPixels(shown, [](QColor c) { return c.red() == 255 && c.green() == 0 && c.blue() == 0; }), 20);
    EXPECT_GT(CountPixels(shown, [](QColor c) { return std::abs(c.red() - c.blue()) < 20 && c.red() > 60; }),
              kW * kH / 10);

    // A wheel notch zooms and draws again.
    const double scale = widget->View().GetScale();
    QWheelEvent notch(QPointF(kW / 2, kH / 2), widget->mapToGlobal(QPointF(kW / 2, kH / 2)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &notch);
    EXPECT_NE(scale, widget->View().GetScale());
    EXPECT_NE(shown, widget->grabFramebuffer().convertToFormat(QImage::Format_RGB32));

    // The same scene in the context without a window (one thread holds one API's context at a time).
    widget->doneCurrent();
    GLTEST_REQUIRE_CONTEXT(kW, kH);
    k3dGlMainView view;
    view.SetDisplayList(&scene.list);
    view.SetViewStripVisible(false);
    view.InitialiseContext();
    view.OnSize(kW, kH);
    view.OnCommand(kCmdViewIso);
    view.PaintFrame();
    k3dImageBuffer frame(kW, kH);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, frame.GetData());
    int differ = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = frame.GetPixel(x, kH - 1 - y);
            differ += shown.pixelColor(x, y) != QColor(p[0], p[1], p[2]);
        }
    EXPECT_LE(differ, kW * kH / 1000);
    glContext->Leave();
}
