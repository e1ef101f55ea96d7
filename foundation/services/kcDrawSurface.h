#pragma once
// kcDrawSurface: the window the 2D drawing view paints on, as the view needs it: a pen and a brush
// that persist between calls, lines, polygons, filled rectangles, ellipses and text in pixels, the
// inverting mode of the feedback, pixels read and written back, scrolling of the picture in
// place, invalidation, a buffered paint, the scroll bars and the mouse capture. The Qt widget
// implements it over a persistent image; tests use a recording surface
// (testsupport/RecordingDrawSurface.h). Colours are 0x00BBGGRR; pixels read and written are
// 0xAARRGGBB, alpha ignored.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"

struct utPixelSize {
    int32_t width = 0;
    int32_t height = 0;
};

class kcDrawSurface {
public:
    virtual ~kcDrawSurface() = default;

    // A new one-pixel pen, solid or in the surface's dotted pattern, for lines and outlines.
    virtual void SetPen(uint32_t colour, bool dotted) = 0;
    // A new solid brush for the inside of polygons and ellipses.
    virtual void SetBrush(uint32_t colour) = 0;
    // The following drawing inverts: the pen's colour is combined by exclusive or with the pixels.
    virtual void SetXorMode(bool on) = 0;
    // Straight lines from each point to the next; each line leaves out its own last pixel (the
    // caller extends the final line when its end pixel is to show). Nothing for fewer than 2.
    virtual void DrawPolyline(const utPixelPoint* points, int count) = 0;
    // The polygon filled with the brush and outlined with the pen.
    virtual void DrawPolygon(const utPixelPoint* points, int count) = 0;
    // The pixels from (left, top) up to but not including (right, bottom) set to the colour.
    virtual void FillRectangle(const utPixelRect& rect, uint32_t colour) = 0;
    // The ellipse inscribed in the rectangle, filled with the brush and outlined with the pen.
    virtual void DrawEllipse(const utPixelRect& rect) = 0;
    // The size of one line of text in the view's font.
    virtual utPixelSize MeasureText(const std::string& line) = 0;
    // One line of text with its top-left corner at the pixel, on a white background unless
    // transparent.
    virtual void DrawTextLine(int32_t x, int32_t y, const std::string& line, uint32_t colour, bool transparent) = 0;
    // The pixels of a rectangle inside the surface, row by row from the top; and written back.
    virtual void ReadPixels(const utPixelRect& rect, std::vector<uint32_t>& out) = 0;
    virtual void WritePixels(const utPixelRect& rect, const uint32_t* pixels) = 0;
    // The picture moved by whole pixels in place; the strips it uncovers keep their old pixels.
    virtual void Scroll(int32_t dx, int32_t dy) = 0;
    // The rectangle (or everything) to be painted again.
    virtual void InvalidateRect(const utPixelRect& rect, bool erase) = 0;
    virtual void InvalidateAll(bool erase) = 0;
    // Paints what is invalid now.
    virtual void UpdateNow() = 0;
    // Drawing from BeginBuffer goes into a copy of the picture, copied back once at EndBuffer.
    virtual void BeginBuffer() = 0;
    virtual void EndBuffer() = 0;
    // A scroll bar over 0 to 1000: its page and its position.
    virtual void SetScrollBar(bool vertical, int32_t page, int32_t position) = 0;
    // The mouse cursor in client pixels.
    virtual utPixelPoint GetCursorPos() = 0;
    // A pixel of the window on the screen (where a context menu opens).
    virtual utPixelPoint ClientToScreen(const utPixelPoint& pixel) { return pixel; }
    // The mouse grabbed for the window, or let go.
    virtual void SetMouseCapture(bool captured) = 0;
    // The cursor over the window: a cursor resource id of the program, or a system cursor id
    // (32512 the arrow, 32642 to 32646 the sizing arrows).
    virtual void SetCursorShape(int cursor) { (void)cursor; }
    // Drawing from BeginOffscreen up to EndOffscreen goes into a white picture of its own of that
    // size instead of the window; the window, its invalid parts and its scroll bars are left
    // alone meanwhile. EndOffscreen answers the picture's pixels row by row from the top (empty
    // when none was begun). False when the surface cannot draw off the window, or not at that size.
    virtual bool BeginOffscreen(int32_t width, int32_t height)
    {
        (void)width, (void)height;
        return false;
    }
    virtual std::vector<uint32_t> EndOffscreen() { return {}; }
};
