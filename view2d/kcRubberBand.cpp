/*
 * Keeps the two ends of a drag and shows their box as an XOR rectangle. Each Draw flips the same
 * pixels again, so a box goes away only if it is redrawn with the same points, rules and view
 * mapping as before.
 */
#include "view2d/kcRubberBand.h"

#include <algorithm>
#include <cmath>

#include "document/kcCadView.h"

void kcRubberBand::Reset()
{
    m_startPoint = gePoint2();
    m_currentPoint = gePoint2();
}

void kcRubberBand::Begin(const utPixelPoint& pixel, const gePoint2& point)
{
    m_startPixel = pixel;
    m_startPoint = point;
    m_currentPixel = pixel;
    // Left unset, so that the first Update finds no earlier box to erase.
    m_currentPoint = gePoint2();
}

void kcRubberBand::Update(kcICadView* view, const utPixelPoint& pixel, const gePoint2& point, bool fromCentre,
                          bool square, bool redraw)
{
    // The old box has to be redrawn while its points and rules are still stored; after the
    // assignments below it could no longer be found.
    if (redraw && !m_currentPoint.isUnset())
        Draw(view);
    m_currentPixel = pixel;
    m_currentPoint = point;
    m_fromCentre = fromCentre;
    m_square = square;
    if (redraw)
        Draw(view);
}

void kcRubberBand::Erase(kcICadView* view, bool redraw)
{
    if (redraw && !m_currentPoint.isUnset())
        Draw(view);
}

void kcRubberBand::Draw(kcICadView* view)
{
    geBox2 box;
    if (!view || !GetBox(box))
        return;
    view->DrawXorRectangle(view->WorldToScreen(box.min), view->WorldToScreen(box.max), m_dotted, m_colour);
}

bool kcRubberBand::GetBox(geBox2& box) const
{
    if (m_startPoint.isUnset() || m_currentPoint.isUnset())
        return false;
    const gePoint2& s = m_startPoint;
    const double dx = m_currentPoint.x - s.x, dy = m_currentPoint.y - s.y;
    const double m = std::max(std::fabs(dx), std::fabs(dy));
    if (m_fromCentre && m_square)
        box = geBox2({s.x - m, s.y - m}, {s.x + m, s.y + m});
    else if (m_fromCentre)
        box = geBox2({s.x - dx, s.y - dy}, m_currentPoint);
    else if (m_square)
        box = geBox2(s, {s.x + (dx < 0 ? -m : m), s.y + (dy < 0 ? -m : m)});
    else
        box = geBox2(s, m_currentPoint);
    return true;
}

bool kcRubberBand::IsDraggedLeft() const { return !m_currentPoint.isUnset() && m_currentPoint.x < m_startPoint.x; }
