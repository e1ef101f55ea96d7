/*
 * Draws the two rulers beside the viewport, each into a picture of its own that paint events
 * merely copy. The cursor mark is a band of inverted pixels in that picture, and m_drawn records
 * which band is inverted at the moment, so the two must change together. The organizer places the
 * bars, redraws them when the view's origin, scale or client size has changed, and moves the marks
 * from the mouse events it hooks on the viewport. Mouse events on a bar go the other way, to a
 * handler, in viewport coordinates.
 */
#include "view2d/qt/kcRulerBar.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

#include "app/qt/QtHookedWidget.h"
#include "view2d/kcCadView.h"

namespace {

// The system colours the rulers are drawn in.
constexpr QRgb kFace = 0xFFF0F0F0, kShadow = 0xFFA0A0A0, kDarkShadow = 0xFF696969, kLight = 0xFFE3E3E3,
               kHighlight = 0xFFFFFFFF, kText = 0xFF000000;

// The drawing area inside the sunken edge.
constexpr int kEdge = 2;

// The rectangle is cut to the image first, so callers may pass one that runs past its edges; one
// wholly outside draws nothing.
void Fill(QImage& image, const QRect& r, QRgb colour)
{
    const QRect clipped = r & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + clipped.left(), clipped.width(), colour);
}

// The face with a sunken two-pixel edge round rect.
void SunkenBox(QImage& image, const QRect& r)
{
    Fill(image, r, kFace);
    // QRect's right and bottom are the last pixels inside. In a box 10 wide from 0, rt is 9: the
    // outer top line covers 0 to 8 and leaves 9 to the highlight, the inner one covers 1 to 7 and
    // leaves 8 to the light colour.
    const int l = r.left(), t = r.top(), rt = r.right(), b = r.bottom();
    Fill(image, QRect(QPoint(l, t), QPoint(rt - 1, t)), kShadow); // outer top and left
    Fill(image, QRect(QPoint(l, t), QPoint(l, b - 1)), kShadow);
    Fill(image, QRect(QPoint(l, b), QPoint(rt, b)), kHighlight); // outer bottom and right
    Fill(image, QRect(QPoint(rt, t), QPoint(rt, b)), kHighlight);
    Fill(image, QRect(QPoint(l + 1, t + 1), QPoint(rt - 2, t + 1)), kDarkShadow); // inner
    Fill(image, QRect(QPoint(l + 1, t + 1), QPoint(l + 1, b - 2)), kDarkShadow);
    Fill(image, QRect(QPoint(l + 1, b - 1), QPoint(rt - 1, b - 1)), kLight);
    Fill(image, QRect(QPoint(rt - 1, t + 1), QPoint(rt - 1, b - 1)), kLight);
}

} // namespace

