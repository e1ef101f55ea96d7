#include "foundation/ge/utPlaneGeometry.h"

#include <cmath>

#include "foundation/ge/geBox.h"

double AngleAtVertex(double x1, double y1, double x2, double y2, double x3, double y3)
{
    double ux = x1 - x2, uy = y1 - y2;
    double wx = x3 - x2, wy = y3 - y2;
    double cross = ux * wy - wx * uy;
    double dot = ux * wx + uy * wy;
    if (cross == 0.0 && dot == 0.0)
        return 0.0;
    double a = std::atan2(cross, dot);
    return a < 0.0 ? a + 6.283185307179586 : a;
}

void LineCoefficients(const gePoint2& p, const gePoint2& q, double& a, double& b, double& c)
{
    if (p == q) {
        a = b = c = 1.0;
        return;
    }
    a = p.y - q.y;
    b = q.x - p.x;
    c = p.x * q.y - p.y * q.x;
}

int IntersectLines(double a1, double b1, double c1, double a2, double b2, double c2, gePoint2& point)
{
    point = {0.0, 0.0};
    if (a1 == 0.0 && b1 == 0.0)
        return -1;
    if (a2 == 0.0 && b2 == 0.0)
        return -2;
    double d = a1 * b2 - b1 * a2;
    if (d == 0.0) {
        bool useA = a1 != 0.0;
        return c2 * (useA ? a1 : b1) == c1 * (useA ? a2 : b2) ? 2 : 0;
    }
    point = {(b1 * c2 - b2 * c1) / d, (a2 * c1 - a1 * c2) / d};
    return 1;
}

gePoint2 IntersectSegments(const gePoint2& p1, const gePoint2& p2, const gePoint2& q1, const gePoint2& q2,
                           bool infinite)
{
    if (gePoint2::isNear(p1, p2, 1e-8) || gePoint2::isNear(q1, q2, 1e-8))
        return {};
    geBox2 boxP(p1, p2), boxQ(q1, q2);
    if (!infinite && !boxP.overlaps(boxQ, true, 0.00001))
        return {};
    double a1, b1, c1, a2, b2, c2;
    LineCoefficients(p1, p2, a1, b1, c1);
    LineCoefficients(q1, q2, a2, b2, c2);
    gePoint2 point;
    if (IntersectLines(a1, b1, c1, a2, b2, c2, point) != 1)
        return {};
    if (infinite || (boxP.isInside(point, 1e-8) && boxQ.isInside(point, 1e-8)))
        return point;
    return {};
}

double CircleFromThreePoints(const gePoint2& p1, const gePoint2& p2, const gePoint2& p3, gePoint2& centre)
{
    double x1 = p1.x, y1 = p1.y, x2 = p2.x, y2 = p2.y, x3 = p3.x, y3 = p3.y;
    double g = (y2 - y3) * (x1 - x2) - (x2 - x3) * (y1 - y2);
    if (std::fabs(g) < 1e-6)
        return 0.0;
    double k2 = x2 * x2 + y2 * y2;
    double l = (x1 * x1 + y1 * y1 - k2) / 2.0;
    double m = (k2 - x3 * x3 - y3 * y3) / 2.0;
    centre = {((y2 - y3) * l - (y1 - y2) * m) / g, ((x1 - x2) * m - (x2 - x3) * l) / g};
    return (p1 - centre).length();
}

bool IntersectCircles(double x1, double y1, double r1, double x2, double y2, double r2, gePoint2& a, gePoint2& b)
{
    gePoint2 c1{x1, y1}, c2{x2, y2};
    gePoint2 between = c2 - c1;
    double d = between.length();
    // Concentric circles meet nowhere or everywhere: no point to give.
    if (d > r1 + r2 || d < std::fabs(r1 - r2) || d == 0.0)
        return false;
    double along = (r1 * r1 - r2 * r2 + d * d) / (2.0 * d);
    // Rounding can take touching circles a hair below zero here.
    double h2 = r1 * r1 - along * along;
    double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
    gePoint2 base = c1 + (along * between) / d;
    gePoint2 e = between / d;
    gePoint2 normal{-e.y, e.x};
    a = base + h * normal;
    b = base - h * normal;
    return true;
}

int IntersectLineSphere(const gePoint3& p1, const gePoint3& p2, const gePoint3& centre, double radius, gePoint3& first,
                        gePoint3& second)
{
    first = second = gePoint3();
    gePoint3 dir = p2 - p1;
    double h = dir.lengthSquared();
    if (h == 0.0)
        return 0;
    double g = 2.0 * gePoint3::dot(dir, p1 - centre);
    double k = centre.lengthSquared() + p1.lengthSquared() - 2.0 * gePoint3::dot(p1, centre) - radius * radius;
    double disc = g * g - 4.0 * h * k;
    if (disc < 0.0)
        return 0;
    if (disc == 0.0) {
        first = p1 + (-g / (2.0 * h)) * dir;
        return 1;
    }
    double s = std::sqrt(disc);
    first = p1 + ((s - g) / (2.0 * h)) * dir;
    second = p1 + ((-s - g) / (2.0 * h)) * dir;
    return 2;
}
