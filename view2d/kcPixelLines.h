#pragma once
// kcPixelLines: the pixels of the picture a surface is painting, lent to the view while one paint
// lasts, so that the view steps its solid lines of a job straight onto them. The surface lends
// them only while a line would need no more than these pixels and the part drawing may touch
// (one part, a solid pen, no inverting), and keeps colour and solid up to date with its pen.

#include <cstdint>
#include <cstdlib>

#include "foundation/services/IKorvaneGraphicsView.h"

struct kcPixelLines {
    uint32_t* bits = nullptr;
    int64_t stride = 0; // pixels from one row to the next
    // The part drawing may touch, its edge pixels included; its sides are short enough for the
    // lines inside it to be stepped without clipping.
    int32_t left = 0, top = 0, right = -1, bottom = -1;
    uint32_t colour = 0; // the pen as the picture's pixels hold it
    bool solid = false;  // the pen is solid and the surface does not invert

    bool Inside(const utPixelPoint& p) const
    {
        // As unsigned numbers the offsets of a point before the corner exceed any side.
        return uint32_t(p.x) - uint32_t(left) <= uint32_t(right - left) &&
               uint32_t(p.y) - uint32_t(top) <= uint32_t(bottom - top);
    }

    // The pixels of the line from (x0, y0) towards (x1, y1), both inside, by Bresenham's rule,
    // the end pixel left out, walked by a pointer: value written, or inverted into them (Xor).
    template <bool Xor> void LineInside(int x0, int y0, int x1, int y1, uint32_t value) const
    {
        const int dx = x1 - x0, dy = y1 - y0, adx = std::abs(dx), ady = std::abs(dy);
        uint32_t* pixel = bits + y0 * stride + x0;
        const auto put = [&] { *pixel = Xor ? (*pixel ^ value) : value; };
        if (adx <= 1 && ady <= 1) {
            // A step to a neighbour (most lines of a small or far-off drawing): its first pixel.
            if (adx | ady)
                put();
            return;
        }
        const int64_t stepX = dx < 0 ? -1 : 1, stepY = dy < 0 ? -stride : stride;
        if (adx >= ady) {
            int error = 2 * ady - adx;
            for (int i = 0; i < adx; ++i) {
                put();
                if (error > 0) {
                    pixel += stepY;
                    error -= 2 * adx;
                }
                error += 2 * ady;
                pixel += stepX;
            }
        } else {
            int error = 2 * adx - ady;
            for (int i = 0; i < ady; ++i) {
                put();
                if (error > 0) {
                    pixel += stepX;
                    error -= 2 * ady;
                }
                error += 2 * adx;
                pixel += stepY;
            }
        }
    }
};
