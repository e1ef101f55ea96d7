#pragma once
// The 3D view's own drawing interface, handed to every drawable that draws or picks in it and read
// by the relief's renderer: the window's size, the cached pixel image and depth grid, the
// projection (steps from pixel to pixel in job space, the eye, the view direction), background
// colours and display modes, OpenGL polylines and boxes, and overlays drawn on the window. Every
// operation has a neutral body, so a view or a test fake overrides only what it serves.
// Rectangles are window pixels with y downwards (utPixelRect); colours are 0x00BBGGRR; points are
// in job units. The simulation's requests while a cut runs follow at the end.

#include <functional>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/ge/gePoint.h"
#include "foundation/services/IKorvaneGraphicsView.h"

class k3dCamera;
class k3dIGraphicsView;
class k3dImageBuffer;
class utFloatGrid;

// What a pointer event tells its callbacks beside the flags and the pixel: the wheel delta (0 for
// other events), the pen pressure (1 for the mouse), whether it came from a pen packet, and whether
// the pen's eraser end made it.
struct k3dViewEventDetail {
    int wheelDelta = 0;
    float pressure = 1.0f;
    int tablet = 0;
    int eraser = 0;
};
// The view's pointer-event lists, each walked from head to tail until a callback answers true.
enum k3dViewEventList : int {
    kViewButtonDown = 0,
    kViewButtonUp,
    kViewMouseMove,
    kViewMouseWheel,
    kViewLButtonDblClk,
    kViewRButtonDblClk,
    kViewEventListCount,
};
// (view, key flags, x, y, detail, user): true when handled (the view does nothing more with it).
using k3dViewEventCallback = bool (*)(k3dIGraphicsView* view, unsigned flags, int x, int y,
                                      const k3dViewEventDetail& detail, void* user);
// (view, virtual key, repeat count, key flags, user): true stops the walk.
using k3dViewKeyEventCallback = bool (*)(k3dIGraphicsView* view, unsigned key, unsigned repeat, unsigned flags,
                                         void* user);

class k3dIGraphicsView {
public:
    virtual ~k3dIGraphicsView() = default;
    // Invalidates the window; the cached frame stays valid.
    virtual void Repaint() {}
    // Whether reliefs are shown (they take part in bounds and picking only then).
    virtual bool ShowSurfaces() const { return false; }
    // The colour of the following DrawPolyline.
    virtual void SetColour(uint32_t) {}
    // DrawPolyline by another name.
    virtual bool DrawLineStrip(const std::vector<gePoint3>&, int) { return false; }
    // A cross of size pixels at each point's pixel (count < 1: all); true.
    virtual bool DrawPointMarkers(const std::vector<gePoint3>&, int, int) { return false; }
    // Left, middle or right mouse button held.
    virtual bool IsMouseButtonDown() const { return false; }
    // The client size in pixels.
    virtual int GetWidth() const { return 0; }
    virtual int GetHeight() const { return 0; }
    // Copies a rectangle of the pixel image to the window (callers clamp it with ClampRect first).
    virtual void ShowImageRect(const utPixelRect&) {}
    // The colour of material cut in inlay mode.
    virtual uint32_t GetInlayColour() const { return 0; }
    // The rectangle the box's eight corners project to (y downwards); with clip false when it lies
    // wholly outside the window, else clamped to [0, width - 1] x [0, height - 1].
    virtual bool ProjectBox(const geBox3&, utPixelRect&, bool) const { return false; }
    // The box's twelve edges as one polyline.
    virtual void DrawBox(const geBox3&) {}
    // A rectangle's outline drawn on the window.
    virtual void DrawScreenRect(const utPixelRect&) {}
    // The unit direction the view looks along.
    virtual gePoint3 GetViewDirection() const { return gePoint3(0, 0, 1); }
    virtual gePoint3 GetEyePoint() const { return gePoint3(0, 0, 0); }
    // The job point of a window pixel on the view's near plane.
    virtual void PixelToWorld(const utPixelPoint&, gePoint3&) const {}
    virtual bool IsOrthographic() const { return false; }
    // The job lengths the window shows up and across.
    virtual double GetVisibleHeight() const { return 1.0; }
    virtual double GetVisibleWidth() const { return 1.0; }
    // Arrows along +X and +Y followed by the letter: at, size, shaft, head, head length, gap,
    // letter width, letter height, stroke (all but at and size as fractions), colour, filled.
    virtual void DrawXArrow(const gePoint3&, double, double, double, double, double, double, double, double, uint32_t,
                            bool)
    {
    }
    virtual void DrawYArrow(const gePoint3&, double, double, double, double, double, double, double, double, uint32_t,
                            bool)
    {
    }
    virtual geMatrix4 GetWindowToJob() const { return geMatrix4::identity(); }
    // A line strip through the first count points (count < 1: all) at height z; true.
    virtual bool DrawPolyline2d(const std::vector<gePoint2>&, double, int) { return false; }
    // A line strip through the first count points (count < 1: all) in the colour of SetColour;
    // true, also for fewer than 2 points (nothing drawn).
    virtual bool DrawPolyline(const std::vector<gePoint3>&, int) { return false; }
    // The pixel image in the window's size, made on first request; none when it cannot be had.
    virtual k3dImageBuffer* GetPixelImage() { return nullptr; }
    // Left and top raised to 0, right lowered to the width, bottom to the height - 1.
    virtual void ClipRect(int&, int&, int&, int&) const {}
    // Whether the simulation shows cut material in the inlay colour.
    virtual bool IsInlayMode() const { return false; }
    virtual uint32_t GetTopBackgroundColour() const { return 0xFFFFFF; }
    virtual uint32_t GetBottomBackgroundColour() const { return 0xFFFFFF; }
    // Left and right clamped to [0, width - 1], top and bottom to [0, height - 1], then left and top
    // lowered to right and bottom where they exceed them.
    virtual void ClampRect(utPixelRect&) const {}
    // Whether the light comes from the eye.
    virtual bool IsHeadlight() const { return true; }
    // The depth of each pixel of the pixel image.
    virtual utFloatGrid* GetDepthGrid() { return nullptr; }
    // The job-space steps from one pixel to the next across and up, and the bottom-left pixel's
    // point on the near plane.
    virtual gePoint3 GetColumnStep() const { return gePoint3(1, 1, 1); }
    virtual gePoint3 GetRowStep() const { return gePoint3(1, 1, 1); }
    virtual gePoint3 GetBottomLeftPoint() const { return gePoint3(0, 0, 0); }
    virtual bool IsCameraMode() const { return false; }
    virtual k3dCamera* GetCamera() { return nullptr; }
    virtual void SetViewStripVisible(bool) {}
    // Shows the rectangle of the back buffer on the window.
    virtual void SwapBuffersRect(const utPixelRect&) {}
    // A grey line strip through each point plus offset (count < 1: all), into the front buffer when
    // toFront; outRect, when given, receives the pixels the points cover; true.
    virtual bool DrawFeedbackPolyline(const std::vector<gePoint3>&, int, const gePoint3&, utPixelRect*, bool)
    {
        return false;
    }
    // Whether the view draws through a GL library of its own.
    virtual bool UsesPrivateGL() const { return false; }
    // Sends the queued drawing on.
    virtual void Flush() {}

