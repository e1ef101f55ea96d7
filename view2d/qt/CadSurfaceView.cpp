/*
 * Turns drawing calls into pixels of a window-sized image and passes the window's mouse, key,
 * scroll and drop events on to m_view, which draws back through this same object. Invalid areas
 * gather in m_invalid until a paint event or UpdateNow has PaintPending call m_view.OnDraw, and
 * paintEvent then copies m_image to the viewport. Target() names the image being written and
 * Clip() its bounds, so drawing can be diverted to a buffer or an offscreen picture without the
 * view's drawing calls changing. Polylines and fills write pixels directly; polygons, ellipses and
 * text use a QPainter.
 */
#include "view2d/qt/CadSurfaceView.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/qt/QtKeyState.h"

namespace {

// 0x00BBGGRR as Qt's 0xAARRGGBB, opaque.
QRgb ToRgb(uint32_t colour)
{
    // Red and blue change places and green stays: 0x000000FF, pure red, becomes 0xFFFF0000.
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

// A utPixelRect leaves out its right and bottom edge while a QRect's corners are both inside,
// hence the minus one: {0, 0, 10, 5} becomes corners (0, 0) and (9, 4), still 10 by 5. A rectangle
// with right equal to left comes out empty.
QRect ToQRect(const utPixelRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)); }

// Lines longer than this are clipped to the window before they are stepped along.
constexpr int64_t kLongLine = 1 << 15;

// The pixels of the line from (x0, y0) towards (x1, y1) by Bresenham's rule, in order, the end
// pixel left out unless includeEnd: plot(x, y) for each.
template <class Plot> void StepLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1, bool includeEnd, Plot&& plot)
{
    // The longer axis moves one pixel per step, and error decides when the shorter one follows.
    // From (0, 0) to (4, 2) error starts at 0 and the pixels are (0,0), (1,0), (2,1), (3,1); (4,2)
    // comes only with includeEnd. An error of exactly 0 stays on the current row. Steeper lines
    // run the same rule with the axes exchanged.
    const int64_t dx = x1 - x0, dy = y1 - y0;
    const int64_t adx = std::llabs(dx), ady = std::llabs(dy), sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
    const int64_t steps = std::max(adx, ady);
    int64_t x = x0, y = y0;
    if (adx >= ady) {
        int64_t error = 2 * ady - adx;
        for (int64_t i = 0; i < steps; ++i) {
            plot(x, y);
            if (error > 0) {
                y += sy;
                error -= 2 * adx;
            }
            error += 2 * ady;
            x += sx;
        }
    } else {
        int64_t error = 2 * adx - ady;
        for (int64_t i = 0; i < steps; ++i) {
            plot(x, y);
            if (error > 0) {
                x += sx;
                error -= 2 * ady;
            }
            error += 2 * adx;
            y += sy;
        }
    }
    if (includeEnd)
        plot(x, y);
}

// One line from (x0, y0) towards (x1, y1), the end pixel left out unless includeEnd, stepped by
// Bresenham's rule onto the pixels inside clip. phase carries the dotted pattern along a
// polyline: 2 pixels on, 2 off.
struct LineWriter {
    // The first pixel of the target image; stride counts pixels, not bytes, from one row to the
    // next.
    uint32_t* bits;
    int64_t stride;
    QRect clip;                      // the bounds of the parts below
    const std::vector<QRect>* parts; // more than one: a pixel must lie in one of them
    QRgb colour;
    bool xorMode;
    bool dotted;
    int64_t phase = 0;

    bool InParts(int64_t x, int64_t y) const
    {
        if (parts->size() < 2)
            return true;
        for (const QRect& part : *parts)
            if (x >= part.left() && x <= part.right() && y >= part.top() && y <= part.bottom())
                return true;
        return false;
    }
    void Plot(int64_t x, int64_t y)
    {
        // phase moves only for the dotted pen, and before the clip test, so that hidden pixels use
        // up the pattern too and the dots do not shift with the area being painted. Phases 0 and 1
        // are on, 2 and 3 off.
        const bool on = !dotted || ((phase++ >> 1) & 1) == 0;
        if (!on || x < clip.left() || x > clip.right() || y < clip.top() || y > clip.bottom() || !InParts(x, y))
            return;
        uint32_t& pixel = bits[y * stride + x];
        // The xor leaves the top byte alone, so the pixel stays opaque and drawing the same line
        // again restores it.
        pixel = xorMode ? (pixel ^ (colour & 0x00FFFFFFu)) : colour;
    }

