/*
 * Turns a camera and a client size into a pixel grid lying on the plane through the target, and
 * paints a display list over that grid in software. The setters for camera and size end in Update,
 * which derives the frame and pixel steps that projection, picking and rendering then read. A
 * software Paint runs PaintScene: surfaces first write the shared pixel image and depth grid, then
 * the other drawables call back into this view, which hands their faces and lines to m_raster
 * between Begin and End. Both buffers are made on first request and hold the bottom row first,
 * while window y counts downwards, hence the repeated flip by height - 1 - y.
 */
#include "view3d/k3dPlainView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "components/cmGridLoops.h"
#include "components/rlfDrawableRelief.h"
#include "foundation/ge/geMatrix4.h"
#include "foundation/services/k3dDisplayList.h"
#include "foundation/services/k3dDrawable.h"
#include "foundation/settings/AppDefaults.h"

// Takes the program's list but does not become its view; that needs Attach. The size is still 0 x
// 0 here, so Update works with one column and one row.
k3dPlainView::k3dPlainView() : m_list(&k3dDisplayList::Get()) { Update(); }

// m_list is not owned but is read here, so a list given to SetDisplayList must outlive the view or
// be replaced by null first.
k3dPlainView::~k3dPlainView()
{
    // A preview's view that goes must not leave the main view's list without its view.
    if (m_list && m_list->GetView() == static_cast<IKorvaneGraphicsView*>(this))
        m_list->SetView(nullptr);
    // Nor may the job's list keep the view it was attached to while the view showed a form's.
    if (k3dDisplayList& job = k3dDisplayList::Get(); job.GetView() == static_cast<IKorvaneGraphicsView*>(this))
        job.SetView(nullptr);
}

void k3dPlainView::Attach()
{
    if (m_list)
        m_list->SetView(this);
}

// The up is kept as given, and GetUp returns it unchanged; Update derives the perpendicular
// m_trueUp that the geometry uses.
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
    // Update takes the tangent of half this angle, which grows without bound towards 180 degrees
    // and is zero at 0, where the view would have no height.
    m_fieldOfView = std::clamp(fieldOfView, 1.0, 179.0);
    Update();
}

void k3dPlainView::SetOrthographic(double width)
{
    m_orthographic = true;
    // Written so that zero, negative and NaN widths all become 1; the pixel steps need a positive
    // width.
    m_orthographicWidth = width > 0.0 ? width : 1.0;
    Update();
}

void k3dPlainView::SetClientSize(int width, int height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    // Both buffers go together so that their sizes cannot differ. Pointers got earlier from
    // GetPixelImage or GetDepthGrid dangle after this call.
    m_image.reset();
    m_depth.reset();
    Update();
}

// Derives everything that depends on the camera or the size. It must run after each change to
// either, or PixelToWorld and Project would answer for the old view.
void k3dPlainView::Update()
{
    gePoint3 direction = m_target - m_eye;
    // An eye on its target gives no direction to normalise, so the view looks down -z. The negated
    // test catches NaN too.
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
    // Already of unit length, since right and direction are unit vectors at right angles to each
    // other.
    m_trueUp = gePoint3::cross(right, direction);

    const double aspect = m_height > 0 ? double(m_width) / double(m_height) : 1.0;
    // The orthographic width is fixed and the height follows from the aspect: width 100 in a 400 x
    // 200 client shows 50 units of height.
    if (m_orthographic) {
        m_visibleWidth = m_orthographicWidth;
        m_visibleHeight = m_orthographicWidth / aspect;
    } else {
        // Perspective fixes the height instead. Dividing by 360 halves the angle and converts it
        // to radians in one go. With the eye 100 away, 30 degrees and 400 x 200 pixels, the height
        // is 200 * tan(15 degrees) = 53.6, the width 107.2, and both pixel steps are about 0.268
        // long.
        const double distance = (m_target - m_eye).length();
        m_visibleHeight = 2.0 * distance * std::tan(m_fieldOfView * std::numbers::pi / 360.0);
        m_visibleWidth = m_visibleHeight * aspect;
    }
    // An empty client counts as one pixel each way, which keeps the divisions below defined.
    const double columns = std::max(1, m_width), rows = std::max(1, m_height);
    m_columnStep = m_right * (m_visibleWidth / columns);
    m_rowStep = m_trueUp * (m_visibleHeight / rows);
    // The centre of the bottom-left pixel on the plane through the target.
    m_bottomLeft = m_target - m_right * (m_visibleWidth / 2.0) - m_trueUp * (m_visibleHeight / 2.0) +
                   m_columnStep * 0.5 + m_rowStep * 0.5;
}

