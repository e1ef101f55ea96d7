/*
 * Derives GL matrices from the plain view's camera and paints whole frames with them. PaintFrame
 * clears, has the surfaces rendered in software if they are marked stale, restores that picture
 * with its depths, and draws the other drawables over it. The stale mark is what ties the cached
 * surfaces to the camera: FitToList and Invalidate set it, and other camera or size changes must
 * do so through InvalidateSurfaces.
 */
#include "view3d/gl/k3dGlSceneView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/imaging/k3dImageBuffer.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dDrawable.h"

namespace {

// Without a display list the box is unset, which callers test before using it.
geBox3 ShownBounds(const k3dGlSceneView& view)
{
    const k3dDisplayList* list = view.GetDisplayList();
    return list ? list->GetBounds(view.ShowSurfaces()) : geBox3();
}

} // namespace

bool RenderSurfaces(k3dPlainView& view) { return view.PaintSurfaces(); }

// The view's matrix leads from its own space to the job's; GL needs points taken the other way.
geMatrix4 k3dGlSceneView::GetModelView() const { return GetWindowToJob().inverse(); }

geMatrix4 k3dGlSceneView::GetProjection() const
{
    // Near and far about the bounds seen from the eye, never through it.
    const geBox3 bounds = ShownBounds(*this);
    const gePoint3 eye = GetEyePoint(), direction = GetViewDirection();
    // Started the wrong way round, so that with no bounds nearest stays above farthest and the
    // default range below is taken.
    double nearest = 1e300, farthest = -1e300;
    if (!bounds.isUnset())
        for (int corner = 0; corner < 8; ++corner) {
            // The bits of corner choose max or min for x, y and z: 5 is max x, min y, max z.
            const gePoint3 p(corner & 1 ? bounds.max.x : bounds.min.x, corner & 2 ? bounds.max.y : bounds.min.y,
                             corner & 4 ? bounds.max.z : bounds.min.z);
            const double depth = gePoint3::dot(p - eye, direction);
            nearest = std::min(nearest, depth);
            farthest = std::max(farthest, depth);
        }
    if (nearest > farthest)
        nearest = 1.0, farthest = 1000.0;
    // At least 1, so that flat bounds seen edge-on do not make f - n zero. Depths 100 to 200 give
    // n = 90 and f = 210.
    const double span = std::max(farthest - nearest, 1.0);
    double n = nearest - 0.1 * span, f = farthest + 0.1 * span;
    const double halfWidth = GetVisibleWidth() / 2.0, halfHeight = GetVisibleHeight() / 2.0;
    if (IsOrthographic())
        return geMatrix4(gePoint4(1.0 / halfWidth, 0, 0, 0), gePoint4(0, 1.0 / halfHeight, 0, 0),
                         gePoint4(0, 0, -2.0 / (f - n), -(f + n) / (f - n)), gePoint4(0, 0, 0, 1));
    // A perspective needs its near plane in front of the eye, but bounds around the eye give a
    // negative n; with f = 210 it is raised to 0.021. The orthographic case above can keep a
    // negative n.
    n = std::max(n, f * 1e-4);
    // Dividing by 360 halves the angle as it turns degrees to radians: a field of 90 gives tan 45
    // = 1.
    const double t = std::tan(GetFieldOfView() * std::numbers::pi / 360.0);
    const double aspect = GetHeight() > 0 ? double(GetWidth()) / GetHeight() : 1.0;
    return geMatrix4(gePoint4(1.0 / (t * aspect), 0, 0, 0), gePoint4(0, 1.0 / t, 0, 0),
                     gePoint4(0, 0, -(f + n) / (f - n), -2.0 * f * n / (f - n)), gePoint4(0, 0, -1, 0));
}

void k3dGlSceneView::FitToList(const gePoint3& fromDirection, const gePoint3& up)
{
    geBox3 bounds = ShownBounds(*this);
    if (bounds.isUnset()) {
        bounds.extend(gePoint3(-50, -50, 0));
        bounds.extend(gePoint3(50, 50, 0));
    }
    const gePoint3 centre = (bounds.min + bounds.max) * 0.5;
    // Half the box's diagonal; the minimum keeps the camera off the centre when the box is a
    // single point.
    const double radius = std::max((bounds.max - bounds.min).length() / 2.0, 0.5);
    gePoint3 from = fromDirection;
    if (!(from.length() > 0.0))
        from = gePoint3(0, 0, 1);
    from.normalize();
    // The sphere about the box fits the narrower of the two fields of view.
    const double aspect = GetHeight() > 0 ? std::min(1.0, double(GetWidth()) / GetHeight()) : 1.0;
    // A window 300 by 600 has aspect 0.5 and narrows the field; a wide one is held at 1 and keeps
    // the vertical field.
    const double halfField = std::atan(std::tan(GetFieldOfView() * std::numbers::pi / 360.0) * aspect);
    // The sine, not the tangent, makes the view's edges touch the sphere. Radius 70.7 with a half
    // field of 30 degrees gives 70.7 * 1.05 / 0.5, about 148.5.
    const double distance = radius * 1.05 / std::sin(halfField);
    SetCamera(centre + from * distance, centre, up);
    InvalidateSurfaces();
}

void k3dGlSceneView::Invalidate(bool erase)
{
    InvalidateSurfaces();
    k3dPlainView::Invalidate(erase);
}

void k3dGlSceneView::PaintFrame(bool drawOrigin)
{
    const int width = GetWidth(), height = GetHeight();
    m_renderer.Resize(width, height);
    m_renderer.SetClearColour(GetTopBackgroundColour());
    // Done before the early return, so a view without a list still shows its background.
    m_renderer.ClearFrame();
    k3dDisplayList* list = GetDisplayList();
    if (!list || width <= 0 || height <= 0)
        return;
    if (ShowSurfaces() && !m_surfacesCurrent) {
        m_hasSurfaces = RenderSurfaces(*this);
        // Set even when rendering failed, so a failure is not repeated every frame but waits for
        // the next invalidation.
        m_surfacesCurrent = true;
    }
    if (ShowSurfaces() && m_hasSurfaces && GetPixelImage() && GetDepthGrid())
        m_renderer.RestoreFrame(*GetPixelImage(), *GetDepthGrid());
    // The restored depths must already be in place by now, as the drawables below are tested
    // against them.
    m_renderer.LoadTransforms(GetProjection(), GetModelView());
    m_renderer.SetColour(0x329696); // red 150, green 150, blue 50
    m_renderer.DrawAll(*list, this);
    if (drawOrigin)
        m_renderer.DrawOriginAxes(GetVisibleWidth(), GetVisibleHeight());
    m_renderer.Flush();
}
