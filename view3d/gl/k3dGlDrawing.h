#pragma once
// The 3D view's drawing interfaces carried out with GL through a renderer: a view class (the plain
// view, the main view's logic) takes these overrides as its base, so that the display list's
// drawables draw their lines and faces into whatever context is current while the view keeps its
// own arithmetic. The surfaces are not drawn here: they render in software into the view's pixel
// image (RenderSurfaces) and come back as the frame's colour and depth.

#include <algorithm>
#include <vector>

#include "foundation/ge/gePoint.h"
#include "view3d/gl/k3dGlRenderer.h"

class k3dPlainView;

// The list's visible surfaces drawn into the view's pixel image and depth grid, the depths first
// set to the no-data value (which GL clamps to the far plane); false when none is drawn.
bool RenderSurfaces(k3dPlainView& view);

template <class View> class k3dGlDrawing : public View {
public:
    k3dGlRenderer& GetRenderer() { return m_renderer; }
    // Faces and lines go to GL.
    bool DrawsInSoftware() const override { return false; }

    void SetPen(uint32_t colour, bool dotted, bool force) override
    {
        View::SetPen(colour, dotted, force);
        m_renderer.SetColour(colour);
    }
    void SetColour(int32_t colour) override { SetColour(uint32_t(colour)); }
    void SetColour(uint32_t colour) override
    {
        View::SetColour(colour);
        m_renderer.SetColour(colour);
    }
    void DrawPolyline(const gePoint2* points, int count, bool closed) override
    {
        if (!points || count < 2)
            return;
        Lift(points, count, 0.0);
        if (closed)
            m_scratch.push_back(m_scratch.front());
        m_renderer.DrawPolyline(m_scratch, 0);
    }
    void DrawPolylineAtHeight(const gePoint2* points, double z, int count) override
    {
        if (!points || count < 2)
            return;
        Lift(points, count, z);
        m_renderer.DrawPolyline(m_scratch, 0);
    }
    bool DrawPolyline2d(const std::vector<gePoint2>& points, double z, int count) override
    {
        DrawPolylineAtHeight(points.data(), z, count < 1 ? int(points.size()) : std::min(count, int(points.size())));
        return true;
    }
    bool DrawPolyline(const std::vector<gePoint3>& points, int count) override
    {
        m_renderer.DrawPolyline(points, count);
        return true;
    }
    bool DrawLineStrip(const std::vector<gePoint3>& points, int count) override { return DrawPolyline(points, count); }
    void DrawBox(const geBox3& box) override { m_renderer.DrawBox(box); }
    // The same operations as the drawables of the job's own interface call them (the material
    // block, a model's tab box, the wrapped block's rim): without these they would draw nothing.
    void DrawBox3(const geBox3& box) override { m_renderer.DrawBox(box); }
    bool DrawPolyline3(const gePoint3* points, int count) override
    {
        if (!points || count < 2)
            return false;
        m_renderer.DrawPolyline(points, count);
        return true;
    }
    void SetBlending(bool on) override { m_renderer.SetBlending(on); }
    void SetFaceColour(uint32_t colour, int alpha) override { m_renderer.SetFaceColour(colour, alpha); }
    void DrawQuad(const gePoint3* corners, const gePoint3& normal) override { m_renderer.DrawQuad(corners, normal); }
    void Flush() override { m_renderer.Flush(); }
    void SetLighting(bool on) override { m_renderer.SetLighting(on); }
    void SetDepthTest(bool on) override { m_renderer.SetDepthTest(on); }
    void SetTwoSidedLighting(bool on) override { m_renderer.SetTwoSidedLighting(on); }
    void SetColourMaterial(bool on) override { m_renderer.SetColourMaterial(on); }
    void SetFacesAsOutlines(bool on) override { m_renderer.SetFacesAsOutlines(on); }
    void PushTransform(const geMatrix4& transform) override { m_renderer.PushTransform(transform); }
    void PopTransform() override { m_renderer.PopTransform(); }
    void DrawIndexedTriangles(const k3dVertex* vertices, const k3dIndexedFace* faces, int count) override
    {
        m_renderer.DrawIndexedTriangles(vertices, faces, count);
    }

protected:
    k3dGlRenderer m_renderer;

private:
    void Lift(const gePoint2* points, int count, double z)
    {
        m_scratch.clear();
        for (int i = 0; i < count; ++i)
            m_scratch.emplace_back(points[i].x, points[i].y, z);
    }
    std::vector<gePoint3> m_scratch;
};
