// The 3D view's windows under the offscreen platform: the factory makes the software stand-in
// (never a GL widget there), which shows the relief through the view's logic; a captured frame
// prints fitted and centred on its page.
#include <gtest/gtest.h>

#include <QImage>
#include <QOpenGLWidget>
#include <QPainter>

#include "foundation/imaging/KorvaneImage.h"
#include "view3d/qt/k3dGlWidget.h"
#include "view3d/tests/ViewTestScene.h"

TEST(k3dViewWindows, OffscreenGivesTheStandInShowingTheRelief)
{
    gltest::Scene scene;
    std::unique_ptr<QWidget> window(Make3dViewWidget());
    ASSERT_TRUE(window);
    EXPECT_FALSE(qobject_cast<QOpenGLWidget*>(window.get()));
    EXPECT_FALSE(window->findChild<QOpenGLWidget*>());
    k3dGraphicsView* view = ViewOf3dWidget(window.get());
    ASSERT_TRUE(view);
    view->SetDisplayList(&scene.list);
    window->resize(gltest::Scene::kWidth, gltest::Scene::kHeight);
    window->show();
    view->OnZoomAll();
    const QImage shown = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(gltest::Scene::kWidth, shown.width());
    // The dome's grey in the middle; the background's blue at the top-left corner.
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    EXPECT_LT(std::abs(middle.red() - middle.blue()), 40) << middle.name().toStdString();
    const QColor corner = shown.pixelColor(1, 1);
    EXPECT_GT(corner.blue(), corner.red() + 30) << corner.name().toStdString();
}

TEST(k3dViewWindows, PrintsTheFrameFittedAndCentred)
{
    // A 4 x 2 red frame on a 100 x 100 page: 100 x 50, from row 25 to 74.
    KorvaneImage frame(4, 2, 24);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            frame.SetPixelColor(x, y, utPaletteEntry{0, 0, 255, 0});
    QImage page(100, 100, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        ASSERT_TRUE(PrintFrameOnPage(frame, painter, page.rect()));
    }
    EXPECT_EQ(QColor(Qt::white), page.pixelColor(50, 24));
    EXPECT_EQ(QColor(Qt::red), page.pixelColor(50, 25));
    EXPECT_EQ(QColor(Qt::red), page.pixelColor(0, 74));
    EXPECT_EQ(QColor(Qt::red), page.pixelColor(99, 50));
    EXPECT_EQ(QColor(Qt::white), page.pixelColor(50, 75));
    // A page too small for a pixel of it prints nothing.
    QPainter painter(&page);
    EXPECT_FALSE(PrintFrameOnPage(frame, painter, QRect(0, 0, 1, 0)));
}

TEST(k3dViewWindows, APrintJobDrawsItsFrameOnce)
{
    auto frame = std::make_unique<KorvaneImage>(2, 2, 24);
    k3dFramePrintJob job(std::move(frame));
    QImage page(10, 10, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    EXPECT_TRUE(job.PaintPage(painter, page.rect()));
    EXPECT_FALSE(job.HasFrame());
    // The preview painted again: nothing more.
    EXPECT_FALSE(job.PaintPage(painter, page.rect()));
}
