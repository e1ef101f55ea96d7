#pragma once
// The splash window while the program starts: a QSplashScreen (a frameless top-level window with
// no taskbar entry) on the interface thread, showing a bitmap of the program's resources. Start-up
// pumps events between its steps, so it paints without a thread of its own. A close request
// (Alt+F4, the window manager) is ignored until Hide allows it; Hide closes it once the main
// window shows.

#include <QPixmap>
#include <QPointer>
#include <QSplashScreen>

class QWidget;

class QtSplashWindow : public QSplashScreen {
public:
    explicit QtSplashWindow(const QPixmap& picture);
    void AllowClose() { m_closeAllowed = true; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A click would hide it at once; it stays until Hide.
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool m_closeAllowed = false;
};

class QtSplashScreen {
public:
    QtSplashScreen() = default;
    ~QtSplashScreen();
    QtSplashScreen(const QtSplashScreen&) = delete;
    QtSplashScreen& operator=(const QtSplashScreen&) = delete;

    // Shows the bitmap resources/bitmaps/<id>.png centred on the screen; false when it cannot be
    // loaded (start-up then reports it). A splash already shown is replaced.
    bool Show(int bitmapId);
    // Shows a picture given (tests); false for a null one.
    bool Show(const QPixmap& picture);
    // Closes the splash, giving the focus to `focus` (none: nothing to wait for); false when none
    // is shown.
    bool Hide(QWidget* focus = nullptr);
    bool IsShown() const { return m_window != nullptr; }
    QtSplashWindow* Window() const { return m_window; }

private:
    QPointer<QtSplashWindow> m_window;
};
