/*
 * Paints the pass diagram in layers: background, material with outline and shadow, the last pass
 * band, then a marked line for each pass. Nothing is cached: each Draw reads the list and the
 * total afresh, so a repaint is enough after an edit. PassDepthLineY gives the rows, and the hit
 * test uses the same function, which keeps clicks and lines in step.
 */
#include "forms/toolpath/uiPassDepthControl.h"

#include <algorithm>
#include <cstdlib>

#include "forms/toolpath/uiPassDepthRules.h"
#include "foundation/services/kcDrawSurface.h"

namespace {

constexpr std::uint32_t kBackground = 0xFFFFFF;

void Pixel(kcDrawSurface& s, int x, int y, std::uint32_t colour) { s.FillRectangle({x, y, x + 1, y + 1}, colour); }

void HLine(kcDrawSurface& s, int x0, int x1, int y, std::uint32_t colour)
{
    s.FillRectangle({x0, y, x1, y + 1}, colour);
}

void VLine(kcDrawSurface& s, int x, int y0, int y1, std::uint32_t colour)
{
    s.FillRectangle({x, y0, x + 1, y1}, colour);
}

} // namespace

utPixelRect uiPassDepthControl::DrawingArea(int width, int height)
{
    // A client area of 60 by 170 gives {8, 0, 52, 166}; a width of 16 would leave nothing between
    // the margins.
    if (width <= 2 * kSideMargin || height <= kBottomMargin)
        return {};
    return {kSideMargin, 0, width - kSideMargin, height - kBottomMargin};
}

void uiPassDepthControl::Draw(kcDrawSurface& s, int width, int height, int selected, bool lastPassActive) const
{
    if (width <= 0 || height <= 0)
        return;
    s.FillRectangle({0, 0, width, height}, kBackground);
    const utPixelRect area = DrawingArea(width, height);
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    const int left = area.left, right = area.right, top = area.top, bottom = area.bottom;
    const int span = bottom - top;

    // The material with its outline; the top edge is the open material surface.
    s.FillRectangle({left, top, right, bottom}, kMaterial);
    VLine(s, left, top, bottom, kLine);
    VLine(s, right - 1, top, bottom, kLine);
    HLine(s, left, right, bottom - 1, kLine);
    // The shadow lies one pixel outside the area, in the right and bottom margins.
    VLine(s, right, top + 1, bottom + 1, kShadow);
    HLine(s, left + 1, right + 1, bottom, kShadow);

    if (!m_passes || !(m_total > 0.0))
        return;
    const size_t count = m_passes->GetCount();
    auto yOf = [&](size_t i) {
        // Depths count from the list's start depth. Start 2, depth 7, total 20 and span 166 give
        // 41.5, rounded to row 42.
        return top + PassDepthLineY(m_total, m_passes->GetDepth(i) - m_passes->GetStartDepth(), span);
    };
    // The band runs from the last pass but one to the floor; the count test keeps count - 2 from
    // wrapping.
    if (lastPassActive && count > 1)
        s.FillRectangle({left + 1, yOf(count - 2), right - 1, bottom - 1}, kLastPass);

    for (size_t i = 0; i < count; ++i) {
        const bool chosen = static_cast<int>(i) == selected;
        const std::uint32_t colour = chosen ? kSelection : kLine;
        // The final depth maps to bottom itself, one row below the outline, so it is pulled back.
        const int y = std::min(yOf(i), bottom - 1);
        if (chosen)
            s.FillRectangle({left, y - 1, right + 5, y + 2}, colour);
        else
            HLine(s, left, right + 5, y, colour);
        // The diamond beside the line, with a short tick through it.
        const int cx = right + 3;
        for (int dy = -2; dy <= 2; ++dy) {
            // The half width runs 0, 1, 2, 1, 0 over the five rows.
            const int dx = 2 - std::abs(dy);
            Pixel(s, cx - dx, y + dy, colour);
            Pixel(s, cx + dx, y + dy, colour);
        }
        VLine(s, cx, y - 4, y + 5, colour);
    }
}
