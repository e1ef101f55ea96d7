#pragma once
// The plain 3D view drawn with GL: the surfaces rendered in software into the pixel image, then
// restored as the frame's colour and depth, and every other drawable's lines and faces drawn with
// GL over them through the renderer. It serves wherever a context is current (the GL widget, the
// tests' context without a window) and keeps the plain view's camera, so that its GL lines fall on
// the pixels the plain view's arithmetic gives.

#include "foundation/ge/geMatrix4.h"
#include "view3d/gl/k3dGlDrawing.h"
#include "view3d/k3dPlainView.h"

class k3dGlSceneView : public k3dGlDrawing<k3dPlainView> {
public:
    k3dGlSceneView() = default;

    // The camera's transforms for GL (near and far planes about the drawn bounds).
    geMatrix4 GetProjection() const;
    geMatrix4 GetModelView() const;
    // Looks at the display list's bounds (surfaces included while shown) from the direction,
    // the whole box in view with a margin; an empty list shows -50 to 50.
    void FitToList(const gePoint3& fromDirection, const gePoint3& up);
    // The surfaces are rendered again at the next frame (after a change of the camera or the size).
    void InvalidateSurfaces() { m_surfacesCurrent = false; }
    // One frame into the current context's target, of the view's client size: the background,
    // the surfaces, the other drawables, and the origin axes when asked.
    void PaintFrame(bool drawOrigin);
    void Invalidate(bool erase) override;

private:
    bool m_surfacesCurrent = false;
    bool m_hasSurfaces = false;
};
