#pragma once
// kcRubberBand: the drag rectangle of the drawing, select, node-editing and zoom tools, drawn with
// the XOR raster operation so that drawing it twice removes it. It keeps the press (pixel and job
// point) and the current mouse position; the owning tool sets the from-centre and square rules at
// every update. The box is computed in job units from the two points (see GetBox).

#include <cstdint>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "foundation/services/IKorvaneGraphicsView.h"

class kcICadView;

class kcRubberBand {
public:
    // Pixels zero, both job points unset, both rules off.
    kcRubberBand(bool dotted, uint32_t colour) : m_dotted(dotted), m_colour(colour) {}

    // Both job points unset; the pixels stay.
    void Reset();
    // A drag starts: start and current pixel at the press, the current job point unset.
    void Begin(const utPixelPoint& pixel, const gePoint2& point);
    // The mouse moved: with redraw, the drawn box is erased first (when there is one) and the new
    // one drawn.
    void Update(kcICadView* view, const utPixelPoint& pixel, const gePoint2& point, bool fromCentre, bool square,
                bool redraw);
    // With redraw, the drawn box is drawn once more, which removes it.
    void Erase(kcICadView* view, bool redraw);
    // The box of GetBox through the view's mapping, as an XOR rectangle; nothing until both points
    // are set.
    void Draw(kcICadView* view);
    // The box of the drag in job units; false, box untouched, while either point is unset.
    // d = current - start: no rule, the box of the two points; from centre, start - d to
    // start + d; square, m = max(|dx|, |dy|) and start to start + (±m, ±m) (signs of d, 0 counts
    // as positive); both, start - (m, m) to start + (m, m).
    bool GetBox(geBox2& box) const;
    // The drag runs from right to left (the current x is below the start's).
    bool IsDraggedLeft() const;

    bool IsStarted() const { return !m_startPoint.isUnset(); }
    const gePoint2& GetStartPoint() const { return m_startPoint; }
    const gePoint2& GetCurrentPoint() const { return m_currentPoint; }
    const utPixelPoint& GetStartPixel() const { return m_startPixel; }
    const utPixelPoint& GetCurrentPixel() const { return m_currentPixel; }

private:
    utPixelPoint m_startPixel;
    gePoint2 m_startPoint;
    utPixelPoint m_currentPixel;
    gePoint2 m_currentPoint;
    bool m_fromCentre = false;
    bool m_square = false;
    bool m_dotted;
    uint32_t m_colour;
};
