#pragma once
// kcCadContour: the vector object of the 2D drawing. It owns one kdContour (which may be absent:
// every operation then answers false, none or 0, or does nothing) and an ordered list of holding
// tabs. Drawing, hit testing, box selection, node editing and span conversion are its overrides
// of the object base; the vector edits that make new objects (split, join, close, extend) answer
// new bare objects without the source's attributes, except the piece split off, and delete their
// intermediate clones when they fail.
//
// Revision: InvalidateExtents (and so Transform, RemoveLastSpan, ApplyHandleEdit,
// ConvertSpanToBezier, SplitAtSpan) increments it, as do OnNodesChanged, ReplaceSpanRun and a
// SplitAtSpan that splits a piece off; ConvertSpanToLine, ConvertSpanToArc, JoinEnds, Reverse
// and the tab operations leave it alone.
//
// Archive form, after the object's: int32 version 2, the contour as an object reference, int32
// tab count and the tabs as object references. Versions 0 and 1 hold no tabs; a version above 2
// throws "kcCadContour::Serialize - wrong version". Tabs read are appended.
//
// kcCadPolyline: the contour the polyline tools grow point by point; its form adds int32
// version 1 after the contour's, and any other version throws
// "kcCadPolyline::Serialize - wrong version".

#include <memory>
#include <vector>

#include "cad/kcCadObject.h"
#include "cad/kcHitTestQuery.h"
#include "cad/kcToolpathTab.h"
#include "geometry/kdContour.h"

class kcCadLayerManager;
class kcCadContour;

// Process-wide display switches of the 2D drawing, off at start. Tabs are drawn only while
// ShowToolpathTabs is on; selected contours mark their start while ShowStartPoints is on.
inline bool ShowToolpathTabs = false;
inline bool ShowStartPoints = false;

// A hit on a contour: kind Node (a span end, parameter 0 or 1) or Span (the closest point's
// parameter). The contour object stays when a group puts itself in place of the object.
class kcCadContourHitInfo : public kCursorHitInfo {
    CALVORA_DECLARE_DYNAMIC(kcCadContourHitInfo)
public:
    kcCadContourHitInfo() = default;
    // Parameter 0 and no span.
    kcCadContourHitInfo(int32_t kind, kcCadObject* object, const gePoint2& hitPoint, const gePoint2& cursor);
    ~kcCadContourHitInfo() override;
    // Forgets both objects.
    void ClearObject() override;

    bool HasSpan() const { return span != kdContour::Position(); }

    kcCadContour* contourObject = nullptr;
    double parameter = 0.0;
    kdContour::Position span{};
};

class kcCadContour : public kcCadObject {
    CALVORA_DECLARE_SERIAL(kcCadContour)
public:
    using Position = kdContour::Position;
    static constexpr int32_t ArchiveVersion = 2;

    kcCadContour();
    explicit kcCadContour(std::unique_ptr<kdContour> contour);
    ~kcCadContour() override;

    // The tolerance a contour is drawn with in the view: a quarter of its pick tolerance.
    static double DrawTolerance(IKorvaneGraphicsView* view);

    // -- Overrides of the object base.

