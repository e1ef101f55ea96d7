// The move buttons' 16 x 16 icons (218 up, 217 down), drawn here as plain pictures: a dark
// arrow head over a stem, pointing the way the button moves the selection. The layer and
// toolpath lists' move buttons name the same two icons.
#include <cstdint>

#include "forms/modelling/uiComponentTreeDialog.h"
#include "foundation/services/utBitmapResource.h"

namespace {

constexpr int kSize = 16;
constexpr std::uint32_t kFill = 0xFF2F6FB7u;
constexpr std::uint32_t kEdge = 0xFF17375Cu;

// Whether a pixel (top row 0) belongs to the up arrow: a head from row 2 to row 8 widening by
// one pixel each side per row, and a stem four pixels wide below it down to row 13.
bool InUpArrow(int x, int y)
{
    const int fromCentre = x < kSize / 2 ? kSize / 2 - 1 - x : x - kSize / 2; // 0 for columns 7 and 8
    if (y >= 2 && y <= 8)
        return fromCentre <= y - 2;
    return y > 8 && y <= 13 && fromCentre <= 1;
}

utBitmapResource Draw(bool down)
{
    utBitmapResource bitmap;
    bitmap.width = bitmap.height = kSize;
    bitmap.bitsPerPixel = 32;
    bitmap.bits.reserve(kSize * kSize * 4);
    const auto inside = [down](int x, int y) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize)
            return false;
        return InUpArrow(x, down ? kSize - 1 - y : y);
    };
    // Bottom row first.
    for (int row = kSize - 1; row >= 0; --row)
        for (int x = 0; x < kSize; ++x) {
            std::uint32_t argb = 0; // transparent
            if (inside(x, row)) {
                const bool edge =
                    !inside(x - 1, row) || !inside(x + 1, row) || !inside(x, row - 1) || !inside(x, row + 1);
                argb = edge ? kEdge : kFill;
            }
            bitmap.bits.insert(bitmap.bits.end(),
                               {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                                static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 24)});
        }
    return bitmap;
}

} // namespace

void RegisterComponentTreeIcons()
{
    RegisterBitmapResource(uiComponentTreeDialog::kUpIcon, Draw(false));
    RegisterBitmapResource(uiComponentTreeDialog::kDownIcon, Draw(true));
}
