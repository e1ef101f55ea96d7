#pragma once
// uiModelZPositionControl: the toolpath position form's small picture of the material block and
// the slab of the job's model inside it, seen from the front with the back edges shifted right
// and up, so that the user sees where the model lies between the material's top and bottom. The
// window's owner-draw hook paints it through the draw surface; the form tells it the client area
// and calls SetModelPosition whenever the material or the model moves in Z.

#include <cstdint>
#include <functional>

#include "foundation/services/IKorvaneGraphicsView.h"

class kcDrawSurface;

class uiModelZPositionControl {
public:
    // 0x00BBGGRR.
    static constexpr std::uint32_t kOutline = 0x000000;
    static constexpr std::uint32_t kMaterialWithModel = 0x5A91D0; // RGB(208, 145, 90)
    static constexpr std::uint32_t kModel = 0x97B8D0;             // RGB(208, 184, 151)
    static constexpr std::uint32_t kMaterialAlone = 0x97B8D0;     // RGB(208, 184, 151)
    static constexpr int kDepthX = 20;
    static constexpr int kDepthY = 18;
    // How far the model may stand out of the material and still count as inside.
    static constexpr double kTolerance = 0.001;

    // The control's client area (the window sets it on every resize).
    void SetClientRect(const utPixelRect& rect) { m_client = rect; }
    // The material's front face inside the client area; false when the area has no width.
    bool ComputeLayout();
    // The material's thickness, whether Z zero is on its top, and the model's top and bottom Z.
    // True when the model is shown; false (no model) for a thickness of 0 or less, a model
    // standing more than the tolerance out of the material, or an area without width.
    bool SetModelPosition(double thickness, bool zZeroAtSurface, double modelTop, double modelBottom);
    // The picture over the client area; nothing without a layout or with a flat front face.
    void DrawItem(kcDrawSurface& surface);

    bool IsModelShown() const { return m_modelShown; }
    bool IsModelAtTop() const { return m_modelAtTop; }
    const utPixelRect& MaterialFace() const { return m_material; }
    const utPixelRect& ModelFace() const { return m_model; }

    // Repaints the control and the parent's background under it; the window fills it.
    std::function<void()> invalidateInParent;

private:
    void Invalidate() const
    {
        if (invalidateInParent)
            invalidateInParent();
    }
    void DrawTopFace(kcDrawSurface& surface) const;
    void DrawFrontAndSide(kcDrawSurface& surface, int top, int bottom) const;

    utPixelRect m_client;
    utPixelRect m_material;
    utPixelRect m_model;
    bool m_modelShown = false;
    bool m_modelAtTop = false;
};
