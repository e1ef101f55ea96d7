#pragma once
// imgBmpWriter: the uncompressed BMP a picture is stored as (the 40-byte information header),
// written straight from the picture's rows. The bytes are those the image library's BMP3 writer
// gives for the same picture, which older job files hold; going through the library cost a
// conversion of every pixel into its own form.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/imaging/KorvaneImage.h"

// The picture's BMP as parts that follow each other: the headers and palette in bytes of its
// own, then the rows where the picture holds them as they are stored (8-bit palette and 24-bit
// colour pictures), so that a large picture is packed without a copy of its own. Pictures stored
// in another form are written whole into bytes of its own. The parts that lie in the picture are
// valid while it is neither changed nor destroyed.
class imgBmpParts {
public:
    struct Part {
        const uint8_t* data;
        size_t size;
    };
    // False, with no parts, for an empty picture, one past the size a block may hold, or when
    // memory runs out.
    bool Make(const KorvaneImage& image);
    const std::vector<Part>& GetParts() const { return m_parts; }
    // The whole BMP's length in bytes.
    size_t GetSize() const { return m_size; }

private:
    std::vector<uint8_t> m_own;
    std::vector<Part> m_parts;
    size_t m_size = 0;
};

// The picture's BMP into a block from new[] (KorvaneImage::FreeMemory frees it). False, with no
// block, as imgBmpParts::Make.
bool imgWriteBmp(const KorvaneImage& image, uint8_t*& block, int32_t& size);

// The picture in a format through the image library's writer: what Encode gives for the formats
// other than BMP, and the BMP that imgBmpParts is held to byte for byte.
bool EncodeThroughImageLibrary(const KorvaneImage& picture, int32_t format, uint8_t*& block, int32_t& size);