    // -- The state of translucent faces, beside the drawing interface's lighting and depth test.
    // Blending of what follows by its alpha (source alpha, one minus source alpha), on or off.
    virtual void SetBlending(bool) {}
    // The colour of the following faces with an alpha from 0 (clear) to 255.
    virtual void SetFaceColour(uint32_t, int) {}
    // One filled quadrilateral through the four corners with the normal.
    virtual void DrawQuad(const gePoint3*, const gePoint3&) {}

    // -- While a cut is simulated. The view keeps a picture buffer of the scene without the tool;
    // the tool is drawn straight into the front buffer and removed again by copying the picture
    // buffer back over its rectangle (right and bottom exclusive).
    // Renders the whole scene into the picture buffer (before partial redraws).
    virtual void RenderWhole() {}
    // Renders the scene again inside a rectangle of the picture buffer.
    virtual void RedrawRect(const utPixelRect&) {}
    // Shows a rectangle of the picture buffer on screen.
    virtual void Present(const utPixelRect&) {}
    // Copies a rectangle of the picture buffer over the front buffer (erases what was drawn there).
    virtual void CopyPictureBuffer(const utPixelRect&) {}
    // Draws the tool's outline (a line strip) into the front buffer; answers the rectangle it covers.
    virtual utPixelRect DrawToolOutline(const std::vector<gePoint3>&) { return {}; }
    // True when the view shows its own front-buffer drawing; else FlushFrontBuffer is needed.
    virtual bool PresentsFrontBufferDrawing() const { return true; }
    virtual void FlushFrontBuffer() {}
    // The picture the view draws in a corner of the scene, on or off.
    virtual void SetOverlayPicture(bool) {}
    // Redraws the whole view.
    virtual void RedrawAll() {}
    // The point of the drawn scene under a window pixel; false when the pixel shows none of it.
    virtual bool PickPoint(int, int, gePoint3&) const { return false; }

    // -- The forms take over the pointer through the view's event lists. Adding a pair already
    // listed, or removing one that is not, answers false.
    virtual bool AddEventCallback(k3dViewEventList, k3dViewEventCallback, void*) { return false; }
    virtual bool RemoveEventCallback(k3dViewEventList, k3dViewEventCallback, void*) { return false; }
};

// The rectangle widened by one pixel on each side and clipped to a view of width x height.
utPixelRect WidenAndClip(const utPixelRect& rect, int width, int height);
