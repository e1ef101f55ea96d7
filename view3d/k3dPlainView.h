#pragma once
// A 3D view without a window: a camera (eye, target and up, a field of view or an orthographic
// width) over a client size, with the pixel image and the depth grid the reliefs render into. It
// answers the geometry of the drawing interfaces (pixel to job point, the steps from pixel to
// pixel, the screen rectangle of a box) and draws nothing itself; the window's view draws its GL
// over it, or, without GL, draws the display list's faces (triangle models, planes, cylinders) in
// software over the reliefs. Window pixels count y downwards; row 0 of the pixel image is the
// bottom row.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "foundation/imaging/k3dImageBuffer.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dIGraphicsView.h"
#include "view3d/k3dSoftwareRasteriser.h"

class k3dDisplayList;

// The box's twelve edges as one line strip of sixteen corners (each edge once where it can be).
std::vector<gePoint3> BoxEdgeStrip(const geBox3& box);

// The pixel rectangle round a box's eight corners, each taken to the window by project (x, y in
// pixels; false when a corner cannot be shown, and so the box); with clip, false when the rectangle
// misses the width x height window, else clamped to it by clamp. Shared by the plain and the main
// 3D views, which project differently.
template <class Project, class Clamp>
bool PixelRectOfBox(const geBox3& box, int width, int height, bool clip, utPixelRect& out, Project project, Clamp clamp)
{
    double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
    for (int corner = 0; corner < 8; ++corner) {
        const gePoint3 p(corner & 1 ? box.max.x : box.min.x, corner & 2 ? box.max.y : box.min.y,
                         corner & 4 ? box.max.z : box.min.z);
        double x = 0, y = 0;
        if (!project(p, x, y))
            return false;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const auto pixel = [](double v) { return int32_t(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); };
    out = {pixel(left), pixel(top), pixel(right), pixel(bottom)};
    if (!clip)
        return true;
    if (out.right < 0 || out.left >= width || out.bottom < 0 || out.top >= height)
        return false;
    clamp(out);
    return true;
}

class k3dPlainView : public IKorvaneGraphicsView, public k3dIGraphicsView {
public:
    // Draws the program's display list; looks from (0, 0, 100) at the origin with Y up through a
    // field of view of 30 degrees.
    k3dPlainView();
    k3dPlainView(const k3dPlainView&) = delete;
    k3dPlainView& operator=(const k3dPlainView&) = delete;
    // Detaches the list it draws and the job's list, each only when it still names the view.
    ~k3dPlainView() override;

    // The list drawn; none draws nothing. Attach makes this view the one the list redraws.
    void SetDisplayList(k3dDisplayList* list) { m_list = list; }
    k3dDisplayList* GetDisplayList() const { return m_list; }
    void Attach();

    // The camera. An up parallel to the view direction is replaced by another axis.
    void SetCamera(const gePoint3& eye, const gePoint3& target, const gePoint3& up);
    // Perspective through the vertical field of view (degrees, kept to [1, 179]).
    void SetPerspective(double fieldOfView);
    // Parallel projection showing width job units across.
    void SetOrthographic(double width);
    // The client size; the pixel image and the depth grid are made again in it on their next request.
    void SetClientSize(int width, int height);
    void SetShowSurfaces(bool show) { m_showSurfaces = show; }
    void SetHeadlight(bool on) { m_headlight = on; }
    void SetBackgroundColours(uint32_t top, uint32_t bottom)
    {
        m_topBackground = top;
        m_bottomBackground = bottom;
    }
    void SetInlay(bool on, uint32_t colour)
    {
        m_inlay = on;
        m_inlayColour = colour;
    }
    void SetMouseButtonDown(bool down) { m_mouseDown = down; }
    const gePoint3& GetTarget() const { return m_target; }
    const gePoint3& GetUp() const { return m_up; }
    double GetFieldOfView() const { return m_fieldOfView; }

    // The window position (x, y downwards, both in pixels at pixel centres) of a job point; false
    // for a point at or behind the eye in perspective.
    bool Project(const gePoint3& point, double& x, double& y) const;
    // Draws the list: with drawSurfaces the whole scene in software (PaintScene) where the view
    // draws in software, else through the drawing interfaces (the surfaces only with drawSurfaces).
    void Paint(bool drawSurfaces);
    // The list's visible surfaces into the pixel image and depth grid, the depths first set to
    // NoDepth; false when none is drawn.
    bool PaintSurfaces();
    // The scene in software: the surfaces (while shown), then the other drawables' faces lit and
    // depth-tested over them, in front of or behind a surface by the point it shows at each
    // pixel; the background where no surface painted it. False when nothing at all was drawn.
    bool PaintScene();
    // Whether the faces and lines of the drawables go to the software rasteriser (a view that
    // draws them with GL says no, and Paint leaves them to it).
    virtual bool DrawsInSoftware() const { return true; }
    // The depth the surfaces leave where they show nothing (GL clamps it to the far plane).
    static constexpr float NoDepth = 8000.0f;
    // The point of the surfaces under the window pixel; false, unset, for none.
    bool Pick(int x, int y, gePoint3& point);
    // How often the list asked this view to draw again.
    int GetInvalidateCount() const { return m_invalidations; }

    // -- IKorvaneGraphicsView: faces and lines are drawn while PaintScene draws; lengths in job
    // units are pixels.
    void SetPen(uint32_t colour, bool, bool) override { m_penColour = colour; }
    // Faces go to the software rasteriser while PaintScene draws; else nowhere.
    void SetDepthTest(bool on) override { m_raster.SetDepthTest(on); }
    void PushTransform(const geMatrix4& transform) override { m_raster.PushTransform(transform); }
    void PopTransform() override { m_raster.PopTransform(); }
    void SetLighting(bool on) override { m_raster.SetLighting(on); }
    void SetTwoSidedLighting(bool on) override { m_raster.SetTwoSidedLighting(on); }
    void SetFacesAsOutlines(bool on) override { m_raster.SetFacesAsOutlines(on); }
    void DrawIndexedTriangles(const k3dVertex* vertices, const k3dIndexedFace* faces, int count) override
    {
        m_raster.DrawIndexedTriangles(vertices, faces, count);
    }
    void SetBlending(bool on) override { m_raster.SetBlending(on); }
    void SetFaceColour(uint32_t colour, int alpha) override { m_raster.SetFaceColour(colour, alpha); }
    void DrawQuad(const gePoint3* corners, const gePoint3& normal) override { m_raster.DrawQuad(corners, normal); }
    // Lines go to it too, at height 0 for points in the plane.
    void DrawPolyline(const gePoint2* points, int count, bool closed) override;
    void DrawPointArray(const std::vector<gePoint2>&, int, bool) override {}
    double PixelsToWorld(int) override { return 1.0; }
    double GetPickTolerance() override { return 1.0; }
    void SetColour(int32_t colour) override { SetColour(uint32_t(colour)); }
    void DrawPolylineAtHeight(const gePoint2* points, double z, int count) override;
    bool DrawPolyline3(const gePoint3* points, int count) override;
    void DrawBox3(const geBox3& box) override { DrawBox(box); }
    void DrawBox(const geBox3& box) override;
    uint32_t GetPenColour() override { return m_penColour; }
    geBox2 GetVisibleBox() override;
    void Invalidate(bool) override;

    // -- k3dIGraphicsView
    bool ShowSurfaces() const override { return m_showSurfaces; }
    void SetColour(uint32_t colour) override
    {
        m_penColour = colour;
        m_raster.SetColour(colour);
    }
    bool IsMouseButtonDown() const override { return m_mouseDown; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    uint32_t GetInlayColour() const override { return m_inlayColour; }
    bool ProjectBox(const geBox3& box, utPixelRect& out, bool clip) const override;
    gePoint3 GetViewDirection() const override { return m_direction; }
    gePoint3 GetEyePoint() const override { return m_eye; }
    void PixelToWorld(const utPixelPoint& pixel, gePoint3& out) const override;
    bool IsOrthographic() const override { return m_orthographic; }
    double GetVisibleHeight() const override { return m_visibleHeight; }
    double GetVisibleWidth() const override { return m_visibleWidth; }
    geMatrix4 GetWindowToJob() const override;
    bool DrawPolyline2d(const std::vector<gePoint2>& points, double z, int count) override;
    bool DrawPolyline(const std::vector<gePoint3>& points, int count) override;
    bool DrawLineStrip(const std::vector<gePoint3>& points, int count) override { return DrawPolyline(points, count); }
    bool DrawPointMarkers(const std::vector<gePoint3>&, int, int) override { return true; }
    k3dImageBuffer* GetPixelImage() override;
    void ClipRect(int& left, int& top, int& right, int& bottom) const override;
    bool IsInlayMode() const override { return m_inlay; }
    uint32_t GetTopBackgroundColour() const override { return m_topBackground; }
    uint32_t GetBottomBackgroundColour() const override { return m_bottomBackground; }
    void ClampRect(utPixelRect& rect) const override;
    bool IsHeadlight() const override { return m_headlight; }
    utFloatGrid* GetDepthGrid() override;
    gePoint3 GetColumnStep() const override { return m_columnStep; }
    gePoint3 GetRowStep() const override { return m_rowStep; }
    gePoint3 GetBottomLeftPoint() const override { return m_bottomLeft; }
    // The simulation's picture buffer is the pixel image: the whole scene, or the reliefs again
    // inside a rectangle (right and bottom exclusive).
    void RenderWhole() override { Paint(true); }
    void RedrawRect(const utPixelRect& rect) override;
    void RedrawAll() override { Invalidate(true); }
    bool PickPoint(int x, int y, gePoint3& point) const override;

private:
    void Update();
    void FillBackground();
    void Lift(const gePoint2* points, int count, double z);
    // Depths of the surfaces' points inside the rectangle, for the faces drawn over them.
    void ResolveSurfaceDepths(const utPixelRect& rect);

    k3dDisplayList* m_list = nullptr;
    gePoint3 m_eye{0, 0, 100};
    gePoint3 m_target{0, 0, 0};
    gePoint3 m_up{0, 1, 0};
    double m_fieldOfView = 30.0;
    bool m_orthographic = false;
    double m_orthographicWidth = 100.0;
    int m_width = 0;
    int m_height = 0;
    bool m_showSurfaces = true;
    bool m_headlight = true;
    bool m_inlay = false;
    bool m_mouseDown = false;
    uint32_t m_inlayColour = 0;
    uint32_t m_topBackground = 0xFFB4B4;    // red 180, green 180, blue 255
    uint32_t m_bottomBackground = 0xFFE2E2; // red 226, green 226, blue 255
    uint32_t m_penColour = 0xFFFFFF;
    int m_invalidations = 0;
    std::unique_ptr<k3dImageBuffer> m_image;
    std::unique_ptr<utFloatGrid> m_depth;
    k3dSoftwareRasteriser m_raster;
    std::vector<gePoint3> m_lifted;
    // The camera's frame and the pixel grid on the plane through the target across the view.
    gePoint3 m_direction{0, 0, -1};
    gePoint3 m_right{1, 0, 0};
    gePoint3 m_trueUp{0, 1, 0};
    gePoint3 m_columnStep{0, 0, 0};
    gePoint3 m_rowStep{0, 0, 0};
    gePoint3 m_bottomLeft{0, 0, 0};
    double m_visibleWidth = 0.0;
    double m_visibleHeight = 0.0;
};
