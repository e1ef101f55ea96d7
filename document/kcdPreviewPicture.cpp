#include "document/kcdPreviewPicture.h"

#include <algorithm>
#include <cstdlib>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdSpan.h"
#include "text/txtBlock.h"
#include "tools/mcMaterialBlock.h"

namespace {

// The view zooms the material in with this fraction of its size around it.
constexpr double kMargin = 0.05;

} // namespace

kcdPreviewPicture::kcdPreviewPicture(const geBox2& material, int width)
{
    if (width <= 9 || material.isUnset())
        return;
    const double w = material.max.x - material.min.x, h = material.max.y - material.min.y;
    if (!(w > 0.0001) || !(h > 0.0001))
        return;
    // The shorter side never rounds to nothing: a long, thin material still has a picture.
    if (w > h) {
        m_width = width;
        m_height = std::max(1, int(h / w * width + 0.5));
    } else {
        m_height = width;
        m_width = std::max(1, int(width * w / h + 0.5));
    }
    if (m_width < 1 || m_height < 1)
        return;
    // As the view zooms to a box: the side that limits the scale fits, the margin added.
    const double W = m_width, H = m_height;
    double shownWidth = w * (1 + kMargin), shownHeight = w * (H / W) * (1 + kMargin);
    if (H / h <= W / w) {
        shownWidth = h * (W / H) * (1 + kMargin);
        shownHeight = h * (1 + kMargin);
    }
    m_originX = (material.min.x + material.max.x) / 2 - shownWidth / 2;
    m_originY = (material.min.y + material.max.y) / 2 - shownHeight / 2;
    m_scale = W / shownWidth;
    auto image = std::make_unique<KorvaneImage>(m_width, m_height, 24);
    if (!image->IsValid())
        return;
    std::fill(image->GetBits(), image->GetBits() + size_t(m_width) * size_t(m_height) * 3, uint8_t(255));
    m_image = std::move(image);
}

utPixelPoint kcdPreviewPicture::WorldToScreen(const gePoint2& point) const
{
    return {int32_t((point.x - m_originX) * m_scale + 0.5),
            m_height - int32_t((point.y - m_originY) * m_scale + 0.5) - 1};
}

void kcdPreviewPicture::SetScreenPixel(int column, int row, const utPaletteEntry& colour)
{
    // The one place where a screen row becomes a row of the picture, which counts from the bottom.
    if (column >= 0 && row >= 0 && column < m_width && row < m_height)
        m_image->SetPixelColor(column, m_height - 1 - row, colour);
}

void kcdPreviewPicture::DrawLine(const gePoint2& from, const gePoint2& to, const utPaletteEntry& colour)
{
    if (!m_image)
        return;
    const utPixelPoint a = WorldToScreen(from), b = WorldToScreen(to);
    int x0 = a.x, y0 = a.y;
    const int x1 = b.x, y1 = b.y;
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        SetScreenPixel(x0, y0, colour);
        if (x0 == x1 && y0 == y1)
            return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

void kcdPreviewPicture::DrawPolyline(const std::vector<gePoint2>& points, const utPaletteEntry& colour)
{
    for (size_t i = 1; i < points.size(); ++i)
        DrawLine(points[i - 1], points[i], colour);
}

std::unique_ptr<KorvaneImage> kcdDrawJobPreview(KorvaneCadDoc& document, int width)
{
    const mcMaterialBlock* block = GetJobMaterialBlock();
    if (!block)
        return nullptr;
    const geBox3& box3 = block->GetBox();
    const geBox2 box = box3.isUnset() ? geBox2() : geBox2{{box3.min.x, box3.min.y}, {box3.max.x, box3.max.y}};
    kcdPreviewPicture picture(box, width);
    if (!picture.IsValid())
        return nullptr;
    const utPaletteEntry black{0, 0, 0, 0};
    picture.DrawPolyline({box.min, {box.max.x, box.min.y}, box.max, {box.min.x, box.max.y}, box.min}, black);
    const double tolerance = picture.PixelSize() / 2;
    for (kcCadLayer* layer : document.GetLayers().GetLayers()) {
        if (!layer->IsVisible())
            continue;
        for (kcCadObject* object : layer->GetObjects()) {
            if (!dynamic_cast<kcCadContour*>(object) && !dynamic_cast<txtBlock*>(object))
                continue;
            kdContourGroup group;
            object->AppendContours(group, tolerance, nullptr);
            for (const kdContour* contour : group.GetContourList()) {
                std::vector<gePoint2> points;
                for (const kdSpan* span : contour->GetSpanList())
                    span->AppendPolyline(points, tolerance, points.empty());
                picture.DrawPolyline(points, black);
            }
        }
    }
    return picture.TakeImage();
}
