#include "foundation/imaging/imgIndexedImage.h"

#include <new>

imgIndexedImage::imgIndexedImage(int width, int height, const uint32_t* palette, int paletteSize)
{
    if (palette && paletteSize > 0)
        m_palette.assign(palette, palette + paletteSize);
    if (width <= 0 || height <= 0)
        return;
    try {
        m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    m_width = width;
    m_height = height;
}
