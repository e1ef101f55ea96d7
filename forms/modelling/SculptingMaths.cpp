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

// span(first byte, pixels) for the pixels of the cells of the box inside the circle, a cell inside
// when the distance of its centre from the circle's, worked out in doubles as it stands here,
// is at most the reach. Along a row that distance only grows away from the cell nearest the
// centre, so the cells inside form one run: its ends are found from the square root and checked
// against the test itself, which keeps the set exactly the one a test of every cell gives. At a
// pixel a cell the run's pixels lie side by side; otherwise each cell is its own span (a pixel
// two cells share is met twice).
template <class Span> int ForEachCircleSpan(const Texture& texture, const CellGrid& grid, const CellBox& box,
                                            const gePoint3& centre, int radius, Span&& span)
{
    if (!texture.pixels || texture.width <= 0 || texture.height <= 0 || radius < 0)
        return 0;
    const double reach = radius * (grid.cellX + grid.cellY) / 2;
    const double reach2 = reach * reach;
    const size_t stride = texture.stride > 0 ? size_t(texture.stride) : size_t(texture.width) * 3;
    const auto inside = [&](int column, double dy2) {
        const double dx = grid.originX + column * grid.cellX - centre.x;
        return !(dx * dx + dy2 > reach2);
    };
    const auto cell = [&](int column, int row) {
        const int px = int(std::trunc(column * texture.pixelsPerCell));
        const int py = int(std::trunc(row * texture.pixelsPerCell));
        if (px < 0 || py < 0 || px >= texture.width || py >= texture.height)
            return 0;
        span(size_t(py) * stride + size_t(px) * 3, 1);
        return 1;
    };
    int painted = 0;
    const bool runs = grid.cellX > 0 && std::isfinite(grid.cellX) && std::isfinite(grid.originX) &&
                      std::isfinite(centre.x) && std::isfinite(reach2);
    const double nearest = runs ? (centre.x - grid.originX) / grid.cellX : 0;
    for (int row = box.firstRow; row <= box.lastRow; ++row) {
        const double dy = grid.originY + row * grid.cellY - centre.y;
        const double dy2 = dy * dy;
        if (!runs || std::fabs(nearest) > 1e9) {
            for (int column = box.firstColumn; column <= box.lastColumn; ++column)
                if (inside(column, dy2))
                    painted += cell(column, row);
            continue;
        }
        if (box.firstColumn > box.lastColumn || dy2 > reach2)
            continue;
        // A cell inside next to the nearest one, or none in this row.
        const int middle = int(std::clamp(std::round(nearest), double(box.firstColumn), double(box.lastColumn)));
        int seed = box.lastColumn + 1;
        for (int c = std::max(middle - 1, box.firstColumn); c <= std::min(middle + 1, box.lastColumn); ++c)
            if (inside(c, dy2)) {
                seed = c;
                break;
            }
        if (seed > box.lastColumn)
            continue;
        const double half = std::sqrt(reach2 - dy2) / grid.cellX;
        int first = int(std::clamp(std::ceil(nearest - half), double(box.firstColumn), double(seed)));
        if (inside(first, dy2))
            while (first > box.firstColumn && inside(first - 1, dy2))
                --first;
        else
            while (!inside(first, dy2))
                ++first;
        int last = int(std::clamp(std::floor(nearest + half), double(seed), double(box.lastColumn)));
        if (inside(last, dy2))
            while (last < box.lastColumn && inside(last + 1, dy2))
                ++last;
        else
            while (!inside(last, dy2))
                --last;
        if (texture.pixelsPerCell != 1.0) {
            for (int column = first; column <= last; ++column)
                painted += cell(column, row);
            continue;
        }
        // A pixel a cell: the pixels of the run inside the texture, side by side.
        first = std::max(first, 0);
        last = std::min(last, texture.width - 1);
        if (row < 0 || row >= texture.height || first > last)
            continue;
        span(size_t(row) * stride + size_t(first) * 3, last - first + 1);
        painted += last - first + 1;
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
    // 0.25 x a + 0.75 x b of two bytes is (a + 3b) / 4 exactly, its floor at most 255: a table a
    // channel.
    uint8_t blend[3][256];
    for (int k = 0; k < 3; ++k) {
        const int brush = int((colour >> (16 - 8 * k)) & 0xFF);
        for (int a = 0; a < 256; ++a)
            blend[k][a] = uint8_t((a + 3 * brush) / 4);
    }
    return ForEachCircleSpan(texture, grid, box, centre, radius, [&](size_t at, int count) {
        uint8_t* pixel = texture.pixels + at;
        for (int i = 0; i < count; ++i, pixel += 3) {
            pixel[0] = blend[0][pixel[0]];
            pixel[1] = blend[1][pixel[1]];
            pixel[2] = blend[2][pixel[2]];
        }
    });
}

int EraseCircle(Texture& shown, const Texture& clean, const CellGrid& grid, const CellBox& box, const gePoint3& centre,
                int radius)
{
    if (!clean.pixels || clean.width != shown.width || clean.height != shown.height || clean.stride != shown.stride)
        return 0;
    return ForEachCircleSpan(shown, grid, box, centre, radius, [&](size_t at, int count) {
        std::memcpy(shown.pixels + at, clean.pixels + at, size_t(count) * 3);
    });
}

} // namespace Sculpting
