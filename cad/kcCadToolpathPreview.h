#pragma once
// Calculated toolpaths on the 2D drawing.
//
// kcCadToolpathPreview draws one toolpath's moves from the contour group the calculation hands
// over: the runs with direction arrows every 60 pixels, a start marker and holding-tab symbols,
// or, while ShowSolidToolpathPreviews is on, the area the tool sweeps. It draws and is hit only
// while its toolpath exists and is visible. It is never copied or transformed: previews are
// rebuilt with their toolpath.
//
// kcCadToolpathOutline is a group of vectors standing for toolpaths of older jobs: moving it
// moves the toolpaths it lists. It may carry a raster picture of those toolpaths, placed by a
// rectangular frame; with its draw-picture flag the picture stands in for the vectors. The
// picture is grey while the outline is not selected and tinted while it is; the tints change
// red and blue only, so green keeps the grey level and every tint can be undone.
//
// Archive forms, after the object's (the group's for the outline):
// preview: int32 version 4, toolpath GUID, contour group reference, then (2+) double tool
// diameter, byte millimetre flag, byte start marker flag, (3+) byte has-tabs flag, (4+) int32
// kind; a newer version throws "kcCadToolpathPreview::Serialize - wrong version".
// outline: int32 version 2, int32 id count, the GUIDs, byte draw-picture flag, frame contour
// reference, byte has-picture, with a picture int32 format, int32 size and the encoded bytes,
// (2+) int32 tint state; a newer version throws "kcCadToolpathOutline::Serialize - wrong
// version", a damaged picture size "kcCadToolpathOutline::Serialize - failed to allocate memory",
// a picture the decoder refuses "kcCadToolpathOutline::Serialize - failed to decode bitmap", no
// memory for the image "kcCadToolpathOutline::Serialize - failed to create image".

#include <cstdint>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadObjectGroup.h"
#include "foundation/imaging/KorvaneImage.h"

class kdContourGroup;
class mcIToolpath;

// Process-wide: draw previews as the tool's swept area (off at start).
inline bool ShowSolidToolpathPreviews = false;

class kcCadToolpathPreview : public kcCadObject {
    CALVORA_DECLARE_SERIAL(kcCadToolpathPreview)
public:
    // How the contours are drawn: z carries the cut radius (WidthFromZ) or each start z a hole
    // diameter (Holes). Holes and kinds 3 and 5 draw no arrows; kind 3 has no solid form.
    enum Kind : int32_t { Plain = 0, WidthFromZ = 1, Holes = 2, NoSolid = 3, NoArrows = 5 };
    static constexpr int32_t ArchiveVersion = 4;
    static constexpr uint32_t DefaultColour = 0x009696C8; // RGB(200, 150, 150)

    kcCadToolpathPreview();
    // Takes the group. Tabs are drawn when the diameter is above 0 and a contour holds a tab span.
    kcCadToolpathPreview(const GUID& toolpathId, std::unique_ptr<kdContourGroup> contours, int32_t kind,
                         double toolDiameter, bool metric, bool startMarker);
    ~kcCadToolpathPreview() override;

    void Serialize(Archive& ar) override;
    bool CanTransform(uint32_t) const override { return false; }
    void Transform(const geMatrix3&) override {}
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;
    // Only when the query tests toolpath previews; span ends, then spans, whatever else it tests.
    bool HitTest(kcHitTestQuery& query) override;
    void CalculateExtents() override;

    // The solid form into the view; false when it is off, the kind has none or the tool is wider
    // than 2000 pixels.
    virtual bool DrawSolid(IKorvaneGraphicsView* view, std::vector<gePoint2>& points, double tolerance);

    // The toolpath shown, or none.
    mcIToolpath* GetToolpath() const;
    // Discs at the points and bands between them of the radius (job units; w in pixels); nothing
    // without a tool diameter, above 2000 pixels or for no points.
    void DrawToolBand(IKorvaneGraphicsView* view, const std::vector<gePoint2>& points, int count, double radius,
                      int pixelRadius);