    // Liang-Barsky on the clip grown by a pixel; false when the line misses it.
    bool ClipLong(double& ax, double& ay, double& bx, double& by) const
    {
        // The extra pixel puts a cut end outside the clip, where rounding it cannot take a visible
        // pixel away.
        const double left = clip.left() - 1.0, right = clip.right() + 1.0, top = clip.top() - 1.0,
                     bottom = clip.bottom() + 1.0;
        double t0 = 0, t1 = 1;
        const double dx = bx - ax, dy = by - ay;
        // Each p and q pair is one edge: left, right, top, bottom. A negative p means the line
        // enters across that edge and raises t0; a positive one means it leaves and lowers t1.
        // With x clipped to 0..99, a level line from x = -50000 to 50000 gets t0 = 0.49999 and t1
        // = 0.501, which cuts it to -1..100.
        const double p[4] = {-dx, dx, -dy, dy}, q[4] = {ax - left, right - ax, ay - top, bottom - ay};
        for (int i = 0; i < 4; ++i) {
            // Parallel to this edge: the line is either wholly beyond it or not limited by it, and
            // dividing by p would fail.
            if (p[i] == 0) {
                if (q[i] < 0)
                    return false;
                continue;
            }
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
            if (t0 > t1)
                return false;
        }
        // All four results are computed before any is stored, because the second end is still
        // measured from the old ax and ay.
        const double nx0 = ax + t0 * dx, ny0 = ay + t0 * dy, nx1 = ax + t1 * dx, ny1 = ay + t1 * dy;
        ax = nx0, ay = ny0, bx = nx1, by = ny1;
        return true;
    }

    // Draws one segment of a polyline. The end pixel is left to the next segment, which starts on
    // it; plotted by both, a joint would be inverted twice in xor mode and vanish. A segment of no
    // length therefore plots nothing.
    void Line(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
    {
        int64_t steps = std::max(std::llabs(x1 - x0), std::llabs(y1 - y0));
        if (steps == 0)
            return;
        // The segment's bounding box misses the clip. phase still advances by the number of pixels
        // StepLine would have plotted, so the dots further along the polyline stay where they are.
        if (std::max(x0, x1) < clip.left() || std::min(x0, x1) > clip.right() || std::max(y0, y1) < clip.top() ||
            std::min(y0, y1) > clip.bottom()) {
            phase += steps;
            return;
        }
        bool includeEnd = false;
        if (steps > kLongLine) {
            double ax = double(x0), ay = double(y0), bx = double(x1), by = double(y1);
            if (!ClipLong(ax, ay, bx, by))
                return;
            const int64_t nx1 = std::llround(bx), ny1 = std::llround(by);
            // When the clip moved the end, the new end is an inner pixel of the line and has to be
            // plotted; an end that did not move is left out as usual.
            includeEnd = nx1 != x1 || ny1 != y1;
            x0 = std::llround(ax), y0 = std::llround(ay), x1 = nx1, y1 = ny1;
        }
        StepLine(x0, y0, x1, y1, includeEnd, [this](int64_t x, int64_t y) { Plot(x, y); });
    }

    // A solid line with both ends inside the clip needs no test of its pixels: they are those
    // Line would plot.
    template <bool Xor> void PolylineSolid(const utPixelPoint* points, int count)
    {
        // Needs at least one point, since points[0] is read before the loop; DrawPolyline lets no
        // fewer than two through.
        const QRgb value = Xor ? (colour & 0x00FFFFFFu) : colour;
        const kcPixelLines pixels{bits, stride, clip.left(), clip.top(), clip.right(), clip.bottom()};
        // In a clip no larger than kLongLine, a line with both ends inside is never long enough
        // for Line to cut it, so the direct path and Line agree. In a larger clip every segment
        // goes through Line.
        const bool shortLines = clip.width() <= kLongLine && clip.height() <= kLongLine;
        const auto inside = [&](const utPixelPoint& p) {
            return shortLines && p.x >= clip.left() && p.x <= clip.right() && p.y >= clip.top() && p.y <= clip.bottom();
        };
        bool fromInside = inside(points[0]);
        for (int i = 1; i < count; ++i) {
            const bool toInside = inside(points[i]);
            if (fromInside && toInside)
                pixels.LineInside<Xor>(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y, value);
            else
                Line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
            // The end of this segment is the start of the next, so each point is tested once.
            fromInside = toInside;
        }
    }

    // With several parts (a pan's two strips) or the dotted pen every line goes through Line.
    void Polyline(const utPixelPoint* points, int count)
    {
        if (!dotted && parts->size() < 2) {
            if (xorMode)
                PolylineSolid<true>(points, count);
            else
                PolylineSolid<false>(points, count);
            return;
        }
        for (int i = 1; i < count; ++i)
            Line(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
};

// Translates Qt's button and modifier state into the kcMouseKeys bits the view's handlers take.
uint32_t MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    uint32_t flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= kcMouseKeys::LeftButton;
    if (buttons & Qt::RightButton)
        flags |= kcMouseKeys::RightButton;
    if (buttons & Qt::MiddleButton)
        flags |= kcMouseKeys::MiddleButton;
    if (modifiers & Qt::ShiftModifier)
        flags |= kcMouseKeys::Shift;
    if (modifiers & Qt::ControlModifier)
        flags |= kcMouseKeys::Control;
    return flags;
}

} // namespace

CadSurfaceView::CadSurfaceView(QWidget* parent) : QAbstractScrollArea(parent), m_font("Times New Roman")
{
    setObjectName(QStringLiteral("View2d"));
    m_font.setPixelSize(12);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    // paintEvent covers the whole exposed area with the picture, so Qt need not erase the
    // background first, which would flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    for (const bool vertical : {false, true}) {
        QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
        // The bars stay at 0..0 until the view sets them through SetScrollBar. User actions are
        // taken from actionTriggered, which setValue does not emit, so the view's own settings do
        // not come back as scrolling.
        bar->setRange(0, 0);
        bar->setPageStep(1000);
        connect(bar, &QScrollBar::actionTriggered, this,
                [this, vertical](int action) { OnScrollAction(vertical, action); });
    }
    m_view.SetSurface(this);
    m_view.SetFocusTaker([this] { setFocus(Qt::OtherFocusReason); });
    // The rulers take the viewport's margins; a press on one pulls a guide out of it.
    setViewportMargins(m_rulers.LeftMargin(), m_rulers.TopMargin(), 0, 0);
    m_rulers.SetLabelFont(m_font);
    m_rulers.WatchViewport(*viewport());
    m_rulers.SetMouseHandler([this](kcRulerBar::MouseKind kind, bool horizontal, const QMouseEvent& event, QPoint p) {
        OnRulerMouse(kind, horizontal, event, p);
    });
}

