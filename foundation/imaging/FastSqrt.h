#pragma once
// A single-precision square root by one table look-up and integer arithmetic, for per-cell loops
// over height grids. The result is the root of x with its mantissa cut to its top 15 bits:
// relative error below 2^-16, exact where the lower 8 mantissa bits of x are 0. For x >= 0 with
// a normal exponent; 0 gives 0. The table is filled before main runs.

#include <bit>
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
