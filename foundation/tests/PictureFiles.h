#pragma once
// Picture files for the picture readers' tests, the import benchmark and the fuzz seeds, written
// with the program's own image: grey pictures of 256 levels as BMP files (the packed bitmap behind
// a file header, so that the resolution set on the image goes into the file) or as PNG files
// through the image's encoder (no resolution stated).

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "foundation/imaging/KorvaneImage.h"

namespace picturetest {

// An 8-bit grey picture whose pixel in column c of row r (0 the top row) has that grey level.
inline KorvaneImage GreyPicture(int width, int height, const std::function<int(int c, int r)>& level)
{
    KorvaneImage image(width, height, 8);
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            image.SetPixelIndex(c, height - 1 - r, static_cast<uint8_t>(level(c, r)));
    return image;
}

inline void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The BMP file of the image: "BM", the file size, two reserved 16-bit words (0) and the offset of
// the pixels, then the packed bitmap with its resolution.
inline std::vector<uint8_t> BmpBytes(const KorvaneImage& image)
{
    const std::vector<uint8_t> dib = image.GetDib();
    const uint32_t header = dib[0] | dib[1] << 8, colours = dib[32] | dib[33] << 8 | dib[34] << 16;
    const uint32_t size = static_cast<uint32_t>(14 + dib.size()), offset = 14 + header + 4 * colours;
    std::vector<uint8_t> bytes{'B', 'M'};
    for (uint32_t value : {size, 0u, offset}) // 0u: both reserved words
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    bytes.insert(bytes.end(), dib.begin(), dib.end());
    return bytes;
}

inline void WriteBmp(const std::filesystem::path& file, const KorvaneImage& image)
{
    WriteBytes(file, BmpBytes(image));
}

inline void WritePng(const std::filesystem::path& file, const KorvaneImage& image)
{
    uint8_t* block = nullptr;
    int32_t size = 0;
    if (!image.Encode(block, size, KorvaneImage::FormatPng))
        return;
    WriteBytes(file, std::vector<uint8_t>(block, block + size));
    KorvaneImage::FreeMemory(block);
}

} // namespace picturetest
