#include "app/qt/utColourButton.h"

#include <QPainter>

#include "app/CommonControls.h"
#include "app/qt/QtColourRef.h"

utColourButton::utColourButton(QWidget* parent) : QAbstractButton(parent), colour(kDefaultSwatchColour) {}

void utColourButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, QColorOfRef(colour));
    const QColor dark = QColorOfRef(kSwatchFrameDark);
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), dark);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), dark);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), Qt::black);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), Qt::black);
}
