#include "foundation/imaging/imgBmpWriter.h"

#include <cstring>
#include <new>

namespace {

constexpr uint32_t kFileHeaderBytes = 14, kInfoHeaderBytes = 40;
// 75 dots per inch in pixels per metre, the library's figure for a picture without units.
constexpr uint32_t kPixelsPerMetre = 75 * 39;
// What ends a row that is not a whole number of 4-byte words.
constexpr uint8_t kRowPadding[4] = {0, 0, 0, 0};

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

// Whether the picture holds its rows as they are stored: a byte an index, or blue, green, red.
bool StoredAsHeld(const KorvaneImage& image, int bits) { return bits == 8 || (bits == 24 && !image.IsIndexed()); }

// One stored row from the picture's row y (rows are bottom-up in both), without its padding.
void PackRow(const KorvaneImage& image, int bits, int y, uint8_t* out)
{
    const int width = image.GetWidth();
    const uint8_t* row = image.GetBits() + size_t(y) * size_t(width) * size_t(image.IsIndexed() ? 1 : 3);
    if (StoredAsHeld(image, bits)) {
        std::memcpy(out, row, size_t(width) * size_t(bits / 8));
    } else if (bits == 24) {
        const utPaletteEntry* palette = image.GetPalette().data();
        for (int x = 0; x < width; ++x, out += 3) {
            const utPaletteEntry& c = palette[row[x]];
            out[0] = c.blue;
            out[1] = c.green;
            out[2] = c.red;
        }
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

bool imgBmpParts::Make(const KorvaneImage& image)
{
    m_own.clear();
    m_parts.clear();
    m_size = 0;
    if (!image.IsValid())
        return false;
    const int bits = StoredBits(image);
    const uint32_t entries = bits <= 8 ? uint32_t(1) << bits : 0;
    const uint64_t packedBytes = (uint64_t(image.GetWidth()) * uint64_t(bits) + 7) / 8;
    const uint64_t rowBytes = 4 * ((uint64_t(image.GetWidth()) * uint64_t(bits) + 31) / 32);
    const uint64_t imageBytes = rowBytes * uint64_t(image.GetHeight());
    const uint64_t offset = kFileHeaderBytes + kInfoHeaderBytes + 4 * uint64_t(entries);
    const uint64_t total = offset + imageBytes;
    if (total > uint64_t(INT32_MAX))
        return false;
    const bool held = StoredAsHeld(image, bits);
    try {
        m_own.resize(size_t(held ? offset : total));
        if (held)
            m_parts.reserve(rowBytes == packedBytes ? 2 : 1 + 2 * size_t(image.GetHeight()));
    } catch (const std::bad_alloc&) {
        m_own.clear();
        m_parts.clear();
        return false;
    }

    uint8_t* at = m_own.data();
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
    m_size = size_t(total);
    if (!held) {
        for (int y = 0; y < image.GetHeight(); ++y, at += rowBytes) {
            std::memset(at + packedBytes, 0, size_t(rowBytes - packedBytes));
            PackRow(image, bits, y, at);
        }
        m_parts.push_back({m_own.data(), m_own.size()});
        return true;
    }
    m_parts.push_back({m_own.data(), m_own.size()});
    if (rowBytes == packedBytes) {
        m_parts.push_back({image.GetBits(), size_t(imageBytes)});
        return true;
    }
    for (int y = 0; y < image.GetHeight(); ++y) {
        m_parts.push_back({image.GetBits() + size_t(y) * size_t(packedBytes), size_t(packedBytes)});
        m_parts.push_back({kRowPadding, size_t(rowBytes - packedBytes)});
    }
    return true;
}

bool imgWriteBmp(const KorvaneImage& image, uint8_t*& block, int32_t& size)
{
    block = nullptr;
    size = 0;
    imgBmpParts parts;
    if (!parts.Make(image))
        return false;
    uint8_t* bytes = new (std::nothrow) uint8_t[parts.GetSize()];
    if (!bytes)
        return false;
    uint8_t* at = bytes;
    for (const imgBmpParts::Part& part : parts.GetParts()) {
        std::memcpy(at, part.data, part.size);
        at += part.size;
    }
    block = bytes;
    size = int32_t(parts.GetSize());
    return true;
}