CadSurfaceView::~CadSurfaceView()
{
    // The document is let go while the surface is still set; after that the view loses its pointer
    // to this object and the focus callback that captured it.
    m_view.SetDocument(nullptr);
    m_view.SetSurface(nullptr);
    m_view.SetFocusTaker({});
}

// -- The picture.

void CadSurfaceView::ResizePicture(int width, int height)
{
    if (width == m_image.width() && height == m_image.height())
        return;
    // Pixels lent to the view point into the old image, which the next assignment may free, so
    // they are withdrawn first. An unchanged size returns above and keeps the picture.
    m_view.SetPixelLines(nullptr);
    m_image = width > 0 && height > 0 ? QImage(width, height, QImage::Format_RGB32) : QImage();
    if (!m_image.isNull())
        m_image.fill(Qt::white);
    // The view learns the new size before everything is marked invalid, and the drawing itself
    // waits for the next paint. A width or height of 0 leaves a null image, which PaintPending and
    // the drawing calls skip.
    m_view.OnSize(width, height);
    InvalidateAll(true);
    m_rulers.PaintRulers();
}

// The area drawing may touch, in the coordinates of Target(). The cases go by precedence: an
// offscreen picture wins even inside a paint, then the parts being painted, then the whole buffer
// or picture.
QRect CadSurfaceView::Clip() const
{
    if (m_offscreenActive)
        return m_offscreen.rect();
    // While painting: the parts' bounds within the target, taken when the paint began.
    if (m_painting)
        return m_paintClip;
    return (m_buffered && !m_bufferInPlace ? m_buffer : m_image).rect();
}

// Empty unless a paint is going on in the picture. The empty list is static because callers keep a
// reference or pointer to the result.
const std::vector<QRect>& CadSurfaceView::ClipParts() const
{
    static const std::vector<QRect> none;
    return m_painting && !m_offscreenActive ? m_paintParts : none;
}

void CadSurfaceView::ClipPainter(QPainter& painter) const
{
    // Two or more parts need a region, since their common bounds also cover pixels between them
    // that must stay as they are.
    if (!ClipParts().empty() && m_paintParts.size() > 1) {
        QRegion region;
        for (const QRect& part : m_paintParts)
            region += part;
        painter.setClipRegion(region);
    } else {
        painter.setClipRect(Clip());
    }
}

