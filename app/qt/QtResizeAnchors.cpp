// The resizing dialogs' anchors.
#include "app/qt/QtResizeAnchors.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

QtResizeAnchors::QtResizeAnchors(QWidget& window) : QObject(&window), m_window(window), m_base(window.size())
{
    window.installEventFilter(this);
}

void QtResizeAnchors::Add(QWidget* control, Anchor topLeft, Anchor bottomRight)
{
    if (!control)
        return;
    // Offsets are kept from the size the window has now.
    Arrange();
    Entry entry{control, control->geometry(), topLeft, bottomRight};
    const int dx = m_window.width() - m_base.width(), dy = m_window.height() - m_base.height();
    entry.base.adjust(-static_cast<int>(std::lround(topLeft.x * dx)), -static_cast<int>(std::lround(topLeft.y * dy)),
                      -static_cast<int>(std::lround(bottomRight.x * dx)),
                      -static_cast<int>(std::lround(bottomRight.y * dy)));
    m_entries.push_back(entry);
}

void QtResizeAnchors::Arrange()
{
    const double dx = m_window.width() - m_base.width(), dy = m_window.height() - m_base.height();
    for (const Entry& entry : m_entries) {
        if (!entry.control)
            continue;
        const int left = entry.base.left() + static_cast<int>(std::lround(entry.topLeft.x * dx));
        const int top = entry.base.top() + static_cast<int>(std::lround(entry.topLeft.y * dy));
        // QRect's right and bottom are inclusive; the corner moved is the one past them.
        const int right = entry.base.left() + entry.base.width() + static_cast<int>(std::lround(entry.bottomRight.x * dx));
        const int bottom = entry.base.top() + entry.base.height() + static_cast<int>(std::lround(entry.bottomRight.y * dy));
        entry.control->setGeometry(left, top, std::max(0, right - left), std::max(0, bottom - top));
    }
}

bool QtResizeAnchors::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && event->type() == QEvent::Resize)
        Arrange();
    return QObject::eventFilter(watched, event);
}
