#pragma once
// Fuzz input for the bitmap tracer and the curve fitter, shared by the fuzz target, its seeds and
// the test that replays kept inputs. Bytes: the width and the height (1 to 64 each, from one byte
// each), a flags byte (bit 0 half resolution, bits 1 and 2 the traced index 0 to 3, bits 3 to 7
// the minimum area 0 to 31), then one byte a pixel, taken modulo 4 and repeated to fill the
// image. At half resolution the image is doubled, each pixel a 2 x 2 block, as the tracing form
// hands it over.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/imaging/imgIndexedImage.h"

namespace tracingtest {

struct TracingInput {
    std::unique_ptr<imgIndexedImage> image;
    bool halfResolution = false;
    unsigned index = 1;
    double minimumArea = 0;
};

inline TracingInput DecodeTracingInput(const uint8_t* data, size_t size)
{
    TracingInput input;
    if (size < 4)
        return input;
    const int width = 1 + data[0] % 64, height = 1 + data[1] % 64;
    input.halfResolution = (data[2] & 1) != 0;
    input.index = (data[2] >> 1) & 3;
    input.minimumArea = data[2] >> 3;
    const int scale = input.halfResolution ? 2 : 1;
    input.image = std::make_unique<imgIndexedImage>(scale * width, scale * height, nullptr, 0);
    const uint8_t* pixels = data + 3;
    const size_t count = size - 3;
    for (int r = 0; r < scale * height; ++r)
        for (int c = 0; c < scale * width; ++c)
            input.image->Set(c, r, pixels[size_t(r / scale * width + c / scale) % count] % 4);
    return input;
}

inline std::vector<uint8_t> EncodeTracingInput(int width, int height, uint8_t flags, const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> bytes = {uint8_t(width - 1), uint8_t(height - 1), flags};
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    return bytes;
}

} // namespace tracingtest