void CadSurfaceView::PaintPending()
{
    if (m_invalid.isEmpty() || m_image.isNull())
        return;
    const QRegion invalid = m_invalid & QRegion(m_image.rect());
    // Emptied before the drawing starts, so that anything invalidated while the view draws stays
    // pending for the next paint and is not lost.
    m_invalid = QRegion();
    // One drawing of the job for all the parts (a pan's two strips); many parts as their bounds.
    m_paintParts.assign(invalid.begin(), invalid.end());
    m_paintClip = invalid.boundingRect();
    // Each extra part adds a test to the pixels Line plots, so five or more are painted as one
    // rectangle. That repaints some valid pixels but no longer needs the region.
    if (m_paintParts.size() > 4)
        m_paintParts = {m_paintClip};
    m_paintClip &= Target().rect();
    // Has to be set before LendPixels, which lends nothing outside a paint; it also makes Clip()
    // and ClipParts() answer with the parts.
    m_painting = true;
    if (m_view.GetCadDocument()) {
        std::vector<utPixelRect> parts;
        // Back to rectangles that leave out right and bottom: a part covering columns 0 to 9 is
        // passed as 0 and 10.
        for (const QRect& r : m_paintParts)
            parts.push_back({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
        // Takes the pixels back at the end of this block, while m_painting is still true and even
        // if OnDraw throws, so the view keeps no pointer into the image after the paint.
        struct Lent {
            CadSurfaceView& surface;
            ~Lent() { surface.LendPixels(false); }
        } lent{*this};
        LendPixels(true);
        m_view.OnDraw(&parts);
    } else
        FillParts(m_paintClip, 0xFFFFFFFFu);
    m_painting = false;
    m_paintClip = QRect();
    m_paintParts.clear();
    m_rulers.PaintRulers();
}

void CadSurfaceView::Shown()
{
    // Asks for the picture to be copied to the window. Inside a paint this would only queue
    // another paint event, and an offscreen picture does not appear in the window.
    if (!m_painting && !m_offscreenActive)
        viewport()->update();
}

void CadSurfaceView::LendPixels(bool lend)
{
    // Lines need the pixels alone while one part of the picture itself is painted.
    QImage& target = Target();
    const QRect& clip = m_paintClip;
    // The direct pixels know one rectangle only, so they are not lent for several parts, and the
    // size limit is the one under which lines need no cutting. With lend false this withdraws
    // whatever was lent.
    lend = lend && m_painting && !m_offscreenActive && m_paintParts.size() < 2 && !clip.isEmpty() &&
           clip.width() <= kLongLine && clip.height() <= kLongLine;
    // The writable bits() first gives the image its own copy if it shares its data, so the pointer
    // holds only until the image is replaced or shared again.
    uint32_t* const bits = lend ? reinterpret_cast<uint32_t*>(target.bits()) : nullptr;
    if (!bits) {
        m_view.SetPixelLines(nullptr);
        return;
    }
    m_lines.bits = bits;
    m_lines.stride = target.bytesPerLine() / 4;
    m_lines.left = clip.left(), m_lines.top = clip.top(), m_lines.right = clip.right(), m_lines.bottom = clip.bottom();
    // Brings colour and pen state up to date before the view gets m_lines; later SetPen and
    // SetXorMode calls refresh them in place.
    PenChanged();
    m_view.SetPixelLines(&m_lines);
}

void CadSurfaceView::PenChanged()
{
    m_lines.colour = ToRgb(m_penColour);
    // Plain lines only: a dotted pen needs the running phase and xor needs the old pixel.
    m_lines.solid = !m_penDotted && !m_xor;
}

void CadSurfaceView::paintEvent(QPaintEvent* event)
{
    // Drawn into the picture before a painter opens on the viewport. Only m_image is copied, so
    // drawing in a separate buffer stays out of sight until EndBuffer.
    PaintPending();
    QPainter painter(viewport());
    painter.drawImage(event->rect(), m_image, event->rect());
}

void CadSurfaceView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The picture takes the viewport's size, without scroll bars and rulers, so image and viewport
    // pixels match one to one.
    ResizePicture(viewport()->width(), viewport()->height());
    m_rulers.Layout(viewport()->geometry());
}

// -- kcDrawSurface.

void CadSurfaceView::SetPen(uint32_t colour, bool dotted)
{
    m_penColour = colour;
    m_penDotted = dotted;
    PenChanged();
}

void CadSurfaceView::SetXorMode(bool on)
{
    m_xor = on;
    PenChanged();
}

void CadSurfaceView::SetBrush(uint32_t colour) { m_brushColour = colour; }

void CadSurfaceView::DrawPolyline(const utPixelPoint* points, int count)
{
    // A single point has no segment and draws nothing.
    if (count < 2)
        return;
    QImage& target = Target();
    uint32_t* const bits = reinterpret_cast<uint32_t*>(target.bits()); // none for a null picture
    if (!bits)
        return;
    // A new writer for each call, so the dotted pattern starts afresh with every polyline.
    LineWriter writer{bits, target.bytesPerLine() / 4, Clip(), &ClipParts(), ToRgb(m_penColour), m_xor, m_penDotted};
    writer.Polyline(points, count);
    Shown();
}

namespace {

// A painter on the target as the surface's state says: aliased, inverting when asked.
void Prepare(QPainter& painter, bool xorMode)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    // Needs exact, unsmoothed pixels: the same shape drawn twice then restores the picture.
    if (xorMode)
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
}

QPen MakePen(uint32_t colour, bool dotted)
{
    // Width 0 is Qt's cosmetic pen, one pixel wide under any transform; its dashes count in
    // pixels.
    QPen pen(QColor::fromRgb(ToRgb(colour)), 0);
    if (dotted)
        pen.setDashPattern({2, 2});
    return pen;
}

// Points far off the window brought within reach of the painter's arithmetic: the view bounds
// them at 2^30; this keeps their direction and stays far outside any window.
QPoint Near(const utPixelPoint& p)
{
    constexpr int32_t bound = 1 << 22;
    return {std::clamp(p.x, -bound, bound), std::clamp(p.y, -bound, bound)};
}

} // namespace

