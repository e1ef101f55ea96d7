/*
 * Keeps an axis-aligned rectangle as an origin, two unit directions with sizes and a normal, and
 * draws it as a filled quad, an outline, a grid or a mix of these. FitToBox derives the geometry
 * from a box and Serialize restores it; both then invalidate the cached bounds, which
 * ComputeBounds rebuilds from the same fields. Draw takes its corners from GetOutline, its facing
 * from GetDrawnNormal and its line counts from GetGridCounts.
 */
#include "view3d/k3dPlane.h"

#include <cmath>

#include "foundation/ge/geArchive.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "foundation/services/k3dIGraphicsView.h"

CALVORA_IMPLEMENT_SERIAL(k3dPlane, k3dDrawable, 2)

namespace {

// Written with a stored plane and also the highest version accepted on reading, so a new stored
// field needs a higher number here and a matching branch in Serialize.
constexpr int32_t kPlaneVersion = 2;
constexpr uint32_t kWhite = 0xFFFFFF;

} // namespace

k3dPlane::k3dPlane(const geBox3& box, int axis, bool atMinimum, uint32_t colour, float opacity)
    : m_axis(axis), m_atMinimum(atMinimum), m_colour(colour), m_opacity(opacity)
{
    FitToBox(box);
}

void k3dPlane::FitToBox(const geBox3& box)
{
    // For each axis: the normal, the two directions, and which extents give the sizes and the
    // thickness (0 X, 1 Y, 2 Z).
    struct Frame {
        gePoint3 normal, first, second;
        int firstExtent, secondExtent, thicknessExtent;
    };
    static const Frame frames[3] = {
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 0, 2, 1},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 1, 2, 0},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0, 1, 2},
    };
    // An axis other than 0 or 1 falls back to the Z frame, which keeps the index inside the table
    // whatever was passed in or read from an archive.
    const Frame& frame = frames[m_axis == 0 || m_axis == 1 ? m_axis : 2];
    const bool unset = box.isUnset();
    const gePoint3 size = unset ? gePoint3(0, 0, 0) : box.max - box.min;
    const double extent[3] = {size.x, size.y, size.z};
    m_origin = unset ? gePoint3(0, 0, 0) : box.min;
    m_normal = frame.normal;
    m_firstDirection = frame.first;
    m_secondDirection = frame.second;
    m_firstSize = extent[frame.firstExtent];
    m_secondSize = extent[frame.secondExtent];
    // For a box from (0,0,0) to (10,4,6) and axis 0 the sizes are 10 and 6, and the plane at the
    // maximum starts at (0,4,0).
    if (!m_atMinimum)
        m_origin = m_origin + m_normal * extent[frame.thicknessExtent];
    InvalidateBounds();
}

void k3dPlane::ComputeBounds()
{
    // Three corners are enough: the two directions run along different axes, so the fourth corner
    // adds no new extreme.
    geBox3 box;
    box.extend(m_origin);
    box.extend(m_origin + m_firstDirection * m_firstSize);
    box.extend(m_origin + m_secondDirection * m_secondSize);
    // A sliver of thickness along the normal keeps the bounds from being flat.
    box.extend(m_origin + m_normal * 0.0001);
    SetCachedBounds(box);
}

std::vector<gePoint3> k3dPlane::GetOutline() const
{
    const gePoint3 u = m_firstDirection * m_firstSize, v = m_secondDirection * m_secondSize;
    // Axes 0 and 2 at minimum, and axis 1 at maximum, go round U first; the rest V first.
    const bool uFirst = (m_axis == 1) != m_atMinimum;
    if (uFirst)
        return {m_origin, m_origin + u, m_origin + u + v, m_origin + v, m_origin};
    return {m_origin, m_origin + v, m_origin + u + v, m_origin + u, m_origin};
}

gePoint3 k3dPlane::GetDrawnNormal() const { return m_atMinimum ? m_normal : -m_normal; }