    void Serialize(Archive& ar) override;
    // Unset extents, the contour's caches reset, the revision incremented.
    void InvalidateExtents() override;
    // A new object of the same kind through CopyTo; none without a contour.
    std::unique_ptr<kcCadObject> Clone() const override;
    void Transform(const geMatrix3& m) override;
    // The contour at a tenth of the pick size through the matrix.
    void DrawPolyline(IKorvaneGraphicsView* view, const geMatrix3& m, bool xorMode) override;
    // The dragged image: the outline in the colour, and (ShowToolpathTabs) the tabs as XOR
    // markers at their untransformed points.
    void DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode) override;
    // The contour at a quarter of the pick size; tabs and the start marker as the switches say.
    void Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent) override;
    // Nodes first (span starts, and the last end), then spans, each in span order; the first
    // within the tolerance wins, not the closest.
    bool HitTest(kcHitTestQuery& query) override;
    // With crossing: any point of the outline (at a tenth of the pick size) strictly inside the
    // box, or any piece of it crossing the box.
    bool IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view) override;
    kdContour* GetContour() override { return m_contour.get(); }
    bool CanEditNodes() const override;
    bool BeginNodeEdit() override;
    std::unique_ptr<kcHandleList> CreateHandleList() override;
    // The handles' shadow copy brought up to date and drawn as an XOR outline in the colour.
    void DrawHandles(IKorvaneGraphicsView* view, kcHandleList* handles, uint32_t colour) override;
    // The handles written into the contour and the shadow copy; false unless they are a
    // contour's handles.
    bool ApplyHandleEdit(kcHandleList* handles) override;
    void OnNodesChanged() override;
    // The contour's snap data, asked only when the point lies strictly inside the extents grown
    // by the tolerance.
    bool GetSnapPoint(const gePoint2& point, double tolerance, uint8_t ends, uint8_t midPoints, uint8_t centres,
                      uint8_t centroids, kdSnapPoint& out) override;
    void CalculateExtents() override;

    // -- Operations contours add, in slot order.

    // Each finds the position in the contour's list (none or false when it is not there).
    // To Bezier answers the new span's position and increments the revision; to line and to
    // arc reset the extents only.
    virtual Position ConvertSpanToBezier(Position span);
    virtual bool ConvertSpanToLine(Position span);
    virtual bool ConvertSpanToArc(Position span);
    // The contour polygonised at the tolerance into the array from index 0; the count, 0
    // without a contour or for a lone point.
    virtual int Polygonize(std::vector<gePoint2>& points, double tolerance);
    // Whether node editing offers its full menu for the object (when any answers true).
    virtual bool CanEditSpans() const { return true; }
    virtual bool CanCutNodes() const { return true; }
    virtual bool CanConvertSpans() const { return true; }

    // -- Queries.

    bool IsEmpty() const { return !m_contour || m_contour->IsEmpty(); }
    // No contour counts as closed.
    bool IsClosed() const { return !m_contour || m_contour->IsClosed(); }
    bool IsPoint() const { return m_contour && m_contour->IsPoint(); }
    int GetSpanCount() const { return m_contour ? m_contour->GetSpanCount() : 0; }
    // An unset point when empty.
    const gePoint3& GetStartPoint() const;
    const gePoint3& GetEndPoint() const;
    // Polygonised 2D length; 0 without a contour.
    double GetLength() const;
    // The start, span 0, parameter 0; when empty the point stays as it was and the index is -1.
    void GetStartCarriage(gePoint2& point, int& spanIndex, double& parameter) const;

    // -- Edits that keep the object.

    bool RemoveLastSpan();
    bool JoinEnds(double tolerance);
    bool Reverse();
    // The run first..last replaced by the replacement's spans; the extents are recomputed and
    // the revision incremented whatever the contour answers. A refused replacement stays with
    // the caller.
    bool ReplaceSpanRun(kdSpan* first, kdSpan* last, std::unique_ptr<kdContour>&& replacement);

    // -- Edits that make a new object.

    // Cuts the contour at the span (a closed one is first turned to start there). When the span
    // is first, only deleteSpan does anything (the span goes) and the answer is none; otherwise
    // the spans from it (without it, with deleteSpan) go to a new object with this one's
    // attributes, added to this object's layer (else the active layer) on the active sheet.
    kcCadContour* SplitAtSpan(kdSpan* span, bool deleteSpan, kcCadLayerManager* layers);
    // The join of this contour's end to the other's start (either reversed first as asked) as a
    // new object: mode 0 a line, 1 a Bezier along both end tangents, 2 both ends moved to their
    // midpoint. None unless both are open and non-empty, or for another mode with a gap.
    std::unique_ptr<kcCadContour> JoinWith(const kcCadContour* other, bool reverseThis, bool otherAtStart,
                                           int mode) const;
    // A closed copy, the gap bridged as JoinWith's modes do. None for an empty or closed
    // contour, a lone straight span, or a lone span in mode 2.
    std::unique_ptr<kcCadContour> CreateClosed(int mode) const;

    // -- Copying.

    // The target takes this object's attributes, a clone of the contour, its parameters (hidden
    // ones too, replacing) and copies of the tabs; false when the target or the contour is
    // missing or anything fails.
    bool CopyTo(kcCadContour* target) const;

    // -- Tabs (none of these touches the revision).

    // A tab at the contour position nearest the point; none for an empty contour, an unset
    // point, or a position that cannot be had.
    kcToolpathTab* AddTab(const gePoint2& point);
    void AddTabsAtPoints(const std::vector<gePoint2>& points, std::vector<kcToolpathTab*>* added);
    void GetTabPoints(std::vector<gePoint2>& points) const;
    // The nearest tab within the distance (ties: the first); none for an unset point, a distance
    // <= 0, an empty contour or no tabs.
    kcToolpathTab* FindTab(const gePoint2& point, double distance) const;
    bool DeleteTab(kcToolpathTab* tab);
    void DeleteAllTabs();
    // Replaces the tabs by n evenly spaced ones: n is the length over the spacing rounded (halves
    // up), at least count and, when maximum > 0, at most maximum; with no spacing it is count. The
    // first sits at the start (startAtStart, closed contours only) or half a step along. False
    // for an empty or zero-length contour, or when a tab cannot be placed (those made stay).
    bool CreateTabsEvenly(double spacing, int count, int maximum, bool startAtStart);
    // Inserts a tab of the length and height into the target at every tab's point, searching
    // 1.9 x the offset (0.1 x the height for an offset below 1e-6). True at once without tabs;
    // false for a missing or empty target or a length or height <= 0.
    bool ApplyTabs(kdContour* target, double offset, double length, double height) const;
    // ApplyTabs, then the target's tab runs raised (ramped as the flag says).
    bool ApplyTabsAndUpdate(kdContour* target, double offset, double length, double height, bool ramped) const;
    const std::vector<std::unique_ptr<kcToolpathTab>>& GetTabs() const { return m_tabs; }

