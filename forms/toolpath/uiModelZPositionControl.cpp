/*
 * Turns Z positions into pixel rows and paints a block with a slab inside it. SetModelPosition
 * lays out the front face, checks that the model lies within the material, and stores the slab's
 * rows and two flags that DrawItem reads later. DrawItem lays out the face again but takes the
 * slab's rows as stored, so a new client area needs SetModelPosition called again before the slab
 * matches it.
 */
#include "forms/toolpath/uiModelZPositionControl.h"

#include <cmath>

#include "foundation/services/kcDrawSurface.h"

bool uiModelZPositionControl::ComputeLayout()
{
    // Just the width is checked here; DrawItem itself tests for a face without height.
    if (m_client.right - m_client.left <= 0)
        return false;
    // The strip of kDepthY above and kDepthX to the right is kept for the slanted faces. A client
    // area of {0, 0, 100, 60} gives the face {1, 19, 79, 59}.
    m_material = {m_client.left + 1, m_client.top + kDepthY + 1, m_client.right - kDepthX - 1, m_client.bottom - 1};
    return true;
}

bool uiModelZPositionControl::SetModelPosition(double thickness, bool zZeroAtSurface, double modelTop,
                                               double modelBottom)
{
    if (!ComputeLayout())
        return false;
    // A block without thickness (or a formula's NaN) has no scale to place the model by.
    if (!(thickness > 0.0) || !std::isfinite(thickness)) {
        m_modelShown = m_modelAtTop = false;
        return false;
    }
    // A thickness of 20 spans -20 to 0 with zero at the surface, and 0 to 20 otherwise.
    const double materialBottom = zZeroAtSurface ? -thickness : 0.0;
    const double materialTop = materialBottom + thickness;
    // The comparisons are negated so that a NaN top or bottom is refused too.
    if (!(modelTop <= materialTop + kTolerance) || !(modelBottom >= materialBottom - kTolerance)) {
        m_modelShown = m_modelAtTop = false;
        Invalidate();
        return false;
    }
    m_modelShown = true;
    m_modelAtTop = std::fabs(modelTop - materialTop) < kTolerance;
    const int h = m_material.bottom - m_material.top;
    // Rows grow downwards while Z grows upwards, so the scaled height is taken off the bottom row.
    // With the face rows 19 to 59 and material from -20 to 0, z = -5 gives 59 - 30 = 29.
    auto pixel = [&](double z) { return m_material.bottom - int((z - materialBottom) / thickness * h + 0.5); };
    m_model = {m_material.left, pixel(modelTop), m_material.right, pixel(modelBottom)};
    Invalidate();
    return true;
}

void uiModelZPositionControl::DrawTopFace(kcDrawSurface& surface) const
{
    const int left = m_material.left, right = m_material.right, top = m_material.top;
    const utPixelPoint face[] = {
        {left, top}, {right, top}, {right + kDepthX, top - kDepthY}, {left + kDepthX, top - kDepthY}};
    surface.DrawPolygon(face, 4);
}

void uiModelZPositionControl::DrawFrontAndSide(kcDrawSurface& surface, int top, int bottom) const
{
    const int left = m_material.left, right = m_material.right;
    const utPixelPoint front[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    surface.DrawPolygon(front, 4);
    const utPixelPoint side[] = {
        {right, bottom}, {right + kDepthX, bottom - kDepthY}, {right + kDepthX, top - kDepthY}, {right, top}};
    surface.DrawPolygon(side, 4);
}

void uiModelZPositionControl::DrawItem(kcDrawSurface& surface)
{
    if (!ComputeLayout() || m_material.bottom - m_material.top <= 0)
        return;
    surface.BeginBuffer();
    surface.SetPen(kOutline, false);
    // The material goes down first and the slab is painted over it, so this order must stay.
    surface.SetBrush(m_modelShown ? kMaterialWithModel : kMaterialAlone);
    DrawTopFace(surface);
    DrawFrontAndSide(surface, m_material.top, m_material.bottom);
    if (m_modelShown) {
        surface.SetBrush(kModel);
        DrawFrontAndSide(surface, m_model.top, m_model.bottom);
        // A model reaching the top shows as the material's top face in its colour.
        if (m_modelAtTop)
            DrawTopFace(surface);
    }
    surface.EndBuffer();
}
