#include "forms/modelling/SculptingMaths.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/imaging/utGradient.h"
#include "platform/Archive.h"

namespace Sculpting {

namespace {

// Virtual keys.
constexpr unsigned kTab = 0x09, kEnd = 0x23, kHome = 0x24, kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28;
constexpr unsigned kNumpad0 = 0x60, kAdd = 0x6B, kSubtract = 0x6D;
// The stored gradient: seven 32-bit fields before the pegs, each peg a colour and a position.
constexpr size_t kGradientHeader = 7 * 4;
constexpr size_t kPegBytes = 8;

// f(pixel) for the pixels of the cells of the box inside the circle.
template <class F> int ForEachCirclePixel(const Texture& texture, const CellGrid& grid, const CellBox& box,
                                          const gePoint3& centre, int radius, F&& f)
{
    if (!texture.pixels || texture.width <= 0 || texture.height <= 0 || radius < 0)
        return 0;
    const double reach = radius * (grid.cellX + grid.cellY) / 2;
    const double reach2 = reach * reach;
    int painted = 0;
    for (int row = box.firstRow; row <= box.lastRow; ++row) {
        const double dy = grid.originY + row * grid.cellY - centre.y;
        for (int column = box.firstColumn; column <= box.lastColumn; ++column) {
            const double dx = grid.originX + column * grid.cellX - centre.x;
            if (dx * dx + dy * dy > reach2)
                continue;
            const int px = int(std::trunc(column * texture.pixelsPerCell));
            const int py = int(std::trunc(row * texture.pixelsPerCell));
            if (px < 0 || py < 0 || px >= texture.width || py >= texture.height)
                continue;
            const size_t stride = texture.stride > 0 ? size_t(texture.stride) : size_t(texture.width) * 3;
            f(size_t(py) * stride + size_t(px) * 3);
            ++painted;
        }
    }
    return painted;
}

} // namespace

Brush NextBrush(Brush brush) { return brush >= Eraser ? None : Brush(brush + 1); }

Brush PreviousBrush(Brush brush)
{
    if (brush == None)
        return Eraser;
    return brush == Smoothing ? None : Brush(brush - 1);
}

int RadiusFromPosition(int position)
{
    position = std::clamp(position, 0, 100);
    return position <= 50 ? position + 1 : 2 * position - 50;
}

int PositionFromRadius(int radius) { return std::clamp(radius <= 50 ? radius - 1 : 50 + (radius - 50) / 2, 0, 100); }

double StrengthFromPosition(int position) { return std::clamp(position, 1, 100) / 100.0; }
double BlendFromPosition(int position) { return 1.0 - std::clamp(position, 1, 100) / 100.0; }

// In single precision, as the brushes keep their values: a blend factor of 0.3 shows 70, not 69.
int PositionFromStrength(double strength)
{
    const float v = float(strength) * 100.0f;
    return std::isfinite(v) ? int(std::clamp(std::trunc(v), 0.0f, 100.0f)) : 0;
}

int PositionFromBlend(double blendFactor)
{
    const float v = (1.0f - float(blendFactor)) * 100.0f;
    return std::isfinite(v) ? int(std::clamp(std::trunc(v), 0.0f, 100.0f)) : 0;
}

KeyResult KeyActionOf(unsigned key, bool shift)
{
    if (key == kTab)
        return {shift ? KeyAction::PreviousBrush : KeyAction::NextBrush};
    if (key == kEnd || key == kAdd)
        return {KeyAction::NextBrush};
    if (key == kHome || key == kSubtract)
        return {KeyAction::PreviousBrush};
    int digit = -1;
    if (key >= '0' && key <= '9')
        digit = int(key - '0');
    else if (key >= kNumpad0 && key <= kNumpad0 + 9)
        digit = int(key - kNumpad0);
    if (digit == 0)
        return {KeyAction::ToggleProtect};
    if (digit >= 1 && digit <= 5)
        return {KeyAction::ChooseBrush, Brush(digit - 1)};
    if (digit == 6)
        return {KeyAction::ChooseBrush, None};
    switch (key) {
    case kLeft: return {KeyAction::RadiusDown};
    case kRight: return {KeyAction::RadiusUp};
    case kUp: return {KeyAction::StrengthUp};
    case kDown: return {KeyAction::StrengthDown};
    default: return {};
    }
}

int SliderAfterKey(KeyAction action, int position)
{
    switch (action) {
    case KeyAction::RadiusDown:
    case KeyAction::StrengthDown: return position > 0 ? position - 1 : -1;
    case KeyAction::RadiusUp:
    case KeyAction::StrengthUp: return position <= 98 ? position + 1 : -1;
    default: return -1;
    }
}

int SliderAfterWheel(int position, int delta, bool ctrl)
{
    const int step = ctrl ? 1 : 5;
    if (delta < 0)
        position -= step;
    else if (delta > 0)
        position += step;
    return std::clamp(position, 0, 100);
}

int ColourIndex(double pressure, bool buttonDown)
{
    if (!buttonDown)
        return 0;
    if (!std::isfinite(pressure) || pressure < 0)
        pressure = 0;
    const double index = std::trunc(std::min(pressure, 2.0) * 100 - 1);
    return int(std::clamp(index, 0.0, 99.0));
}

void MakeDefaultGradient(utGradient& gradient)
{
    gradient = utGradient();
    gradient.SetStartColour(0x7F3232);
    gradient.SetEndColour(0x00008C);
    gradient.AddPeg(0x4080FF, 0.06f);
    gradient.SetKind(4);
    gradient.SetFirstEntryFlag(false);
}

bool ReadGradient(const std::vector<uint8_t>& bytes, utGradient& gradient)
{
    if (bytes.size() < kGradientHeader)
        return false;
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + kGradientHeader - 4, sizeof count);
    if (count < 0 || size_t(count) > (bytes.size() - kGradientHeader) / kPegBytes)
        return false;
    utGradient scratch;
    try {
        MemoryArchiveStream stream(bytes);
        Archive ar(stream, Archive::Load);
        scratch.Serialize(ar);
    } catch (const std::exception&) {
        return false;
    }
    if (scratch.GetPegCount() != size_t(count))
        return false;
    for (size_t i = 0; i < scratch.GetPegCount(); ++i) {
        const float position = scratch.GetPeg(i).m_position;
        if (!std::isfinite(position) || position < 0 || position > 1)
            return false;
    }
    gradient = scratch;
    return true;
}

