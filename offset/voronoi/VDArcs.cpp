// Arc replacement by circumscribed tangent polylines before the construction, and the stage clock.
#include <algorithm>
#include <cmath>
#include <ctime>

#include "offset/voronoi/VDState.h"

namespace vd {

// Each arc becomes a chain of j + 1 segments whose inner vertices lie outside the arc, so that the
// chain touches it instead of cutting it. AdjustArcs runs even when a deviation of zero or less
// leaves the arcs in place.
void VDState::ApproximateArcsByTolerance(double deviation, double)
{
    SaveApproxCounts();
    int adjusted = 0;
    AdjustArcs(adjusted);
    if (deviation <= 0)
        return;
    if (scaled)
        deviation *= scale;
    const double kTwoPi = 2 * M_PI;
    const double h0 = M_PI / 16;
    for (int i = 0; i < arcCount; ++i) {
        const VDInputArc arc = arcs[i];
        double alpha = std::atan2(points[arc.start].y - arc.cy, points[arc.start].x - arc.cx);
        double beta = std::atan2(points[arc.end].y - arc.cy, points[arc.end].x - arc.cx);
        if (alpha < 0)
            alpha += kTwoPi;
        if (beta < 0)
            beta += kTwoPi;
        if (alpha > beta)
            beta += kTwoPi;
        const double sweep = beta - alpha;
        const double r = arc.radius;
        // A vertex half a step h from its tangent point sits r / cos(h) from the centre, so this
        // acos is the widest h that keeps the excess within deviation. With r = 10, deviation =
        // 0.1 and a quarter circle, h is about 0.141, j = 6 and R about 10.086.
        const double h = std::min(h0, std::acos(r / (deviation + r)));
        const int j = (int)std::ceil(sweep / (2 * h));
        int previous = arc.ccw ? arc.start : arc.end;
        const int last = arc.ccw ? arc.end : arc.start;
        if (j > 0) {
            const double u = sweep / j;
            const double R = r / std::cos(u / 2);
            for (int k = 0; k < j; ++k) {
                const double angle = arc.ccw ? alpha + u / 2 + k * u : beta - u / 2 - k * u;
                const double x = arc.cx + R * std::cos(angle), y = arc.cy + R * std::sin(angle);
                const int p = AddInputPoint(x, y);
                points[p].arcIndex = i;
                xMin = std::min(xMin, x), xMax = std::max(xMax, x);
                yMin = std::min(yMin, y), yMax = std::max(yMax, y);
                const int s = AddInputSegment(previous, p, arc.attr1, arc.attr2, arc.attr3);
                segments[s].arcIndex = i;
                previous = p;
            }
        }
        const int s = AddInputSegment(previous, last, arc.attr1, arc.attr2, arc.attr3);
        segments[s].arcIndex = i;
    }
    // The arc records stay readable through arcIndex, and PntPntPntCntr tests approxArcCount
    // before it uses them.
    approxArcCount = arcCount;
    arcCount = 0;
}

// Returns std::clock ticks since the previous call, not seconds, and moves the mark. The first
// call only starts the clock, so it yields about zero.
double VDState::ElapsedTicks()
{
    if (!clockStarted) {
        clockLast = (double)std::clock();
        clockStarted = true;
    }
    const double now = (double)std::clock();
    const double elapsed = now - clockLast;
    clockLast = now;
    return elapsed;
}

} // namespace vd
