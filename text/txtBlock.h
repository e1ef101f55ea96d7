#pragma once
// The text object of the 2D drawing: lines of words of characters, each character with its own
// outline already at size, laid one line below the other along a base curve. Once built from a
// font a block is drawn, measured, machined and stored without the font. The block owns its
// lines, its base curve and its arc layout.
//
// Archive form (version 4; 1 to 4 read), after the base object's record: version, line count,
// the lines as objects, source id (16 bytes), source revision, base curve as an object or none,
// justification, follow curve (int32), has transform (bool), transform and inverse (72 bytes
// each), arc layout as an object or none, vertical (2+), wrapped on curve (3+), alignment code
// (4+). A newer version throws "txtBlock::Serialize - wrong version".

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cad/kcCadObject.h"
#include "cad/kcHitTestQuery.h"
#include "cad/kcOutlineGroupSource.h"
#include "foundation/ge/geMatrix3.h"
#include "text/txtLine.h"

class kcCadObjectList;
class kdContour;
class txtArcText;
class txtBaseCurve;
class txtConstraints;
class txtFont;
class txtPosition;
class txtVariableList;
struct txtTextHit;

// A hit on a character's outline: the character, its word and line, the contour and span hit,
// the index (0 or 1 for an end point, the span's parameter for a span hit) and the character's
// placement.
class txtCursorHitInfo : public kCursorHitInfo {
    CALVORA_DECLARE_DYNAMIC(txtCursorHitInfo)
public:
    txtCursorHitInfo(int32_t kind, const gePoint2& hitPoint, const gePoint2& cursor)
        : kCursorHitInfo(kind, nullptr, hitPoint, cursor)
    {
    }
    void ClearObject() override;

    txtChar* character = nullptr;
    txtWord* word = nullptr;
    txtLine* line = nullptr;
    const kdContour* contour = nullptr;
    const kdSpan* span = nullptr;
    double index = 0.0;
    geMatrix3 placement = geMatrix3::identity();
};

class txtBlock : public kcCadObject, public kcOutlineGroupSource {
    CALVORA_DECLARE_SERIAL(txtBlock)
public:
    static constexpr int32_t ArchiveVersion = 4;
    enum Justification : int32_t { Left = 0, Right = 1, Centre = 2 };

    // Empty, for reading.
    txtBlock();
    // The text in the font along a straight base curve from start in the direction. Lines break
    // at CR, LF or CR LF; a final break adds no line. A character the font cannot give is left
    // out (GetSkippedCharacters) and the rest is still built. Without a usable base curve the
    // block stays empty.
    txtBlock(const std::u16string& text, txtFont& font, const gePoint2& start, const gePoint2& direction,
             bool vertical);
    // One line of a source block, for SplitIntoLines.
    txtBlock(const txtBlock& source, const txtLine& line);
    ~txtBlock() override;

    // -- Drawing-object operations.
    void Serialize(Archive& ar) override;
    std::unique_ptr<kcCadObject> Clone() const override;
    // Makes this block what the source is, without an archive: the base object's stored record
    // (GUID, layer, colour, revision, parameters...) and every line, the base curve, the arc layout
    // and the layout values, so that the block's archive equals the source's afterwards. The block
    // keeps its place, its selection and its extents' invalidation. False, the block unchanged,
    // when a copy cannot be made. With keepOutlines the caller knows that the block's character
    // outlines are still the source's (nothing has scaled or edited them since the block was last
    // restored from it): they stay, with the polygons they keep, wherever the lines, words and
    // character codes match, and only the rest is copied.
    bool RestoreFrom(const txtBlock& source, bool keepOutlines = false);
    void Transform(const geMatrix3& m) override;
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;
    bool HitTest(kcHitTestQuery& query) override;
    bool IsInBox(const geBox2& box, bool any, IKorvaneGraphicsView* view) override;
    // One contour group; the 2nd, 4th, ... lines give their contours in reverse order. allMarked
    // is cleared unless both marks are set.
    bool AppendContours(kdContourGroup& group, double tolerance, bool* allMarked) override;
    bool GetSnapPoint(const gePoint2& point, double tolerance, uint8_t ends, uint8_t midPoints, uint8_t centres,
                      uint8_t centroids, kdSnapPoint& out) override;
    void CalculateExtents() override;
    // One new group per character that has contours, lines alternating as AppendContours does;
    // false for a list that does not own its groups or a failed copy.
    bool AppendOutlineGroups(kdContourGroupList& groups) override;

