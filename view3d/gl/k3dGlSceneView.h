#pragma once
// The plain 3D view drawn with GL: the surfaces rendered in software into the pixel image, then
// restored as the frame's colour and depth, and every other drawable's lines and faces drawn with
// GL over them through the renderer. It serves wherever a context is current (the GL widget, the
// tests' context without a window) and keeps the plain view's camera, so that its GL lines fall on
// the pixels the plain view's arithmetic gives.

#include "foundation/ge/geMatrix4.h"
#include "view3d/gl/k3dGlRenderer.h"
#include "view3d/k3dPlainView.h"

class k3dGlSceneView : public k3dPlainView {
public:
    k3dGlSceneView() = default;

    k3dGlRenderer& GetRenderer() { return m_renderer; }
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

    // -- Drawing reaches GL.
    void Invalidate(bool erase) override;
    void SetPen(uint32_t colour, bool, bool) override;
    void SetColour(int32_t colour) override { SetColour(uint32_t(colour)); }
    void SetColour(uint32_t colour) override;
    void DrawPolyline(const gePoint2* points, int count, bool closed) override;
    void DrawPolylineAtHeight(const gePoint2* points, double z, int count) override;
    bool DrawPolyline2d(const std::vector<gePoint2>& points, double z, int count) override;
    bool DrawPolyline(const std::vector<gePoint3>& points, int count) override;
    bool DrawLineStrip(const std::vector<gePoint3>& points, int count) override { return DrawPolyline(points, count); }
    void DrawBox(const geBox3& box) override { m_renderer.DrawBox(box); }
    void SetBlending(bool on) override { m_renderer.SetBlending(on); }
    void SetFaceColour(uint32_t colour, int alpha) override { m_renderer.SetFaceColour(colour, alpha); }
    void DrawQuad(const gePoint3* corners, const gePoint3& normal) override { m_renderer.DrawQuad(corners, normal); }

private:
    k3dGlRenderer m_renderer;
    bool m_surfacesCurrent = false;
    bool m_hasSurfaces = false;
    std::vector<gePoint3> m_scratch;
};
