#pragma once
// The 3D view as the simulation draws into it while a cut runs. The view keeps a picture buffer
// of the scene without the tool; the tool is drawn straight into the front buffer as a grey line
// strip and removed again by copying the picture buffer back over its rectangle. Rectangles are
// window pixels, right and bottom exclusive (utPixelRect); points are in job units. The 3D view
// implements it; tests use a recording fake (testsupport/RecordingGraphicsView.h).

#include <functional>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "foundation/services/IKorvaneGraphicsView.h"

class k3dIGraphicsView {
public:
    virtual ~k3dIGraphicsView() = default;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The window rectangle that a box of job space covers on screen.
    virtual utPixelRect ProjectBox(const geBox3& box) const = 0;
    // Renders the whole scene into the picture buffer (before partial redraws).
    virtual void RenderWhole() = 0;
    // Renders the scene again inside a rectangle of the picture buffer.
    virtual void RedrawRect(const utPixelRect& rect) = 0;
    // Shows a rectangle of the picture buffer on screen.
    virtual void Present(const utPixelRect& rect) = 0;
    // Copies a rectangle of the picture buffer over the front buffer (erases what was drawn there).
    virtual void CopyPictureBuffer(const utPixelRect& rect) = 0;
    // Draws the tool's outline (a line strip) into the front buffer; answers the rectangle it covers.
    virtual utPixelRect DrawToolOutline(const std::vector<gePoint3>& points) = 0;
    // True when the view shows its own front-buffer drawing; else FlushFrontBuffer is needed.
    virtual bool PresentsFrontBufferDrawing() const = 0;
    virtual void FlushFrontBuffer() = 0;
    // The picture the view draws in a corner of the scene, on or off.
    virtual void SetOverlayPicture(bool on) = 0;
    // Redraws the whole view.
    virtual void RedrawAll() = 0;
    // The point of the drawn scene under a window pixel; false when the pixel shows none of it.
    virtual bool PickPoint(int x, int y, gePoint3& point) const = 0;
};

// What the 3D view tells of a mouse click: the window pixel and whether Ctrl was held.
using k3dClickCallback = std::function<void(int x, int y, bool control)>;
// Registers the owner's callback unless the owner has one; false when it has. Unregistering an
// owner that has none does nothing. The 3D view hands each click to every callback, in the order
// they were registered.
bool k3dRegisterClickCallback(const void* owner, k3dClickCallback callback);
bool k3dUnregisterClickCallback(const void* owner);
void k3dNotifyClick(int x, int y, bool control);

// The rectangle widened by one pixel on each side and clipped to a view of width x height.
utPixelRect WidenAndClip(const utPixelRect& rect, int width, int height);