    // -- Building.
    void ResetLayout();
    bool CreateStraightBaseCurve(const gePoint2& start, const gePoint2& direction);
    // Ignored for none, the same curve or an unusable one.
    void SetBaseCurve(std::unique_ptr<txtBaseCurve> curve);
    // Adds one line from the text; the rest after the line break, or empty when none is left.
    std::u16string AppendTextLine(const std::u16string& text, txtFont& font);
    bool AddLine(txtFont& font);
    bool AddEmptyLine(txtFont& font);
    // A new owning list of one block per line with words; none when it would stay empty.
    std::unique_ptr<kcCadObjectList> SplitIntoLines() const;

    // -- Fields and measures.
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    txtLine* GetLine(int index) const; // none out of range
    const std::vector<std::unique_ptr<txtLine>>& GetLines() const { return m_lines; }
    const txtBaseCurve* GetBaseCurve() const { return m_baseCurve.get(); }
    const GUID& GetSourceId() const { return m_sourceId; }
    int32_t GetSourceRevision() const { return m_sourceRevision; }
    bool HasTransform() const { return m_hasTransform; }
    const geMatrix3& GetTransform() const { return m_transform; }
    const geMatrix3& GetInverseTransform() const { return m_inverse; }
    int32_t GetJustification() const { return m_justification; }
    // Both only when some line is not blank (then the extents are recomputed); a vertical block
    // keeps justification 0.
    bool SetJustification(int32_t justification);
    bool GetFollowCurve() const { return m_followCurve != 0; }
    bool SetFollowCurve(bool on);
    bool IsVertical() const { return m_vertical; }
    int32_t GetAlignmentCode() const { return m_alignmentCode; }
    bool IsWrappedOnCurve() const { return m_wrappedOnCurve; }
    bool HasArcText() const { return m_arcText != nullptr; }
    txtArcText* GetArcText() const { return m_arcText.get(); }
    double GetMaxLineWidth() const;
    // The distance of the line's baseline below the curve, negated for a vertical block: from the
    // first line's own offset for a block wrapped on a curve, else from the arc layout's flip depth.
    double GetLineOffset(const txtLine* line) const;
    // The codes left out when the block was built, each once, in order of first appearance.
    const std::u16string& GetSkippedCharacters() const { return m_skipped; }

    // -- Text on curves and arcs.
    // The object's contour (reversed when asked) as the base curve; the block remembers the
    // object's id and revision. False when the object has no usable contour.
    bool SetBaseCurveFromObject(kcCadObject& object, bool reverse);
    // Wraps the text on the object's contour: the block transform dropped, fitted to the fill
    // fraction of the curve when asked, the first line's offset set by the alignment code from
    // the distance. False unless some line is not blank.
    bool WrapOnCurve(kcCadObject& object, bool fit, double fill, bool reverse, int32_t alignment, double distance);
    // Scales every line uniformly so that the widest fills the fraction (0.01 to 1) of the curve.
    bool FitToCurve(double fraction);
    // Lengthens the base curve to the length about the justification's anchor point (nothing when
    // it is not longer than now); an arc layout rebuilds its arc.
    void GrowBaseCurve(double length);
    void ScaleSpacing(double space, double spacing, double width, double pitch, bool check);
    // A straight curve of the length from the curve's first point towards its last.
    void SetStraightBaseCurveLength(double length);
    // True when the block has an arc layout or one could be made (the block has lines).
    bool CreateArcText();
    // Maps the base curve by m (the arc layout's moves and turns).
    void MoveBaseCurve(const geMatrix3& m);