protected:
    // Takes a contour (ownership) in place of the one held.
    void SetContour(std::unique_ptr<kdContour> contour) { m_contour = std::move(contour); }
    // The blank object of the caller's kind made a copy of this one through CopyTo; none
    // without a contour or when copying fails.
    std::unique_ptr<kcCadObject> CloneInto(std::unique_ptr<kcCadContour> blank) const;

private:
    std::unique_ptr<kdContour> m_contour;
    std::vector<std::unique_ptr<kcToolpathTab>> m_tabs;
};

class kcCadPolyline : public kcCadContour {
    CALVORA_DECLARE_SERIAL(kcCadPolyline)
public:
    kcCadPolyline() = default;
    ~kcCadPolyline() override;

    void Serialize(Archive& ar) override;
    std::unique_ptr<kcCadObject> Clone() const override;

    // Each grows the contour from its end to the point at z 0 (the first call only starts it
    // there, at the job's tolerance) and answers whether the contour took the piece.
    bool AddLineTo(const gePoint2& point);
    // A Bezier with its control points a third and two thirds of the way along.
    bool AddBezierTo(const gePoint2& point);
    bool AddArcTo(const gePoint2& point, double bulge);

private:
    // A new contour at the job's tolerance, started at the point.
    bool Start(const gePoint2& point);
    // The current end; a lone point span gives way to the piece about to follow. False when
    // the contour is empty.
    bool TakeEnd(gePoint3& end);
};

// -- Free vector edits.

// The extension of an end (its start against the start tangent, or its end along the end
// tangent) by the length: false for a missing object or output, a length <= 0, no contour, or
// an extension that stays near the end.
bool GetEndExtension(kcCadObject* object, bool atStart, double length, gePoint2* from, gePoint2* to);
// Where two end extensions meet; unset when either fails or they miss.
gePoint2 IntersectEndExtensions(kcCadObject* objectA, bool atStartA, kcCadObject* objectB, bool atStartB,
                                double length);
// Draws a line from the chosen end to the point, taking over a straight end span that the line
// would continue. False for an empty contour or an unset point; true, unchanged, when the point
// is near that end.
bool ExtendContourToPoint(kdContour* contour, bool atStart, const gePoint2& point);
// New bare objects of the object's contour extended to the point, or to both points.
std::unique_ptr<kcCadContour> CreateExtendedToPoint(kcCadObject* object, bool atStart, const gePoint2& point);
std::unique_ptr<kcCadContour> CreateExtendedToPoints(kcCadObject* object, const gePoint2& startPoint,
                                                     const gePoint2& endPoint);
