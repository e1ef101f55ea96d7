#pragma once
// QtProgressSurface: the status bar of the main window as the progress windows paint on it. The
// bar is a small framed widget over pane 0 showing the picture the progress logic painted, with a
// Cancel button at the pane's right end; pumping processes Qt's waiting events.

#include <QFont>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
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

private:
    QStatusBar* StatusBar() const;

    QPointer<QtMainWindow> m_window;
    QPointer<QtProgressBarWidget> m_bar;
    QPointer<QPushButton> m_cancel;
    bool m_clicked = false;
    // Widths measured in the status bar's font, dropped when the font changes.
    mutable QFont m_measuredFont;
    mutable std::unordered_map<std::string, int> m_widths;
};
