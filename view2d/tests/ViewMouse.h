#pragma once
// Mouse events on a 2D view at job points, as the tools' and forms' tests send them.

#include "document/kcCadTool.h"
#include "view2d/kcCadView.h"

namespace viewmouse {

inline void Move(kcCadView& view, gePoint2 point)
{
    const utPixelPoint at = view.WorldToScreen(point);
    view.OnMouseMove(0, at.x, at.y);
}

// A move to the point, then a left press and release there.
inline void Click(kcCadView& view, gePoint2 point)
{
    const utPixelPoint at = view.WorldToScreen(point);
    view.OnMouseMove(0, at.x, at.y);
    view.OnLButtonDown(kcMouseKeys::LeftButton, at.x, at.y);
    view.OnLButtonUp(0, at.x, at.y);
}

} // namespace viewmouse
