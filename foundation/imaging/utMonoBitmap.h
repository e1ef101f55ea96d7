#pragma once
// A 1-bit bitmap record as masks use it: width x height bits, row r starting at r x widthBytes,
// rows padded to a 16-bit boundary, bit x of a row at byte x / 8 from the most significant bit
// down (0x80 >> x % 8). Row 0 is the first row of the grid the mask covers.

#include <algorithm>
#include <cstdint>
#include <vector>

struct utMonoBitmap {
    int32_t width = 0;
    int32_t height = 0;
    int32_t widthBytes = 0;
    std::vector<uint8_t> bits;

    bool IsSet(int x, int y) const
    {
        return (bits[size_t(y) * size_t(widthBytes) + size_t(x >> 3)] & (0x80 >> (x & 7))) != 0;
    }
    void Set(int x, int y) { bits[size_t(y) * size_t(widthBytes) + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7)); }
    void Clear() { std::fill(bits.begin(), bits.end(), uint8_t(0)); }
};

// Sets up a cleared record of that size; false, and an empty record, for a size of 0 or less.
inline bool InitMonoBitmap(utMonoBitmap& bitmap, int width, int height)
{
    bitmap = utMonoBitmap{};
    if (width <= 0 || height <= 0)
        return false;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.widthBytes = (width + 15) / 16 * 2;
    bitmap.bits.assign(size_t(bitmap.widthBytes) * size_t(height), 0);
    return true;
}
