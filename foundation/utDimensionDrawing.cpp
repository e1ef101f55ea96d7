/*
 * Draws dimension lines and arrow heads through the view's pen; the arrow is built from three
 * calls of DrawDimensionLine.
 */
#include "foundation/utDimensionDrawing.h"

#include "foundation/IKorvaneGraphicsView.h"

namespace {
constexpr uint32_t kDimensionColour = 0x00FF00;   // green
} // namespace

void DrawDimensionLine(IKorvaneGraphicsView& view, const gePoint2& a, const gePoint2& b)
{
    const gePoint2 points[2] = {a, b};
    view.SetPen(kDimensionColour, true, false);
    view.DrawPolyline(points, 2, true);
    view.SetPen(0, false, false);
}

void DrawDimensionArrow(IKorvaneGraphicsView& view, const gePoint2& tip, const gePoint2& direction,
                        double width, double length)
{
    // A zero vector has no direction to normalise.
    if (direction.lengthSquared() == 0.0)
        return;
    gePoint2 d = direction;
    d.normalize();
    // n is d turned by 90 degrees. Tip (10,0), direction (1,0), width 4 and length 6 give base
    // (4,0), left (4,2) and right (4,-2).
    const gePoint2 n(-d.y, d.x);
    const gePoint2 base = tip - d * length;
    const gePoint2 left = base + n * (width / 2);
    const gePoint2 right = base - n * (width / 2);
    DrawDimensionLine(view, left, tip);
    DrawDimensionLine(view, tip, right);
    DrawDimensionLine(view, right, left);
}
