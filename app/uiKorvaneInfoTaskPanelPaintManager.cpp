// The task panels' painter: colours, margins and the form's indent.
#include "app/uiKorvaneInfoTaskPanelPaintManager.h"

#include <algorithm>

namespace {

// Works on each of the three low bytes alone, so no channel carries into the next; halves round
// down and the top byte comes out zero. 0xF9DED7 and 0xD36F53 give 0xE6A695.
std::uint32_t Average(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8)
        result |= ((((a >> shift) & 0xFFu) + ((b >> shift) & 0xFFu)) / 2) << shift;
    return result;
}

} // namespace

uiKorvaneInfoTaskPanelPaintManager::uiKorvaneInfoTaskPanelPaintManager(bool gradient, bool blend, int value,
                                                                       bool drawInfo)
    : m_gradient(gradient), m_blend(blend), m_drawInfo(drawInfo), m_value(value)
{
    RefreshMetrics();
}

void uiKorvaneInfoTaskPanelPaintManager::RefreshMetrics()
{
    // No visual theme of the old kind exists here: the unthemed pair always serves.
    m_top = kClassicTop;
    m_bottom = kClassicBottom;
    if (m_blend)
        m_top = m_bottom = Average(kClassicTop, kClassicBottom);
    m_metricsRefreshed = true;
}

void uiKorvaneInfoTaskPanelPaintManager::DrawPanelInfo(uiPanelInfoCanvas& canvas, const utRect& panel) const
{
    (void)canvas;
    (void)panel;
}

uiKorvaneInfoTaskPanelPaintManager::Margins uiKorvaneInfoTaskPanelPaintManager::PanelMargins(bool scrollBar)
{
    return scrollBar ? Margins{3, 3, 5, 5} : Margins{5, 3, 5, 5};
}

int uiKorvaneInfoTaskPanelPaintManager::FormIndent(int panelWidth, int formWidth, bool scrollBar)
{
    // A panel of 200 with a form of 150 gives 11 with the scroll bar and 24 without; a form wider
    // than the panel would go negative and is held at 0.
    return std::max(0, (panelWidth - formWidth - (scrollBar ? kScrollBarRoom : 2)) / 2);
}

int uiKorvaneInfoTaskPanelPaintManager::GroupTopSpacing(bool first, bool hasCaption, bool scrollBar, bool holdsForm)
{
    if (first && !scrollBar)
        return 6;
    if (first && scrollBar && holdsForm)
        return 0;
    // Also reached by the first group when the scroll bar shows and it does not hold the form.
    return hasCaption ? 3 : 0;
}

int uiKorvaneInfoTaskPanelPaintManager::ExpandingOpacity(int visibleHeight, int fullHeight)
{
    // Keeps the division below from a zero height; such a group counts as opaque.
    if (fullHeight <= 0)
        return 255;
    // Multiplying first keeps the fraction: 30 of 120 gives 63, where dividing first would give 0.
    return std::clamp(255 * visibleHeight / fullHeight, 0, 255);
}
