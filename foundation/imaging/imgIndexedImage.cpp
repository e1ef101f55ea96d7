/*
 * Fills the palette first and records the size last, so an image that gets no pixels still has a
 * full grey palette and reads 0 by 0.
 */
#include "foundation/imaging/imgIndexedImage.h"

#include <algorithm>
#include <new>

imgIndexedImage::imgIndexedImage(int width, int height, const utPaletteEntry* palette, int paletteSize)
{
    for (int i = 0; i < PaletteSize; ++i) {
        const auto grey = static_cast<uint8_t>(i);
        m_palette[size_t(i)] = utPaletteEntry{grey, grey, grey, 0};
    }
    // Refused before the copy, so paletteSize cannot run past m_palette.
    if (width <= 0 || height <= 0 || paletteSize > PaletteSize)
        return;
    if (palette && paletteSize > 0)
        std::copy(palette, palette + paletteSize, m_palette.begin());
    try {
        m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    m_width = width;
    m_height = height;
}

imgIndexedImage::~imgIndexedImage() = default;