kcRulerBar::kcRulerBar(QWidget* parent, kcCadView& view, bool horizontal)
    : QWidget(parent), m_view(view), m_horizontal(horizontal), m_font("Times New Roman")
{
    setObjectName(horizontal ? QStringLiteral("HorizontalRuler") : QStringLiteral("VerticalRuler"));
    m_font.setPixelSize(12);
    // paintEvent covers the whole exposed area from the picture, so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

void kcRulerBar::resizeEvent(QResizeEvent*)
{
    // The recorded band was placed for the old length, so it is reset before Draw inverts whatever
    // is recorded.
    m_drawn = {};
    Draw();
}

void kcRulerBar::Draw()
{
    if (width() < 1 || height() < 1) {
        m_image = QImage();
        return;
    }
    if (m_image.size() != size())
        m_image = QImage(size(), QImage::Format_RGB32);
    // DrawRuler paints over the whole ruler and the mark with it, so the recorded band is inverted
    // again afterwards. Inverting without the repaint would remove the mark instead of restoring
    // it.
    DrawRuler();
    InvertBand(m_drawn);
    update();
}

void kcRulerBar::DrawRuler()
{
    const int length = Length();
    // The ruler, then its two lines: shadow on its edge, black one pixel beyond.
    const QRect ruler = m_horizontal ? QRect(0, 0, length, kDepth) : QRect(0, 0, kDepth, length);
    SunkenBox(m_image, ruler);
    if (m_horizontal) {
        Fill(m_image, QRect(0, kDepth, length, 1), kShadow);
        Fill(m_image, QRect(0, kDepth + 1, length, 1), kText);
    } else {
        Fill(m_image, QRect(kDepth, 0, 1, length), kShadow);
        Fill(m_image, QRect(kDepth + 1, 0, 1, length), kText);
    }
    // With a length of 104 the area is 100 pixels, from 2 to 101, and areaEnd below is 102.
    const int areaLength = length - 2 * kEdge, depth = kDepth - 2 * kEdge;
    if (areaLength < 1)
        return;
    const kcRulerInfo info = m_horizontal ? m_view.GetHorizontalRulerInfo() : m_view.GetVerticalRulerInfo();
    const kcRulerLayout layout = kcLayoutRuler(info, m_horizontal, areaLength, depth);
    if (layout.ticks.empty())
        return;

    // Ticks straight into the pixels; the labels through a painter clipped to the area.
    const int areaEnd = kEdge + areaLength, areaFar = kEdge + depth; // exclusive
    // This pointer is used throughout the loop while a painter may be open on the same image, so
    // m_image must not be reassigned or copied in there.
    uchar* bits = m_image.bits();
    const qsizetype stride = m_image.bytesPerLine();
    const QFontMetrics metrics(m_font);
    QPainter painter;
    for (const kcRulerTick& tick : layout.ticks) {
        const int along = kEdge + tick.pixel;
        if (along < kEdge || along >= areaEnd)
            continue;
        // The last row or column of the area stays free. With areaFar 18 and a tick length of 5
        // the tick covers 12 to 16 and leaves 17 empty; a tick longer than the area is cut at
        // kEdge.
        const int from = areaFar - tick.length - 1, to = areaFar - 1; // [from, to)
        if (m_horizontal)
            for (int y = std::max(from, kEdge); y < to; ++y)
                reinterpret_cast<QRgb*>(bits + y * stride)[along] = kText;
        else
            std::fill_n(reinterpret_cast<QRgb*>(bits + along * stride) + std::max(from, kEdge),
                        std::max(0, to - std::max(from, kEdge)), kText);
        if (!tick.labelled)
            continue;
        // The painter is opened at the first labelled tick and set up just once. It ends when the
        // method returns, before InvertBand opens its own, as an image takes one painter at a
        // time.
        if (!painter.isActive()) {
            painter.begin(&m_image);
            painter.setClipRect(m_horizontal ? QRect(kEdge, kEdge, areaLength, depth)
                                             : QRect(kEdge, kEdge, depth, areaLength));
            painter.setFont(m_font);
            painter.setPen(QColor::fromRgb(kText));
        }
        const QString text = QString::fromStdString(tick.label);
        const int textWidth = metrics.horizontalAdvance(text);
        if (m_horizontal) {
            // drawText wants the baseline, hence the ascent. With areaFar 22, a text height of 14
            // and an ascent of 11, top is 1 and the baseline 12; the clip cuts whatever reaches
            // into the edge.
            const int top = areaFar - 7 - metrics.height();
            painter.drawText(QPoint(along - textWidth / 2, top + metrics.ascent()), text);
        } else {
            // Upward from half the text's width below the tick, its top towards the left.
            painter.save();
            // A text 30 wide at pixel 100 starts at 115 and runs up to 85. After the turn the
            // ascent counts to the right, and save and restore keep the turn from the next label.
            painter.translate(kEdge + 1, along + textWidth / 2);
            painter.rotate(-90);
            painter.drawText(QPoint(0, metrics.ascent()), text);
            painter.restore();
        }
    }
}

// Inverting the same band twice brings the old pixels back, which is how marks are removed without
// redrawing the ruler. The band's end is exclusive: 10 to 13 is three pixels.
void kcRulerBar::InvertBand(const kcRulerBand& band)
{
    if (band.Empty() || m_image.isNull())
        return;
    const int depth = kDepth - 2 * kEdge;
    const QRect r = m_horizontal ? QRect(band.start, kEdge, band.end - band.start, depth)
                                 : QRect(kEdge, band.start, depth, band.end - band.start);
    QPainter painter(&m_image);
    // This mode flips the pixels already there, whatever colour the fill is given.
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    painter.fillRect(r, Qt::black);
    painter.end();
    update(r);
}

void kcRulerBar::MoveCursorMark(int position, int width)
{
    const int areaEnd = Length() - kEdge;
    const kcRulerBand next = kcRulerMarkBand(kEdge, areaEnd, position, width);
    // The picture must show exactly the next band after this loop, so the changes have to be the
    // pixels in which the two bands differ. From [10, 13) to [12, 15) those are [10, 12) and [13,
    // 15), while pixel 12 stays inverted.
    for (const kcRulerBand& band : kcRulerMarkChanges(m_drawn, next))
        InvertBand(band);
    m_drawn = next;
}

void kcRulerBar::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.drawImage(event->rect(), m_image, event->rect());
}

// Undoes the offsets Layout gives the bars, so both must change together: the horizontal ruler's
// point (kEdge, kMargin) is the viewport's (0, 0).
QPoint kcRulerBar::ToViewport(QPoint p) const
{
    // The horizontal ruler starts 2 pixels left of the viewport and ends above it; the vertical
    // one 2 pixels above it, left of it.
    return m_horizontal ? QPoint(p.x() - kEdge, p.y() - kMargin) : QPoint(p.x() - kMargin, p.y() - kEdge);
}

