#pragma once
// kcToolpathTab: a holding tab on a contour object's contour, kept as a carriage (a span index
// and a parameter on that span) so that its point is always recomputed from the contour and the
// tab follows the contour through transforms. Edits that change the span structure make their
// caller re-place the tabs by point.
//
// Archive form: the carriage's own form, then int32 version 1. A version above 1 throws
// "kcToolpathTab::Serialize - wrong version".

#include "geometry/kdContourCarriage.h"

class IKorvaneGraphicsView;
class kdContour;

class kcToolpathTab : public kdContourCarriage {
    CALVORA_DECLARE_SERIAL(kcToolpathTab)
public:
    kcToolpathTab() = default;
    explicit kcToolpathTab(const kdContourCarriage& carriage) : kdContourCarriage(carriage) {}
    // At the contour position nearest the point; not placed for a missing or empty contour.
    kcToolpathTab(const kdContour* contour, const gePoint2& point) : kdContourCarriage(contour, point) {}
    kcToolpathTab(int spanIndex, double parameter) : kdContourCarriage(spanIndex, parameter) {}

    void Serialize(Archive& ar) override;

    // Nothing unless visible or when the tab's point on the contour is unset. With xorHighlight
    // an XOR square of half size 4 pixels outlined RGB(20, 120, 120); otherwise that square
    // filled RGB(240, 240, 0) and a black T over it (which leaves the pen black). Answers
    // whether anything was drawn.
    bool Draw(const kdContour* contour, IKorvaneGraphicsView* view, bool xorHighlight, bool visible) const;
};
