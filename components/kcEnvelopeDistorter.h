#pragma once
// Envelope distortion: a closed contour, the envelope, drawn around an object with four marked
// corners. Node editing reshapes the envelope, and the object inside follows through the mapping
// of the unit square onto the region bounded by the envelope's four sides (kdEnvelopeDistorter).
//
// kcEnvelopeDistorter is that envelope as a drawing object: a kcCadContour whose contour is the
// envelope, owning the object it bends (a kcDistortableObject) and the mapping. Side k of the
// envelope runs from span corner[k] to the span before corner[k + 1] (the last side to the
// envelope's end). A distorter is empty (no distortable, no mapping) until SetDistortable
// succeeds; every step that cannot build its result leaves it empty rather than half made.
// Node edits that would break the four sides are refused: deleting a corner node, or any node
// when four spans are left.
//
// kcContourEnvelopeDistorter makes one around selected vectors, optionally along one or two
// rails (open contours selected last) that give the envelope's bottom and top.
//
// Archive form: the kcCadContour form, u32 version 1, byte show grid, the distortable as an
// object reference, the four corners (u32 each), the mapping as an object reference. A newer
// version throws "kcEnvelopeDistorter::Serialize - wrong version". kcContourEnvelopeDistorter
// appends u32 version 1 and throws "kcContourEnvelopeDistorter::Serialize - wrong version" for
// any other.

#include <array>
#include <memory>

#include "cad/kcCadContour.h"

class kcDistortableObject;
class kcEnvelopeDistorter;
class kdEnvelopeDistorter;
class kcSelectionList;

class kcEnvelopeDistorter : public kcCadContour {
    CALVORA_DECLARE_SERIAL(kcEnvelopeDistorter)
public:
    using Corners = std::array<int, 4>;
    static constexpr int32_t ArchiveVersion = 1;
    static constexpr int MappingSteps = 100;
    // The pen of the envelope while its nodes are edited: RGB(200, 200, 200), dotted.
    static constexpr uint32_t EnvelopeColour = 0x00C8C8C8;
    // The distortion grid drawn with the handles: lines at u, v = 0.1 ... 0.9, 11 points each.
    static constexpr int GridLines = 9;
    static constexpr int GridPoints = 11;

    // Empty: no distortable, no mapping, corners 0, 1, 2, 3.
    kcEnvelopeDistorter();
    // Empty, then SetDistortable (distortable, no box, no mapping).
    explicit kcEnvelopeDistorter(std::unique_ptr<kcDistortableObject>&& distortable);
    ~kcEnvelopeDistorter() override;

    // -- Overrides of the drawing object and the contour.

    void Serialize(Archive& ar) override;
    // A plain kcEnvelopeDistorter with a copy of the envelope and the attributes, the
    // distortable's and the mapping's clones (either may be none), the corners and the
    // sources-marked flag; none without an envelope.
    std::unique_ptr<kcCadObject> Clone() const override;
    // The envelope, the distortable and the mapping together.
    void Transform(const geMatrix3& m) override;
    // The envelope only while selected and its nodes are edited; the distortable always.
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;
    // The envelope counts only while selected; otherwise the distortable answers.
    bool HitTest(kcHitTestQuery& query) override;
    bool IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view) override;
    // The distortable's contours (the envelope is not a source); allMarked is cleared when a
    // source was not marked. False without a distortable.
    bool AppendContours(kdContourGroup& group, double tolerance, bool* allMarked) override;
    bool BeginNodeEdit() override;
    // The contour's handles, then the distortion grid through the dragged envelope when shown.
    void DrawHandles(IKorvaneGraphicsView* view, kcHandleList* handles, uint32_t colour) override;
    // The contour's edit, then the mapping rebuilt and the distortable mapped again.
    bool ApplyHandleEdit(kcHandleList* handles) override;
    void EndNodeEdit() override;
    // Splitting a span (parameter strictly inside) adds a span before every later corner.
    bool CanInsertNode(kdSpan* span, double parameter) override;
    // The mapping takes the envelope again; the distortable is not mapped again.
    void OnNodesChanged() override;
    // Refused for a corner node, the envelope's first node, or an envelope of four spans;
    // otherwise the later corners move down by one.
    bool CanDeleteNode(kdSpan* span, kdSpan* following) override;
    bool AllowsKeyNodeCommands() const override { return false; }
    // The contour's conversion, then the mapping rebuilt and the distortable mapped again.
    Position ConvertSpanToBezier(Position span) override;
    bool ConvertSpanToLine(Position span) override;
    bool ConvertSpanToArc(Position span) override;
    // Node editing offers only its reduced menu.
    bool CanEditSpans() const override { return false; }
    bool CanCutNodes() const override { return false; }
    bool CanConvertSpans() const override { return false; }

    // -- The distortion.

    // Takes the distortable after ClearDistortion; a refused one stays with the caller (who must
    // pass it as this type, or a converted temporary takes it). The envelope is
    // a copy of the given mapping's with its corners, else the rectangle of box (when set) or of
    // the distortable's source bounds, corners 0 to 3. False, the distorter left empty, for none
    // or an invalid distortable, a box thinner than 1e-5 both ways, or a mapping that cannot be
    // built.
    bool SetDistortable(std::unique_ptr<kcDistortableObject>&& distortable, const geBox2* box,
                        const kdEnvelopeDistorter* distorter);
    // Replaces the envelope by a copy of the contour with the corners, and maps again. False for
    // no contour, one of 3 spans or fewer, no mapping, or a mapping that cannot be built.
    bool SetEnvelopeFromContour(const kdContour* envelope, const Corners& corners);
    // The distortable mapped through the mapping, when there is one.
    void ApplyDistortion();
    // The mapping rebuilt from the envelope and the distortable mapped; false without a mapping
    // or when it cannot be rebuilt.
    bool UpdateDistortion();
    // Deletes the mapping and the distortable; the envelope stays.
    void ClearDistortion();
    // The mapping's envelope and corners; none without a mapping.
    const kdContour* GetEnvelope(Corners* corners) const;

    kcDistortableObject* GetDistortable() const { return m_distortable.get(); }
    const kdEnvelopeDistorter* GetDistorter() const { return m_distorter.get(); }
    const Corners& GetCorners() const { return m_corners; }
    bool AreSourcesMarked() const { return m_sourcesMarked; }
    bool IsNodeEditing() const { return m_nodeEditing; }
    bool GetShowGrid() const { return m_showGrid; }
    void SetShowGrid(bool on) { m_showGrid = on; }