void k3dPlainView::PixelToWorld(const utPixelPoint& pixel, gePoint3& out) const
{
    // In a client 200 high, pixel (0, 199) lands on row 0, which is m_bottomLeft itself, and pixel
    // y 0 lands on row 199.
    out = m_bottomLeft + m_columnStep * double(pixel.x) + m_rowStep * double(m_height - pixel.y - 1);
}

// The inverse of PixelToWorld for points on the target plane. The result is fractional, with whole
// numbers at pixel centres, and is not limited to the window.
bool k3dPlainView::Project(const gePoint3& point, double& x, double& y) const
{
    gePoint3 onPlane = point;
    if (!m_orthographic) {
        // Along the ray from the eye onto the plane through the target.
        const double depth = gePoint3::dot(point - m_eye, m_direction);
        const double planeDepth = gePoint3::dot(m_target - m_eye, m_direction);
        if (!(depth > 0.0))
            return false;
        // Scales the offset from the eye until it reaches the target plane: with the target 100
        // deep, a point 50 deep has its offset doubled.
        onPlane = m_eye + (point - m_eye) * (planeDepth / depth);
    }
    // A camera whose eye sits on its target shows nothing.
    if (!(m_columnStep.lengthSquared() > 0.0) || !(m_rowStep.lengthSquared() > 0.0))
        return false;
    const gePoint3 offset = onPlane - m_bottomLeft;
    // Dividing the dot product by the squared step length gives a count of steps rather than a
    // length. The offset's part along the view direction drops out, so orthographic points need no
    // move onto the plane first.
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
    // Each of the first three rows gathers one job coordinate of right, up, back and eye. Their
    // products with (0, 0, -d, 1) give eye + d * m_direction, the point d in front of the eye.
    return geMatrix4(gePoint4(m_right.x, m_trueUp.x, back.x, m_eye.x), gePoint4(m_right.y, m_trueUp.y, back.y, m_eye.y),
                     gePoint4(m_right.z, m_trueUp.z, back.z, m_eye.z), gePoint4(0, 0, 0, 1));
}

k3dImageBuffer* k3dPlainView::GetPixelImage()
{
    if (!m_image) {
        auto image = std::make_unique<k3dImageBuffer>();
        // A failed Create leaves m_image empty, so the caller gets null and the next request tries
        // again.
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

// Right is limited as an exclusive edge and bottom as an inclusive one, the form RedrawRect passes
// on. A rectangle wholly outside comes back with its edges crossed, so callers must check for
// that.
void k3dPlainView::ClipRect(int& left, int& top, int& right, int& bottom) const
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height - 1);
}

// Here all four edges are inclusive pixels: in a client 200 wide, a right of 250 becomes 199.
// Reversed edges collapse to right or bottom, and an empty client gives all zeros.
void k3dPlainView::ClampRect(utPixelRect& rect) const
{
    rect.left = std::clamp(rect.left, 0, std::max(0, m_width - 1));
    rect.right = std::clamp(rect.right, 0, std::max(0, m_width - 1));
    rect.top = std::clamp(rect.top, 0, std::max(0, m_height - 1));
    rect.bottom = std::clamp(rect.bottom, 0, std::max(0, m_height - 1));
    rect.left = std::min(rect.left, rect.right);
    rect.top = std::min(rect.top, rect.bottom);
}

// The x and y extent of the list's bounds, independent of the camera. The box stays unset when
// there is no list or nothing with bounds.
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

// Counts the request and paints nothing.
void k3dPlainView::Invalidate(bool) { ++m_invalidations; }

std::vector<gePoint3> BoxEdgeStrip(const geBox3& box)
{
    if (box.isUnset())
        return {};
    // Sixteen corners make fifteen segments for twelve edges: after the two loops and the first
    // upright, reaching each of the other three uprights retraces one loop edge.
    const gePoint3 a = box.min, b = box.max;
    // Bottom loop, up, top loop, then the three other uprights.
    return {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z}, {a.x, a.y, a.z}, {a.x, a.y, b.z},
            {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}, {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, a.y, a.z},
            {b.x, b.y, a.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}, {a.x, b.y, a.z}};
}

// Refills the shared m_lifted, so its points last only until the next call.
void k3dPlainView::Lift(const gePoint2* points, int count, double z)
{
    m_lifted.clear();
    for (int i = 0; i < count; ++i)
        m_lifted.emplace_back(points[i].x, points[i].y, z);
}

