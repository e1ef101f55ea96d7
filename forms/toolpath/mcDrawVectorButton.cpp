/*
 * Turns a profile polyline into pixel strokes and paints them on a button. SetPoints keeps the
 * points together with their bounding box, and DrawItem hands both to ProfileStrokes, which
 * chooses one scale and origin for all strokes. Stroke then maps the points to pixels. The order
 * of the returned strokes is the order of painting.
 */
#include "forms/toolpath/mcDrawVectorButton.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/services/kcDrawSurface.h"

namespace {

mcProfileStroke Stroke(const std::vector<gePoint2>& points, double x0, double y0, double scale, int32_t height,
                       bool mirrored, uint32_t colour)
{
    mcProfileStroke stroke;
    stroke.colour = colour;
    stroke.pixels.reserve(points.size());
    for (const gePoint2& point : points) {
        const double x = mirrored ? -point.x : point.x;
        // Adding 0.5 before truncating rounds positive values to the nearest pixel: 7.6 becomes 8.
        const auto column = static_cast<int32_t>(std::trunc(x0 + scale * x + 0.5));
        // Pixel rows grow downwards while profile heights grow upwards, hence the flip: with a
        // height of 20, a point mapped to 0 lands in row 19.
        const auto row = static_cast<int32_t>(height - std::trunc(y0 + scale * point.y + 0.5) - 1);
        stroke.pixels.push_back({column, row});
    }
    return stroke;
}

} // namespace

mcDrawVectorButton::~mcDrawVectorButton() = default;

void mcDrawVectorButton::SetPoints(std::vector<gePoint2> points)
{
    m_points = std::move(points);
    // The box only ever grows through extend, so it must be emptied first or the previous profile
    // would still count in the scale.
    m_bounds.reset();
    for (const gePoint2& point : m_points)
        m_bounds.extend(point);
}

void mcDrawVectorButton::ClearProfile()
{
    m_points.clear();
    m_bounds.reset();
}

std::vector<mcProfileStroke> ProfileStrokes(const std::vector<gePoint2>& points, const geBox2& bounds,
                                            const utPixelRect& rect, const mcDrawVectorButton& style)
{
    std::vector<mcProfileStroke> strokes;
    if (points.size() < 2)
        return strokes;
    const utPixelRect area{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    const double w = area.right - area.left;
    const double h = area.bottom - area.top;
    double width = bounds.isUnset() ? 0.0 : bounds.max.x - bounds.min.x;
    const double height = bounds.isUnset() ? 0.0 : bounds.max.y - bounds.min.y;
    if (style.m_mirror)
        width *= 2.0;
    // A profile whose points all coincide has no size to scale by.
    if (!(width > 0.0) && !(height > 0.0))
        return strokes;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    // The smaller ratio lets both directions fit: 40 pixels for a height of 20 and 30 for a width
    // of 10 give min(2, 3) = 2. A direction without size yields infinity and drops out; the check
    // above leaves at least one finite ratio.
    const double scale = std::min(height > 0.0 ? h / height : kNone, width > 0.0 ? w / width : kNone);
    const double x0 = style.m_mirror ? double((area.left + area.right) / 2) : double(area.left);
    const double y0 = style.m_centreVertically ? std::trunc((h - height * scale) / 2.0) : 0.0;
    const auto rows = static_cast<int32_t>(h);
    // The shadow goes in first so that the profile line covers it where they cross.
    if (style.m_shadow)
        strokes.push_back(Stroke(points, x0 + 1.0, y0 + 1.0, scale, rows, false, style.m_shadowColour));
    strokes.push_back(Stroke(points, x0, y0, scale, rows, false, style.m_lineColour));
    if (style.m_mirror)
        strokes.push_back(Stroke(points, x0, y0, scale, rows, true, style.m_lineColour));
    return strokes;
}

void mcDrawVectorButton::DrawItem(kcDrawSurface& surface, const utPixelRect& rect) const
{
    for (const mcProfileStroke& stroke : ProfileStrokes(m_points, m_bounds, rect, *this)) {
        surface.SetPen(stroke.colour, false);
        surface.DrawPolyline(stroke.pixels.data(), int(stroke.pixels.size()));
    }
}
