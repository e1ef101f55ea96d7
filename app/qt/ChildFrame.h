#pragma once
// ChildFrame: the child window of the main window's tabbed area that holds one view of the open
// job (the 2D drawing view or the 3D view), over the rules of app/ChildFrameTitles.h. Its tab
// shows the frame's own title (cut to 255 characters) in the view's colour, painted by
// ChildFrameTabStyle on the area's tab bar; its window text is the job's title, " - " and the
// frame's title.

#include <QMdiSubWindow>
#include <QProxyStyle>
#include <functional>
#include <optional>
#include <string>

#include "app/MainFrameWindow.h"

class QMdiArea;
class QTabBar;

class ChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    // The job's title as the frame asks for it (none without a job).
    using DocumentTitle = std::function<std::optional<std::string>()>;
    // A frame of a view of that kind (none: no view, the default colour) around the content.
    ChildFrame(std::optional<MainFrameViewKind> kind, QWidget* content, DocumentTitle documentTitle,
               QWidget* parent = nullptr);

    // The size a new frame starts with: the main window's normal rectangle and 20 pixels more
    // each way, so that it more than fills the area (4000 x 4000 without a main window).
    void PreCreateWindow(const QWidget* mainWindow);
    // The frame's own title (the view's); the window text and the tab follow.
    void SetFrameTitle(const std::string& title);
    const std::string& GetFrameTitle() const { return m_frameTitle; }
    // The window text again from the job's title and the frame's (the job's title changed).
    void OnUpdateFrameTitle();
    // The tab client's questions: the tab's text (none for an empty title) and colour.
    std::optional<std::string> GetTabText() const;
    uint32_t GetTabColour() const { return m_tabColour; }
    // Refreshed after creation, activation and every resize.
    bool IsMaximizedFlag() const { return m_maximized; }
    // Shown in the area: maximized when it is the area's topmost child, else as asked.
    void ActivateFrame(Qt::WindowState state = Qt::WindowNoState);
    // The tab of this frame on the area's tab bar gets its text again (after the area renamed it).
    void RefreshTab();

    // The frame of a tab of an area's tab bar; none for another tab bar.
    static ChildFrame* OfTab(const QTabBar& bar, int index);

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    DocumentTitle m_documentTitle;
    std::string m_frameTitle;
    uint32_t m_tabColour;
    bool m_maximized = false;
};

// Paints each tab of a tabbed area in its frame's colour (the base style paints the rest).
class ChildFrameTabStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    // Puts the style on the area's tab bar (made by the area in its tabbed mode), once.
    static void Apply(QMdiArea& area, ChildFrameTabStyle& style);
};