void CadSurfaceView::DrawPolygon(const utPixelPoint* points, int count)
{
    QImage& target = Target();
    if (count < 2 || target.isNull())
        return;
    QPolygon polygon(count);
    // drawPolygon joins the last point to the first, so the caller need not repeat it, and fills
    // the inside with the brush.
    for (int i = 0; i < count; ++i)
        polygon[i] = Near(points[i]);
    QPainter painter(&target);
    Prepare(painter, m_xor);
    ClipPainter(painter);
    painter.setPen(MakePen(m_penColour, m_penDotted));
    painter.setBrush(QColor::fromRgb(ToRgb(m_brushColour)));
    painter.drawPolygon(polygon);
    Shown();
}

// Writes the colour straight into the rows and ignores xor mode.
void CadSurfaceView::FillParts(const QRect& rect, QRgb rgb)
{
    QImage& target = Target();
    const std::vector<QRect>& parts = ClipParts();
    const auto fill = [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(target.scanLine(y)) + r.left(), r.width(), rgb);
    };
    // The rows are written with no further test, so this cut to the clip is what keeps the writes
    // inside the image. With two or more parts each is cut again, leaving the gap between them
    // untouched.
    const QRect bounded = rect & Clip();
    if (parts.size() < 2)
        fill(bounded);
    else
        for (const QRect& part : parts)
            fill(bounded & part);
}

void CadSurfaceView::FillRectangle(const utPixelRect& rect, uint32_t colour)
{
    if (Target().isNull())
        return;
    FillParts(ToQRect(rect), ToRgb(colour));
    Shown();
}

void CadSurfaceView::DrawEllipse(const utPixelRect& rect)
{
    QImage& target = Target();
    // An empty or inverted rectangle draws nothing.
    if (target.isNull() || rect.right - rect.left < 1 || rect.bottom - rect.top < 1)
        return;
    const QPoint a = Near({rect.left, rect.top}), b = Near({rect.right - 1, rect.bottom - 1});
    QPainter painter(&target);
    Prepare(painter, m_xor);
    ClipPainter(painter);
    painter.setPen(MakePen(m_penColour, m_penDotted));
    painter.setBrush(QColor::fromRgb(ToRgb(m_brushColour)));
    // Qt's outline reaches one pixel beyond the size it is given, so the size is one less than the
    // rectangle's: for 0 to 10, a is 0, b is 9, the size is 9 and columns 0 to 9 are covered.
    painter.drawEllipse(QRect(a, QSize(b.x() - a.x(), b.y() - a.y())));
    Shown();
}

// Uses the font and metrics of DrawTextLine, so the size returned is that of the white box drawn
// there behind opaque text.
utPixelSize CadSurfaceView::MeasureText(const std::string& line)
{
    const QFontMetrics metrics(m_font);
    return {metrics.horizontalAdvance(QString::fromStdString(line)), metrics.height()};
}

void CadSurfaceView::DrawTextLine(int32_t x, int32_t y, const std::string& line, uint32_t colour, bool transparent)
{
    QImage& target = Target();
    if (target.isNull() || line.empty())
        return;
    QPainter painter(&target);
    // Text is drawn normally even in xor mode.
    Prepare(painter, false);
    ClipPainter(painter);
    painter.setFont(m_font);
    const QString text = QString::fromStdString(line);
    const QFontMetrics metrics(m_font);
    if (!transparent)
        painter.fillRect(QRect(x, y, metrics.horizontalAdvance(text), metrics.height()), Qt::white);
    painter.setPen(QColor::fromRgb(ToRgb(colour)));
    // y is the top of the line but Qt places text by its baseline, hence the ascent: with y = 20
    // and an ascent of 11 the baseline is at 31.
    painter.drawText(QPoint(x, y + metrics.ascent()), text);
    Shown();
}

