#pragma once
// Bitmap and toolbar resources without a toolkit, registered by id at start-up like the dialog
// templates (utDialogTemplate.h): a bitmap is its header (size and depth) and its pixel bytes as
// the resource holds them; a toolbar is the ordered command ids of its buttons and the bitmap that
// holds their icons side by side. Each library registers its own; the windows look them up.
//
// The forms and toolboxes draw only 32-bit bitmaps with alpha: LoadAlphaBitmap answers none for
// a bitmap of another depth, or one whose bytes are fewer than width x height x 4, and such an
// image then paints nothing.

#include <cstdint>
#include <memory>
#include <vector>

// A bitmap resource as stored: pixels bottom row first, rows packed without padding; 32-bit
// pixels are blue, green, red, alpha bytes (alpha premultiplied or not, as the picture was made).
struct utBitmapResource {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;
    std::vector<std::uint8_t> bits;
};

// A decoded 32-bit picture, top row first, each pixel 0xAARRGGBB (not premultiplied).
struct utAlphaBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // width x height

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Registers (or replaces) the bitmap under the id.
void RegisterBitmapResource(int id, utBitmapResource bitmap);
// The registered bitmap, or none.
const utBitmapResource* FindBitmapResource(int id);
// The bitmap as a 32-bit picture with alpha; none when missing, of another depth or too short.
std::shared_ptr<const utAlphaBitmap> LoadAlphaBitmap(int id);
// The same check and decoding for a resource at hand.
std::shared_ptr<const utAlphaBitmap> DecodeAlphaBitmap(const utBitmapResource& bitmap);

// A toolbar resource: its buttons' command ids in order (0 a separator) and the bitmap of their
// icons, one square icon of iconSize pixels per non-zero command, side by side.
struct utToolbarResource {
    int id = 0;
    int bitmapId = 0; // 0: the bitmap of the toolbar's own id
    int iconSize = 16;
    std::vector<unsigned> commandIds;
};

// Registers (or replaces) the toolbar under its id.
void RegisterToolbarResource(utToolbarResource toolbar);
// The registered toolbar, or none.
const utToolbarResource* FindToolbarResource(int id);
