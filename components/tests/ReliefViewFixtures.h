#pragma once
// The relief of the render tests and a 3D view for them. The view: a camera at an eye looking at a target, in perspective
// (a field of view) or orthographic (a visible width), over a client of width x height pixels. It
// answers the geometry the relief reads (eye, direction, the bottom-left pixel's point on a plane
// one unit ahead, the steps from pixel to pixel, the window-to-job transform), holds the pixel
// image and depth grid, projects boxes and records the rectangles shown. It is also a recording
// drawing view, so that a relief's Draw finds its 3D interface. With camera set, it runs in
// camera mode with a camera of the same geometry.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "components/k3dCamera.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/imaging/k3dImageBuffer.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/k3dIGraphicsView.h"
#include "testsupport/RecordingGraphicsView.h"

namespace relieftest {

// 64 x 64 cells over (-32, -32) to (32, 32): a dome 10 high and 20 in radius on a plateau 2 high,
// and a pocket cut to 0.5 beside it; the material top at 2, 6 thick.
inline std::unique_ptr<rlfDrawableRelief> Dome()
{
    auto relief = std::make_unique<rlfDrawableRelief>(64, 64, 64.0, 64.0);
    relief->SetOrigin(-32, -32, 0);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            const double x = c - 32.0, y = r - 32.0;
            const double d = std::sqrt(x * x + y * y) / 20.0;
            float h = float(2.0 + 10.0 * std::max(0.0, 1.0 - d * d));
            if (x >= 16 && x < 28 && y >= -28 && y < -16)
                h = 0.5f;
            relief->SetHeight(c, r, h);
        }
    relief->SetMaterial(2.0f, 6.0f, false);
    return relief;
}