void CadSurfaceView::ReadPixels(const utPixelRect& rect, std::vector<uint32_t>& out)
{
    out.clear();
    const QImage& target = Target();
    const QRect r = ToQRect(rect);
    // All or nothing: a rectangle that reaches outside the target is not cut down, and out stays
    // empty.
    if (r.isEmpty() || !target.rect().contains(r))
        return;
    out.reserve(size_t(r.width()) * size_t(r.height()));
    // Rows from the top, each without the padding an image row may have. WritePixels takes the
    // same layout, so what was read can be put back with the same rectangle.
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(target.constScanLine(y)) + r.left();
        out.insert(out.end(), row, row + r.width());
    }
}

void CadSurfaceView::WritePixels(const utPixelRect& rect, const uint32_t* pixels)
{
    QImage& target = Target();
    const QRect r = ToQRect(rect);
    // pixels must hold width times height values, as the count cannot be checked here. The clip,
    // the paint parts and xor mode play no role.
    if (!pixels || r.isEmpty() || !target.rect().contains(r))
        return;
    for (int y = r.top(); y <= r.bottom(); ++y, pixels += r.width())
        std::memcpy(reinterpret_cast<QRgb*>(target.scanLine(y)) + r.left(), pixels, size_t(r.width()) * 4);
    Shown();
}

// Moves the target's contents by (dx, dy). The strips uncovered keep their old pixels and are not
// invalidated here, so the caller has to have them redrawn. A shift of the full width or height
// leaves nothing to keep and does nothing.
void CadSurfaceView::Scroll(int32_t dx, int32_t dy)
{
    QImage& target = Target();
    const int w = target.width(), h = target.height();
    if (target.isNull() || (dx == 0 && dy == 0) || std::abs(dx) >= w || std::abs(dy) >= h)
        return;
    const int columns = w - std::abs(dx);
    // The first column read and the first written. With w = 100, dx = 5 moves 95 columns from 0 to
    // 5, and dx = -5 moves 95 columns from 5 to 0.
    const int from = dx > 0 ? 0 : -dx, to = dx > 0 ? dx : 0;
    uchar* bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    const auto move = [&](int y) {
        // memmove because source and destination overlap within one row when dy is 0.
        std::memmove(bits + (y + dy) * stride + to * 4, bits + y * stride + from * 4, size_t(columns) * 4);
    };
    // Rows in the order that never reads a row already written.
    if (dy > 0)
        for (int y = h - 1 - dy; y >= 0; --y)
            move(y);
    else
        for (int y = -dy; y < h; ++y)
            move(y);
    Shown();
}

void CadSurfaceView::InvalidateRect(const utPixelRect& rect, bool)
{
    if (m_offscreenActive)
        return;
    const QRect r = ToQRect(rect) & m_image.rect();
    if (r.isEmpty())
        return;
    // Areas add up here, cut to the picture, until PaintPending draws them; the second argument
    // has no effect.
    m_invalid += r;
    viewport()->update(r);
}

void CadSurfaceView::InvalidateAll(bool)
{
    if (m_offscreenActive)
        return;
    // Replaces the gathered region, since the whole picture contains it.
    m_invalid = QRegion(m_image.rect());
    viewport()->update();
}

void CadSurfaceView::UpdateNow()
{
    // The picture is up to date on return, but update() only queues the copy to the window.
    PaintPending();
    viewport()->update();
}

void CadSurfaceView::BeginBuffer()
{
    // Buffers do not nest: a second begin is ignored, and the first EndBuffer ends the buffering.
    if (m_buffered || m_offscreenActive)
        return;
    m_buffered = true;
    // The picture is not shown while the invalid parts are drawn: it is its own buffer then.
    m_bufferInPlace = m_painting;
    if (!m_bufferInPlace)
        m_buffer = m_image; // shared until the first drawing copies it
}

void CadSurfaceView::EndBuffer()
{
    if (!m_buffered || m_offscreenActive)
        return;
    if (m_bufferInPlace) {
        m_buffered = m_bufferInPlace = false;
        return;
    }
    m_buffered = false;
    // With nothing drawn since BeginBuffer both images still share the same pixels and the swap
    // changes nothing visible.
    m_image.swap(m_buffer); // the whole copy back in one step
    m_buffer = QImage();
    Shown();
}

