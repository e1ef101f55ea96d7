#pragma once
// Small pictures and placed bitmaps for the bitmap tests.

#include <memory>

#include "cad/kcCadBitmap.h"
#include "foundation/imaging/KorvaneImage.h"

namespace bitmap_fixtures {

// An 8-bit picture whose palette entry i is the grey (i, i, i) and whose pixel (x, y) has index
// (x + y * width) * step, wrapped at 256.
inline std::unique_ptr<KorvaneImage> GreyRamp(int width, int height, int step = 1)
{
    auto image = std::make_unique<KorvaneImage>(width, height, 8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->SetPixelIndex(x, y, static_cast<uint8_t>(((x + y * width) * step) % 256));
    return image;
}

// A picture placed at (10, 20), 2 units a pixel.
inline std::unique_ptr<kcCadBitmap> Placed(std::unique_ptr<KorvaneImage> image)
{
    const double w = image->GetWidth() * 2.0, h = image->GetHeight() * 2.0;
    return std::make_unique<kcCadBitmap>(std::move(image), gePoint2{10, 20}, w, h, "C:\\pictures\\ramp.bmp");
}

} // namespace bitmap_fixtures
