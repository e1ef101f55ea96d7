#pragma once
// imgBmpWriter: the uncompressed BMP a picture is stored as (the 40-byte information header),
// written straight from the picture's rows. The bytes are those the image library's BMP3 writer
// gives for the same picture, which older job files hold; going through the library cost a
// conversion of every pixel into its own form.

#include <cstdint>

#include "foundation/imaging/KorvaneImage.h"

// The picture's BMP into a block from new[] (KorvaneImage::FreeMemory frees it). False, with no
// block, for an empty picture, one past the size a block may hold, or when memory runs out.
bool imgWriteBmp(const KorvaneImage& image, uint8_t*& block, int32_t& size);