void CadSurfaceView::SetScrollBar(bool vertical, int32_t page, int32_t position)
{
    if (m_offscreenActive)
        return;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    // With its signals blocked, the scroll area does not take the new range and value for
    // scrolling of its own.
    const QSignalBlocker blocker(bar);
    // The bar works in thousandths of the whole range. A page of 250 gives the range 0..750, so a
    // position of 900 is held at 750; a page of 1000 leaves nothing to scroll.
    page = std::clamp(page, 1, 1000);
    bar->setRange(0, 1000 - page);
    bar->setPageStep(page);
    bar->setValue(std::clamp(position, 0, 1000 - page));
    m_rulers.PaintRulers();
}

bool CadSurfaceView::BeginOffscreen(int32_t width, int32_t height)
{
    // One offscreen picture at a time. On false nothing has changed and drawing still goes to the
    // window's picture.
    if (m_offscreenActive || width < 1 || height < 1)
        return false;
    m_offscreen = QImage(width, height, QImage::Format_RGB32);
    if (m_offscreen.isNull())
        return false;
    m_offscreen.fill(Qt::white);
    m_offscreenActive = true;
    // The view may hold pixels of the picture being painted, and its lines would go there instead
    // of into the offscreen one.
    LendPixels(false);
    return true;
}

std::vector<uint32_t> CadSurfaceView::EndOffscreen()
{
    std::vector<uint32_t> pixels;
    if (!m_offscreenActive)
        return pixels;
    // Cleared first, because LendPixels lends nothing while it is set. Outside a paint the call
    // that follows only withdraws.
    m_offscreenActive = false;
    LendPixels(true); // again, when drawn off the window inside a paint
    pixels.reserve(size_t(m_offscreen.width()) * size_t(m_offscreen.height()));
    for (int y = 0; y < m_offscreen.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(m_offscreen.constScanLine(y));
        pixels.insert(pixels.end(), row, row + m_offscreen.width());
    }
    m_offscreen = QImage();
    return pixels;
}

// Both bars use the same kcScrollAction values, so LineUp also means one step left.
void CadSurfaceView::OnScrollAction(bool vertical, int action)
{
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    kcScrollAction what = kcScrollAction::Other;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: what = kcScrollAction::LineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: what = kcScrollAction::LineDown; break;
    case QAbstractSlider::SliderPageStepSub: what = kcScrollAction::PageUp; break;
    case QAbstractSlider::SliderPageStepAdd: what = kcScrollAction::PageDown; break;
    case QAbstractSlider::SliderMove: what = kcScrollAction::ThumbTrack; break;
    default: break;
    }
    // The view sets the bar itself, slider position too, so the slider's own step is not taken.
    m_view.OnScroll(vertical, what, bar->sliderPosition());
}

utPixelPoint CadSurfaceView::GetCursorPos()
{
    // In viewport pixels, and negative or past the size when the cursor is outside.
    const QPoint p = viewport()->mapFromGlobal(QCursor::pos());
    return {p.x(), p.y()};
}

utPixelPoint CadSurfaceView::ClientToScreen(const utPixelPoint& pixel)
{
    const QPoint global = viewport()->mapToGlobal(QPoint(pixel.x, pixel.y));
    return {global.x(), global.y()};
}

void CadSurfaceView::SetMouseCapture(bool captured)
{
    // Qt lets only a visible widget grab the mouse, so a request is dropped while the viewport is
    // hidden.
    if (!viewport()->isVisible())
        return;
    if (captured)
        viewport()->grabMouse();
    else
        viewport()->releaseMouse();
}

void CadSurfaceView::SetCursorShape(int cursor)
{
    // The system's cursors by their ids; the program's own cursor pictures are a cross for now.
    Qt::CursorShape shape = Qt::CrossCursor;
    switch (cursor) {
    case 32512: shape = Qt::ArrowCursor; break;
    case 32642: shape = Qt::SizeFDiagCursor; break;
    case 32643: shape = Qt::SizeBDiagCursor; break;
    case 32644: shape = Qt::SizeHorCursor; break;
    case 32645: shape = Qt::SizeVerCursor; break;
    case 32646: shape = Qt::SizeAllCursor; break;
    default: break;
    }
    viewport()->setCursor(shape);
}

// -- Events.

void CadSurfaceView::mousePressEvent(QMouseEvent* event)
{
    const uint32_t flags = MouseKeys(event->buttons(), event->modifiers());
    const QPoint p = event->position().toPoint();
    switch (event->button()) {
    case Qt::LeftButton: m_view.OnLButtonDown(flags, p.x(), p.y()); break;
    case Qt::RightButton: m_view.OnRButtonDown(flags, p.x(), p.y()); break;
    case Qt::MiddleButton: m_view.OnMButtonDown(flags, p.x(), p.y()); break;
    default: break;
    }
}

