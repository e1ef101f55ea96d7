#pragma once
// The plain rules of the texture form: the variation ratios its four sliders give (positions
// 0..100; 0 gives no variation) and the overlap as typed in percent.

#include <cstdint>

struct TextureRatios {
    double Min = 1.0;
    double Max = 1.0;
};

// Length and depth: trunc(100 - 0.95 pos) / 100 .. 1 (down to 5 % at 100).
TextureRatios TextureLengthRatios(int32_t position);
// Stepover (the sideways push of stroke ends): 0 .. trunc(0.5 pos) / 100 (up to 50 %).
TextureRatios TextureStepoverRatios(int32_t position);
// Overlap: (100 - pos) / 100 .. 1 (down to 0).
TextureRatios TextureOverlapRatios(int32_t position);

// The overlap typed in percent as a fraction, at most 0.99; WriteBack tells the field to show 99.
struct TextureOverlap {
    double Fraction = 0.0;
    bool WriteBack = false;
};
TextureOverlap TextureOverlapFromPercent(double percent);
