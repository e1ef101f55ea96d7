#pragma once
// kcCadMarker: a labelled point of the drawing, a square (kind 0) or a cross (kind 1) of a fixed
// size in pixels with a text beside it, which tools and wizards put down to show points to the
// user. Its size is in pixels, so its extents follow the view's scale and are set each time it
// is drawn. It is never picked by the cursor and is not a vector (no clone, no contour).
//
// Archive form, after the object's: int32 version 1, the point (two doubles), the text, int32
// kind, int32 size, int32 colour, byte filled, int32 fill colour. A newer version throws
// "kcCadMarker::Serialize - wrong version".

#include <cstdint>
#include <string>

#include "cad/kcCadObject.h"
#include "foundation/ge/gePoint.h"

class kcCadMarker : public kcCadObject {
    CALVORA_DECLARE_SERIAL(kcCadMarker)
public:
    enum Kind : int32_t { Square = 0, Cross = 1 };

    kcCadMarker() { m_extents.SetFollowsView(); }
    kcCadMarker(const gePoint2& point, const std::string& text, int32_t kind, int32_t size, int32_t colour, bool filled,
                int32_t fillColour);

    void Serialize(Archive& ar) override;
    void Transform(const geMatrix3& m) override;
    // The square at the point, XOR, in the given colour, with the fill settings; the text beside.
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    // The marker and its text; the extents become the drawn pixels' box in job units.
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;
    void CalculateExtents() override;

    const gePoint2& GetPoint() const { return m_point; }
    void SetPoint(const gePoint2& point) { m_point = point; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    int32_t GetKind() const { return m_kind; }
    int32_t GetSize() const { return m_size; }
    int32_t GetMarkerColour() const { return m_markerColour; }
    bool IsFilled() const { return m_filled != 0; }
    int32_t GetFillColour() const { return m_fillColour; }

private:
    gePoint2 m_point;
    std::string m_text;
    int32_t m_kind = Square;
    int32_t m_size = 5;
    int32_t m_markerColour = 0;
    uint8_t m_filled = 0;
    int32_t m_fillColour = 200; // RGB(200, 0, 0)
};
