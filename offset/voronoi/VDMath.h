#pragma once
// Small numeric helpers of the kernel's solvers: signs with a dead band, a 2x2 solver with partial
// pivoting and the quadratic in its cancellation-free form, with the kernel's fixed zeros.
// Private to offset/voronoi/ and offset/tests/: the solvers' numeric rules, tuned with the kernel's
// frame and fixed zeros.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

namespace vd {

inline constexpr double kPivotZero = 1e-50;
inline constexpr double kDiscZero = 1e-100;

inline int SignOf(double v, double eps) { return v > eps ? 1 : (v < -eps ? -1 : 0); }

// a when pick holds, else b, by a bit mask: the compiler branches on a plain ?: of doubles, which
// costs where the choice is unpredictable. The value is one of the two, untouched.
inline double Pick(bool pick, double a, double b)
{
    const std::uint64_t mask = std::uint64_t{0} - static_cast<std::uint64_t>(pick);
    return std::bit_cast<double>((std::bit_cast<std::uint64_t>(a) & mask) | (std::bit_cast<std::uint64_t>(b) & ~mask));
}

inline double Dist2(double x1, double y1, double x2, double y2)
{
    return (x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2);
}

// [m00 m01; m10 m11] (x0, x1) = (r0, r1) by partial pivoting: the pivot column is the first whose
// coefficients are not both zero (within 1e-50), the pivot row the larger there; false when singular.
inline bool Solve2x2(double m00, double m01, double m10, double m11, double r0, double r1, double& x0, double& x1)
{
    bool swapped = false;
    if (std::fabs(m00) <= kPivotZero && std::fabs(m10) <= kPivotZero) {
        if (std::fabs(m01) <= kPivotZero && std::fabs(m11) <= kPivotZero)
            return false;
        std::swap(m00, m01);
        std::swap(m10, m11);
        swapped = true;
    }
    if (std::fabs(m10) > std::fabs(m00)) {
        std::swap(m00, m10);
        std::swap(m01, m11);
        std::swap(r0, r1);
    }
    const double f = m10 / m00;
    const double reduced = m11 - f * m01;
    if (std::fabs(reduced) <= kPivotZero)
        return false;
    const double y = (r1 - f * r0) / reduced;
    const double x = (r0 - m01 * y) / m00;
    x0 = swapped ? y : x;
    x1 = swapped ? x : y;
    return true;
}

// Lifts tiny coefficients by powers of 128 so that the discriminant keeps its digits.
inline void RescaleQuadratic(double& a, double& b, double& c)
{
    const double limit = 1.0 / 128;
    if (a == 0 && b == 0 && c == 0)
        return;
    while (std::fabs(a) <= limit && std::fabs(b) <= limit && std::fabs(c) <= limit) {
        a *= 128;
        b *= 128;
        c *= 128;
    }
}

// Roots of a t^2 + b t + c (already rescaled). Returns the number of roots (0, 1 or 2); 0 means
// no real root (the callers' fallback). The first root is q / a.
inline int QuadraticRoots(double a, double b, double c, double& t1, double& t2)
{
    if (std::fabs(a) > kPivotZero) {
        const double disc = b * b - 4 * a * c;
        if (disc > kDiscZero) {
            const double q = -(b + (b <= 0 ? -1.0 : 1.0) * std::sqrt(disc)) / 2;
            t1 = q / a;
            if (std::fabs(q) <= kPivotZero)
                return 1;
            t2 = c / q;
            return 2;
        }
        if (disc >= -kDiscZero) {
            t1 = -b / (2 * a);
            return 1;
        }
        return 0;
    }
    if (std::fabs(b) <= kPivotZero)
        return 0;
    t1 = -c / b;
    return 1;
}

} // namespace vd
