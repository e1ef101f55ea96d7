#pragma once
// CadSurfaceView: the 2D drawing view's window on Qt. A scroll area whose viewport shows a
// persistent picture (a QImage the size of the viewport) that the view draws into through
// kcDrawSurface; the pen, the brush and the inverting mode persist between calls as a window's
// own device context keeps them. Invalidated parts are drawn again by the view's OnDraw before
// they are shown; paintEvent only copies the picture. Mouse, wheel, key, size and scroll-bar
// events go to the kcCadView it holds, in the framework's terms (MK_ flags, virtual-key codes,
// scroll actions over bars of 0 to 1000).
//
// Lines are drawn by our own rasteriser onto the picture's pixels, so that each line leaves out
// its last pixel, the dotted pen is our fixed pattern (2 pixels on, 2 off, carried along a
// polyline) and inverting is an exact exclusive or of the colour into the pixels. Everything
// else is drawn aliased with QPainter.

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QRegion>
#include <vector>

#include "foundation/services/kcDrawSurface.h"
#include "view2d/kcCadView.h"
#include "view2d/kcPixelLines.h"
#include "view2d/qt/kcRulerBar.h"

class QPainter;

class CadSurfaceView : public QAbstractScrollArea, public kcDrawSurface {
    Q_OBJECT
public:
    explicit CadSurfaceView(QWidget* parent = nullptr);
    ~CadSurfaceView() override;

    kcCadView& View() { return m_view; }
    // The picture as it stands (what the window shows once the invalid parts are drawn).
    const QImage& Picture() const { return m_image; }
    // Draws the invalid parts into the picture now, without a paint event.
    void PaintPending();
    // The font of the view's texts: "Times New Roman" at 12 pixels unless a test gives another.
    void SetTextFont(const QFont& font)
    {
        m_font = font;
        m_rulers.SetLabelFont(font);
    }
    // The viewport's size as the view's client size (the widget calls it on every resize).
    void ResizePicture(int width, int height);
    // The rulers round the viewport.
    kcRulerBarOrganizer& Rulers() { return m_rulers; }

    // -- kcDrawSurface.
    void SetPen(uint32_t colour, bool dotted) override;
    void SetBrush(uint32_t colour) override;
    void SetXorMode(bool on) override;
    void DrawPolyline(const utPixelPoint* points, int count) override;
    void DrawPolygon(const utPixelPoint* points, int count) override;
    void FillRectangle(const utPixelRect& rect, uint32_t colour) override;
    void DrawEllipse(const utPixelRect& rect) override;
    utPixelSize MeasureText(const std::string& line) override;
    void DrawTextLine(int32_t x, int32_t y, const std::string& line, uint32_t colour, bool transparent) override;
    void ReadPixels(const utPixelRect& rect, std::vector<uint32_t>& out) override;
    void WritePixels(const utPixelRect& rect, const uint32_t* pixels) override;
    void Scroll(int32_t dx, int32_t dy) override;
    void InvalidateRect(const utPixelRect& rect, bool erase) override;
    void InvalidateAll(bool erase) override;
    void UpdateNow() override;
    void BeginBuffer() override;
    void EndBuffer() override;
    void SetScrollBar(bool vertical, int32_t page, int32_t position) override;
    utPixelPoint GetCursorPos() override;
    utPixelPoint ClientToScreen(const utPixelPoint& pixel) override;
    void SetMouseCapture(bool captured) override;
    void SetCursorShape(int cursor) override;
    bool BeginOffscreen(int32_t width, int32_t height) override;
    std::vector<uint32_t> EndOffscreen() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // One local file of a kind the view imports is taken (copied), dropped at the cursor.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void scrollContentsBy(int, int) override {}

private:
    // The picture drawing goes into: the buffer inside BeginBuffer, else the window's picture.
    QImage& Target() { return m_offscreenActive ? m_offscreen : m_buffered && !m_bufferInPlace ? m_buffer : m_image; }
    // The part of the target drawing may touch: its bounds, and while the invalid parts are drawn
    // those parts (a pixel must lie in one of them when there are more than one).
    QRect Clip() const;
    const std::vector<QRect>& ClipParts() const;
    void ClipPainter(QPainter& painter) const;
    void FillParts(const QRect& rect, QRgb rgb);
    void OnScrollAction(bool vertical, int action);
    void OnRulerMouse(kcRulerBar::MouseKind kind, bool horizontal, const QMouseEvent& event, QPoint p);
    // Shows drawing done outside a paint.
    void Shown();
    // Lends the view the target's pixels for its solid lines while they need no more (lend), or
    // takes them back.
    void LendPixels(bool lend);
    // The lent pixels follow the pen and the inverting mode.
    void PenChanged();

    kcCadView m_view;
    kcRulerBarOrganizer m_rulers{*this, m_view}; // after the view it shows
    QImage m_image;
    QImage m_buffer;
    bool m_buffered = false;
    bool m_bufferInPlace = false; // buffered inside a paint: drawn straight into the picture
    QRegion m_invalid;
    QRect m_paintClip; // while the invalid parts are drawn: their bounds, and the parts
    std::vector<QRect> m_paintParts;
    bool m_painting = false;
    uint32_t m_penColour = 0;
    bool m_penDotted = false;
    uint32_t m_brushColour = 0x00FFFFFF;
    bool m_xor = false;
    QFont m_font;
    QImage m_offscreen; // a picture drawn off the window (previews, printing)
    bool m_offscreenActive = false;
    kcPixelLines m_lines; // lent to the view while a paint lasts
};
