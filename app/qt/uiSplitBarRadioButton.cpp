/*
 * Paints a flat button from three flags: hot, pressed and checked. Hover and mouse events set the
 * first two, SetCheckMessage sets the third, and each handler asks for a repaint. paintEvent
 * passes the flags to GetSplitBarColours and turns the returned indices into palette colours
 * through RoleColour. The mouse handlers leave m_checked alone, so a click by itself doesn't
 * change the checked look.
 */
#include "app/qt/uiSplitBarRadioButton.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/CommonControls.h"
#include "app/qt/FormWindow.h"
#include "foundation/services/utBitmapResource.h"

uiSplitBarRadioButton::uiSplitBarRadioButton(QWidget* parent) : QAbstractButton(parent) { setAttribute(Qt::WA_Hover); }

void uiSplitBarRadioButton::SetBitmap(int bitmapId)
{
    m_bitmapId = bitmapId;
    update();
}

int uiSplitBarRadioButton::SetCheckMessage(int value)
{
    m_checked = SplitBarCheckFromValue(value);
    update();
    return 1;
}

QColor uiSplitBarRadioButton::RoleColour(int index) const
{
    const QPalette& p = palette();
    switch (index) {
    case kColourHighlight: return p.color(QPalette::Midlight);
    case kColourHighlightBorder: return p.color(QPalette::Highlight);
    case kColourPushedHighlight: return p.color(QPalette::Mid);
    default: return p.color(QPalette::Button);
    }
}

void uiSplitBarRadioButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const SplitBarColours colours = GetSplitBarColours(m_hot, m_pressed, m_checked);
    const QColor background = RoleColour(colours.background);
    painter.fillRect(rect(), background);
    if (m_bitmapId != 0) {
        const QImage bitmap = QImageOfBitmap(LoadAlphaBitmap(m_bitmapId).get());
        if (!bitmap.isNull())
            painter.drawImage(QPoint(0, 0), bitmap, QRect(0, 0, 15, 15));
    }
    // The border goes last, over the image's edge. The rectangle is one pixel smaller each way
    // because a one-pixel outline reaches one past its width and height.
    painter.setPen(RoleColour(colours.border));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void uiSplitBarRadioButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        update();
    }
    QAbstractButton::mousePressEvent(event);
}

void uiSplitBarRadioButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Cleared before the base class runs, as that may emit clicked: its handlers then find the
        // button already unpressed.
        m_pressed = false;
        update();
    }
    QAbstractButton::mouseReleaseEvent(event);
}

void uiSplitBarRadioButton::enterEvent(QEnterEvent* event)
{
    m_hot = true;
    update();
    QAbstractButton::enterEvent(event);
}

void uiSplitBarRadioButton::leaveEvent(QEvent* event)
{
    m_hot = false;
    update();
    QAbstractButton::leaveEvent(event);
}
