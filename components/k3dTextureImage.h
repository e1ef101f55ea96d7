#pragma once
// k3dTextureImage: a 24-bit colour image laid over a relief, as the 3D view uploads it: rows from
// the top, each pixel three bytes blue, green, red, each row padded to a multiple of 4 bytes
// (GetRowStride). Colours in and out are RGB words (red in the low byte). An image related to a
// grid (SetGridSize) answers the colour of a grid cell: the pixel at floor(column x pixels per
// cell), floor(row x pixels per cell), the coordinates taken as absolute values and wrapped around
// the image, so the picture repeats over a larger grid. The floor is the grids' own: v - 0.499999985
// to the nearest integer, so that a product a rounding error below a whole number counts as it. Pictures load from JPEG, BMP, PNG and TIFF
// files; a picture that cannot be read leaves an image without pixels (HasPicture false).

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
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
    // The other's pixels (names not copied), laid over a grid of its own pixel size.
    k3dTextureImage(const k3dTextureImage& other);
    k3dTextureImage& operator=(const k3dTextureImage&) = delete;
    // The picture of the file, converted to 24 bits.
    k3dTextureImage(const std::string& file, const std::string& displayName);
    ~k3dTextureImage() override;

    // Version 2 is written: file name, display name, a byte 1 when there are pixels, and then
    // width, height, the size of the bitmap block and the block itself (a 40-byte bitmap info
    // header, then the rows bottom row first, blue, green, red, each padded to 4 bytes); last the
    // largest pixel column and row, the grid's columns and rows and the pixels per cell. So a job
    // keeps its textures when the picture file is gone. Versions up to 2 are read (before 2 without
    // the display name); a newer one throws "k3dTextureImage::Serialize - wrong version", a block
    // size that does not fit the stored width and height "k3dTextureImage::Serialize - wrong image
    // size!", and a size the archive cannot hold "k3dTextureImage::Serialize - failed to create
    // image".
    void Serialize(Archive& ar) override;

    bool HasPicture() const { return m_bits != nullptr; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const std::string& GetFileName() const { return m_fileName; }
    const std::string& GetDisplayName() const { return m_displayName; }

    // The grid is stored; with pixels, pixels per grid cell := the smaller of width / columns and
    // height / rows (unchanged for a count that is not positive); without, 1.
    void SetGridSize(int columns, int rows);
    // The grid the image is laid over; -1 until set.
    int GetGridWidth() const { return m_gridWidth; }
    int GetGridHeight() const { return m_gridHeight; }
    double GetPixelsPerCell() const { return m_pixelsPerCell; }
    // The colour at a grid cell (0 without pixels), and its write to the same pixel.
    uint32_t GetCellColour(int column, int row) const;
    void SetCellColour(int column, int row, uint32_t colour);

    // Pixels as RGB words; the caller keeps x and y inside the image.
    uint32_t GetPixel(int x, int y) const
    {
        const uint8_t* p = m_bits.get() + Offset(x, y);
        return p[2] | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16);
    }
    void SetPixel(int x, int y, uint32_t colour)
    {
        uint8_t* p = m_bits.get() + Offset(x, y);
        p[0] = uint8_t(colour >> 16);
        p[1] = uint8_t(colour >> 8);
        p[2] = uint8_t(colour);
    }
    // The bytes of the pixels (GetRowStride x height; none without a picture) and of one row.
    uint8_t* GetBits() { return m_bits.get(); }
    const uint8_t* GetBits() const { return m_bits.get(); }
    int GetRowStride() const { return m_stride; }
    // Every pixel as an RGB word, row-major, and their write back (a size that differs is ignored).
    std::vector<uint32_t> GetColours() const;
    void SetColours(const std::vector<uint32_t>& colours);
    // Same size, and a copy of the pixels of an image of the same size (false otherwise).
    bool SameSize(const k3dTextureImage& other) const { return m_width == other.m_width && m_height == other.m_height; }
    bool CopyPixels(const k3dTextureImage& other);
    // Both have pixels of the same size (and so the same largest column and row, 24 bits each).
    bool IsCompatible(const k3dTextureImage& other) const;
    // Compatible and laid over the same grid at the same pixels per cell.
    bool IsSameLayout(const k3dTextureImage& other) const;
    // A new image made by the copy constructor, with the pixels copied again when asked; none
    // when the copy got no pixels.
    std::unique_ptr<k3dTextureImage> Clone(bool copyPixels) const;
    void SetDisplayName(const std::string& name) { m_displayName = name; }

    // Every pixel := colour; the file name is forgotten (the image no longer shows that picture).
    void Fill(uint32_t colour);
    // Each pixel of target takes the pixel of this image at its cell (target's pixel position
    // over target's pixels per cell, scaled by this image's pixels per cell), wrapped around this
    // image. Rows in parallel. False when either has no pixels.
    bool TileInto(k3dTextureImage& target) const;
    // The same for the target's rows from firstRow up to endRow and, in them, its columns from
    // firstColumn up to endColumn only.
    bool TileInto(k3dTextureImage& target, int firstRow, int endRow, int firstColumn = 0,
                  int endColumn = INT_MAX) const;
    // The picture of the file in place of this one, laid over the stored grid again; false, the
    // image unchanged, when the file cannot be read.
    bool Load(const std::string& file);
    // Load unless the file is the one held (compared without case); false for an empty name.
    bool LoadIfChanged(const std::string& file);

private:
    bool ReadPicture(const std::string& file);
    void Allocate(int width, int height);
    size_t Offset(int x, int y) const { return static_cast<size_t>(y) * m_stride + 3 * static_cast<size_t>(x); }

    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    // Zeroed memory of std::calloc's: a large image's pages come zeroed from the system, without a
    // pass over them before the first real write.
    struct FreeBits {
        void operator()(uint8_t* bits) const { std::free(bits); }
    };
    std::unique_ptr<uint8_t, FreeBits> m_bits;
    double m_pixelsPerCell = 1.0;
    int m_gridWidth = -1;
    int m_gridHeight = -1;
    std::string m_fileName;
    std::string m_displayName;
};