void k3dPlainView::DrawPolyline(const gePoint2* points, int count, bool closed)
{
    if (!points || count < 2)
        return;
    Lift(points, count, 0.0);
    // The strip closes by repeating its first point: four points become five, drawn as four
    // segments.
    if (closed)
        m_lifted.push_back(m_lifted.front());
    m_raster.DrawPolyline(m_lifted.data(), int(m_lifted.size()));
}

void k3dPlainView::DrawPolylineAtHeight(const gePoint2* points, double z, int count)
{
    if (!points || count < 2)
        return;
    Lift(points, count, z);
    m_raster.DrawPolyline(m_lifted.data(), count);
}

bool k3dPlainView::DrawPolyline2d(const std::vector<gePoint2>& points, double z, int count)
{
    // A count below 1 means all points and a larger one is cut to the size: with five points, both
    // 0 and 9 draw five. An empty vector is turned away by DrawPolylineAtHeight.
    DrawPolylineAtHeight(points.data(), z, count < 1 ? int(points.size()) : std::min(count, int(points.size())));
    return true;
}

bool k3dPlainView::DrawPolyline(const std::vector<gePoint3>& points, int count)
{
    m_raster.DrawPolyline(points.data(), count < 1 ? int(points.size()) : std::min(count, int(points.size())));
    return true;
}

bool k3dPlainView::DrawPolyline3(const gePoint3* points, int count)
{
    if (!points || count < 2)
        return false;
    m_raster.DrawPolyline(points, count);
    return true;
}

void k3dPlainView::DrawBox(const geBox3& box)
{
    const std::vector<gePoint3> strip = BoxEdgeStrip(box);
    m_raster.DrawPolyline(strip.data(), int(strip.size()));
}

void k3dPlainView::Paint(bool drawSurfaces)
{
    if (!m_list || m_width <= 0 || m_height <= 0)
        return;
    // PaintScene still obeys ShowSurfaces, so drawSurfaces alone does not bring hidden surfaces
    // back.
    if (drawSurfaces && DrawsInSoftware())
        PaintScene();
    else
        m_list->DrawAll(this, drawSurfaces);
}

bool k3dPlainView::PaintSurfaces()
{
    k3dImageBuffer* image = GetPixelImage();
    utFloatGrid* depths = GetDepthGrid();
    if (!m_list || !image || !depths)
        return false;
    depths->Fill(NoDepth);
    bool drawn = false;
    // Draw may take drawables out: walk a copy.
    const std::vector<k3dDrawable*> drawables = m_list->GetDrawables();
    for (k3dDrawable* drawable : drawables)
        if (drawable->IsVisible() && drawable->IsSurface()) {
            // Tells that a visible surface was asked to draw; Draw's own result is not consulted.
            drawn = true;
            drawable->Draw(this);
        }
    return drawn;
}

void k3dPlainView::FillBackground()
{
    k3dImageBuffer* image = GetPixelImage();
    if (!image)
        return;
    // As a relief paints what it does not cover: shaded from the top colour down to the bottom one.
    const bool shaded = Get3dViewUseShadedBackground();
    const uint32_t top = GetTopBackgroundColour(), bottom = GetBottomBackgroundColour();
    const int height = image->GetHeight(), width = image->GetWidth();
    for (int y = 0; y < height; ++y) {
        // t runs from 0 at the top to just under 1 at the bottom. With the default colours and a
        // height of 200, red at y 100 is floor(0.5 * 226 + 0.5 * 180) = 203. Without shading t
        // stays 0 and the top colour fills the image.
        const double t = shaded ? double(y) / height : 0.0;
        uint8_t rgba[4] = {0, 0, 0, 255};
        for (int i = 0; i < 3; ++i) {
            const double v =
                std::floor(t * double((bottom >> (8 * i)) & 0xFF) + (1.0 - t) * double((top >> (8 * i)) & 0xFF));
            rgba[i] = uint8_t(std::clamp(v, 0.0, 255.0));
        }
        uint8_t* row = image->GetData() + int64_t(height - 1 - y) * image->GetStride();
        for (int x = 0; x < width; ++x)
            std::copy(rgba, rgba + 4, row + int64_t(x) * 4);
    }
}

