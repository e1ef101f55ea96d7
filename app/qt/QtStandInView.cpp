/*
 * Paints a placeholder for a 2D or 3D view: a background, the material block scaled to fit, then a
 * label on top. The kind and block size are fixed at construction, and each paint works the
 * picture out afresh from the widget's current size.
 */
#include "app/qt/QtStandInView.h"

#include <QPainter>
#include <algorithm>

QtStandInView::QtStandInView(Kind kind, double width, double height, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_width(width), m_height(height)
{
    setObjectName(kind == Kind::View2d ? QStringLiteral("View2d") : QStringLiteral("View3d"));
    setMinimumSize(200, 150);
    setAutoFillBackground(false);
}

void QtStandInView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF area = rect();
    const bool flat = m_kind == Kind::View2d;
    if (flat) {
        painter.fillRect(area, Qt::white);
    } else {
        QLinearGradient sky(0, 0, 0, area.height());
        sky.setColorAt(0, QColor(70, 80, 110));
        sky.setColorAt(1, QColor(170, 175, 195));
        painter.fillRect(area, sky);
    }
    // The material block fitted into the view with a margin, as a sheet (2D) or a slab seen from
    // above and in front (3D).
    if (m_width > 0 && m_height > 0) {
        // The smaller ratio keeps the block's proportions: in a 680 by 480 view, a 1200 by 400
        // block gets min(600/1200, 400/400) = 0.5 and is drawn 600 by 200.
        const double margin = 40;
        const double scale = std::min((area.width() - 2 * margin) / m_width, (area.height() - 2 * margin) / m_height);
        // A view no more than 80 pixels wide or high leaves nothing between the margins, so the
        // scale is zero or negative and no block is drawn.
        if (scale > 0) {
            const QSizeF size(m_width * scale, m_height * scale);
            QRectF block(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
            painter.setRenderHint(QPainter::Antialiasing, !flat);
            if (flat) {
                painter.setPen(QPen(QColor(0, 0, 0), 1));
                painter.setBrush(QColor(250, 250, 240));
                painter.drawRect(block);
            } else {
                const double depth = std::max(8.0, size.height() * 0.12);
                // The top face gives up the front face's depth, so both together still fill the
                // fitted height: 200 becomes 176 above 24.
                block.adjust(0, 0, 0, -depth);
                QPolygonF front{block.bottomLeft(), block.bottomRight(), block.bottomRight() + QPointF(0, depth),
                                block.bottomLeft() + QPointF(0, depth)};
                painter.setPen(QColor(90, 60, 30));
                painter.setBrush(QColor(205, 160, 110));
                painter.drawRect(block);
                painter.setBrush(QColor(160, 115, 70));
                painter.drawPolygon(front);
            }
        }
    }
    painter.setPen(flat ? QColor(150, 150, 150) : QColor(235, 235, 245));
    QFont font = painter.font();
    font.setPixelSize(18);
    painter.setFont(font);
    painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop, flat ? tr("2D View") : tr("3D View"));
}
