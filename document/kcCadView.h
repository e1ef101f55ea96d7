#pragma once
// kcICadView: the 2D drawing view as the job document uses it, on top of the drawing interface
// that objects draw through. The 2D view implements it; tests use a recording fake. Every
// operation has a neutral body.

#include <memory>

#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/IKorvaneGraphicsView.h"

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
};