// PaintScene calls this after m_raster.Begin, since the depths come from m_raster.Project and must
// compare with those of the faces drawn next. Right and bottom are exclusive.
void k3dPlainView::ResolveSurfaceDepths(const utPixelRect& rect)
{
    utFloatGrid* depths = GetDepthGrid();
    if (!m_list || !depths)
        return;
    std::vector<k3dDrawable*> surfaces;
    for (k3dDrawable* drawable : m_list->GetDrawables())
        if (drawable->IsVisible() && drawable->IsSurface()) {
            // The bounds a pick reads, cached here before the threads pick.
            drawable->GetBounds();
            surfaces.push_back(drawable);
        }
    if (surfaces.empty() || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    // A surface's own render leaves no depth of its points outside camera mode; the point it shows
    // at a pixel, picked along the same ray, gives one.
    const int rows = rect.bottom - rect.top;
    // Each k writes its own row of the grid, so the rows can run in parallel without sharing
    // output.
    cmGridLoops::ForEachRow(rows, int64_t(rows) * (rect.right - rect.left), [&](int k) {
        const int y = rect.top + k;
        float* row = depths->GetData() + int64_t(m_height - 1 - y) * depths->GetColumns();
        for (int x = rect.left; x < rect.right; ++x) {
            // Starts from the depth already stored, so a surface that did leave one keeps it
            // unless a picked point is nearer.
            float nearest = row[x];
            for (k3dDrawable* surface : surfaces) {
                gePoint3 point;
                int column = 0, cellRow = 0;
                if (!surface->Pick(this, x, y, point, column, cellRow, nullptr))
                    continue;
                double u = 0, v = 0;
                float depth = 1.0f;
                if (m_raster.Project(point, u, v, depth))
                    nearest = std::min(nearest, depth);
            }
            row[x] = nearest;
        }
    });
}

bool k3dPlainView::PaintScene()
{
    if (!m_list || !GetPixelImage() || !GetDepthGrid())
        return false;
    const bool surfaces = ShowSurfaces() && PaintSurfaces();
    // Without a painted surface the image and grid may still hold the last frame, so both are
    // reset here.
    if (!surfaces) {
        GetDepthGrid()->Fill(NoDepth);
        FillBackground();
    }
    std::vector<k3dDrawable*> others;
    geBox3 othersBounds;
    for (k3dDrawable* drawable : m_list->GetDrawables())
        if (drawable->IsVisible() && !drawable->IsSurface()) {
            others.push_back(drawable);
            if (const geBox3& bounds = drawable->GetBounds(); !bounds.isUnset())
                othersBounds.extend(bounds);
        }
    // With nothing more to draw, or when Begin fails, the result rests on the surfaces alone; a
    // bare background counts as false.
    if (others.empty() || !m_raster.Begin(*this, m_list->GetBounds(ShowSurfaces())))
        return surfaces;
    // As the GL view starts the drawables after the surfaces: depth-tested, unlit.
    m_raster.SetDepthTest(true);
    // Picking every surface at every pixel is costly, so it is confined to where the other
    // drawables can appear.
    if (surfaces && !othersBounds.isUnset()) {
        // The window rectangle the other drawables may cover: all of it when a corner cannot be shown.
        utPixelRect rect{0, 0, m_width, m_height};
        double left = 1e300, top = 1e300, right = -1e300, bottom = -1e300;
        bool all = false;
        for (int corner = 0; corner < 8 && !all; ++corner) {
            const gePoint3 p(corner & 1 ? othersBounds.max.x : othersBounds.min.x,
                             corner & 2 ? othersBounds.max.y : othersBounds.min.y,
                             corner & 4 ? othersBounds.max.z : othersBounds.min.z);
            double x = 0, y = 0;
            float depth = 0;
            all = !m_raster.Project(p, x, y, depth);
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
        // One is added because right and bottom are exclusive: corners from x 10.3 to 20.6 give
        // left 10 and right 22, so columns 10 to 21. Clamping before the cast keeps far-off
        // corners within int32_t.
        if (!all)
            rect = {int32_t(std::clamp(std::floor(left), 0.0, double(m_width))),
                    int32_t(std::clamp(std::floor(top), 0.0, double(m_height))),
                    int32_t(std::clamp(std::ceil(right) + 1, 0.0, double(m_width))),
                    int32_t(std::clamp(std::ceil(bottom) + 1, 0.0, double(m_height)))};
        ResolveSurfaceDepths(rect);
    }
    // A Draw may take other drawables out of the list, so Contains must come before the pointer is
    // used. A Draw that returns false ends the loop, yet End still runs.
    for (k3dDrawable* drawable : others)
        if (m_list->Contains(drawable) && drawable->IsVisible() && !drawable->Draw(this))
            break;
    m_raster.End();
    return surfaces || m_raster.GetDrawnCount() > 0;
}

// Renders the reliefs alone again; other surfaces and drawables are left as they are. The bottom
// is passed as bottom - 1 because RenderRegionForView gets an inclusive last row, while right
// stays exclusive.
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
