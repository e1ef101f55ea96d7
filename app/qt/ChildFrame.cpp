/*
 * Keeps an MDI child's window text, tab caption, tab colour and maximised flag in step with its
 * view and the job. A title change sets the window text first and the tab second, because the
 * area's tab bar takes its caption from the window text. Frames and tabs are matched by position
 * in the area's creation order, both when a caption is written and when the style paints a tab.
 * The style covers the tab's face after the base style has drawn it.
 */
#include "app/qt/ChildFrame.h"

#include <QEvent>
#include <QMdiArea>
#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>

#include "app/ChildFrameTitles.h"

namespace {

// Red is in the low byte: 0x0000FF gives (255, 0, 0).
QColor ColourOf(uint32_t value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

QTabBar* TabBarOf(QMdiArea* area)
{
    // Only direct children are searched, so a tab bar inside a view is not mistaken for the area's
    // own; the result is null when the area has none.
    return area ? area->findChild<QTabBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

ChildFrame::ChildFrame(std::optional<MainFrameViewKind> kind, QWidget* content, DocumentTitle documentTitle,
                       QWidget* parent)
    : QMdiSubWindow(parent), m_documentTitle(std::move(documentTitle)),
      m_tabColour(kind ? ChildFrameTabColour(*kind) : kTabColourNone)
{
    // A frame without a kind also gets the 2D name.
    setObjectName(kind == MainFrameViewKind::View3d ? QStringLiteral("ChildFrame3d") : QStringLiteral("ChildFrame2d"));
    if (content) {
        // The view fills the frame without an edge of its own.
        if (auto* frame = qobject_cast<QFrame*>(content))
            frame->setFrameShape(QFrame::NoFrame);
        setWidget(content);
    }
    PreCreateWindow(parent ? parent->window() : nullptr);
}

void ChildFrame::PreCreateWindow(const QWidget* mainWindow)
{
    std::optional<utPixelRect> normal;
    if (mainWindow) {
        // For a maximised main window this is the size it would restore to.
        const QRect r = mainWindow->normalGeometry().isValid() ? mainWindow->normalGeometry() : mainWindow->geometry();
        normal = utPixelRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    const utPixelRect start = ChildFrameInitialRect(normal);
    resize(start.right - start.left, start.bottom - start.top);
}

void ChildFrame::SetFrameTitle(const std::string& title)
{
    m_frameTitle = title;
    OnUpdateFrameTitle();
}

void ChildFrame::OnUpdateFrameTitle()
{
    const std::optional<std::string> document = m_documentTitle ? m_documentTitle() : std::nullopt;
    const std::string text = ChildFrameWindowText(true, document ? &*document : nullptr, m_frameTitle);
    setWindowTitle(QString::fromStdString(text));
    RefreshTab();
}

std::optional<std::string> ChildFrame::GetTabText() const { return ChildFrameTabText(m_frameTitle); }

void ChildFrame::ActivateFrame(Qt::WindowState state)
{
    QMdiArea* area = mdiArea();
    const QList<QMdiSubWindow*> stack = area ? area->subWindowList(QMdiArea::StackingOrder) : QList<QMdiSubWindow*>();
    // StackingOrder lists the topmost child last, so a frame already on top is maximised whatever
    // state was asked for.
    if (!stack.isEmpty() && stack.back() == this)
        state = Qt::WindowMaximized;
    if (state == Qt::WindowMaximized)
        showMaximized();
    else if (state == Qt::WindowMinimized)
        showMinimized();
    else
        show();
    if (area)
        area->setActiveSubWindow(this);
    m_maximized = isMaximized();
}

void ChildFrame::RefreshTab()
{
    QMdiArea* area = mdiArea();
    QTabBar* bar = TabBarOf(area);
    if (!bar)
        return;
    // The index is -1 when the area does not hold this frame.
    const int index = int(area->subWindowList(QMdiArea::CreationOrder).indexOf(this));
    const std::optional<std::string> text = GetTabText();
    if (index >= 0 && index < bar->count() && text)
        bar->setTabText(index, QString::fromStdString(*text));
}

ChildFrame* ChildFrame::OfTab(const QTabBar& bar, int index)
{
    auto* area = qobject_cast<QMdiArea*>(bar.parentWidget());
    if (!area || index < 0)
        return nullptr;
    // The area keeps its tabs in the order of its children's creation (a moved tab moves both).
    const QList<QMdiSubWindow*> windows = area->subWindowList(QMdiArea::CreationOrder);
    return index < windows.size() ? qobject_cast<ChildFrame*>(windows[index]) : nullptr;
}

bool ChildFrame::event(QEvent* event)
{
    // The base class handles the event first, so isMaximized() reads the state that results from
    // it.
    const bool handled = QMdiSubWindow::event(event);
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::WindowActivate)
        m_maximized = isMaximized();
    return handled;
}

void ChildFrame::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    m_maximized = isMaximized();
}

void ChildFrameTabStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const
{
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_TabBarTabShape || !widget)
        return;
    const auto* bar = qobject_cast<const QTabBar*>(widget);
    if (!bar)
        return;
    // tabAt gives -1 where there is no tab, which OfTab answers with null.
    const int index = bar->tabAt(option->rect.center());
    const ChildFrame* frame = ChildFrame::OfTab(*bar, index);
    if (!frame)
        return;
    // The tab's face in the frame's colour, inside the base style's outline.
    painter->save();
    // A 100 x 30 tab gets a 96 x 27 fill; the label is a separate element drawn later, on top.
    painter->fillRect(option->rect.adjusted(2, 2, -2, -1), ColourOf(frame->GetTabColour()));
    painter->restore();
}

void ChildFrameTabStyle::Apply(QMdiArea& area, ChildFrameTabStyle& style)
{
    QTabBar* bar = TabBarOf(&area);
    // setStyle does not take ownership, so the style must outlive the bar; the test avoids
    // restyling on repeated calls.
    if (bar && bar->style() != &style)
        bar->setStyle(&style);
}
