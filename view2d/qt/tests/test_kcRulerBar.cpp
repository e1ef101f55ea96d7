// The rulers round the 2D view's window: the margins they take from the viewport, golden pictures
// of both rulers and the corner box, a cursor mark that inverts only what changes, and a press on
// a ruler that pulls out a guide.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QMouseEvent>

#include <memory>

#include "document/KorvaneCadDoc.h"
#include "testsupport/AppScopes.h"
#include "testsupport/qt/QtTestSupport.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"
#include "view2d/View2dServices.h"
#include "view2d/qt/CadSurfaceView.h"

namespace {

QFont RulerFont()
{
    static const int id = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
    QFont font(id >= 0 ? QFontDatabase::applicationFontFamilies(id).value(0) : QString("DejaVu Serif"));
    font.setPixelSize(12);
    return font;
}

void Send(QWidget* to, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, QPoint at)
{
    QMouseEvent event(type, QPointF(at), to->mapToGlobal(QPointF(at)), button, buttons, {});
    QApplication::sendEvent(to, &event);
}

// A shown view of a 100 x 50 job at 10 pixels a unit from (-2.5, -1.25): 50 pixels are 5 units,
// so major ticks every 10, minor every 1, labels every 20.
class Rulers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, 0));
        document = std::make_unique<KorvaneCadDoc>(&manager);
        ASSERT_TRUE(document->OnNewDocument());
        ASSERT_TRUE(block.SetBlock(true, 100, 50, 10, 0, {0, 0}, 0));
        surface.SetTextFont(RulerFont());
        surface.View().SetDocument(document.get());
        auto select = MakeView2dTool(GetCadToolTable().front(), document.get());
        kcCadTool* tool = select.get();
        ASSERT_TRUE(document->GetTools().Add(std::move(select)));
        ASSERT_TRUE(document->GetTools().SetActive(tool, &surface.View()));
        surface.resize(320, 180);
        surface.show();
        surface.View().SetMapping({-2.5, -1.25}, 10);
        surface.PaintPending();
    }
    const QImage& Horizontal() { return surface.Rulers().Horizontal().Picture(); }

    testsupport::ScopedSettings settings;
    mcMaterialBlock block;
    testsupport::ScopedJobHooks jobHooks{{{}, [this] { return &block; }, [this] { return &block; }}};
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
    CadSurfaceView surface;
};

TEST_F(Rulers, TakeTheViewportsMarginsAndMatchTheirGoldenPictures)
{
    const QRect port = surface.viewport()->geometry(), inside = surface.contentsRect();
    EXPECT_EQ(port.left() - inside.left(), 27) << "the client shrinks by 27 on the left";
    EXPECT_EQ(port.top() - inside.top(), 27) << "and at the top";
    EXPECT_EQ(surface.View().GetClientWidth(), port.width());
    EXPECT_EQ(surface.View().GetClientHeight(), port.height());

    // The ruler's x = 0 tick stands over the view's column of x = 0.
    const int zero = surface.View().WorldToScreen({0, 0}).x;
    EXPECT_EQ(Horizontal().pixel(2 + zero, 20) & 0xFFFFFFu, 0u);
    EXPECT_NE(Horizontal().pixel(2 + zero + 1, 20) & 0xFFFFFFu, 0u);

    EXPECT_TRUE(testsupport::MatchesGolden(Horizontal(), "view2d-ruler-horizontal"));
    EXPECT_TRUE(testsupport::MatchesGolden(surface.Rulers().Vertical().Picture(), "view2d-ruler-vertical"));
    EXPECT_TRUE(testsupport::MatchesGolden(testsupport::GrabWidget(surface.Rulers().Corner()), "view2d-ruler-corner"));

    // A zoom paints them again for the new mapping.
    const QImage before = Horizontal().copy();
    surface.View().ZoomAtPoint(100, 50, 1);
    surface.PaintPending();
    EXPECT_GT(testsupport::CountDifferentPixels(before, Horizontal()), 0);
}

TEST_F(Rulers, ACursorMarkMovedByThreePixelsChangesTwoColumns)
{
    const QImage plain = Horizontal().copy();
    QWidget* port = surface.viewport();
    Send(port, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {40, 30});
    const QImage first = Horizontal().copy();
    EXPECT_EQ(testsupport::CountDifferentPixels(plain, first), 21) << "one column of the area inverted";
    Send(port, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {43, 30});
    const QImage moved = Horizontal();
    int changed = 0;
    for (int x = 0; x < moved.width(); ++x)
        for (int y = 0; y < moved.height(); ++y)
            if (moved.pixel(x, y) != first.pixel(x, y)) {
                EXPECT_TRUE(x == 42 || x == 45) << x;
                ++changed;
            }
    EXPECT_EQ(changed, 2 * 21);
    EXPECT_EQ(moved.pixel(45, 12), ~plain.pixel(45, 12) | 0xFF000000u) << "inverted";

    // Out of the area the mark goes and leaves the ruler as it was, and so when the cursor leaves
    // the view; a repaint keeps a mark shown.
    Send(port, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {0, 30});
    EXPECT_EQ(testsupport::CountDifferentPixels(plain, Horizontal()), 0);
    Send(port, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {43, 30});
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(port, &leave);
    EXPECT_EQ(testsupport::CountDifferentPixels(plain, Horizontal()), 0) << "gone with the cursor";
    Send(port, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, {43, 30});
    surface.Rulers().PaintRulers(true);
    EXPECT_EQ(testsupport::CountDifferentPixels(moved, Horizontal()), 0);
}

TEST_F(Rulers, APressOnARulerPullsOutAGuide)
{
    kcRulerBar& top = surface.Rulers().Horizontal();
    QWidget* port = surface.viewport();
    Send(&top, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, {60, 10});
    Send(port, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, {58, 60});
    Send(port, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, {58, 60});
    const gePoint2 at = surface.View().ScreenToWorld({58, 60});
    EXPECT_NE(document->FindGuideAt(&surface.View(), at), nullptr) << "a horizontal guide through the release";
    EXPECT_FALSE(surface.View().HasCapture());
}

} // namespace
