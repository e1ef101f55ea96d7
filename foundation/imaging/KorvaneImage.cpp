#include "foundation/imaging/KorvaneImage.h"

#include <cstddef>
#include <new>

KorvaneImage::KorvaneImage(int width, int height, int bitsPerPixel, int32_t format)
{
    if (width <= 0 || height <= 0 || (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return;
    try {
        m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * (bitsPerPixel / 8), 0);
        if (bitsPerPixel == 8)
            m_palette.assign(256 * 4, 0);
    } catch (const std::bad_alloc&) {
        m_pixels.clear();
        m_palette.clear();
        return;
    }
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    m_format = format;
}

void KorvaneImage::SetPaletteColours(int first, const uint32_t* colours, int count)
{
    for (int i = 0; i < count; ++i) {
        const int index = first + i;
        if (index < 0 || index >= GetNumColors())
            continue;
        uint8_t* entry = m_palette.data() + 4 * index;
        entry[0] = static_cast<uint8_t>(colours[i] >> 16);
        entry[1] = static_cast<uint8_t>(colours[i] >> 8);
        entry[2] = static_cast<uint8_t>(colours[i]);
        entry[3] = 0;
    }
}

uint32_t KorvaneImage::GetPaletteColour(int index) const
{
    if (index < 0 || index >= GetNumColors())
        return 0;
    const uint8_t* entry = m_palette.data() + 4 * index;
    return uint32_t(entry[0]) << 16 | uint32_t(entry[1]) << 8 | entry[2];
}

void KorvaneImage::SetTransIndex(int index) { m_transIndex = index >= 0 && index < GetNumColors() ? index : 0; }

bool KorvaneImage::IsTransparent(int x, int y) const
{
    if (!Inside(x, y))
        return false;
    if (HasPalette())
        return m_transIndex >= 0 && GetPixelIndex(x, y) == m_transIndex;
    return m_hasTransColour && GetPixelColor(x, y) == m_transColour;
}

uint32_t KorvaneImage::GetPixelColor(int x, int y, bool withAlpha) const
{
    if (!Inside(x, y))
        return 0;
    if (m_bitsPerPixel == 8)
        return GetPaletteColour(*At(x, y));
    const uint8_t* p = At(x, y); // blue, green, red (, alpha)
    uint32_t colour = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    if (withAlpha && m_bitsPerPixel == 32)
        colour |= uint32_t(p[3]) << 24;
    return colour;
}

void KorvaneImage::SetPixelColor(int x, int y, uint32_t colour, bool withAlpha)
{
    if (!Inside(x, y))
        return;
    if (m_bitsPerPixel == 8) {
        // The nearest palette entry by the sum of squared channel differences.
        int best = 0;
        long bestDistance = -1;
        for (int i = 0; i < GetNumColors(); ++i) {
            const uint32_t entry = GetPaletteColour(i);
            long distance = 0;
            for (int shift : {0, 8, 16}) {
                const long d = long((entry >> shift) & 0xFF) - long((colour >> shift) & 0xFF);
                distance += d * d;
            }
            if (bestDistance < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        *At(x, y) = static_cast<uint8_t>(best);
        return;
    }
    uint8_t* p = At(x, y);
    p[0] = static_cast<uint8_t>(colour >> 16);
    p[1] = static_cast<uint8_t>(colour >> 8);
    p[2] = static_cast<uint8_t>(colour);
    if (m_bitsPerPixel == 32)
        p[3] = withAlpha ? static_cast<uint8_t>(colour >> 24) : 0xFF;
}

uint8_t KorvaneImage::GetPixelIndex(int x, int y) const
{
    if (!Inside(x, y))
        return m_transIndex >= 0 ? static_cast<uint8_t>(m_transIndex) : 0;
    return m_bitsPerPixel == 8 ? *At(x, y) : 0;
}

void KorvaneImage::SetPixelIndex(int x, int y, uint8_t index)
{
    if (Inside(x, y) && m_bitsPerPixel == 8)
        *At(x, y) = index;
}
