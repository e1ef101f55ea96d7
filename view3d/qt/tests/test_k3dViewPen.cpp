// The pen through the 3D view's window: a tablet packet reaches the view's move callbacks with its
// pressure, the mouse move Qt makes of the pen does not, and leaving the tablet's range ends it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <memory>
#include <vector>

#include "testsupport/AppScopes.h"
#include "view3d/k3dTablet.h"
#include "view3d/qt/k3dGlWidget.h"

namespace {

struct Moves {
    std::vector<k3dViewEventDetail> details;
    static bool Record(k3dIGraphicsView*, unsigned, int, int, const k3dViewEventDetail& detail, void* user)
    {
        static_cast<Moves*>(user)->details.push_back(detail);
        return true;
    }
};

} // namespace

TEST(k3dViewPen, PacketsReachTheMoveCallbacksAndThePensMouseMovesDoNot)
{
    testsupport::ScopedSettings settings;
    TabletStartup([] { return k3dTabletDevice{true, 0.0, 1.0}; });
    const QPointingDevice pen("pen", 7, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                              QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
    k3dSoftwareViewWidget window;
    window.resize(200, 100);
    window.show();
    k3dGraphicsView& view = window.View();
    Moves moves;
    ASSERT_TRUE(view.AddMouseMoveCallback(&Moves::Record, &moves));
    const QPointF at(50, 40);
    auto tablet = [&](QEvent::Type type, double pressure, Qt::MouseButtons buttons) {
        QTabletEvent event(type, &pen, at, at, pressure, 0, 0, 0, 0, 0, Qt::NoModifier,
                           buttons ? Qt::LeftButton : Qt::NoButton, buttons);
        QCoreApplication::sendEvent(&window, &event);
    };
    tablet(QEvent::TabletEnterProximity, 0, Qt::NoButton);
    EXPECT_TRUE(IsTabletActive());
    tablet(QEvent::TabletPress, 0.5, Qt::LeftButton);
    ASSERT_EQ(1u, moves.details.size());
    EXPECT_EQ(0, moves.details[0].wheelDelta);
    EXPECT_FLOAT_EQ(0.5f, moves.details[0].pressure);
    EXPECT_EQ(1, moves.details[0].tablet);

    // The mouse move Qt makes of the pen while it presses goes nowhere.
    QMouseEvent fromPen(QEvent::MouseMove, at + QPointF(3, 0), at + QPointF(3, 0), at + QPointF(3, 0), Qt::NoButton,
                        Qt::LeftButton, Qt::NoModifier, &pen);
    QCoreApplication::sendEvent(&window, &fromPen);
    EXPECT_EQ(1u, moves.details.size());

    tablet(QEvent::TabletLeaveProximity, 0, Qt::NoButton);
    EXPECT_FALSE(IsTabletActive());
    TabletShutdown();
}
