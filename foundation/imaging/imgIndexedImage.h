#pragma once
// An 8-bit image of palette indices, row by row (pixel (x, y) at x + y * width), all pixels 0 when
// made. The palette holds colours 0x00BBGGRR. A size that is not positive, or memory running out,
// leaves an image without pixels (HasData false, width and height 0).

#include <cstddef>
#include <cstdint>
#include <vector>

class imgIndexedImage {
public:
    imgIndexedImage(int width, int height, const uint32_t* palette, int paletteSize);

    bool HasData() const { return !m_pixels.empty(); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const std::vector<uint32_t>& GetPalette() const { return m_palette; }
    // Rows of width bytes; the caller keeps y inside the image.
    uint8_t* Row(int y) { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
    const uint8_t* Row(int y) const { return m_pixels.data() + static_cast<size_t>(y) * m_width; }
    uint8_t Get(int x, int y) const { return Row(y)[x]; }
    void Set(int x, int y, uint8_t index) { Row(y)[x] = index; }

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_palette;
    std::vector<uint8_t> m_pixels;
};
