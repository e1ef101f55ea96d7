#include "view3d/k3dPlainView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/rlfDrawableRelief.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/services/k3dDisplayList.h"

k3dPlainView::k3dPlainView() : m_list(&k3dDisplayList::Get()) { Update(); }

k3dPlainView::~k3dPlainView()
{
    // A preview's view that goes must not leave the main view's list without its view.
    if (m_list && m_list->GetView() == static_cast<IKorvaneGraphicsView*>(this))
        m_list->SetView(nullptr);
}

void k3dPlainView::Attach()
{
    if (m_list)
        m_list->SetView(this);
}

void k3dPlainView::SetCamera(const gePoint3& eye, const gePoint3& target, const gePoint3& up)
{
    m_eye = eye;
    m_target = target;
    m_up = up;
    Update();
}

void k3dPlainView::SetPerspective(double fieldOfView)
{
    m_orthographic = false;
    m_fieldOfView = std::clamp(fieldOfView, 1.0, 179.0);
    Update();
}

void k3dPlainView::SetOrthographic(double width)
{
    m_orthographic = true;
    m_orthographicWidth = width > 0.0 ? width : 1.0;
    Update();
}

void k3dPlainView::SetClientSize(int width, int height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_image.reset();
    m_depth.reset();
    Update();
}

void k3dPlainView::Update()
{
    gePoint3 direction = m_target - m_eye;
    if (!(direction.length() > 0.0))
        direction = gePoint3(0, 0, -1);
    direction.normalize();
    gePoint3 right = gePoint3::cross(direction, m_up);
    if (!(right.length() > 1e-12)) {
        // Looking along the up: any other axis will do.
        const gePoint3 other = std::fabs(direction.y) < 0.9 ? gePoint3(0, 1, 0) : gePoint3(1, 0, 0);
        right = gePoint3::cross(direction, other);
    }
    right.normalize();
    m_direction = direction;
    m_right = right;
    m_trueUp = gePoint3::cross(right, direction);

    const double aspect = m_height > 0 ? double(m_width) / double(m_height) : 1.0;
    if (m_orthographic) {
        m_visibleWidth = m_orthographicWidth;
        m_visibleHeight = m_orthographicWidth / aspect;
    } else {
        const double distance = (m_target - m_eye).length();
        m_visibleHeight = 2.0 * distance * std::tan(m_fieldOfView * std::numbers::pi / 360.0);
        m_visibleWidth = m_visibleHeight * aspect;
    }
    const double columns = std::max(1, m_width), rows = std::max(1, m_height);
    m_columnStep = m_right * (m_visibleWidth / columns);
    m_rowStep = m_trueUp * (m_visibleHeight / rows);
    // The centre of the bottom-left pixel on the plane through the target.
    m_bottomLeft = m_target - m_right * (m_visibleWidth / 2.0) - m_trueUp * (m_visibleHeight / 2.0) +
                   m_columnStep * 0.5 + m_rowStep * 0.5;
}

void k3dPlainView::PixelToWorld(const utPixelPoint& pixel, gePoint3& out) const
{
    out = m_bottomLeft + m_columnStep * double(pixel.x) + m_rowStep * double(m_height - pixel.y - 1);
}

bool k3dPlainView::Project(const gePoint3& point, double& x, double& y) const
{
    gePoint3 onPlane = point;
    if (!m_orthographic) {
        // Along the ray from the eye onto the plane through the target.
        const double depth = gePoint3::dot(point - m_eye, m_direction);
        const double planeDepth = gePoint3::dot(m_target - m_eye, m_direction);
        if (!(depth > 0.0))
            return false;
        onPlane = m_eye + (point - m_eye) * (planeDepth / depth);
    }
    // A camera whose eye sits on its target shows nothing.
    if (!(m_columnStep.lengthSquared() > 0.0) || !(m_rowStep.lengthSquared() > 0.0))
        return false;
    const gePoint3 offset = onPlane - m_bottomLeft;
    const double column = gePoint3::dot(offset, m_columnStep) / m_columnStep.lengthSquared();
    const double row = gePoint3::dot(offset, m_rowStep) / m_rowStep.lengthSquared();
    x = column;
    y = double(m_height - 1) - row;
    return true;
}

