/*
 * Paints the position form's picture of the model in a Qt widget, leaving what is drawn to the
 * form. A paint finds the form through the widget's parent windows, gives its
 * uiModelZPositionControl the client size and hands it a PainterSurface, which turns pens,
 * brushes, shapes and fills into QPainter calls. The drawing thus runs inside paintEvent, while
 * the painter is open. In the other direction, the picture's invalidateInParent callback, set on a
 * resize, asks the widget for a repaint.
 */
#include "forms/toolpath/qt/QtModelZPicture.h"

#include <QPainter>
#include <QPolygon>

#include "app/qt/FormWindow.h"
#include "app/qt/QtColourRef.h"
#include "forms/toolpath/ToolpathPosForm.h"
#include "forms/toolpath/uiModelZPositionControl.h"
#include "foundation/services/kcDrawSurface.h"

namespace {

// The drawing calls the picture makes, over a painter; the view's other needs do nothing here.
class PainterSurface : public kcDrawSurface {
public:
    explicit PainterSurface(QPainter& painter) : m_painter(painter) {}
    void SetPen(uint32_t colour, bool dotted) override
    {
        m_painter.setPen(QPen(QColorOfRef(colour), 1, dotted ? Qt::DotLine : Qt::SolidLine));
    }
    void SetBrush(uint32_t colour) override { m_painter.setBrush(QColorOfRef(colour)); }
    void SetXorMode(bool) override {}
    void DrawPolyline(const utPixelPoint* points, int count) override
    {
        m_painter.drawPolyline(Polygon(points, count));
    }
    void DrawPolygon(const utPixelPoint* points, int count) override { m_painter.drawPolygon(Polygon(points, count)); }
    void FillRectangle(const utPixelRect& rect, uint32_t colour) override
    {
        // The right and bottom edges lie outside the fill: {10, 5, 30, 15} becomes a QRect at (10,
        // 5), 20 wide and 10 high.
        m_painter.fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                           QColorOfRef(colour));
    }
    void DrawEllipse(const utPixelRect& rect) override
    {
        m_painter.drawEllipse(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
    }
    utPixelSize MeasureText(const std::string&) override { return {}; }
    void DrawTextLine(int32_t, int32_t, const std::string&, uint32_t, bool) override {}
    void ReadPixels(const utPixelRect&, std::vector<uint32_t>& out) override { out.clear(); }
    void WritePixels(const utPixelRect&, const uint32_t*) override {}
    void Scroll(int32_t, int32_t) override {}
    void InvalidateRect(const utPixelRect&, bool) override {}
    void InvalidateAll(bool) override {}
    void UpdateNow() override {}
    void BeginBuffer() override {}
    void EndBuffer() override {}
    void SetScrollBar(bool, int32_t, int32_t) override {}
    utPixelPoint GetCursorPos() override { return {}; }
    void SetMouseCapture(bool) override {}

private:
    static QPolygon Polygon(const utPixelPoint* points, int count)
    {
        QPolygon polygon;
        for (int i = 0; i < count; ++i)
            polygon << QPoint(points[i].x, points[i].y);
        return polygon;
    }
    QPainter& m_painter;
};

} // namespace

QtModelZPicture::QtModelZPicture(QWidget* parent) : QWidget(parent) {}

void QtModelZPicture::Register()
{
    FormWindow::RegisterCustomControl(
        "uiModelZPositionControl",
        [](const utDialogControl&, QWidget* parent) -> QWidget* { return new QtModelZPicture(parent); });
}

uiModelZPositionControl* QtModelZPicture::Picture() const
{
    // The widget may sit several levels below its window, so the walk climbs the parents to the
    // nearest FormWindow and stops there, even when that window's form is no ToolpathPosForm; the
    // caller then gets null.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (auto* window = dynamic_cast<FormWindow*>(w)) {
            auto* form = dynamic_cast<ToolpathPosForm*>(window->Form());
            return form ? &form->ModelZControl() : nullptr;
        }
    return nullptr;
}

void QtModelZPicture::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (uiModelZPositionControl* picture = Picture()) {
        picture->SetClientRect({0, 0, width(), height()});
        picture->invalidateInParent = [this] { update(); };
    }
}

void QtModelZPicture::paintEvent(QPaintEvent*)
{
    uiModelZPositionControl* picture = Picture();
    if (!picture)
        return;
    // Set again here, so the drawing uses the current size even when the form could not be reached
    // at the last resize.
    picture->SetClientRect({0, 0, width(), height()});
    QPainter painter(this);
    PainterSurface surface(painter);
    picture->DrawItem(surface);
}
