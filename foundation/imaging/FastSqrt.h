#pragma once
// A single-precision square root by one table look-up and integer arithmetic, for per-cell loops
// over height grids. The result is the root of x with its mantissa cut to its top 15 bits:
// relative error below 2^-16, exact where the lower 8 mantissa bits of x are 0. For x >= 0 with
// a normal exponent; 0 gives 0. The table is filled before main runs.

#include <bit>
#include <cmath>
#include <cstdint>

// Index: lowest exponent bit * 32768 + top 15 mantissa bits; entry: the 23 mantissa bits of the
// root. Entries 0 to 32767 serve numbers 2 * 1.m, entries 32768 to 65535 numbers 1.m.
extern uint32_t FastSqrtTable[65536];

// Fills the table; run at start-up (again is harmless).
void InitFastSqrtTable();

inline float FastSqrt(float x)
{
    if (x == 0)
        return 0;
    uint32_t bits = std::bit_cast<uint32_t>(x);
    // Halve the unbiased exponent; the table supplies the mantissa.
    uint32_t exponent = (uint32_t(int32_t(bits - 0x3F800000u) >> 1) + 0x3F800000u) & 0x7F800000u;
    return std::bit_cast<float>(exponent | FastSqrtTable[(bits >> 8) & 0xFFFF]);
}

// FastSqrt's value without reading the table, for loops where table reads would crowd the cache.
// A table entry is the correctly rounded root of the mantissa with its low 8 bits cleared, and
// the exponent arithmetic only scales it by a power of two, so for a positive normal number the
// hardware root of x cut the same way is the same float. Zero, subnormal, infinite, negative and
// not-a-number inputs go to the table.
inline float FastSqrtUntabled(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    if (bits - 0x00800000u < 0x7F000000u)
        return std::sqrt(std::bit_cast<float>(bits & ~0xFFu));
    return FastSqrt(x);
}
