#pragma once
// Dimension graphics drawn into a view with exclusive-or, so that drawing them a second time
// takes them away again. Each leaves the view's pen at colour 0 afterwards.

#include <cstdint>

#include "foundation/ge/gePoint.h"

class IKorvaneGraphicsView;

// The line from a to b, green and dotted; then the pen goes back to solid colour 0.
void DrawDimensionLine(IKorvaneGraphicsView& view, const gePoint2& a, const gePoint2& b);
// An open arrow head whose tip points along direction: the two sides and the back, each a
// dimension line. Nothing for a zero direction.
void DrawDimensionArrow(IKorvaneGraphicsView& view, const gePoint2& tip, const gePoint2& direction,
                        double width, double length);
