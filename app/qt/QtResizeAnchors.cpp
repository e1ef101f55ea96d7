// The resizing dialogs' anchors.
#include "app/qt/QtResizeAnchors.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

namespace {

// How far a corner anchored at that fraction moves when the window grew by delta.
int Shift(double fraction, int delta) { return static_cast<int>(std::lround(fraction * delta)); }

} // namespace

QtResizeAnchors::QtResizeAnchors(QWidget& window) : QObject(&window), m_window(window), m_base(window.size())
{
    window.installEventFilter(this);
}

void QtResizeAnchors::Add(QWidget* control, Anchor topLeft, Anchor bottomRight)
{
    if (!control)
        return;
    // The control's place as it would stand at the base size.
    const int dx = m_window.width() - m_base.width(), dy = m_window.height() - m_base.height();
    const QRect now = control->geometry();
    const QPoint from(now.left() - Shift(topLeft.x, dx), now.top() - Shift(topLeft.y, dy));
    const QPoint to(now.left() + now.width() - Shift(bottomRight.x, dx),
                    now.top() + now.height() - Shift(bottomRight.y, dy));
    m_entries.push_back({control, QRect(from, QSize(to.x() - from.x(), to.y() - from.y())), topLeft, bottomRight});
}

void QtResizeAnchors::Arrange()
{
    const int dx = m_window.width() - m_base.width(), dy = m_window.height() - m_base.height();
    for (const Entry& entry : m_entries) {
        if (!entry.control)
            continue;
        // Corners past the rectangle's last pixel, as the dialog's own coordinates count them.
        const int left = entry.base.left() + Shift(entry.topLeft.x, dx);
        const int top = entry.base.top() + Shift(entry.topLeft.y, dy);
        const int right = entry.base.left() + entry.base.width() + Shift(entry.bottomRight.x, dx);
        const int bottom = entry.base.top() + entry.base.height() + Shift(entry.bottomRight.y, dy);
        entry.control->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
    }
}

bool QtResizeAnchors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Resize)
        Arrange();
    return QObject::eventFilter(watched, event);
}