protected:
    // The u32 version 1 that the distorters of vectors and of components add behind this
    // form; any other version read throws "<className>::Serialize - wrong version".
    static void SerializeKindVersion(Archive& ar, const char* className);
    // The distortable handed out, the mapping deleted; what ClearDistortion would delete.
    std::unique_ptr<kcDistortableObject> ReleaseDistortable();
    bool* SourcesMarkedFlag() { return &m_sourcesMarked; }

private:
    void DrawDistortionGrid(IKorvaneGraphicsView* view, const kdContour& envelope);

    std::unique_ptr<kcDistortableObject> m_distortable;
    std::unique_ptr<kdEnvelopeDistorter> m_distorter;
    Corners m_corners{0, 1, 2, 3};
    bool m_sourcesMarked = true; // not stored
    bool m_nodeEditing = false;
    bool m_showGrid = false;
};

class kcContourEnvelopeDistorter : public kcEnvelopeDistorter {
    CALVORA_DECLARE_SERIAL(kcContourEnvelopeDistorter)
public:
    // Empty, for reading.
    kcContourEnvelopeDistorter() = default;
    // Around the vectors of the selection polygonised at the tolerance. With a rail count of 1
    // or more, a usable rail selected last (after at least one other object) is the envelope's
    // bottom and its offset by the sources' height its top; with 2 or more, a usable rail
    // selected before it too is the bottom and the last one the top. Rails are not distorted.
    // Empty without a selection, with an empty one, or with a tolerance <= 0.
    kcContourEnvelopeDistorter(const kcSelectionList* selection, double tolerance, int railCount);
    ~kcContourEnvelopeDistorter() override;

    void Serialize(Archive& ar) override;
};

// The envelope along rail 1 and rail 2 (or, without it, rail 1's offset by distance to its
// left, curve-fitted when rail 1 holds Beziers): rail 1, a joining line, rail 2 backwards and a
// closing line, with corners 0, A, A + 1 and A + 1 + B for rails of A and B spans. Rails drawn
// in opposite directions give the same envelope as rails drawn alike. None without rail 1, for
// distance <= 0, or when the offset gives no open contour.
std::unique_ptr<kdContour> BuildRailEnvelope(const kdContour* rail1, const kdContour* rail2, double distance,
                                             kcEnvelopeDistorter::Corners& corners);
// Whether the line from a's start to b's start crosses the line from a's end to b's end; false
// when either is missing or closed.
bool RailsRunOpposite(const kdContour* a, const kdContour* b);
// A vector object (not an envelope) whose contour is neither closed nor a single point.
bool IsUsableRail(const kcCadObject* object);
