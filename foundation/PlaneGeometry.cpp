/*
 * Measures the turn at a vertex and fits a circle through three points, from coordinates alone.
 */
#include "foundation/PlaneGeometry.h"

#include <cmath>

double AngleAtVertex(double x1, double y1, double x2, double y2, double x3, double y3) {
    const double ux = x1 - x2, uy = y1 - y2;
    const double wx = x3 - x2, wy = y3 - y2;
    const double cross = ux * wy - wx * uy;
    const double dot = ux * wx + uy * wy;
    if (cross == 0.0 && dot == 0.0)
        return 0.0;
    // atan2 can be negative, so a full turn is added: P1 (0,1), P2 (0,0), P3 (1,0) gives -pi/2,
    // returned as 3 pi/2.
    const double angle = std::atan2(cross, dot);
    return angle < 0.0 ? angle + 6.283185307179586 : angle;
}

double CircleFromThreePoints(const gePoint2& p1, const gePoint2& p2, const gePoint2& p3, gePoint2& centre) {
    // The determinant of the two perpendicular bisector equations, solved for the centre below by
    // Cramer's rule.
    const double g = (p2.y - p3.y) * (p1.x - p2.x) - (p2.x - p3.x) * (p1.y - p2.y);
    if (std::fabs(g) < 1e-6)
        return 0.0;
    const double k2 = p2.x * p2.x + p2.y * p2.y;
    const double l = (p1.x * p1.x + p1.y * p1.y - k2) / 2.0;
    const double m = (k2 - p3.x * p3.x - p3.y * p3.y) / 2.0;
    centre = gePoint2(((p2.y - p3.y) * l - (p1.y - p2.y) * m) / g, ((p1.x - p2.x) * m - (p2.x - p3.x) * l) / g);
    return (p1 - centre).length();
}