bool k3dPlainView::ProjectBox(const geBox3& box, utPixelRect& out, bool clip) const
{
    if (box.isUnset())
        return false;
    return PixelRectOfBox(
        box, m_width, m_height, clip, out, [this](const gePoint3& p, double& x, double& y) { return Project(p, x, y); },
        [this](utPixelRect& rect) { ClampRect(rect); });
}

geMatrix4 k3dPlainView::GetWindowToJob() const
{
    // The camera's frame: x right, y up, z back towards the eye, origin at the eye.
    const gePoint3 back = -m_direction;
    return geMatrix4(gePoint4(m_right.x, m_trueUp.x, back.x, m_eye.x), gePoint4(m_right.y, m_trueUp.y, back.y, m_eye.y),
                     gePoint4(m_right.z, m_trueUp.z, back.z, m_eye.z), gePoint4(0, 0, 0, 1));
}

k3dImageBuffer* k3dPlainView::GetPixelImage()
{
    if (!m_image) {
        auto image = std::make_unique<k3dImageBuffer>();
        if (!image->Create(m_width, m_height))
            return nullptr;
        m_image = std::move(image);
    }
    return m_image.get();
}

utFloatGrid* k3dPlainView::GetDepthGrid()
{
    if (!m_depth) {
        auto depth = std::make_unique<utFloatGrid>(m_width, m_height, 1.0f);
        if (depth->IsEmpty())
            return nullptr;
        m_depth = std::move(depth);
    }
    return m_depth.get();
}

void k3dPlainView::ClipRect(int& left, int& top, int& right, int& bottom) const
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height - 1);
}

void k3dPlainView::ClampRect(utPixelRect& rect) const
{
    rect.left = std::clamp(rect.left, 0, std::max(0, m_width - 1));
    rect.right = std::clamp(rect.right, 0, std::max(0, m_width - 1));
    rect.top = std::clamp(rect.top, 0, std::max(0, m_height - 1));
    rect.bottom = std::clamp(rect.bottom, 0, std::max(0, m_height - 1));
    rect.left = std::min(rect.left, rect.right);
    rect.top = std::min(rect.top, rect.bottom);
}

geBox2 k3dPlainView::GetVisibleBox()
{
    geBox2 box;
    if (!m_list)
        return box;
    const geBox3 bounds = m_list->GetBounds(ShowSurfaces());
    if (!bounds.isUnset()) {
        box.extend(bounds.min.x, bounds.min.y);
        box.extend(bounds.max.x, bounds.max.y);
    }
    return box;
}

void k3dPlainView::Invalidate(bool) { ++m_invalidations; }

void k3dPlainView::Paint(bool drawSurfaces)
{
    if (m_list && m_width > 0 && m_height > 0)
        m_list->DrawAll(this, drawSurfaces);
}

void k3dPlainView::RedrawRect(const utPixelRect& rect)
{
    if (!m_list || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const std::vector<k3dDrawable*> drawables = m_list->GetDrawables();
    for (k3dDrawable* drawable : drawables)
        if (auto* relief = dynamic_cast<rlfDrawableRelief*>(drawable); relief && relief->IsVisible())
            relief->RenderRegionForView(rect.left, rect.top, rect.right, rect.bottom - 1, *this, false);
}

bool k3dPlainView::Pick(int x, int y, gePoint3& point) { return m_list && m_list->Pick(this, x, y, &point); }

bool k3dPlainView::PickPoint(int x, int y, gePoint3& point) const
{
    // Picking reads the view only; the list's walk needs it unqualified.
    return const_cast<k3dPlainView*>(this)->Pick(x, y, point);
}