    // Lays the line out: visit(character, word, placement) for each character in order, the
    // placement mapping its centred outline onto the curve (then by transform when given, else
    // by the block's own). Stops when visit answers false (then false).
    bool LayOutLine(const txtLine& line, const geMatrix3* transform,
                    const std::function<bool(txtChar&, txtWord&, const geMatrix3&)>& visit) const;

    // -- Automatic layout (txtAutoLayout.cpp). Widths and heights are job units.
    // w / the widest line's width; 1 when w is not above 0, without lines or for a widest width 0.
    double GetWidthFitScale(double w) const;
    // h / the ink height from the first line's top to the last line's lowest ink; 1 when h is not
    // above 0, without lines or for no ink height.
    double GetHeightFitScale(double h) const;
    // The factor on the widest line's spaces that makes it w wide; 1 when it has no spaces or
    // the rest is already wider.
    double GetSpaceStretch(double w) const;
    // The spacing to add after each character of the widest line to make it w wide; 0 for a line
    // of one character.
    double GetLetterSpacingToFit(double w) const;
    // Moves the curve's first point to x (y kept) and sets every later line's offset to its
    // height x (1 + k / 2): k = 1, or with spread and h > 0 the k that fills h.
    void ArrangeLines(double x, bool spread, double h);
    void MoveBaseCurve(const gePoint2& by);
    // Scales and places the lines into the box less its margins, by the constraints' codes,
    // centring the ink in the band; false for blank text or a box without width or height.
    bool FitToBox(const geBox2& box, const txtConstraints& constraints);
    // Scales the text to the height (of the first line) with the anchor at the start (left), end
    // (right) or middle (centre) of the first baseline; false for blank text, no height or no anchor.
    bool LayoutAtAnchor(double height, const gePoint2& anchor, int32_t justification);

    // -- Text cursor, spacing edits and variable fields (txtTextCursor.cpp).
    // The character cell or the gap above a line (not the first) at the point; false (the record
    // cleared) for nothing, an unset point or a point outside the extents.
    bool HitTestCursor(const gePoint2& point, txtTextHit* hit);
    // At a gap the line's offset changes by lineStep x its height, never below the height; at a
    // character its (or, in a word's first half, the previous character's) spacing by charStep x
    // its advance. False for a hit on nothing, another block or the first line's gap.
    bool AdjustSpacing(const txtTextHit* hit, bool tighten, double charStep, double lineStep);
    // A field "!!NAME!!" on one line starting at start: its first and last mark and the name
    // trimmed of blanks; false for none or a blank name.
    bool FindNextVariable(const txtPosition& start, txtPosition& startOut, txtPosition& endOut,
                          std::u16string& name) const;
    // Every field in reading order, each a new txtVariable of this block added to the list (an
    // owning list takes them; with any other the caller deletes them). False without a list or
    // without characters.
    bool FindVariables(txtVariableList* list) const;

private:
    void AdoptLine(std::unique_ptr<txtLine> line);
    void DrawLines(IKorvaneGraphicsView* view, const geMatrix3* transform, bool xorMode);
    geBox2 LineExtents(const txtLine& line) const;
    bool HitTestLineCursor(txtLine& line, const gePoint2& p, txtTextHit& hit) const;
    const geMatrix3* OwnTransform() const { return m_hasTransform ? &m_transform : nullptr; }

    std::vector<std::unique_ptr<txtLine>> m_lines;
    GUID m_sourceId{};
    int32_t m_sourceRevision = -1;
    std::unique_ptr<txtBaseCurve> m_baseCurve;
    bool m_hasTransform = false;
    geMatrix3 m_transform = geMatrix3::identity();
    geMatrix3 m_inverse = geMatrix3::identity();
    int32_t m_justification = Left;
    int32_t m_followCurve = 1;
    bool m_vertical = false;
    int32_t m_alignmentCode = 0;
    bool m_wrappedOnCurve = false;
    std::u16string m_skipped;
    std::unique_ptr<txtArcText> m_arcText;
};
