#include "app/qt/QtSplashScreen.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/files/utResource.h"

QtSplashWindow::QtSplashWindow(const QPixmap& picture)
    : QSplashScreen(picture, Qt::WindowStaysOnTopHint | Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

void QtSplashWindow::closeEvent(QCloseEvent* event)
{
    if (m_closeAllowed)
        QSplashScreen::closeEvent(event);
    else
        event->ignore();
}

void QtSplashWindow::mousePressEvent(QMouseEvent* event) { event->accept(); }

QtSplashScreen::~QtSplashScreen()
{
    if (m_window) {
        m_window->AllowClose();
        delete m_window.data();
    }
}

bool QtSplashScreen::Show(int bitmapId)
{
    QPixmap picture;
    utResource resource;
    if (const std::vector<uint8_t>* bytes = resource.Load({}, std::to_string(bitmapId) + ".png", "bitmaps"))
        picture.loadFromData(bytes->data(), unsigned(bytes->size()), "PNG");
    return Show(picture);
}

bool QtSplashScreen::Show(const QPixmap& picture)
{
    if (picture.isNull())
        return false;
    if (m_window) {
        m_window->AllowClose();
        delete m_window.data();
    }
    m_window = new QtSplashWindow(picture);
    m_window->show();
    // Painted before start-up goes on.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return true;
}

bool QtSplashScreen::Hide(QWidget* focus)
{
    if (!m_window)
        return false;
    QtSplashWindow* window = m_window.data();
    m_window = nullptr;
    window->AllowClose();
    // Closed at once: QSplashScreen::finish waits in an event loop for the main window's native
    // window to be exposed, and crashed there when that window was not made yet or went away
    // while it waited.
    window->close();
    if (focus && focus->isVisible()) {
        focus->activateWindow();
        focus->raise();
    }
    return true;
}
