/*
 * Stores, moves and draws a point with a text beside it. The point is kept in job units while the
 * size is in pixels, so the extents depend on the view: Draw sets them from the pixels it used,
 * and until then CalculateExtents can offer only the bare point. Draw uses the marker's own
 * colour, DrawTransformed the caller's.
 */
#include "cad/kcCadMarker.h"

#include "foundation/ge/geArchive.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/IKorvaneGraphicsView.h"

CALVORA_IMPLEMENT_SERIAL(kcCadMarker, kcCadObject, 1)

namespace {
// The markers' texts are placed by their top-left corner.
constexpr int32_t TextAtTopLeft = 6;
constexpr uint32_t Black = 0;
} // namespace

kcCadMarker::kcCadMarker(const gePoint2& point, const std::string& text, int32_t kind, int32_t size, int32_t colour,
                         bool filled, int32_t fillColour)
    : m_point(point), m_text(text), m_kind(kind), m_size(size), m_markerColour(colour), m_filled(filled ? 1 : 0),
      m_fillColour(fillColour)
{
    m_extents.SetFollowsView();
}

void kcCadMarker::Serialize(Archive& ar)
{
    kcCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        // The order must match the reading below, and a change to it needs a new version number.
        ar << int32_t(1) << m_point << m_text << m_kind << m_size << m_markerColour << m_filled << m_fillColour;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "kcCadMarker");
    ar >> m_point >> m_text >> m_kind >> m_size >> m_markerColour >> m_filled >> m_fillColour;
}

void kcCadMarker::Transform(const geMatrix3& m)
{
    // An unset point is no position, so there is nothing to move.
    if (m_point.isUnset())
        return;
    m_point = m * m_point;
    InvalidateExtents();
}

void kcCadMarker::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3&, uint32_t colour, bool)
{
    if (!view || m_point.isUnset())
        return;
    view->DrawMarker(m_point, m_size, colour, true, m_filled != 0, static_cast<uint32_t>(m_fillColour));
    const utPixelPoint pixel = view->WorldToScreen(m_point);
    utPixelRect rect;
    view->DrawText(m_text, pixel.x + 3, pixel.y + 3, &rect, nullptr, true, TextAtTopLeft, colour);
}

void kcCadMarker::Draw(IKorvaneGraphicsView* view, const kcCadLayer*, kcCadObject*)
{
    if (!view || m_point.isUnset())
        return;
    const uint32_t colour = static_cast<uint32_t>(m_markerColour);
    // A kind that is neither of the two draws its text alone.
    if (m_kind == Square) {
        view->DrawMarker(m_point, m_size, colour, false, IsSelected(), static_cast<uint32_t>(m_fillColour));
    } else if (m_kind == Cross) {
        // Half the cross's width in job units: size 5 at 0.1 units a pixel gives 0.25.
        const double h = view->PixelsToWorld(m_size) / 2.0;
        const uint32_t penColour = view->GetPenColour();
        view->SetPen(colour, false, false);
        const double x = m_point.x;
        const double y = m_point.y;
        const gePoint2 rising[2] = {{x - h, y - h}, {x + h, y + h}};
        const gePoint2 falling[2] = {{x - h, y + h}, {x + h, y - h}};
        view->DrawPolyline(rising, 2, false);
        view->DrawPolyline(falling, 2, false);
        view->SetPen(penColour, false, false);
    }

    const utPixelPoint pixel = view->WorldToScreen(m_point);
    // Whole-number half: size 5 gives 2, which puts the text 5 pixels right of and below the
    // point.
    const int32_t c = m_size / 2;
    utPixelRect rect;
    view->DrawText(m_text, pixel.x + c + 3, pixel.y + c + 3, &rect, nullptr, true, TextAtTopLeft, Black);

    // The marker keeps its size in pixels, so its box in job units is the one just drawn.
    m_extents.reset();
    // One pixel of margin beyond the symbol: for size 5 at pixel (100, 100) this corner is (97,
    // 97). The opposite corner comes from the rectangle of the text.
    m_extents.extend(view->ScreenToWorld({pixel.x - c - 1, pixel.y - c - 1}));
    m_extents.extend(view->ScreenToWorld({rect.right, rect.bottom}));
}

void kcCadMarker::CalculateExtents()
{
    m_extents.reset();
    m_extents.extend(m_point);
}
