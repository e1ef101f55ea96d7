#pragma once
// The program's raster image in memory: width x height pixels of 8 bits (palette indices), 24 or
// 32 bits, row 0 first. Colours travel as 0x00BBGGRR (red in the low byte), with the alpha in the
// high byte where asked; palette entries are stored as 4 bytes each: blue, green, red, reserved.
// An image that could not be made (a size or depth it does not take, memory running out) has no
// pixels (IsValid false), reports 0 x 0, and its pixel operations do nothing or answer 0.
//
// Coding to and from files (BMP, PNG), rotation and quantising belong to the application's
// imaging, which builds on this layout.

#include <cstddef>
#include <cstdint>
#include <vector>

class KorvaneImage {
public:
    // Format codes of the image's type.
    enum Format : int32_t { FormatUnknown = 0, FormatBmp = 1, FormatPng = 13 };

    KorvaneImage() = default;
    // A black image (every index 0) of 8, 24 or 32 bits; an 8-bit image has a palette of 256
    // black entries.
    KorvaneImage(int width, int height, int bitsPerPixel, int32_t format = FormatUnknown);
    KorvaneImage(const KorvaneImage&) = default;
    KorvaneImage& operator=(const KorvaneImage&) = default;

    bool IsValid() const { return !m_pixels.empty(); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetBpp() const { return m_bitsPerPixel; }
    int32_t GetFormat() const { return m_format; }
    bool HasAlpha() const { return m_bitsPerPixel == 32; }
    bool HasPalette() const { return !m_palette.empty(); }
    int GetNumColors() const { return static_cast<int>(m_palette.size() / 4); }
    // The palette's bytes (blue, green, red, reserved per entry); none without a palette.
    const uint8_t* GetPalette() const { return m_palette.empty() ? nullptr : m_palette.data(); }
    // Entries first .. first + count - 1 from colours 0x00BBGGRR; those beyond the palette are
    // ignored.
    void SetPaletteColours(int first, const uint32_t* colours, int count);
    // The entry's colour, 0 outside the palette.
    uint32_t GetPaletteColour(int index) const;

    // The transparent palette index, -1 for none; an index outside the palette sets 0.
    int GetTransIndex() const { return m_transIndex; }
    void SetTransIndex(int index);
    // The colour that counts as transparent in an image without palette.
    void SetTransColor(uint32_t colour)
    {
        m_transColour = colour & 0xFFFFFF;
        m_hasTransColour = true;
    }
    bool IsTransparent(int x, int y) const;

    // The caller keeps x and y inside the image for the pixel operations; outside they do
    // nothing and read 0 (GetPixelIndex: the transparent index when set).
    uint32_t GetPixelColor(int x, int y, bool withAlpha = false) const;
    // On an 8-bit image the colour is looked up in the palette (the nearest entry).
    void SetPixelColor(int x, int y, uint32_t colour, bool withAlpha = false);
    uint8_t GetPixelIndex(int x, int y) const;
    void SetPixelIndex(int x, int y, uint8_t index);

private:
    bool Inside(int x, int y) const { return IsValid() && x >= 0 && y >= 0 && x < m_width && y < m_height; }
    uint8_t* At(int x, int y) { return m_pixels.data() + (static_cast<size_t>(y) * m_width + x) * BytesPerPixel(); }
    const uint8_t* At(int x, int y) const
    {
        return m_pixels.data() + (static_cast<size_t>(y) * m_width + x) * BytesPerPixel();
    }
    int BytesPerPixel() const { return m_bitsPerPixel / 8; }

    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    int32_t m_format = FormatUnknown;
    std::vector<uint8_t> m_pixels;
    std::vector<uint8_t> m_palette;
    int m_transIndex = -1;
    uint32_t m_transColour = 0;
    bool m_hasTransColour = false;
};
