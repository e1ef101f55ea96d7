// The polyline tool on the Qt surface as a user draws with it: the segments placed so far stay in
// the picture while the next point is chosen, through clicks, moves and the repaints between them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <memory>

#include "document/KorvaneCadDoc.h"
#include "testsupport/AppScopes.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"
#include "view2d/kcDrawPolylineTool.h"
#include "view2d/kcSnapManager.h"
#include "view2d/qt/CadSurfaceView.h"
#include "view2d/tests/DrawingFormFakes.h"

namespace {

// sendEvent delivers the event before it returns, so its effects are there for the next line of
// the test. Here buttons is the state after the event: a press lists the left button, a release no
// longer does.
void Send(QWidget* to, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at)
{
    QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

TEST(PolylinePreviewPicture, TheSegmentsPlacedSoFarShowWhileTheNextPointIsChosen)
{
    // The hooks below capture block by reference and the document holds a pointer to manager, so
    // both are declared before their users and destroyed after them.
    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    ASSERT_TRUE(block.SetBlock(true, 300, 200, 10, 0, {0, 0}, 0));
    testsupport::ScopedJobHooks jobHooks{{{}, [&block] { return &block; }, [&block] { return &block; }}};
    testsupport::ScopedHooks<kcCadToolFactory, &InstallCadToolFactory> factory{&MakeView2dTool};
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    drawingfakes::Shell shell;
    kcSnapSettings& snapping = kcSnapManager::Get().GetSettings();
    // Snapping could pull a click away from its pixel, and the checks below rely on exact places.
    snapping.snapGeometry = snapping.snapConstraints = snapping.snapVertHoriz = snapping.snapAngular = false;
    snapping.snapLengths = snapping.snapJobCentreAndCorners = false;

    CadSurfaceView surface;
    surface.View().SetDocument(&document);
    surface.resize(300, 200);
    surface.ResizePicture(300, 200);
    surface.View().SetMapping({0, 0}, 1);
    surface.InvalidateAll(true);
    surface.PaintPending();
    ASSERT_TRUE(document.ActivateTool("kcDrawPolylineTool"));
    ASSERT_TRUE(dynamic_cast<kcDrawPolylineTool*>(document.GetActiveTool()));

    QWidget* port = surface.viewport();
    // The points make a level segment from (50, 150) to (150, 150) and an upright one from there
    // to (150, 60). Painting after each click puts a repaint between the placed points.
    for (const QPoint at : {QPoint(50, 150), QPoint(150, 150), QPoint(150, 60)}) {
        Send(port, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, at);
        Send(port, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, at);
        Send(port, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, at);
        surface.PaintPending();
    }
    // No button is held, so this only moves the point being chosen; (200, 40) lies well away from
    // the pixels checked.
    Send(port, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {200, 40});
    surface.PaintPending();
    kcSnapManager::Get().Reset();
    const QImage& picture = surface.Picture();
    // A line drawn there: a pixel of the 3 x 3 around the point that is not white.
    const auto marked = [&picture](int x, int y) {
        // The mask drops the alpha byte. Neighbours are read too, so the point must lie at least
        // one pixel inside the picture.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if ((picture.pixel(x + dx, y + dy) & 0xFFFFFFu) != 0xFFFFFFu)
                    return true;
        return false;
    };
    // The first two points are the middles of their segments, as (150 + 60) / 2 = 105; (100, 100)
    // is 50 pixels from either.
    EXPECT_TRUE(marked(100, 150)) << "the first segment";
    EXPECT_TRUE(marked(150, 105)) << "the second segment";
    EXPECT_FALSE(marked(100, 100)) << "nothing elsewhere";
}

} // namespace
