#pragma once
// A buffered paint scope for flicker-free drawing: drawing goes into a copy of the target's clip
// rectangle (starting from what the target holds there, when the target can be read back), which
// is copied to the target once when the scope ends. On a printer (any paged device: QPrinter,
// QPdfWriter) nothing is buffered: the scope fills the rectangle with the target's background and
// draws straight into the target.

#include <QImage>
#include <QPainter>
#include <QRect>

#include <optional>

class utMemDC {
public:
    // rect: the part of the target to draw, in the target's device pixels (its clip box).
    utMemDC(QPainter& target, const QRect& rect);
    ~utMemDC();
    utMemDC(const utMemDC&) = delete;
    utMemDC& operator=(const utMemDC&) = delete;

    // What to draw with, in the target's coordinates.
    QPainter& Painter() { return m_memory ? *m_memory : m_target; }
    // False on a printer.
    bool IsMemory() const { return m_memory.has_value(); }
    const QRect& Rect() const { return m_rect; }

    static bool IsPrinter(const QPaintDevice* device);

private:
    QPainter& m_target;
    QRect m_rect;
    QImage m_image;
    std::optional<QPainter> m_memory;
};
