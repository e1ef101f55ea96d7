#pragma once
// An 8-bit image of palette indices, row by row (pixel (x, y) at x + y * width), all pixels 0 when
// made. The palette holds 256 entries of four bytes each (blue, green, red, reserved:
// utPaletteEntry), the grey ramp (i, i, i, 0) unless the given entries overwrite its first ones;
// it is carried for the image's owner and plays no part in tracing. Index 255 is reserved: the
// bitmap tracer marks the pixels it visits with it. A size that is not positive, more than 256
// palette entries, or memory running out leaves an image without pixels (HasData false, width and
// height 0).

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/imaging/utCQuantizer.h"

class imgIndexedImage {
public:
    static constexpr int PaletteSize = 256;
    static constexpr uint8_t VisitMark = 255;

    imgIndexedImage(int width, int height, const utPaletteEntry* palette, int paletteSize);
    virtual ~imgIndexedImage();
    imgIndexedImage(const imgIndexedImage&) = default;
    imgIndexedImage& operator=(const imgIndexedImage&) = default;

    bool HasData() const { return !m_pixels.empty(); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const std::array<utPaletteEntry, PaletteSize>& GetPalette() const { return m_palette; }
    // Rows of width bytes; the caller keeps y inside the image.
    uint8_t* Row(int y) { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
    const uint8_t* Row(int y) const { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
    uint8_t Get(int x, int y) const { return Row(y)[x]; }
    void Set(int x, int y, uint8_t index) { Row(y)[x] = index; }
    // Every pixel, row after row.
    uint8_t* Pixels() { return m_pixels.data(); }
    const uint8_t* Pixels() const { return m_pixels.data(); }

private:
    int m_width = 0;
    int m_height = 0;
    std::array<utPaletteEntry, PaletteSize> m_palette{};
    std::vector<uint8_t> m_pixels;
};
