#include "foundation/imaging/imgBmpWriter.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kFileHeaderBytes = 14, kInfoHeaderBytes = 40;
// 75 dots per inch in pixels per metre, the library's figure for a picture without units.
constexpr uint32_t kPixelsPerMetre = 75 * 39;

uint8_t* PutU16(uint8_t* at, uint32_t v)
{
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    return at + 2;
}
uint8_t* PutU32(uint8_t* at, uint32_t v) { return PutU16(PutU16(at, v & 0xFFFF), v >> 16); }

// Bits a pixel of the stored picture: palette pictures by their number of colours; colour ones,
// and palette ones with an alpha plane, as 24-bit colour (the format keeps no alpha).
int StoredBits(const KorvaneImage& image)
{
    if (!image.IsIndexed() || image.AlphaIsValid())
        return 24;
    const int colours = image.GetNumColors();
    return colours <= 2 ? 1 : colours <= 16 ? 4 : 8;
}

// One stored row from the picture's row y (rows are bottom-up in both).
void PackRow(const KorvaneImage& image, int bits, int y, uint8_t* out)
{
    const int width = image.GetWidth();
    if (bits == 24 && !image.IsIndexed()) {
        std::memcpy(out, image.GetBits() + size_t(y) * size_t(width) * 3, size_t(width) * 3);
        return;
    }
    const uint8_t* row = image.GetBits() + size_t(y) * size_t(width);
    if (bits == 24) {
        const utPaletteEntry* palette = image.GetPalette().data();
        for (int x = 0; x < width; ++x, out += 3) {
            const utPaletteEntry& c = palette[row[x]];
            out[0] = c.blue;
            out[1] = c.green;
            out[2] = c.red;
        }
    } else if (bits == 8) {
        std::memcpy(out, row, size_t(width));
    } else {
        // High bits first; a byte left part-filled at the row's end is shifted to the left.
        const int perByte = 8 / bits;
        for (int x = 0; x < width; x += perByte) {
            uint8_t byte = 0;
            for (int k = 0; k < perByte; ++k)
                byte = uint8_t(byte << bits | (x + k < width ? row[x + k] : 0));
            *out++ = byte;
        }
    }
}

} // namespace

bool imgWriteBmp(const KorvaneImage& image, uint8_t*& block, int32_t& size)
{
    block = nullptr;
    size = 0;
    if (!image.IsValid())
        return false;
    const int bits = StoredBits(image);
    const uint32_t entries = bits <= 8 ? uint32_t(1) << bits : 0;
    const uint64_t rowBytes = 4 * ((uint64_t(image.GetWidth()) * uint64_t(bits) + 31) / 32);
    const uint64_t imageBytes = rowBytes * uint64_t(image.GetHeight());
    const uint64_t offset = kFileHeaderBytes + kInfoHeaderBytes + 4 * uint64_t(entries);
    const uint64_t total = offset + imageBytes;
    if (total > uint64_t(INT32_MAX))
        return false;
    uint8_t* bytes = new (std::nothrow) uint8_t[size_t(total)];
    if (!bytes)
        return false;

    uint8_t* at = bytes;
    *at++ = 'B';
    *at++ = 'M';
    at = PutU32(at, uint32_t(total));
    at = PutU32(at, 0);
    at = PutU32(at, uint32_t(offset));
    at = PutU32(at, kInfoHeaderBytes);
    at = PutU32(at, uint32_t(image.GetWidth()));
    at = PutU32(at, uint32_t(image.GetHeight()));
    at = PutU16(at, 1);
    at = PutU16(at, uint32_t(bits));
    at = PutU32(at, 0); // no compression
    at = PutU32(at, uint32_t(imageBytes));
    at = PutU32(at, kPixelsPerMetre);
    at = PutU32(at, kPixelsPerMetre);
    at = PutU32(at, entries);
    at = PutU32(at, entries); // every entry is important
    // The palette, padded with black to the full number of entries of the depth.
    const std::vector<utPaletteEntry>& palette = image.GetPalette();
    for (uint32_t i = 0; i < entries; ++i, at += 4) {
        const utPaletteEntry c = i < palette.size() ? palette[i] : utPaletteEntry{0, 0, 0, 0};
        at[0] = c.blue;
        at[1] = c.green;
        at[2] = c.red;
        at[3] = 0;
    }
    for (int y = 0; y < image.GetHeight(); ++y, at += rowBytes) {
        // The padding first: the packed row then writes over what it covers.
        std::memset(at + rowBytes - 4, 0, 4);
        PackRow(image, bits, y, at);
    }
    block = bytes;
    size = int32_t(total);
    return true;
}
