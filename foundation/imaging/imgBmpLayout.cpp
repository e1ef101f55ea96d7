/*
 * Decodes the headers of a BMP file from a buffer into an imgBmpLayout, or refuses the file.
 * Fields are assembled byte by byte, low byte first, so alignment and host byte order do not
 * matter. Size checks precede the reads that rely on them, and out is written only after every
 * check passes, so a refusal leaves it untouched.
 */
#include "foundation/imaging/imgBmpLayout.h"

#include <climits>

#include "foundation/imaging/imgMagickLibrary.h"

namespace {

constexpr size_t kFileHeader = 14;

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

} // namespace

bool ParseBmpLayout(const uint8_t* head, size_t headSize, size_t length, imgBmpLayout& out)
{
    // The library refuses a file shorter than its header says.
    if (headSize < kFileHeader + 40 || head[0] != 'B' || head[1] != 'M' || U32(head + 2) > length)
        return false;
    const uint32_t infoSize = U32(head + 14);
    if (infoSize != 40 && infoSize != 108 && infoSize != 124)
        return false;
    if (headSize < kFileHeader + infoSize)
        return false;
    const int32_t width = I32(head + 18), height = I32(head + 22);
    const unsigned bits = U16(head + 28);
    // INT32_MIN is refused because its magnitude, 2147483648, does not fit the int that holds
    // rows.
    if (width <= 0 || height == 0 || height == INT32_MIN || U16(head + 26) != 1 || U32(head + 30) != 0)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)
        return false;
    const uint32_t used = U32(head + 46);
    unsigned colours = 0;
    if (bits <= 8) {
        // A stored count of 0 means the full palette: 256 entries at 8 bits.
        colours = used == 0 ? 1u << bits : used;
        if (colours > 1u << bits)
            return false;
    } else if (used != 0) {
        return false;
    }
    const uint64_t palette = kFileHeader + infoSize;
    if (palette + 4 * uint64_t(colours) > headSize)
        return false;
    const uint64_t offset = U32(head + 10);
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    // Rounded up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, so 4 words or 16 bytes.
    const uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
    // Testing offset > length first keeps the subtraction from wrapping; the product fits 64 bits
    // even at the largest width and height.
    if (offset < palette + 4 * uint64_t(colours) || offset > length || rowBytes * rows > length - offset)
        return false;
    if (!PicturePixelsAllowed(uint64_t(width) * rows, length))
        return false;
    out.columns = width;
    out.rows = static_cast<int>(rows);
    out.topDown = height < 0;
    out.bits = bits;
    out.infoSize = infoSize;
    out.palette = palette;
    out.colours = colours;
    out.offset = offset;
    out.rowBytes = rowBytes;
    out.xPerMetre = U32(head + 38);
    out.yPerMetre = U32(head + 42);
    return true;
}
