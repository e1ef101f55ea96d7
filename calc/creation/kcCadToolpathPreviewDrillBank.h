#pragma once
// kcCadToolpathPreviewDrillBank: a drill bank toolpath on the 2D drawing. Its contours are a
// circle for every hole a spindle drills; its outline shows, for every head position, a circle of
// the first spindle's diameter at the position, the reference spindle's circle and the rectangle
// around the position's holes, drawn in 0xEE677A. With the cut-width option the holes are drawn
// as discs of their own diameters.
//
// Stored form behind the preview's own: int32 version 1, the outline (a contour group object
// record, or none), uint32 point count and the points as (double x, double y), uint32 diameter
// count and the diameters as doubles. A version above 1 throws
// "kcCadToolpathPreviewDrillBank::Serialize - wrong version"; a count larger than the bytes left
// in the stream "kcCadToolpathPreviewDrillBank::Serialize - bad count".

#include <memory>
#include <vector>

#include "cad/kcCadToolpathPreview.h"

class mcDrillBankToolpath;

class kcCadToolpathPreviewDrillBank : public kcCadToolpathPreview {
    CALVORA_DECLARE_SERIAL(kcCadToolpathPreviewDrillBank)
public:
    static constexpr int32_t DrillBankVersion = 1;
    static constexpr int32_t PreviewKind = 5;
    static constexpr uint32_t OutlineColour = 0xEE677A; // red 122, green 103, blue 238

    kcCadToolpathPreviewDrillBank();
    // Takes the groups (the outline may be none) and copies the lists.
    kcCadToolpathPreviewDrillBank(const GUID& toolpathId, std::unique_ptr<kdContourGroup> holes, double toolWidth,
                                  bool metric, std::unique_ptr<kdContourGroup> outline,
                                  const std::vector<gePoint2>& holePoints, const std::vector<double>& holeDiameters);
    ~kcCadToolpathPreviewDrillBank() override;

    void Serialize(Archive& ar) override;
    // The preview's drawing, then the outline through the matrix in the outline colour.
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    // The preview's drawing, then the outline in the outline colour.
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;
    // A disc of every hole's own diameter; false while the cut-width option is off, for kind 3,
    // and at the first hole wider than 2001 pixels in radius (the later holes stay undrawn).
    bool DrawSolid(IKorvaneGraphicsView* view, std::vector<gePoint2>& points, double tolerance) override;

    const kdContourGroup* GetOutline() const { return m_outline.get(); }
    const std::vector<gePoint2>& GetHolePoints() const { return m_holePoints; }
    const std::vector<double>& GetHoleDiameters() const { return m_holeDiameters; }

private:
    // The outline's contours in the outline colour, each point through the matrix when given;
    // false when nothing could be drawn.
    bool DrawOutline(IKorvaneGraphicsView* view, const geMatrix3* m) const;

    std::unique_ptr<kdContourGroup> m_outline;
    std::vector<gePoint2> m_holePoints;
    std::vector<double> m_holeDiameters;
};

// The preview of a drill bank toolpath's head positions; none without an open job or head.
std::unique_ptr<kcCadToolpathPreviewDrillBank> CreateDrillBankPreview(const mcDrillBankToolpath& toolpath);
