// A pen stroke with the eraser end on the main 3D view's GL widget under a virtual X server
// (skipped elsewhere): every packet reaches the move callbacks as a pressed pen with its pressure
// and the eraser flag, the brush cursor shows on the widget, and a present of a rectangle repaints
// the widget from its cached frame.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <memory>
#include <vector>

#include "testsupport/AppScopes.h"
#include "view3d/k3dTablet.h"
#include "view3d/qt/k3dGlWidget.h"
#include "view3d/tests/ViewTestScene.h"

namespace {

// Gathers what the view's move callbacks are told, in order of arrival, so that a test can send
// its events first and then check each packet by its index. The detail is held by value, because
// the callback gets it only by reference.
struct Stroke {
    struct Packet {
        unsigned flags;
        int x, y;
        k3dViewEventDetail detail;
    };
    std::vector<Packet> packets;
    // Static, so that it can be registered as a plain function; the object comes back through the
    // user pointer, which must therefore be the Stroke given at registration.
    static bool Record(k3dIGraphicsView*, unsigned flags, int x, int y, const k3dViewEventDetail& detail, void* user)
    {
        static_cast<Stroke*>(user)->packets.push_back({flags, x, y, detail});
        return true;
    }
};

} // namespace

TEST(k3dViewPenXvfb, AnEraserStrokeReachesTheCallbacksAndAPresentRepaintsFromTheCachedFrame)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (the xvfb label runs it)";
    testsupport::ScopedSettings settings;
    // The given device reports pressures from 0 to 1, the range Qt uses, so the pressures sent
    // below are expected back unscaled.
    TabletStartup([] { return k3dTabletDevice{true, 0.0, 1.0}; });
    // Made before the window, and so destroyed after it: the view is handed a pointer to the
    // scene's list.
    gltest::Scene scene;
    std::unique_ptr<QWidget> window(Make3dViewWidget());
    auto* widget = qobject_cast<k3dGlWidget*>(window.get());
    ASSERT_TRUE(widget) << "no GL widget on this display";
    k3dGraphicsView& view = widget->View();
    view.SetDisplayList(&scene.list);
    widget->resize(gltest::Scene::kWidth, gltest::Scene::kHeight);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    view.OnCommand(kCmdViewIso);
    // Grabbing paints the widget at once, which leaves the view with a shown frame; the present at
    // the end of the test depends on one.
    widget->grabFramebuffer();
    ASSERT_TRUE(view.IsFrameShown());

    Stroke stroke;
    ASSERT_TRUE(view.AddMouseMoveCallback(&Stroke::Record, &stroke));
    const QPointingDevice pen("pen", 11, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Eraser,
                              QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    // One packet at a widget position. The changed button is derived from the held ones: a press
    // or move with the left button held names the left button, while a release or proximity event
    // with none held names none.
    const auto send = [&](QEvent::Type type, QPointF at, double pressure, Qt::MouseButtons buttons) {
        QTabletEvent event(type, &pen, at, widget->mapToGlobal(at), pressure, 0, 0, 0, 0, 0, Qt::NoModifier,
                           buttons ? Qt::LeftButton : Qt::NoButton, buttons);
        QCoreApplication::sendEvent(widget, &event);
    };
    // Entering range makes the tablet active but records nothing: the three packets counted below
    // are the press and the two moves.
    send(QEvent::TabletEnterProximity, {60, 50}, 0, Qt::NoButton);
    ASSERT_TRUE(view.IsTabletActive());
    send(QEvent::TabletPress, {60, 50}, 0.5, Qt::LeftButton);
    send(QEvent::TabletMove, {64, 52}, 0.75, Qt::LeftButton);
    send(QEvent::TabletMove, {70, 55}, 0.25, Qt::LeftButton);
    ASSERT_EQ(stroke.packets.size(), 3u);
    const float pressures[] = {0.5f, 0.75f, 0.25f};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(stroke.packets[i].detail.eraser, 1) << i;
        EXPECT_EQ(stroke.packets[i].detail.tablet, 1) << i;
        EXPECT_FLOAT_EQ(stroke.packets[i].detail.pressure, pressures[i]) << i;
        EXPECT_TRUE(stroke.packets[i].flags & kMkLButton) << i;
    }
    // Positions arrive in the widget's own coordinates, so the last move, sent at 70, 55, is
    // recorded as just that.
    EXPECT_EQ(stroke.packets[2].x, 70);
    EXPECT_EQ(stroke.packets[2].y, 55);
    // Sent after the packets are checked, so the count of three says nothing about the release.
    send(QEvent::TabletRelease, {70, 55}, 0, Qt::NoButton);
    send(QEvent::TabletLeaveProximity, {70, 55}, 0, Qt::NoButton);
    EXPECT_FALSE(view.IsTabletActive());

    // The brush's cursor, and the arrow again.
    view.SetViewCursor(677);
    EXPECT_EQ(widget->cursor().shape(), Qt::CrossCursor);
    view.SetViewCursor(0);
    EXPECT_EQ(widget->cursor().shape(), Qt::ArrowCursor);

    // A present repaints from the cached frame: the frame stays cached and the picture the same.
    const QImage before = widget->grabFramebuffer();
    view.PresentRect({10, 10, 40, 40});
    // A count of one also shows that the paints and grabs before it were not counted as presents.
    EXPECT_EQ(view.GetPresentCount(), 1);
    EXPECT_TRUE(view.IsFrameShown());
    // The whole picture is compared, so pixels outside the presented rectangle must survive as
    // well.
    EXPECT_EQ(before, widget->grabFramebuffer());
    TabletShutdown();
}

// The stand-in hears the eraser end the same way, on any platform.
TEST(k3dViewPen, TheStandInTellsTheEraserEndFromTheTip)
{
    testsupport::ScopedSettings settings;
    TabletStartup([] { return k3dTabletDevice{true, 0.0, 1.0}; });
    k3dSoftwareViewWidget window;
    window.resize(200, 100);
    window.show();
    Stroke stroke;
    ASSERT_TRUE(window.View().AddMouseMoveCallback(&Stroke::Record, &stroke));
    // The eraser goes first and no leave event is sent between the two pens, so a flag left over
    // from the eraser would show in the tip's packet. The pens differ only in their pointer type.
    for (auto type : {QPointingDevice::PointerType::Eraser, QPointingDevice::PointerType::Pen}) {
        const QPointingDevice pen("pen", 12, QInputDevice::DeviceType::Stylus, type,
                                  QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
        const QPointF at(50, 40);
        QTabletEvent enter(QEvent::TabletEnterProximity, &pen, at, at, 0, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::NoButton,
                           Qt::NoButton);
        QCoreApplication::sendEvent(&window, &enter);
        QTabletEvent press(QEvent::TabletPress, &pen, at, at, 0.5, 0, 0, 0, 0, 0, Qt::NoModifier, Qt::LeftButton,
                           Qt::LeftButton);
        QCoreApplication::sendEvent(&window, &press);
    }
    // One packet for each press; the two enter events add none.
    ASSERT_EQ(stroke.packets.size(), 2u);
    EXPECT_EQ(stroke.packets[0].detail.eraser, 1);
    EXPECT_EQ(stroke.packets[1].detail.eraser, 0);
    TabletShutdown();
}
