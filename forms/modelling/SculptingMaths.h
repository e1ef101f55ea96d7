#pragma once
// The sculpting form's plain rules: the sliders' mappings, the brush order and the key table, the
// pen pressure's colour, the brush colour table from its gradient (and the gradient file read
// without ever spoiling the built-in one), and the cursor circle painted into and erased from a
// texture of 3-byte pixels.

#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "foundation/ge/gePoint.h"

class utGradient;

namespace Sculpting {

// The brushes in their order; None is the state in which the view navigates as usual.
enum Brush : int { None = -1, Smoothing = 0, Smudge = 1, Deposit = 2, Subtract = 3, Eraser = 4 };
constexpr int kBrushCount = 5;

// Next and previous in the order none, smoothing, smudge, deposit, subtract, eraser, none.
Brush NextBrush(Brush brush);
Brush PreviousBrush(Brush brush);

// The radius slider (0 to 100): 1 to 51, then two cells a position up to 150; and back.
int RadiusFromPosition(int position);
int PositionFromRadius(int radius);
// The strength (position / 100) and blend factor (1 - position / 100), the position kept to 1..100.
double StrengthFromPosition(int position);
double BlendFromPosition(int position);
int PositionFromStrength(double strength);
int PositionFromBlend(double blendFactor);

// What a key does.
enum class KeyAction {
    NotHandled,
    NextBrush,
    PreviousBrush,
    ChooseBrush,
    ToggleProtect,
    RadiusDown,
    RadiusUp,
    StrengthUp,
    StrengthDown,
};
struct KeyResult {
    KeyAction action = KeyAction::NotHandled;
    Brush brush = None; // for ChooseBrush
};
// The key table over virtual-key codes (the digits of both rows, the keypad's + and -).
KeyResult KeyActionOf(unsigned key, bool shift);
// A slider key applied to a slider position: the new position, or -1 when the key is not handled
// there (Left at 0, Right and Up above 98, Down at 0).
int SliderAfterKey(KeyAction action, int position);
// A wheel turn of the slider: 1 a notch with Ctrl, else 5, down for a negative delta, kept to 0..100.
int SliderAfterWheel(int position, int delta, bool ctrl);

// The colour table entry of a pen pressure while the button is held: trunc(pressure x 100 - 1)
// kept to 0..99; a pressure that is not a number or below 0 counts as 0. Entry 0 with the button up.
int ColourIndex(double pressure, bool buttonDown);

// The brush gradient built in: default pegs, start 0x7F3232, end 0x00008C, a peg at 0.06 of
// 0x4080FF, interpolation kind 4, the first entry's own colour off.
void MakeDefaultGradient(utGradient& gradient);
// The gradient read from the bytes of a gradient file: into a scratch gradient first, its peg
// count checked against the bytes left and every position within 0..1. False (gradient untouched)
// for any damage; the built-in one then stays whole.
bool ReadGradient(const std::vector<uint8_t>& bytes, utGradient& gradient);
bool ReadGradientFile(const std::filesystem::path& path, utGradient& gradient);
// The 100 samples at i / 100.
std::array<uint32_t, 100> ColourTable(const utGradient& gradient);

// A texture of 3-byte pixels over a relief's cells, s pixels a cell.
struct Texture {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    double pixelsPerCell = 1;
    int stride = 0; // bytes a row; 0: three a pixel
};
// Where the relief's cells lie: origin, cell size, and the mean cell size the radius counts in.
struct CellGrid {
    double originX = 0, originY = 0;
    double cellX = 1, cellY = 1;
};
struct CellBox {
    int firstColumn = 0, firstRow = 0, lastColumn = -1, lastRow = -1;
};
// Every cell of the box whose centre lies within radius x the mean cell size of the centre (in
// XY): its texture pixel becomes 0.25 x its colour + 0.75 x colour (a 24-bit value, first byte in
// bits 16 to 23), channel by channel. The number of pixels painted.
int PaintCircle(Texture& texture, const CellGrid& grid, const CellBox& box, const gePoint3& centre, int radius,
                uint32_t colour);
// The same pixels copied back from the clean texture (of the same size).
int EraseCircle(Texture& shown, const Texture& clean, const CellGrid& grid, const CellBox& box, const gePoint3& centre,
                int radius);

} // namespace Sculpting
