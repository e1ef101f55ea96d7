#pragma once
// uiPassDepthControl: the pass depth dialog's diagram, a section of the material with one line per
// pass, drawn through the draw surface from the window's owner-draw hook. The drawing area sits
// 8 pixels in from each side and 4 above the bottom; y measures depth from the area's top, so the
// dialog's clicks go through the same mapping (PassDepthAtY, PassHitTest).

#include <cstdint>

#include "foundation/services/IKorvaneGraphicsView.h"

class kcDrawSurface;
class mcToolpathDepths;

class uiPassDepthControl {
public:
    static constexpr int kSideMargin = 8;
    static constexpr int kBottomMargin = 4;
    // 0x00BBGGRR.
    static constexpr std::uint32_t kLine = 0x000000;
    static constexpr std::uint32_t kMaterial = 0x68B8F0;  // RGB(240, 184, 104)
    static constexpr std::uint32_t kShadow = 0x808080;    // RGB(128, 128, 128)
    static constexpr std::uint32_t kSelection = 0x0A0AFF; // RGB(255, 10, 10)
    static constexpr std::uint32_t kLastPass = 0x5B93F0;  // RGB(240, 147, 91)

    // The list is not owned and must outlive the control.
    uiPassDepthControl(double total, const mcToolpathDepths* passes) : m_total(total), m_passes(passes) {}
    void SetTotal(double total) { m_total = total; }

    // The drawing area inside a client area of that size; empty for an empty client area.
    static utPixelRect DrawingArea(int width, int height);
    // Paints the whole client area of that size.
    void Draw(kcDrawSurface& surface, int width, int height, int selected, bool lastPassActive) const;

private:
    double m_total;
    const mcToolpathDepths* m_passes;
};
