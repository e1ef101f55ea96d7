#pragma once
// Helpers the element kinds share (not part of the element interface).

#include "offset/apx/ApxNode.h"

namespace apx {

// Own-band corners of a straight piece P0-P1 at signed distances a and b along its left normal.
struct StraightBand {
    Point a0, a1, b0, b1;
    void set(const Point& p0, const Point& p1, double a, double b);
    bool stays(const Point& p, const Point& q) const;
};

// The straight crossing test against line, arc (when withArcs) and polyline pieces.
bool segmentCrossesPiece(const Point& p0, const Point& p1, const ApxBoundaryPiece& edge, bool withArcs,
                         bool withPolylines);

// Calls f(a, b) for every straight piece of a polyline edge (start, inner points, end).
template <class F> bool anyPolylinePiece(const ApxBoundaryPiece& edge, F f)
{
    Point prev = edge.start;
    for (const Point& p : edge.points) {
        if (f(prev, p))
            return true;
        prev = p;
    }
    return f(prev, edge.end);
}

} // namespace apx
