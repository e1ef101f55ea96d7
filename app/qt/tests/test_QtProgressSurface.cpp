// The progress window on the main window's status bar: the bar over the message part showing the
// picture the progress logic painted, the Cancel button at the part's right end, and the part's
// text back when the window closes.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <chrono>

#include "app/CommandRouter.h"
#include "app/qt/QtMainWindow.h"
#include "app/qt/QtProgressSurface.h"
#include "app/uiSkinProgress.h"

namespace {

struct StatusBar {
    StatusBar()
    {
        window.show();
        QCoreApplication::processEvents();
        InstallProgressSurface(&surface);
    }
    ~StatusBar() { InstallProgressSurface(nullptr); }
    CommandRouter router;
    QtMainWindow window{router};
    QtProgressSurface surface{&window};
};

TEST(QtProgressSurface, TheBarShowsOverTheMessagePartWithCancelAtItsEnd)
{
    StatusBar s;
    std::unique_ptr<uiSkinProgress> progress = uiSkinProgress::OpenPercentage("Working", 100, 1, true);
    ASSERT_TRUE(progress);
    EXPECT_TRUE(progress->SetPercentProgress(150));
    // Shown when the least interval between repaints is up.
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.window.StatusText(0) == "Working (100%)"; }));
    QtProgressBarWidget* bar = s.surface.Bar();
    QPushButton* cancel = s.surface.CancelButton();
    ASSERT_TRUE(bar && cancel);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(bar->parentWidget(), s.window.statusBar());
    // Inside the message part, after its text, and the button in the part's last 20 pixels.
    const QRect part(s.window.StatusPart(0)->mapTo(s.window.statusBar(), QPoint(0, 0)), s.window.StatusPart(0)->size());
    EXPECT_TRUE(part.contains(bar->geometry())) << "bar outside the message part";
    EXPECT_EQ(cancel->geometry().right(), part.right());
    EXPECT_EQ(cancel->width(), uiSkinProgress::kCancelButtonWidth);
    EXPECT_LE(bar->geometry().right(), cancel->geometry().left());
    // The widget shows the logic's picture inside its one-pixel edge.
    const uiPixelImage& picture = progress->GetPicture();
    ASSERT_EQ(bar->Picture().size(), QSize(picture.width, picture.height));
    EXPECT_EQ(bar->width(), picture.width + 2);
    EXPECT_EQ(bar->Picture().pixel(picture.width / 2, picture.height / 2),
              picture.At(picture.width / 2, picture.height / 2));

    // A click on Cancel: the next update answers false.
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(progress->SetPercentProgress(20));
    EXPECT_TRUE(progress->IsCancelled());

    progress.reset();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_EQ(s.window.StatusText(0), "Ready");
}

TEST(QtProgressSurface, CreateProgressWindowMakesItOnceTheHooksAreInstalled)
{
    StatusBar s;
    const utProgressWindowHooks before = InstallProgressWindowHooks(SkinProgressWindowHooks());
    std::unique_ptr<utProgressWindow> window = CreateProgressWindow("Saving", false, true, 2000);
    InstallProgressWindowHooks(before);
    ASSERT_TRUE(window);
    EXPECT_TRUE(s.surface.Bar()->isVisible());
    EXPECT_FALSE(s.surface.CancelButton() && s.surface.CancelButton()->isVisible());
    EXPECT_EQ(s.window.StatusText(0), "Saving");
}

// An operation that moves its percentage on every pump repaints the bar a few times a second, not
// at every step; the last state reaches the screen all the same, and the window's closing shows the
// idle message at once, whatever still waited.
TEST(QtProgressSurface, ABarMovedAtEveryStepRepaintsAFewTimesASecond)
{
    StatusBar s;
    std::unique_ptr<uiSkinProgress> progress = uiSkinProgress::OpenPercentage("Working", 100, 1, false);
    ASSERT_TRUE(progress);
    QtProgressBarWidget* bar = s.surface.Bar();
    ASSERT_TRUE(bar);
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } counter;
    bar->installEventFilter(&counter);
    const auto start = std::chrono::steady_clock::now();
    for (int percent = 1; percent <= 100; ++percent)
        ASSERT_TRUE(progress->SetPercentProgress(percent));
    const auto took = std::chrono::steady_clock::now() - start;
    const int intervals = int(took / QtProgressSurface::kLeastRepaintInterval);
    EXPECT_LE(counter.paints, intervals + 2)
        << "over " << std::chrono::duration<double, std::milli>(took).count() << " ms";
    EXPECT_TRUE(QTest::qWaitFor([&] { return s.window.StatusText(0) == "Working (100%)"; }));
    const uiPixelImage& picture = progress->GetPicture();
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return bar->Picture().pixel(picture.width - 2, picture.height / 2) ==
               picture.At(picture.width - 2, picture.height / 2);
    }));

    EXPECT_TRUE(progress->SetPercentProgress(50));
    progress.reset();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(s.window.StatusText(0), "Ready");
    EXPECT_EQ(s.surface.PaneText(), "Ready");
    bar->removeEventFilter(&counter);
}

// A new message repaints only from where it parts from the old one: what the screen then shows
// must be what painting the part whole shows, a shorter text's old tail erased.
TEST(QtProgressSurface, AMessageRepaintedInPartShowsAsOnePaintedWhole)
{
    StatusBar s;
    QWidget* part = s.window.StatusPart(0);
    for (const char* text : {"Calculating (9%)", "Calculating (10%)", "Calculating (1%)", "Calculating (100%)"}) {
        s.window.SetStatusText(0, text);
        QCoreApplication::processEvents();
        const QPoint at = part->mapTo(&s.window, QPoint(0, 0));
        const QImage shown = s.window.screen()
                                 ->grabWindow(s.window.winId(), at.x(), at.y(), part->width(), part->height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_RGB32);
        const QImage whole = part->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), whole.size());
        EXPECT_EQ(shown, whole) << "after \"" << text << "\"";
    }
}

} // namespace
