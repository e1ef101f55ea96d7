/*
 * Draws the pieces of a dimension: lines, arrow heads, spans and arcs. Arrows are built from three
 * dimension lines, and arcs become a temporary span that is polygonised and drawn. Each drawing
 * sets the pen it needs first, so no pen state carries over from one call to the next.
 */
#include "geometry/DimensionDrawing.h"

#include <vector>

#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdArcSpan.h"

namespace {
constexpr uint32_t kDimensionColour = 0x00FF00; // green
} // namespace

void DrawDimensionLine(IKorvaneGraphicsView& view, const gePoint2& a, const gePoint2& b)
{
    const gePoint2 points[2] = {a, b};
    view.SetPen(kDimensionColour, true, false);
    view.DrawPolyline(points, 2, true);
    view.SetPen(0, false, false);
}

void DrawDimensionArrow(IKorvaneGraphicsView& view, const gePoint2& tip, const gePoint2& direction, double width,
                        double length)
{
    if (direction.lengthSquared() == 0.0)
        return;
    gePoint2 d = direction;
    d.normalize();
    const gePoint2 n(-d.y, d.x);
    // Tip (10, 0), direction (1, 0), width 4 and length 6 give base (4, 0) and back corners (4, 2)
    // and (4, -2).
    const gePoint2 base = tip - d * length;
    const gePoint2 left = base + n * (width / 2);
    const gePoint2 right = base - n * (width / 2);
    DrawDimensionLine(view, left, tip);
    DrawDimensionLine(view, tip, right);
    DrawDimensionLine(view, right, left);
}

void DrawDimensionSpan(IKorvaneGraphicsView& view, const kdSpan& span, uint32_t colour, bool dotted)
{
    std::vector<gePoint2> points;
    const int count = span.AppendPolyline(points, view.PixelsToWorld(1) / 3, true);
    view.SetPen(colour, dotted, false);
    view.DrawPointArray(points, count, true);
    view.SetPen(0, dotted, false);
}

void DrawDimensionArc(IKorvaneGraphicsView& view, const gePoint2& start, const gePoint2& end, const gePoint2& centre,
                      uint32_t colour, bool dotted)
{
    // The sign tells which way round is under half a turn: (1, 0) to (0, 1) about the origin gives
    // 1, anticlockwise. An exact half turn gives 0 and is drawn clockwise.
    const bool antiClockwise = gePoint2::cross(start - centre, end - centre).z > 0;
    const kdArcSpan arc(gePoint3(start.x, start.y, 0), gePoint3(end.x, end.y, 0), centre, antiClockwise);
    DrawDimensionSpan(view, arc, colour, dotted);
}
