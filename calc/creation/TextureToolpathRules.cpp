#include "calc/creation/TextureToolpathRules.h"

// In whole numbers: the truncations are of exact values.
TextureRatios TextureLengthRatios(int32_t position)
{
    const int64_t percent = (10000 - 95 * int64_t(position)) / 100; // truncates toward zero
    return {double(percent) / 100.0, 1.0};
}

TextureRatios TextureStepoverRatios(int32_t position) { return {0.0, double(int64_t(position) / 2) / 100.0}; }

TextureRatios TextureOverlapRatios(int32_t position) { return {double(100 - int64_t(position)) / 100.0, 1.0}; }

TextureOverlap TextureOverlapFromPercent(double percent)
{
    const double fraction = percent / 100.0;
    if (fraction > 0.99)
        return {0.99, true};
    return {fraction, false};
}
