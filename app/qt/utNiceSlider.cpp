#include "app/qt/utNiceSlider.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

#include "app/CommonControls.h"

utNiceSlider::utNiceSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent) {}

QRect utNiceSlider::ChannelRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
}

bool utNiceSlider::SetPositionFromPoint(const QPoint& point)
{
    const QRect channel = ChannelRect();
    const bool vertical = orientation() == Qt::Vertical;
    const std::optional<int> position =
        vertical ? NiceSliderPosition(point.y(), channel.top(), channel.height(), minimum(), maximum())
                 : NiceSliderPosition(point.x(), channel.left(), channel.width(), minimum(), maximum());
    if (!position || *position == value())
        return false;
    setValue(*position);
    return true;
}

void utNiceSlider::TrackTo(const QPoint& point)
{
    if (!SetPositionFromPoint(point))
        return;
    m_moved = true;
    emit scrollMessage(kScrollThumbTrack, value());
}

void utNiceSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QSlider::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    setFocus(Qt::MouseFocusReason);
    TrackTo(event->position().toPoint());
    event->accept();
}

void utNiceSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    TrackTo(event->position().toPoint());
    event->accept();
}

void utNiceSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    TrackTo(event->position().toPoint());
    if (m_moved) {
        emit scrollMessage(kScrollThumbPosition, value());
        m_moved = false;
    }
    emit notifyMessage(kNiceSliderReleasedCapture);
    event->accept();
}
