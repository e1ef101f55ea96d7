#pragma once
// mcDrawVectorButton: a button that shows a tool's profile, a polyline scaled into it and by
// default mirrored about X = 0, so that it shows the whole tool. It paints through the owner-draw
// hook of the form window it sits in; clicking is its owner's business.

#include <cstdint>
#include <vector>

#include "foundation/ge/geBox.h"
#include "foundation/ge/gePoint.h"
#include "foundation/services/IKorvaneGraphicsView.h"

class kcDrawSurface;

class mcDrawVectorButton {
public:
    static constexpr uint32_t kLineColour = 1315860;   // RGB (20, 20, 20)
    static constexpr uint32_t kShadowColour = 9868950; // RGB (150, 150, 150)

    virtual ~mcDrawVectorButton();

    // The profile polyline, X across (radius) and Y up (height).
    void SetPoints(std::vector<gePoint2> points);
    void ClearProfile();
    const std::vector<gePoint2>& GetPoints() const { return m_points; }

    // Paints the profile into rect (the button's item rectangle).
    virtual void DrawItem(kcDrawSurface& surface, const utPixelRect& rect) const;

    bool m_mirror = true;
    bool m_centreVertically = true;
    bool m_shadow = false;
    uint32_t m_lineColour = kLineColour;
    uint32_t m_shadowColour = kShadowColour;

private:
    std::vector<gePoint2> m_points;
    geBox2 m_bounds;
};

// One polyline of the button in pixels, with its colour.
struct mcProfileStroke {
    uint32_t colour = 0;
    std::vector<utPixelPoint> pixels;
};
// The strokes the button paints for points (bounds their box) into rect: the shadow, the profile
// and its mirror. Nothing for fewer than two points, or for a profile of no width and no height.
std::vector<mcProfileStroke> ProfileStrokes(const std::vector<gePoint2>& points, const geBox2& bounds,
                                            const utPixelRect& rect, const mcDrawVectorButton& style);