void kcRulerBar::mousePressEvent(QMouseEvent* event)
{
    if (m_mouse)
        m_mouse(MouseKind::Press, m_horizontal, *event, ToViewport(event->position().toPoint()));
}

void kcRulerBar::mouseMoveEvent(QMouseEvent* event)
{
    // Moves count only while a button is held. Qt keeps sending them to the bar where the press
    // began, so a drag into the drawing still arrives here, with coordinates inside the viewport.
    if (m_mouse && event->buttons() != Qt::NoButton)
        m_mouse(MouseKind::Move, m_horizontal, *event, ToViewport(event->position().toPoint()));
}

void kcRulerBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_mouse)
        m_mouse(MouseKind::Release, m_horizontal, *event, ToViewport(event->position().toPoint()));
}

// -- The organizer.

namespace {

class CornerBox : public QWidget {
public:
    explicit CornerBox(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("RulerCorner"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgb(kFace));
    }
};

} // namespace

// The bars and the corner are children of the frame, which deletes them through Qt's ownership.
// The view is only stored here, but it must outlive the bars, which ask it for their scale when
// they draw.
kcRulerBarOrganizer::kcRulerBarOrganizer(QWidget& frame, kcCadView& view)
    : m_view(view), m_horizontalBar(new kcRulerBar(&frame, view, true)),
      m_verticalBar(new kcRulerBar(&frame, view, false)), m_corner(new CornerBox(&frame))
{
}

void kcRulerBarOrganizer::WatchViewport(QWidget& viewport)
{
    HookWindow(QtHookWindowOf(viewport));
    StartHoverTracking();
}

intptr_t kcRulerBarOrganizer::WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // The base class handles the message first and its result goes back unchanged; moving the
    // marks is only a side effect. The message is the Qt event type and lParam the event itself.
    const intptr_t result = kcHookWnd::WindowProc(message, wParam, lParam);
    if (message == QEvent::MouseMove) {
        const QPoint p = reinterpret_cast<QMouseEvent*>(lParam)->position().toPoint();
        MoveCursorMark(p.x(), true, 1);
        MoveCursorMark(p.y(), false, 1);
    } else if (message == QEvent::Leave) {
        // -1 lies before the viewport's first pixel and stands for a cursor that has left.
        MoveCursorMark(-1, true, 1);
        MoveCursorMark(-1, false, 1);
    }
    return result;
}

void kcRulerBarOrganizer::Layout(const QRect& viewport)
{
    const int m = kcRulerBar::kMargin, d = kcRulerBar::kDepth;
    m_corner->setGeometry(viewport.left() - m, viewport.top() - m, d, d);
    m_corner->setVisible(m_horizontal && m_vertical);
    // Starting 2 pixels early makes up for the sunken edge: with the viewport at 30 the bar starts
    // at 28 and its area at 30, so ticks line up with the drawing.
    m_horizontalBar->setGeometry(viewport.left() - 2, viewport.top() - m, viewport.width() + 2, m);
    m_horizontalBar->setVisible(m_horizontal);
    m_verticalBar->setGeometry(viewport.left() - m, viewport.top() - 2, m, viewport.height() + 2);
    m_verticalBar->setVisible(m_vertical);
    // Forced, since moving or showing a bar need not change any value that PaintRulers compares.
    PaintRulers(true);
}

void kcRulerBarOrganizer::PaintRulers(bool force)
{
    const Painted now{m_view.GetOrigin().x, m_view.GetOrigin().y, m_view.GetScale(), m_view.GetClientWidth(),
                      m_view.GetClientHeight()};
    // Lets callers ask for a repaint freely; nothing is drawn while origin, scale and client size
    // are as last painted.
    if (!force && now == m_painted)
        return;
    m_painted = now;
    m_horizontalBar->Draw();
    m_verticalBar->Draw();
}

void kcRulerBarOrganizer::MoveCursorMark(int position, bool horizontal, int width)
{
    (horizontal ? m_horizontalBar : m_verticalBar)->MoveCursorMark(position, width);
}

void kcRulerBarOrganizer::SetLabelFont(const QFont& font)
{
    m_horizontalBar->SetLabelFont(font);
    m_verticalBar->SetLabelFont(font);
    // The font is not among the compared values, so without force the old labels would stay.
    PaintRulers(true);
}

void kcRulerBarOrganizer::SetMouseHandler(const kcRulerBar::MouseHandler& handler)
{
    m_horizontalBar->SetMouseHandler(handler);
    m_verticalBar->SetMouseHandler(handler);
}
