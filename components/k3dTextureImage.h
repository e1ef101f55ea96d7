#pragma once
// k3dTextureImage: a 24-bit colour image laid over a relief, as pixels 0x00BBGGRR (red in the low
// byte), row-major. An image related to a grid (SetGridSize) answers the colour of a grid cell:
// the pixel at round(column x pixels per cell), round(row x pixels per cell), the coordinates
// taken as absolute values and wrapped around the image, so the picture repeats over a larger
// grid. Pictures load from PNG files; a picture that cannot be read leaves an image without
// pixels (HasPicture false).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Archive.h"

class k3dTextureImage : public SerialObject {
    CALVORA_DECLARE_SERIAL(k3dTextureImage)
public:
    // No pixels, no names (for reading).
    k3dTextureImage();
    // A blank (black) image; none of its pixels when a size is not positive.
    k3dTextureImage(int width, int height);
    // The picture of the file, converted to 24 bits.
    k3dTextureImage(const std::string& file, const std::string& displayName);
    ~k3dTextureImage() override;

    // Version 1: file name, display name, width, height, then the pixels as 3 bytes each (red,
    // green, blue), so that a job keeps its textures when the picture file is gone.
    void Serialize(Archive& ar) override;

    bool HasPicture() const { return !m_pixels.empty(); }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetDisplayName() const { return m_displayName; }

    // Pixels per grid cell := the smaller of width / columns and height / rows (nothing for a
    // count that is not positive).
    void SetGridSize(int columns, int rows);
    double GetPixelsPerCell() const { return m_pixelsPerCell; }
    // The colour at a grid cell (0 without pixels), and its write to the same pixel.
    uint32_t GetCellColour(int column, int row) const;
    void SetCellColour(int column, int row, uint32_t colour);

    // Pixels; the caller keeps x and y inside the image.
    uint32_t GetPixel(int x, int y) const { return m_pixels[x + static_cast<size_t>(y) * m_width]; }
    void SetPixel(int x, int y, uint32_t colour) { m_pixels[x + static_cast<size_t>(y) * m_width] = colour; }
    // width x height pixels, row-major; none without a picture.
    uint32_t* GetPixels() { return m_pixels.empty() ? nullptr : m_pixels.data(); }
    const uint32_t* GetPixels() const { return m_pixels.empty() ? nullptr : m_pixels.data(); }

    // Every pixel := colour; the file name is forgotten (the image no longer shows that picture).
    void Fill(uint32_t colour);
    // Each pixel of target takes the pixel of this image at its cell (target's pixel position
    // over target's pixels per cell, scaled by this image's pixels per cell), wrapped around this
    // image. Rows in parallel.
    void TileOnto(k3dTextureImage& target) const;
    // Loads another picture when the file differs (compared without case); true when the image
    // then holds a picture of that file.
    bool ChangeFile(const std::string& file, const std::string& displayName);

private:
    bool Load(const std::string& file);

    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
    double m_pixelsPerCell = 1.0;
    std::string m_fileName;
    std::string m_displayName;
};
