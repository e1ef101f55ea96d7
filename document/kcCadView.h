#pragma once
// kcICadView: the 2D drawing view as the job document uses it, on top of the drawing interface
// that objects draw through. The 2D view implements it; tests use a recording fake. Every
// operation has a neutral body.

#include <cstdint>
#include <memory>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/IKorvaneGraphicsView.h"

class umUndoRedoState;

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

    // -- What the tools use of the drawing view.

    // Hands an edit's record to the document's history; false without a document.
    virtual bool AddUndoState(std::unique_ptr<umUndoRedoState> state)
    {
        (void)state;
        return false;
    }
    // The client area in pixels (0 until the window has a size).
    virtual int32_t GetClientWidth() { return 0; }
    virtual int32_t GetClientHeight() { return 0; }
    // Mouse capture of the view's window: taken, let go, and whether the view holds it.
    virtual void SetCapture() {}
    virtual void ReleaseCapture() {}
    virtual bool HasCapture() { return false; }
    // The keyboard focus to the view's window, so that keys reach the active tool.
    virtual void TakeFocus() {}
    // The rectangle between two pixel corners, its four sides inverted in the pen given (the pen
    // last set is put back after); drawn twice it leaves the window as it was.
    virtual void DrawXorRectangle(const utPixelPoint& corner1, const utPixelPoint& corner2, bool dotted,
                                  uint32_t colour)
    {
        (void)corner1, (void)corner2, (void)dotted, (void)colour;
    }
    // A polyline of pixel points, drawn as DrawPolyline draws job points.
    virtual void DrawPixelPolyline(const utPixelPoint* points, int count, bool xorMode)
    {
        (void)points, (void)count, (void)xorMode;
    }
    // The window pixels of a rectangle kept, and put back.
    virtual void SaveBackground(const utPixelRect& rect, utSavedPixels& out)
    {
        (void)rect;
        out = {};
    }
    virtual void RestoreBackground(const utSavedPixels& saved) { (void)saved; }
    // The cursor over the window: a cursor resource id or one of the system's (kCursorArrow ...).
    virtual void SetCursor(int cursor) { (void)cursor; }
    // The colour of selected objects and whether they are drawn dotted.
    virtual void SetHighlight(uint32_t colour, bool on) { (void)colour, (void)on; }
    // Zooms by steps about a pixel (positive in, negative out).
    virtual void ZoomAtPoint(int32_t x, int32_t y, int steps) { (void)x, (void)y, (void)steps; }
    // Moves the view so that the job point from comes under to; false when nothing moved.
    virtual bool PanBy(const gePoint2& from, const gePoint2& to)
    {
        (void)from, (void)to;
        return false;
    }
};
