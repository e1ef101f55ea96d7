/*
 * Finds roots by closed formulas, without iteration. A cubic with a negligible leading coefficient
 * falls to the quadratic, and that in turn to the linear case. The segment and circle test is a
 * quadratic in the segment's parameter, filtered to the segment's own range.
 */
#include "foundation/ge/utRoots.h"

#include <algorithm>
#include <cmath>

#include "foundation/services/AppJobUnits.h"

namespace {
constexpr double kZero = 1e-14;
} // namespace

int SolveQuadratic(double a, double b, double c, double* roots)
{
    if (!roots)
        return 0;
    if (std::fabs(a) < kZero) {
        if (std::fabs(b) < kZero)
            return 0;
        roots[0] = -c / b;
        return 1;
    }
    double d = b * b - 4.0 * a * c;
    if (d < 0.0)
        return 0;
    double root = std::sqrt(d);
    roots[0] = (root - b) / (2.0 * a);
    roots[1] = (-b - root) / (2.0 * a);
    return 2;
}

double SignedCubeRoot(double x) { return std::cbrt(x); }

int SolveCubic(double a, double b, double c, double d, double* roots)
{
    if (!roots)
        return 0;
    if (std::fabs(a) < kZero)
        return SolveQuadratic(b, c, d, roots);
    // Substituting x = t - s, with s = b / 3a, removes the square term and leaves t^3 + p t + q =
    // 0.
    double p = (3.0 * a * c - b * b) / (3.0 * a * a);
    double q = (2.0 * b * b * b - 9.0 * a * b * c + 27.0 * a * a * d) / (27.0 * a * a * a);
    double s = b / (3.0 * a);
    if (std::fabs(q) < kZero && std::fabs(p) < kZero) {
        roots[0] = roots[1] = roots[2] = -s;
        return 3;
    }
    // The sign tells one real root from three: x^3 - 7x + 6 has p = -7 and q = 6, giving about
    // -3.7 and the roots 2, 1, -3.
    double disc = p * p * p / 27.0 + q * q / 4.0;
    // NaN would fail the test below and fall into the three-root branch.
    if (std::isnan(disc))
        return 0;
    if (disc > 0.0) {
        double root = std::sqrt(disc);
        roots[0] = SignedCubeRoot(-q / 2.0 - root) + SignedCubeRoot(root - q / 2.0) - s;
        return 1;
    }
    // At a double root rounding can carry the cosine just past 1, where acos has no value.
    double cosine = std::clamp(std::sqrt(-3.0 / p) * 3.0 * q / (2.0 * p), -1.0, 1.0);
    double r = std::sqrt(-p / 3.0);
    double phi = std::acos(cosine);
    roots[0] = 2.0 * r * std::cos(phi / 3.0) - s;
    roots[1] = 2.0 * r * std::cos((phi - 2.0 * gePi) / 3.0) - s;
    roots[2] = 2.0 * r * std::cos((phi + 2.0 * gePi) / 3.0) - s;
    return 3;
}

int SegmentCircleParams(const gePoint2& centre, double radius, const gePoint2& start, const gePoint2& end,
                        double* params)
{
    if (!params || centre.isUnset() || start.isUnset() || end.isUnset())
        return 0;
    if (gePoint2::isNear(start, end, GetJobBaseTolerance()))
        return 0;
    gePoint2 d = end - start;
    gePoint2 w = start - centre;
    double roots[2];
    // Squaring |w + t d| = radius gives this quadratic in t.
    int found =
        SolveQuadratic(d.lengthSquared(), 2.0 * gePoint2::dot(d, w), w.lengthSquared() - radius * radius, roots);
    // Counted apart from i, so kept values stay packed: roots 0.5 and -0.5 give one value.
    int count = 0;
    for (int i = 0; i < found; ++i) {
        if (roots[i] >= 0.0 && roots[i] <= 1.0)
            params[count++] = roots[i];
    }
    return count;
}