inline gePoint3 Cross(const gePoint3& a, const gePoint3& b)
{
    return gePoint3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

inline gePoint3 Unit(const gePoint3& v) { return v / v.length(); }

class ReliefView : public testsupport::RecordingGraphicsView, public k3dIGraphicsView {
public:
    ReliefView(int w, int h) : width(w), height(h) {}

    // Perspective with a vertical field of view in degrees.
    void LookAt(const gePoint3& from, const gePoint3& to, const gePoint3& up, double fieldOfView)
    {
        orthographic = false;
        Frame(from, to, up, 2.0 * std::tan(fieldOfView * M_PI / 360.0) / height);
    }
    // Orthographic, the window showing visibleWidth job units across.
    void LookOrtho(const gePoint3& from, const gePoint3& to, const gePoint3& up, double visibleWidth)
    {
        orthographic = true;
        Frame(from, to, up, visibleWidth / width);
    }

    bool ShowSurfaces() const override { return showSurfaces; }
    bool IsMouseButtonDown() const override { return interactive; }
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    void ShowImageRect(const utPixelRect& rect) override { shown.push_back(rect); }
    uint32_t GetInlayColour() const override { return inlayColour; }
    bool IsInlayMode() const override { return inlayMode; }
    bool IsHeadlight() const override { return headlight; }
    uint32_t GetTopBackgroundColour() const override { return topColour; }
    uint32_t GetBottomBackgroundColour() const override { return bottomColour; }
    bool IsOrthographic() const override { return orthographic; }
    gePoint3 GetViewDirection() const override { return direction; }
    gePoint3 GetEyePoint() const override { return eye; }
    geMatrix4 GetWindowToJob() const override { return toJob; }
    gePoint3 GetBottomLeftPoint() const override { return bottomLeft; }
    gePoint3 GetColumnStep() const override { return columnStep; }
    gePoint3 GetRowStep() const override { return rowStep; }
    bool IsCameraMode() const override { return camera != nullptr; }
    k3dCamera* GetCamera() override { return camera.get(); }
    void PixelToWorld(const utPixelPoint& p, gePoint3& out) const override
    {
        out = bottomLeft + columnStep * p.x + rowStep * (height - p.y - 1);
    }
    k3dImageBuffer* GetPixelImage() override
    {
        if (noImage)
            return nullptr;
        if (!image)
            image = std::make_unique<k3dImageBuffer>(width, height);
        return image.get();
    }
    utFloatGrid* GetDepthGrid() override
    {
        if (noDepths)
            return nullptr;
        if (!depths)
            depths = std::make_unique<utFloatGrid>(width, height, 1.0f);
        return depths.get();
    }
    bool ProjectBox(const geBox3& box, utPixelRect& out, bool clip) const override
    {
        double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
        for (int i = 0; i < 8; ++i) {
            const gePoint3 corner(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y,
                                  i & 4 ? box.max.z : box.min.z);
            double x = 0, y = 0;
            Project(corner, x, y);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        out = utPixelRect{int(std::floor(left)), int(std::floor(top)), int(std::ceil(right)), int(std::ceil(bottom))};
        if (!clip)
            return true;
        if (out.right < 0 || out.left >= width || out.bottom < 0 || out.top >= height)
            return false;
        out.left = std::clamp(out.left, 0, width - 1);
        out.right = std::clamp(out.right, 0, width - 1);
        out.top = std::clamp(out.top, 0, height - 1);
        out.bottom = std::clamp(out.bottom, 0, height - 1);
        return true;
    }
    void ClampRect(utPixelRect& r) const override
    {
        r.left = std::clamp(r.left, 0, width - 1);
        r.right = std::clamp(r.right, 0, width - 1);
        r.top = std::clamp(r.top, 0, height - 1);
        r.bottom = std::clamp(r.bottom, 0, height - 1);
        r.left = std::min(r.left, r.right);
        r.top = std::min(r.top, r.bottom);
    }

    // The window pixel (x right, y down) of a job point.
    void Project(const gePoint3& p, double& x, double& y) const
    {
        const gePoint3 v = p - eye;
        const double depth = orthographic ? 1.0 : gePoint3::dot(v, direction);
        x = gePoint3::dot(v, right) / depth / pixelSize + (width - 1) / 2.0;
        y = height - 1 - (gePoint3::dot(v, up) / depth / pixelSize + (height - 1) / 2.0);
    }

    // Camera mode over the same geometry.
    void UseCamera()
    {
        camera = std::make_unique<k3dCamera>();
        camera->jobCorners[0] = bottomLeft;
        camera->columnStep = columnStep;
        camera->rowStep = rowStep;
        camera->position = eye;
        camera->view = toJob;
        camera->inverseView = toJob.inverse();
        camera->width = width;
        camera->height = height;
    }

    int width, height;
    bool showSurfaces = true, interactive = false, inlayMode = false, headlight = false;
    bool noImage = false, noDepths = false;
    uint32_t inlayColour = 0x0000FF; // red
    uint32_t topColour = 0xFFB4B4, bottomColour = 0xFFE2E2;
    bool orthographic = false;
    gePoint3 eye, direction, right, up, bottomLeft, columnStep, rowStep;
    double pixelSize = 1;
    geMatrix4 toJob = geMatrix4::identity();
    std::unique_ptr<k3dImageBuffer> image;
    std::unique_ptr<utFloatGrid> depths;
    std::unique_ptr<k3dCamera> camera;
    std::vector<utPixelRect> shown;

private:
    void Frame(const gePoint3& from, const gePoint3& to, const gePoint3& upHint, double size)
    {
        eye = from;
        direction = Unit(to - from);
        right = Unit(Cross(direction, upHint));
        up = Cross(right, direction);
        pixelSize = size;
        const gePoint3 centre = orthographic ? eye : eye + direction;
        columnStep = right * size;
        rowStep = up * size;
        bottomLeft = centre - columnStep * ((width - 1) / 2.0) - rowStep * ((height - 1) / 2.0);
        toJob = geMatrix4(gePoint4(right.x, up.x, -direction.x, eye.x), gePoint4(right.y, up.y, -direction.y, eye.y),
                          gePoint4(right.z, up.z, -direction.z, eye.z), gePoint4(0, 0, 0, 1));
    }
};

} // namespace relieftest