bool ReadGradientFile(const std::filesystem::path& path, utGradient& gradient)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ReadGradient(bytes, gradient);
}

std::array<uint32_t, 100> ColourTable(const utGradient& gradient)
{
    std::array<uint32_t, 100> table{};
    for (int i = 0; i < 100; ++i)
        table[size_t(i)] = gradient.GetColourAt(i / 100.0);
    return table;
}

int PaintCircle(Texture& texture, const CellGrid& grid, const CellBox& box, const gePoint3& centre, int radius,
                uint32_t colour)
{
    const int brush[3] = {int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
    return ForEachCirclePixel(texture, grid, box, centre, radius, [&](size_t at) {
        for (int k = 0; k < 3; ++k) {
            const double v = 0.25 * texture.pixels[at + size_t(k)] + 0.75 * brush[k];
            texture.pixels[at + size_t(k)] = uint8_t(std::min(255.0, std::trunc(v)));
        }
    });
}

int EraseCircle(Texture& shown, const Texture& clean, const CellGrid& grid, const CellBox& box, const gePoint3& centre,
                int radius)
{
    if (!clean.pixels || clean.width != shown.width || clean.height != shown.height || clean.stride != shown.stride)
        return 0;
    return ForEachCirclePixel(shown, grid, box, centre, radius,
                              [&](size_t at) { std::memcpy(shown.pixels + at, clean.pixels + at, 3); });
}

} // namespace Sculpting
