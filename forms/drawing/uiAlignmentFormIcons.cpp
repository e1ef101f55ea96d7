// The align form's 32 x 32 button icons (978 to 980, 949 to 961), drawn here as plain pictures:
// a grey reference (the material block or the object selected last) and the blue object as it
// lands, so that each button shows where its alignment puts the selection.
#include <cstdint>

#include "forms/drawing/uiAlignmentForm.h"
#include "foundation/services/utBitmapResource.h"

namespace {

constexpr int kSize = 32;

struct Box {
    int x0, y0, x1, y1; // pixels, top row 0, ends inclusive
};

// One icon: its id, the reference and the object.
struct Icon {
    int id;
    Box reference;
    Box object;
};

constexpr Icon kIcons[] = {
    {978, {2, 2, 29, 29}, {10, 10, 21, 21}}, // centre on the material
    {980, {2, 2, 29, 29}, {10, 4, 21, 13}},  // centre on the material in X
    {979, {2, 2, 29, 29}, {4, 10, 13, 21}},  // centre on the material in Y
    {949, {4, 4, 27, 27}, {11, 11, 20, 20}}, // centre on the reference
    {951, {4, 16, 27, 27}, {11, 3, 20, 12}}, // centre on the reference in X
    {956, {16, 4, 27, 27}, {3, 11, 12, 20}}, // centre on the reference in Y
    {952, {4, 18, 27, 27}, {4, 4, 15, 13}},  // left edges
    {961, {4, 18, 27, 27}, {16, 4, 27, 13}}, // right edges
    {955, {18, 4, 27, 27}, {4, 4, 13, 15}},  // top edges
    {950, {18, 4, 27, 27}, {4, 16, 13, 27}}, // bottom edges
    {954, {16, 8, 27, 23}, {3, 11, 14, 20}}, // placed left of the reference
    {953, {4, 8, 15, 23}, {17, 11, 28, 20}}, // placed right of the reference
    {959, {8, 4, 23, 15}, {11, 17, 20, 28}}, // placed below
    {960, {8, 16, 23, 27}, {11, 3, 20, 14}}, // placed above
    {957, {2, 12, 7, 19}, {13, 12, 18, 19}}, // distribute horizontally (a third box follows)
    {958, {12, 2, 19, 7}, {12, 13, 19, 18}}, // distribute vertically
};

bool Inside(const Box& box, int x, int y) { return x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1; }
bool OnEdge(const Box& box, int x, int y)
{
    return Inside(box, x, y) && (x == box.x0 || x == box.x1 || y == box.y0 || y == box.y1);
}

utBitmapResource Draw(const Icon& icon)
{
    // The distribution icons repeat the object once more beyond it.
    const bool distribute = icon.id == 957 || icon.id == 958;
    const Box third = icon.id == 957 ? Box{24, 12, 29, 19} : icon.id == 958 ? Box{12, 24, 19, 29} : Box{-1, -1, -2, -2};
    utBitmapResource bitmap;
    bitmap.width = bitmap.height = kSize;
    bitmap.bitsPerPixel = 32;
    bitmap.bits.reserve(kSize * kSize * 4);
    // Bottom row first.
    for (int row = kSize - 1; row >= 0; --row)
        for (int x = 0; x < kSize; ++x) {
            std::uint32_t argb = 0; // transparent
            if (OnEdge(icon.reference, x, row))
                argb = 0xFF606060u;
            else if (Inside(icon.reference, x, row))
                argb = 0xFFD0D0D0u;
            const bool object = Inside(icon.object, x, row) || (distribute && Inside(third, x, row));
            if (object)
                argb = OnEdge(icon.object, x, row) || (distribute && OnEdge(third, x, row)) ? 0xFF1F4E9Au : 0xFF6F9FE0u;
            bitmap.bits.insert(bitmap.bits.end(),
                               {static_cast<std::uint8_t>(argb), static_cast<std::uint8_t>(argb >> 8),
                                static_cast<std::uint8_t>(argb >> 16), static_cast<std::uint8_t>(argb >> 24)});
        }
    return bitmap;
}

} // namespace

void RegisterAlignmentIcons()
{
    for (const Icon& icon : kIcons)
        RegisterBitmapResource(icon.id, Draw(icon));
}
