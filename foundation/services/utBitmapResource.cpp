// The registries of bitmap and toolbar resources and the 32-bit decoding.
#include "foundation/services/utBitmapResource.h"

#include <map>
#include <utility>

namespace {

std::map<int, utBitmapResource>& Bitmaps()
{
    // Created on first use, so registration works even from the initialisers of static objects in
    // other files.
    static std::map<int, utBitmapResource> bitmaps;
    return bitmaps;
}

std::map<int, utToolbarResource>& Toolbars()
{
    static std::map<int, utToolbarResource> toolbars;
    return toolbars;
}

} // namespace

// Replacing an id assigns into the same map node: a pointer from FindBitmapResource stays valid
// but then shows the new bitmap.
void RegisterBitmapResource(int id, utBitmapResource bitmap) { Bitmaps()[id] = std::move(bitmap); }

const utBitmapResource* FindBitmapResource(int id)
{
    auto found = Bitmaps().find(id);
    return found == Bitmaps().end() ? nullptr : &found->second;
}

std::shared_ptr<const utAlphaBitmap> DecodeAlphaBitmap(const utBitmapResource& bitmap)
{
    if (bitmap.bitsPerPixel != 32 || bitmap.width <= 0 || bitmap.height <= 0)
        return nullptr;
    // Widened before multiplying, so that large dimensions do not overflow int.
    const std::size_t count = static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height);
    // Dividing the byte count avoids overflow in count * 4. A 2 x 2 bitmap needs 4 pixels: 16
    // bytes pass, 15 give 3 and fail; surplus bytes are ignored.
    if (bitmap.bits.size() / 4 < count)
        return nullptr;
    auto picture = std::make_shared<utAlphaBitmap>();
    picture->width = bitmap.width;
    picture->height = bitmap.height;
    picture->pixels.resize(count);
    // Turns the picture upright: with a height of 3, output row 0 comes from stored row 2 and
    // output row 2 from stored row 0.
    for (int y = 0; y < bitmap.height; ++y) {
        const std::uint8_t* row =
            bitmap.bits.data() + static_cast<std::size_t>(bitmap.height - 1 - y) * bitmap.width * 4;
        for (int x = 0; x < bitmap.width; ++x) {
            const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
            // The bytes are only reordered, with no scaling of colour by alpha: 10 20 30 FF in
            // hexadecimal becomes 0xFF302010.
            picture->pixels[static_cast<std::size_t>(y) * bitmap.width + x] =
                std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
        }
    }
    return picture;
}

std::shared_ptr<const utAlphaBitmap> LoadAlphaBitmap(int id)
{
    // Decodes afresh on each call, so the picture returned is independent of later changes to the
    // registry.
    const utBitmapResource* bitmap = FindBitmapResource(id);
    return bitmap ? DecodeAlphaBitmap(*bitmap) : nullptr;
}

void RegisterToolbarResource(utToolbarResource toolbar)
{
    // The key is copied out before the toolbar is moved from.
    const int id = toolbar.id;
    Toolbars()[id] = std::move(toolbar);
}

const utToolbarResource* FindToolbarResource(int id)
{
    auto found = Toolbars().find(id);
    return found == Toolbars().end() ? nullptr : &found->second;
}
