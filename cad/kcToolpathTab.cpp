/*
 * Stores a tab and draws its mark, working out the place from the contour given at each call, so
 * the caller must pass the contour the tab belongs to.
 */
#include "cad/kcToolpathTab.h"

#include "foundation/services/IKorvaneGraphicsView.h"

CALVORA_IMPLEMENT_SERIAL(kcToolpathTab, kdContourCarriage, 1)

void kcToolpathTab::Serialize(Archive& ar)
{
    kdContourCarriage::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 0, 1, "kcToolpathTab");
}

bool kcToolpathTab::Draw(const kdContour* contour, IKorvaneGraphicsView* view, bool xorHighlight, bool visible) const
{
    if (!visible || !view)
        return false;
    const gePoint2 p = GetPoint(contour);
    if (p.isUnset())
        return false;
    constexpr uint32_t outline = 0x00787814; // RGB(20, 120, 120)
    constexpr uint32_t fill = 0x0000F0F0;    // RGB(240, 240, 0)
    constexpr uint32_t black = 0;
    if (xorHighlight) {
        view->DrawMarker(p, 4, outline, true, false, 0);
        return true;
    }
    view->DrawMarker(p, 4, outline, false, true, fill);
    view->SetPen(black, false, false);
    // Two pixels in world units, so the T keeps its size on screen at any zoom.
    const double c = view->PixelsToWorld(2);
    // One open polyline makes the T: up the stem, left, then right across the whole bar, going
    // over the left half twice.
    const gePoint2 t[4] = {{p.x, p.y - c}, {p.x, p.y + c}, {p.x - c, p.y + c}, {p.x + c, p.y + c}};
    view->DrawPolyline(t, 4, false);
    return true;
}
