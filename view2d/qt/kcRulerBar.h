#pragma once
// The rulers round the 2D view's window: a horizontal ruler along the top, a vertical one down the
// left and a corner box where they meet, in 27-pixel margins of the view's viewport (25 of ruler
// and two lines). Each ruler paints the tick list of view2d/kcRulerTicks into its own picture and
// shows it with one copy; the cursor mark is an inverted one-pixel band, moved by inverting only
// the pixels that change. A left press on a ruler pulls a new guide out of it.

#include <QFont>
#include <QImage>
#include <QWidget>
#include <functional>

#include "app/utSubclassWnd.h"
#include "view2d/kcRulerTicks.h"

class kcCadView;

class kcRulerBar : public QWidget {
    Q_OBJECT
public:
    // The ruler's depth and the margin it takes with its two lines.
    static constexpr int kDepth = 25;
    static constexpr int kMargin = kDepth + 2;
    // Mouse events on the ruler as the view's (press, move, release), in viewport pixels.
    enum class MouseKind { Press, Move, Release };
    using MouseHandler = std::function<void(MouseKind, bool horizontal, const QMouseEvent&, QPoint)>;

    kcRulerBar(QWidget* parent, kcCadView& view, bool horizontal);

    void SetLabelFont(const QFont& font) { m_font = font; }
    void SetMouseHandler(MouseHandler handler) { m_mouse = std::move(handler); }
    bool IsHorizontal() const { return m_horizontal; }
    // Paints the ruler for the view's mapping now (the drawn mark inverted in again).
    void Draw();
    // Moves the mark to the viewport pixel position (a column or row), width pixels wide; a
    // position outside the ruler's area hides it.
    void MoveCursorMark(int position, int width);
    const QImage& Picture() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DrawRuler();
    void InvertBand(const kcRulerBand& band);
    // A point of the ruler in the viewport's pixels (the ruler starts 2 pixels before it).
    QPoint ToViewport(QPoint p) const;
    int Length() const { return m_horizontal ? width() : height(); }

    kcCadView& m_view;
    bool m_horizontal;
    QFont m_font;
    QImage m_image;
    kcRulerBand m_drawn; // the band inverted in the picture, empty when hidden
    MouseHandler m_mouse;
};

// The two rulers and the corner box of one view, laid out in the margins of its viewport. A hook
// on the viewport: its mouse moves move the cursor marks, and leaving it hides them.
class kcRulerBarOrganizer : public kcHookWnd {
public:
    kcRulerBarOrganizer(QWidget& frame, kcCadView& view);
    // Starts following the cursor over the view's viewport.
    void WatchViewport(QWidget& viewport);
    intptr_t WindowProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    // The margins the viewport leaves for the rulers shown.
    int LeftMargin() const { return m_vertical ? kcRulerBar::kMargin : 0; }
    int TopMargin() const { return m_horizontal ? kcRulerBar::kMargin : 0; }
    // Places the rulers round the viewport's rectangle (in the frame's pixels) and paints them.
    void Layout(const QRect& viewport);
    // Paints both rulers when the view's mapping or size changed since they were painted last
    // (or always, with force).
    void PaintRulers(bool force = false);
    void MoveCursorMark(int position, bool horizontal, int width);
    void SetLabelFont(const QFont& font);
    void SetMouseHandler(const kcRulerBar::MouseHandler& handler);

    kcRulerBar& Horizontal() { return *m_horizontalBar; }
    kcRulerBar& Vertical() { return *m_verticalBar; }
    QWidget& Corner() { return *m_corner; }

private:
    kcCadView& m_view;
    bool m_horizontal = true, m_vertical = true;
    kcRulerBar* m_horizontalBar; // children of the frame
    kcRulerBar* m_verticalBar;
    QWidget* m_corner;
    struct Painted {
        double x = 0, y = 0, scale = 0;
        int width = -1, height = -1;
        bool operator==(const Painted&) const = default;
    } m_painted;
};