    const GUID& GetToolpathId() const { return m_toolpathId; }
    const kdContourGroup* GetContours() const { return m_contours.get(); }
    int32_t GetKind() const { return m_kind; }
    double GetToolDiameter() const { return m_toolDiameter; }
    bool IsMetric() const { return m_metric != 0; }
    bool HasStartMarker() const { return m_startMarker != 0; }
    bool HasTabs() const { return m_hasTabs != 0; }
    // Both are stored with the preview.
    void SetKind(int32_t kind) { m_kind = kind; }
    void SetStartMarker(bool startMarker) { m_startMarker = startMarker ? 1 : 0; }

protected:
    // The tool's radius in the job's units.
    double ToolRadius() const;

private:
    bool IsShown() const;
    void DrawArrows(IKorvaneGraphicsView* view, const std::vector<gePoint2>& points, int count, double spacing,
                    double size) const;
    void DrawTabSymbols(IKorvaneGraphicsView* view, const kdContour& contour) const;

    GUID m_toolpathId;
    std::unique_ptr<kdContourGroup> m_contours;
    int32_t m_kind = Plain;
    double m_toolDiameter = 0.0;
    uint8_t m_metric = 1;
    uint8_t m_startMarker = 1;
    uint8_t m_hasTabs = 0;
};

class kcCadToolpathOutline : public kcCadObjectGroup {
    CALVORA_DECLARE_SERIAL(kcCadToolpathOutline)
public:
    static constexpr int32_t ArchiveVersion = 2;

    kcCadToolpathOutline() = default;
    ~kcCadToolpathOutline() override;

    void Serialize(Archive& ar) override;
    // None: the toolpath manager copies outlines with CopyOutline.
    std::unique_ptr<kcCadObject> Clone() const override { return nullptr; }
    // False for rotations of the picture (0x02) and the kinds 0x08 and 0x10.
    bool CanTransform(uint32_t kinds) const override;
    // The vectors and the frame, then every listed toolpath; the 3D view redraws when any moved.
    // A quarter turn turns the picture, mirrors mirror it.
    void Transform(const geMatrix3& m) override;
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    // The picture into its frame (and the frame while selected), or the vectors.
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;
    // The vectors, then a pixel of the picture that is not transparent.
    bool HitTest(kcHitTestQuery& query) override;
    void CalculateExtents() override;

    // Takes the picture and places it with its lower left corner at corner; false for no picture,
    // an unset corner or a size of 0 or less (the picture is then gone).
    bool SetPicture(std::unique_ptr<KorvaneImage> picture, const gePoint2& corner, double width, double height,
                    bool drawPicture);
    // Greys the picture when not selected, tints it while selected (stronger while the select
    // tool is active in selection mode); false when a selected outline's view has no document.
    bool UpdateTint(IKorvaneGraphicsView* view);

    void AddToolpathId(const GUID& id) { m_toolpathIds.push_back(id); }
    // Nil outside the list.
    GUID GetToolpathId(size_t index) const;
    size_t GetToolpathIdCount() const { return m_toolpathIds.size(); }
    // The frame's box as its top-left corner (each corner through the matrix when given) and the
    // width and height to the bottom-right one; false without a frame.
    bool GetPictureRect(double& left, double& top, double& width, double& height, const geMatrix3* m) const;
    // A new outline with this one's attributes, clones of its vectors and frame, the picture, the
    // flag and the tint state, but no toolpath ids (the caller adds the new toolpath's); none when
    // a vector or the picture cannot be copied.
    std::unique_ptr<kcCadToolpathOutline> CopyOutline() const;

    bool HasPicture() const { return m_picture != nullptr; }
    const KorvaneImage* GetPicture() const { return m_picture.get(); }
    bool DrawsPicture() const { return m_drawPicture != 0; }
    int32_t GetTintState() const { return m_tintState; }
    const kcCadContour* GetFrame() const { return m_frame.get(); }

private:
    std::vector<GUID> m_toolpathIds;
    std::unique_ptr<kcCadContour> m_frame;
    std::unique_ptr<KorvaneImage> m_picture;
    int32_t m_drawPicture = 1;
    int32_t m_tintState = 0;
};

// The drilling symbol of a hole: from the centre to the top, once round clockwise in quarter
// arcs, then lines to the bottom, the centre, the right and the left point; every z is the
// diameter. None for an unset centre or a diameter of 0 or less.
std::unique_ptr<kdContour> MakeDrillSymbol(const gePoint2& centre, double diameter);
// The nearest int, halves away from zero.
int NearestInt(double x);
