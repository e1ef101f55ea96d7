// The splash window offscreen: it outlives close requests until Hide, Hide closes it once, a
// message box closes it first, and a bitmap that cannot be loaded shows nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "app/KorvaneIdentity.h"
#include "app/qt/QtSplashScreen.h"
#include "foundation/services/AppMessageHooks.h"
#include "foundation/text/utMessages.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/qt/QtTestSupport.h"

namespace {

TEST(QtSplashScreen, ACloseRequestIsIgnoredUntilHideAllowsIt)
{
    QtSplashScreen splash;
    ASSERT_TRUE(splash.Show(kSplashBitmap));
    // A QPointer becomes null when its object is deleted, so the test can tell a hidden window
    // from a deleted one.
    QPointer<QtSplashWindow> window = splash.Window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::SplashScreen) << "no taskbar entry";
    // close() returns false when the window refuses the close event.
    EXPECT_FALSE(window->close());
    QApplication::processEvents();
    ASSERT_TRUE(window) << "still there";
    EXPECT_TRUE(window->isVisible());

    EXPECT_TRUE(splash.Hide());
    EXPECT_FALSE(splash.IsShown());
    // processEvents leaves deferred deletions for a return to an outer event loop, which a test
    // does not have, so they are delivered here by hand.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window) << "closed and gone";
    EXPECT_FALSE(splash.Hide()) << "the second time finds none";
}

TEST(QtSplashScreen, HideAtOnceAfterShowAndAMessageBoxCloseIt)
{
    QtSplashScreen splash;
    QWidget main;
    main.show();
    ASSERT_TRUE(splash.Show(kSplashBitmap));
    EXPECT_TRUE(splash.Hide(&main));
    EXPECT_FALSE(splash.IsShown());

    ASSERT_TRUE(splash.Show(kSplashBitmapBuildingFonts));
    // The first hook runs ahead of the box and hides the splash. It refers to a local object, so
    // the old hooks go back before the test ends.
    const utMessageHooks replaced = InstallMessageHooks({[&] { splash.Hide(); }, [] { return std::string("C"); }});
    ShowMessage("A message");
    EXPECT_FALSE(splash.IsShown()) << "the box would stand behind it";
    InstallMessageHooks(replaced);
}

TEST(QtSplashScreen, APictureThatCannotBeLoadedShowsNothing)
{
    QtSplashScreen splash;
    EXPECT_FALSE(splash.Show(987654));
    // The other overload takes the picture itself; a null pixmap is refused like a bitmap number
    // that is not found.
    EXPECT_FALSE(splash.Show(QPixmap()));
    EXPECT_FALSE(splash.IsShown());
    EXPECT_FALSE(splash.Hide());
}

TEST(QtSplashScreen, ThePictureFillsTheWindow)
{
    QtSplashScreen splash;
    ASSERT_TRUE(splash.Show(kSplashBitmap));
    const QImage shot = splash.Window()->grab().toImage();
    // Exactly the picture's size, so the window adds no border or margin.
    EXPECT_EQ(shot.size(), QSize(480, 300));
    EXPECT_TRUE(testsupport::MatchesGolden(shot, "splash"));
}

} // namespace
