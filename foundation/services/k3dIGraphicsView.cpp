/*
 * Pads a pixel rectangle by one pixel and keeps it within the view's borders.
 */
#include "foundation/services/k3dIGraphicsView.h"

#include <algorithm>

utPixelRect WidenAndClip(const utPixelRect& rect, int width, int height)
{
    utPixelRect out;
    out.left = std::max(0, rect.left - 1);
    out.top = std::max(0, rect.top - 1);
    out.right = std::min(width, rect.right + 1);
    out.bottom = std::min(height, rect.bottom + 1);
    // A rectangle beyond the view comes out inverted: 200 to 210 in width 100 gives 199 to 100.
    return out;
}
