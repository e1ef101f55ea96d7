/*
 * Precomputes at start-up the root mantissas that FastSqrt looks up.
 */
#include "foundation/imaging/FastSqrt.h"

#include <cmath>

uint32_t FastSqrtTable[65536];

void InitFastSqrtTable()
{
    for (uint32_t i = 0; i < 32768; ++i) {
        // The inputs cover [2, 4) and [1, 2), so both roots lie in [1, 2) and the masked-off
        // exponent is constant.
        float twice = std::bit_cast<float>(0x40000000u | (i << 8));
        float once = std::bit_cast<float>(0x3F800000u | (i << 8));
        FastSqrtTable[i] = std::bit_cast<uint32_t>(std::sqrt(twice)) & 0x7FFFFF;
        FastSqrtTable[i + 32768] = std::bit_cast<uint32_t>(std::sqrt(once)) & 0x7FFFFF;
    }
}

namespace {
// The table is ready before any caller runs.
const bool s_filled = (InitFastSqrtTable(), true);
} // namespace
