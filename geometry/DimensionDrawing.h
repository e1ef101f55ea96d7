#pragma once
// Dimension graphics drawn into a view with exclusive-or, so that drawing them a second time
// takes them away again. Each leaves the view's pen at colour 0 afterwards.

#include <cstdint>

#include "foundation/ge/gePoint.h"

class IKorvaneGraphicsView;
class kdSpan;

// The line from a to b, green and dotted; then the pen goes back to solid colour 0.
void DrawDimensionLine(IKorvaneGraphicsView& view, const gePoint2& a, const gePoint2& b);
// An open arrow head whose tip points along direction: the two sides and the back, each a
// dimension line. Nothing for a zero direction.
void DrawDimensionArrow(IKorvaneGraphicsView& view, const gePoint2& tip, const gePoint2& direction, double width,
                        double length);
// The span polygonised within a third of a pixel, drawn in the colour and dotted setting; then
// the pen goes back to colour 0 with the same dotted setting.
void DrawDimensionSpan(IKorvaneGraphicsView& view, const kdSpan& span, uint32_t colour, bool dotted);
// The arc from start to end about centre, the shorter way round, drawn as DrawDimensionSpan.
void DrawDimensionArc(IKorvaneGraphicsView& view, const gePoint2& start, const gePoint2& end, const gePoint2& centre,
                      uint32_t colour, bool dotted);
