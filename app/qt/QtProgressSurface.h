#pragma once
// QtProgressSurface: the status bar of the main window as the progress windows paint on it. The
// bar is a small framed widget over pane 0 showing the picture the progress logic painted, with a
// Cancel button at the pane's right end; pumping processes Qt's waiting events.
//
// While the bar is up, the bar and the pane's text reach the screen at most once every
// kLeastRepaintInterval: a long operation moves its percentage far more often, and in a window
// composed through OpenGL (the 3D view's) every repaint of the status bar composes and presents
// the whole window again, which on a software rasteriser costs more than the operation's steps.
// The newest state waits on a timer and is shown when it fires, or at once when the window closes.

#include <QFont>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <string>
#include <unordered_map>

#include "app/qt/QtMainWindow.h"
#include "app/uiSkinProgress.h"

class QStatusBar;

// The bar's window: the picture inside a one-pixel static edge, under the wait cursor.
class QtProgressBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit QtProgressBarWidget(QWidget* parent);
    void SetPicture(const uiPixelImage& picture);
    const QImage& Picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

class QtProgressSurface : public uiProgressSurface {
public:
    // The window must outlive the surface, or be gone (then there is no status bar).
    explicit QtProgressSurface(QtMainWindow* window);
    ~QtProgressSurface() override;

    QtProgressBarWidget* Bar() const { return m_bar; }
    QPushButton* CancelButton() const { return m_cancel; }

    bool HasStatusBar() const override;
    utRect PaneRect() const override;
    std::string PaneText() const override;
    void SetPaneText(const std::string& text) override;
    void RepaintStatusBar() override;
    int TextWidth(const std::string& text) const override;
    void ShowBar(const utRect& rect, const uiPixelImage& picture) override;
    void HideBar() override;
    void ShowCancelButton(const utRect& rect) override;
    void HideCancelButton() override;
    bool IsCancelButtonHeld() const override;
    bool TakeCancelClick() override;
    void PumpMessages() override;

    static constexpr std::chrono::milliseconds kLeastRepaintInterval{100};

private:
    QStatusBar* StatusBar() const;
    // Whether a change now would come too soon after the last one shown.
    bool TooSoon() const;
    void PlaceBar(const utRect& rect, const uiPixelImage& picture);
    void WriteText(const std::string& text);
    // Starts the timer that shows what waits when the interval is up.
    void ArmPending();
    // Shows what waits, if anything.
    void ShowPending();

    QPointer<QtMainWindow> m_window;
    QPointer<QtProgressBarWidget> m_bar;
    QPointer<QPushButton> m_cancel;
    bool m_clicked = false;
    // The last bar shown, and what waits to be shown.
    std::chrono::steady_clock::time_point m_shownAt;
    bool m_barPending = false;
    utRect m_pendingRect;
    uiPixelImage m_pendingPicture;
    bool m_textPending = false;
    std::string m_pendingText;
    QTimer m_pendingTimer;
    // Widths measured in the status bar's font, dropped when the font changes.
    mutable QFont m_measuredFont;
    mutable std::unordered_map<std::string, int> m_widths;
};
