#pragma once
// kcICadView: the 2D drawing view as the job document uses it, on top of the drawing interface
// that objects draw through. The 2D view implements it; tests use a recording fake. Every
// operation has a neutral body.

#include <cstdint>
#include <memory>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/IKorvaneGraphicsView.h"

// Pixels of the view's window saved to be put back later (the view's own kind of bitmap).
class kcViewBitmap {
public:
    virtual ~kcViewBitmap() = default;
};

class kcICadView : public IKorvaneGraphicsView {
public:
    // A picture of the drawing of that width in pixels; none when it cannot be made.
    virtual std::unique_ptr<KorvaneImage> CreatePreviewImage(int width)
    {
        (void)width;
        return nullptr;
    }
    // Zooms so that the box fills the window but for a margin of that fraction of its size.
    virtual void ZoomToBox(const geBox2& box, double margin) { (void)box, (void)margin; }
    // The size of one pixel in job units: the pick distance of the view.
    virtual double GetPixelSize() { return PixelsToWorld(1); }
    // A pixel of the screen as a pixel of the view's window (files dropped, clipart placed).
    virtual utPixelPoint ScreenToClient(const utPixelPoint& pixel) { return pixel; }
    // The job point of a pixel of the window; unset outside the drawing.
    virtual gePoint2 ClientToJob(const utPixelPoint& pixel) { return ScreenToWorld(pixel); }
    // The job's window layout was restored (the view may fit itself again).
    virtual void OnLayoutRestored() {}

    // -- What the interactive tools use of the view (kcCadTool and the tools of the 2D view).

    // The mouse goes to the view's window until released (the view's own bookkeeping).
    virtual void CaptureMouse() {}
    virtual void ReleaseMouse() {}
    // The cursor over the window: a cursor resource id or one of the system's (kCursorArrow ...).
    virtual void SetCursor(int cursor) { (void)cursor; }
    // The window's client size in pixels (x width, y height).
    virtual utPixelPoint GetClientSize() { return {}; }
    // The rectangle's four sides between the two pixel corners in a one-pixel pen of the colour,
    // dotted or solid, with the XOR raster operation; the pen in use is put back.
    virtual void DrawXorRectangle(const utPixelPoint& a, const utPixelPoint& b, bool dotted, uint32_t colour)
    {
        (void)a, (void)b, (void)dotted, (void)colour;
    }
    // A copy of the window's pixels of the rectangle, and the copy put back there; none when the
    // pixels cannot be had.
    virtual std::unique_ptr<kcViewBitmap> SaveBackground(const utPixelRect& rect)
    {
        (void)rect;
        return nullptr;
    }
    virtual void RestoreBackground(const kcViewBitmap* bitmap, const utPixelRect& rect) { (void)bitmap, (void)rect; }
    // DrawText that first saves the window pixels of the text's rectangle into saved (when given).
    virtual bool DrawTextSavingBackground(const std::string& text, int32_t x, int32_t y, utPixelRect* rect,
                                          std::unique_ptr<kcViewBitmap>* saved, bool transparent, int32_t anchor,
                                          uint32_t colour)
    {
        if (saved)
            saved->reset();
        return DrawText(text, x, y, rect, nullptr, transparent, anchor, colour);
    }
    // Sets the colour of selected objects and whether they are drawn dotted.
    virtual void SetHighlight(uint32_t colour, bool on) { (void)colour, (void)on; }
};
