/*
 * Paints a themed group box with QPainter, either in a widget of its own or on a painter that a
 * caller hands in. The caption is measured in the box's font, the box's Layout turns those sizes
 * into rectangles, and the parts it reports are drawn from back to front with the caption text
 * last. The widget and the box point at each other, so whichever goes first has to clear the
 * other's pointer. The owner form's images come after the box, on the same painter.
 */
#include "app/qt/QtXPGroupBox.h"

#include <QPainter>

#include "app/qt/QtColourRef.h"
#include "foundation/services/utTaskPanelDlg.h"

namespace {

// A rectangle's outline and fill over exactly the pixels [left, right) x [top, bottom), as the
// old drawing calls cover them.
QRectF Outline(const utRect& r) { return QRectF(r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1); }

QRect Inside(const utRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// The form's images as its group box paints them.
class BoxImagePainter : public utIFormPainter {
public:
    explicit BoxImagePainter(QPainter& painter) : m_painter(painter) {}
    // Nothing is filled here, since a fill would cover the box that was painted just before the
    // images.
    void FillBackground(std::uint32_t) override {}
    void DrawImage(const utAlphaBitmap& bitmap, int x, int y) override
    {
        // The image wraps the bitmap's pixels without copying them, 4 bytes a pixel, so it must
        // not outlive this call.
        const QImage image(reinterpret_cast<const uchar*>(bitmap.pixels.data()), bitmap.width, bitmap.height,
                           bitmap.width * 4, QImage::Format_ARGB32);
        m_painter.drawImage(x, y, image);
    }

private:
    QPainter& m_painter;
};

} // namespace

QFont XPGroupBoxFont(const utXPGroupBox& box, const QFont& base)
{
    QFont result = base;
    const utXPGroupBoxFont& f = box.GetFont();
    if (!f.face.empty())
        result.setFamily(QString::fromStdString(f.face));
    if (f.pointSize > 0)
        result.setPointSize(f.pointSize);
    // Only two weights come out: 700 and above is bold, so 600 is painted normal. Weight, italic
    // and underline replace the base font's own, while an empty face or a size of 0 keeps the
    // base's.
    result.setWeight(f.weight >= 700 ? QFont::Bold : QFont::Normal);
    result.setItalic(f.italic);
    result.setUnderline(f.underline);
    return result;
}

void PaintXPGroupBox(QPainter& painter, const utXPGroupBox& box, const QSize& size, const QFont& base)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QFont font = XPGroupBoxFont(box, base);
    painter.setFont(font);
    const QString caption = QString::fromStdString(box.PaintedCaption());
    const QFontMetrics metrics(font);
    const int textWidth = caption.isEmpty() ? 0 : metrics.horizontalAdvance(caption);
    const int textHeight = caption.isEmpty() ? 0 : metrics.height();
    const utXPGroupBoxLayout layout = box.Layout(size.width(), size.height(), textWidth, textHeight);
    const QPen border(QColorOfRef(box.GetBorderColour()), 1);
    const QColor client = QColorOfRef(box.GetClientBackground());
    // drawRoundedRect takes radii, so the corner's width is halved, in floating point so that an
    // odd 5 gives 2.5.
    const double corner = utXPGroupBox::kCorner / 2.0;
    if (layout.hasPanel) {
        painter.setPen(border);
        painter.setBrush(QColorOfRef(layout.panelFill));
        painter.drawRoundedRect(Outline(layout.area), corner, corner);
    }
    if (layout.hasClient) {
        painter.setPen(border);
        painter.setBrush(client);
        if (layout.clientRounded) {
            painter.drawRoundedRect(Outline(layout.client), corner, corner);
            // Square upper corners: the patch's inside takes the client colour, its top and
            // sides the border's.
            const utRect& top = layout.squareTop;
            // The fill leaves out the top row and both side columns for the border, but reaches
            // the patch's last row, so that no line parts it from the client below. A patch 10
            // wide and 5 high gets a fill of 8 by 4.
            painter.fillRect(QRect(top.left + 1, top.top + 1, top.Width() - 2, top.Height() - 1), client);
            painter.fillRect(QRect(top.left, top.top, top.Width(), 1), border.color());
            painter.fillRect(QRect(top.left, top.top, 1, top.Height()), border.color());
            painter.fillRect(QRect(top.right - 1, top.top, 1, top.Height()), border.color());
        } else {
            painter.drawRect(Outline(layout.client));
        }
    }
    if (layout.hasFrame) {
        painter.setPen(border);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(Outline(layout.frame), corner, corner);
        // The caption covers the frame's line where it sits.
        painter.fillRect(Inside(layout.caption), QColorOfRef(box.GetCaptionBackground()));
    }
    if (!caption.isEmpty()) {
        painter.setPen(QColorOfRef(box.GetCaptionTextColour()));
        painter.drawText(Inside(layout.caption),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, caption);
    }
    painter.restore();
}

QtXPGroupBox::QtXPGroupBox(utXPGroupBox& box, QWidget* parent) : QWidget(parent), m_box(&box)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_box->SetWindow(this);
}

QtXPGroupBox::~QtXPGroupBox()
{
    // The pointer is null when the box went first and called SetBox with none.
    if (m_box)
        m_box->SetWindow(nullptr);
}

void QtXPGroupBox::Redraw()
{
    // repaint() paints before it returns, while the parent's updates wait for the event loop.
    repaint();
    if (QWidget* parent = parentWidget()) {
        parent->update(geometry());
        parent->update();
    }
}

void QtXPGroupBox::paintEvent(QPaintEvent*)
{
    if (!m_box)
        return;
    QPainter painter(this);
    PaintXPGroupBox(painter, *m_box, size(), font());
    if (utTaskPanelDlg* form = m_box->GetOwnerForm()) {
        BoxImagePainter images(painter);
        form->PaintImagesInBox(m_box->GetOwnerBoxId(), images);
    }
}