bool k3dPlane::GetGridCounts(int& first, int& second) const
{
    const double s = m_gridSpacing;
    // A spacing of 0 or less, or one far too fine, would never end the walk along the lines.
    if (!(s > 0.0))
        return false;
    const double counts[2] = {std::floor(m_firstSize / s), std::floor(m_secondSize / s)};
    const double sizes[2] = {m_firstSize, m_secondSize};
    int out[2];
    for (int i = 0; i < 2; ++i) {
        double count = counts[i];
        // Tested before the conversion to int below, which is undefined for a value outside the
        // range of int.
        if (!(count >= 0.0) || count > kMaxGridLines)
            return false;
        // Without exact size, a remainder above a twentieth of the spacing earns one more cell:
        // size 103 at spacing 10 gives 11 cells, while 100.4 stays at 10.
        if (!m_exactSize && sizes[i] - count * s > 0.05 * s)
            count += 1.0;
        // The cells need one line more than their number, so the limit is tested on count + 1.
        if (count + 1.0 > kMaxGridLines)
            return false;
        out[i] = int(count);
    }
    first = out[0];
    second = out[1];
    return true;
}

bool k3dPlane::Draw(IKorvaneGraphicsView* view)
{
    // A view without the 3D interface gets nothing drawn, and the answer is still true.
    auto* view3d = dynamic_cast<k3dIGraphicsView*>(view);
    if (!view3d)
        return true;
    const std::vector<gePoint3> outline = GetOutline();
    const auto drawOutline = [&] {
        view->SetDepthTest(false);
        view3d->SetColour(m_colour);
        view3d->DrawPolyline(outline, int(outline.size()));
    };
    if (m_outlineOnly) {
        drawOutline();
    } else {
        view->SetLighting(true);
        view->SetFacesAsOutlines(false);
        // The opacity becomes an alpha by truncation, so 0.5 gives 127.
        view3d->SetFaceColour(m_colour, int(m_opacity * 255.0f));
        view->SetColourMaterial(true);
        view->SetDepthTest(true);
        view3d->SetBlending(true);
        view->SetTwoSidedLighting(true);
        view3d->DrawQuad(outline.data(), GetDrawnNormal());
        if (m_outlineToo)
            drawOutline();
        // Puts the face's settings back off, so that the grid below and later drawables are not
        // lit or blended by them.
        view->SetTwoSidedLighting(false);
        view->SetDepthTest(false);
        view3d->SetBlending(false);
        view->SetColourMaterial(false);
        view->SetColour(int32_t(kWhite));
        view->SetLighting(false);
    }
    int firstCount = 0, secondCount = 0;
    if (!m_grid || !GetGridCounts(firstCount, secondCount))
        return true;
    const double s = m_gridSpacing;
    // Lines end at the plane's own size or at the last cell's end: 11 cells of 10 give 110 over a
    // size of 103.
    const double firstLength = m_exactSize ? m_firstSize : firstCount * s;
    const double secondLength = m_exactSize ? m_secondSize : secondCount * s;
    // Lifted off the filled face so that the lines show on it.
    const gePoint3 base = m_outlineOnly ? m_origin : m_origin + GetDrawnNormal() * (0.01 * s);
    view3d->SetColour(m_gridColour);
    std::vector<gePoint3> line(2);
    for (int i = 0; i <= firstCount; ++i) {
        line[0] = base + m_firstDirection * (i * s);
        line[1] = line[0] + m_secondDirection * secondLength;
        view3d->DrawPolyline(line, 2);
    }
    for (int i = 0; i <= secondCount; ++i) {
        line[0] = base + m_secondDirection * (i * s);
        line[1] = line[0] + m_firstDirection * firstLength;
        view3d->DrawPolyline(line, 2);
    }
    return true;
}

void k3dPlane::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        // The order must match the reading below; the outline-only flag comes last because older
        // versions end before it.
        ar << kPlaneVersion << m_axis << m_normal << m_atMinimum << m_colour << m_opacity << m_grid << m_gridSpacing
           << m_exactSize << m_gridColour << m_origin << m_firstDirection << m_firstSize << m_secondDirection
           << m_secondSize << m_outlineOnly;
        return;
    }
    int32_t version = 0;
    ar >> version;
    // Checked before the fields are read, since a newer version may lay them out differently.
    CheckVersion(version, 0, kPlaneVersion, "k3dPlane");
    ar >> m_axis >> m_normal >> m_atMinimum >> m_colour >> m_opacity >> m_grid >> m_gridSpacing >> m_exactSize >>
        m_gridColour >> m_origin >> m_firstDirection >> m_firstSize >> m_secondDirection >> m_secondSize;
    // Set first, so that an object loaded from version 0 or 1 does not keep the value it had
    // before.
    m_outlineOnly = false;
    if (version >= 2)
        ar >> m_outlineOnly;
    InvalidateBounds();
}