void CadSurfaceView::mouseReleaseEvent(QMouseEvent* event)
{
    // On a release, buttons() no longer holds the button just let go; event->button() names it.
    const uint32_t flags = MouseKeys(event->buttons(), event->modifiers());
    const QPoint p = event->position().toPoint();
    switch (event->button()) {
    case Qt::LeftButton: m_view.OnLButtonUp(flags, p.x(), p.y()); break;
    case Qt::RightButton: m_view.OnRButtonUp(flags, p.x(), p.y()); break;
    case Qt::MiddleButton: m_view.OnMButtonUp(flags, p.x(), p.y()); break;
    default: break;
    }
}

void CadSurfaceView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const uint32_t flags = MouseKeys(event->buttons(), event->modifiers());
    const QPoint p = event->position().toPoint();
    // Qt sends this in place of the second press of a quick pair. A middle double click is passed
    // on as another press, so the view gets a press for each release.
    if (event->button() == Qt::LeftButton)
        m_view.OnLButtonDblClk(flags, p.x(), p.y());
    else if (event->button() == Qt::RightButton)
        m_view.OnRButtonDblClk(flags, p.x(), p.y());
    else if (event->button() == Qt::MiddleButton)
        m_view.OnMButtonDown(flags, p.x(), p.y());
}

void CadSurfaceView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    m_view.OnMouseMove(MouseKeys(event->buttons(), event->modifiers()), p.x(), p.y());
}

void CadSurfaceView::OnRulerMouse(kcRulerBar::MouseKind kind, bool horizontal, const QMouseEvent& event, QPoint p)
{
    const uint32_t flags = MouseKeys(event.buttons(), event.modifiers());
    switch (kind) {
    case kcRulerBar::MouseKind::Press:
        // The top ruler gives a horizontal guide, the left one a vertical guide.
        if (event.button() == Qt::LeftButton)
            m_view.StartGuideDrag(!horizontal, {p.x(), p.y()});
        break;
    // A widget pressed on keeps receiving the mouse in Qt, so the ruler passes on the moves and
    // the release that end a guide drag begun on it.
    case kcRulerBar::MouseKind::Move: m_view.OnMouseMove(flags, p.x(), p.y()); break;
    case kcRulerBar::MouseKind::Release:
        if (event.button() == Qt::LeftButton)
            m_view.OnLButtonUp(flags, p.x(), p.y());
        break;
    }
}

void CadSurfaceView::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    // A purely sideways turn has no vertical part and does not reach the view. An ordinary wheel
    // notch is 120.
    if (delta == 0)
        return;
    const QPoint p = event->position().toPoint();
    m_view.OnMouseWheel(MouseKeys(event->buttons(), event->modifiers()), delta, p.x(), p.y());
    event->accept();
}

void CadSurfaceView::keyPressEvent(QKeyEvent* event)
{
    const uint32_t key = static_cast<uint32_t>(VirtualKeyOfQtKey(event->key()));
    // A key without a virtual key code goes to the base class. The others end with the view, so
    // the arrow keys do not also scroll the area.
    if (key == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    uint32_t flags = 0;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= kcMouseKeys::Shift;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= kcMouseKeys::Control;
    // The second argument separates a first press (1) from the repeats of a held key (2).
    m_view.OnKeyDown(key, event->isAutoRepeat() ? 2 : 1, flags);
}

// -- Files dropped from the shell.

namespace {

// The dropped URLs as local file names; a URL that is no local file counts as an empty name, so
// that the drop is refused.
std::vector<std::string> DroppedFiles(const QMimeData* data)
{
    std::vector<std::string> files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls())
        files.push_back(url.isLocalFile() ? url.toLocalFile().toStdString() : std::string());
    return files;
}

} // namespace

void CadSurfaceView::dragEnterEvent(QDragEnterEvent* event)
{
    if (kcCadView::CanDrop(DroppedFiles(event->mimeData()))) {
        // Copy is set whatever the source proposed, so the source is not told to move its files
        // away.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CadSurfaceView::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt asks again as the cursor moves, so the files are tested with the same rule as on entry.
    if (kcCadView::CanDrop(DroppedFiles(event->mimeData()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void CadSurfaceView::dropEvent(QDropEvent* event)
{
    const std::vector<std::string> files = DroppedFiles(event->mimeData());
    if (!kcCadView::CanDrop(files)) {
        event->ignore();
        return;
    }
    const QPoint at = event->position().toPoint();
    // The view has the keyboard before OnDrop runs. The drop is accepted only if OnDrop returns
    // true, whatever the drag events answered.
    setFocus();
    if (m_view.OnDrop(files, {at.x(), at.y()}, event->modifiers().testFlag(Qt::ShiftModifier))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}
