#include "components/cmRunLattice.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>

namespace {

// Whole numbers below this in size are exact doubles, and so are their products with a power of
// two (down to the smallest subnormal).
constexpr int64_t Exact = int64_t(1) << 53;

bool Below(int64_t v) { return v > -Exact && v < Exact; }

// The exponent of the lowest set bit of a finite non-zero v: v is a whole multiple of 2^that.
int LowBit(double v)
{
    int e = 0;
    const double m = std::frexp(v, &e);
    const auto mantissa = static_cast<uint64_t>(std::fabs(std::ldexp(m, 53)));
    return e - 53 + std::countr_zero(mantissa);
}

// v as a whole number n of 2^exponent, |n| below 2^53; false when v is no such multiple.
bool Whole(double v, int exponent, int64_t& n)
{
    if (!std::isfinite(v))
        return false;
    const double scaled = std::ldexp(v, -exponent);
    if (!(std::fabs(scaled) < static_cast<double>(Exact)) || scaled != std::trunc(scaled) ||
        std::ldexp(scaled, exponent) != v)
        return false;
    n = static_cast<int64_t>(scaled);
    return true;
}

// The finest exponent of which both values are whole multiples (zero is a multiple of any).
int CommonExponent(double a, double b)
{
    int exponent = INT_MAX;
    if (a != 0.0)
        exponent = LowBit(a);
    if (b != 0.0)
        exponent = std::min(exponent, LowBit(b));
    return exponent == INT_MAX ? 0 : exponent;
}

} // namespace

bool cmRunLattice::OfCells(double origin, double size, int first, int count, double y, cmRunLattice& out)
{
    if (count <= 0 || size == 0.0 || !std::isfinite(origin) || !std::isfinite(size) || !std::isfinite(y))
        return false;
    const int exponent = CommonExponent(origin, size);
    int64_t o = 0, s = 0;
    if (!Whole(origin, exponent, o) || !Whole(size, exponent, s))
        return false;
    // The product and the sum are exact when their whole numbers are; both are largest in size
    // at one end of the run.
    for (const int64_t k : {int64_t(first), int64_t(first) + count - 1}) {
        if (!(std::fabs(static_cast<double>(k)) * std::fabs(static_cast<double>(s)) < static_cast<double>(Exact)))
            return false;
        if (!Below(k * s) || !Below(o + k * s))
            return false;
    }
    out = {o + first * s, s, exponent, y};
    return true;
}

bool cmRunLattice::Translated(double dx, double newY, int count, cmRunLattice& out) const
{
    if (count <= 0 || !std::isfinite(dx) || !std::isfinite(newY))
        return false;
    if (dx == 0.0) {
        out = *this;
        out.y = newY;
        return true;
    }
    const int finer = std::min(exponent, LowBit(dx));
    const int shift = exponent - finer;
    int64_t d = 0;
    if (!Whole(dx, finer, d))
        return false;
    // Refined to the finer unit, the run's ends must stay exact whole numbers.
    const double reach =
        std::fabs(static_cast<double>(x0)) + std::fabs(static_cast<double>(step)) * std::max(count - 1, 1);
    if (!(std::ldexp(reach, shift) < static_cast<double>(Exact) / 2))
        return false;
    const int64_t unit = int64_t(1) << shift;
    const int64_t start = x0 * unit + d, stride = step * unit;
    if (!Below(start) || !Below(start + stride * (count - 1)))
        return false;
    out = {start, stride, finer, newY};
    return true;
}

bool cmRunLattice::OnCells(double origin, double size, int count, int64_t& c0) const
{
    if (count <= 0 || step == 0)
        return false;
    int64_t o = 0, s = 0;
    if (!Whole(size, exponent, s) || s != step || !Whole(origin, exponent, o))
        return false;
    // x - origin is exact at both ends, so everywhere between; each difference is then a whole
    // number of cells when the first is, and the division gives that number exactly.
    const int64_t first = x0 - o;
    if (!Below(first) || !Below(first + step * (count - 1)) || first % step != 0)
        return false;
    c0 = first / step;
    return true;
}
