#pragma once
// The node-editing handles of one vector object: a handle at every node (the start of each span,
// and the last end of an open contour), at both control points of each Bezier span and at the
// middle of every straight span and arc, over the object's own contour (not owned) and a shadow
// copy of it (owned) that the node-editing tool draws while handles are dragged. The shadow is
// made at the first call that needs it (a drag's preview), not with the handles, and dropped
// when the handles go back to their saved positions. ApplyHandles writes the moved handles into
// either contour.
//
// The edits of the nodes and spans (smoothing, inserting, deleting, cutting, the start point,
// span conversions) are plain code here: each pushes its undo record on the active document
// before it changes the vector. An edit that changes the number of spans drops the shadow copy
// and the handles; the tool builds a new list for the object.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "cad/kcHandleList.h"
#include "foundation/services/umUndoRedoState.h"
#include "geometry/kdContour.h"

class kcCadContour;
class kcCadContourHitInfo;
class kcCadLayerManager;
class kcContourHandleList;

class kcContourHandle final : public kcHandle {
    CALVORA_DECLARE_DYNAMIC(kcContourHandle)
public:
    enum Kind : int8_t {
        FirstNode = 0,
        InnerNode = 1,
        LastNode = 2, // of an open contour
        ArcMiddle = 3,
        FirstControlPoint = 4,
        SecondControlPoint = 5,
        StraightMiddle = 6,
    };

    kcContourHandle(const gePoint2& position, int32_t index, Kind kind, kdContour::Position span)
        : kcHandle(position, index), kind(kind), span(span)
    {
    }

    // Nodes are filled squares, black or (smooth) blue; an unselected straight-span middle a
    // small grey square, left out of XOR passes.
    void Draw(IKorvaneGraphicsView* view, bool xorMode) override;
    // Moving one control point of a smooth node alone turns the node's other control point.
    void MoveBy(double dx, double dy, bool severalSelected, kcHandleList* list) override;
    // With the list: selecting a node also selects its control points (OnHandleSelected).
    void SetSelected(bool on, kcHandleList* list, bool neighbours) override;
    bool IsInsertPoint() const override { return kind == ArcMiddle || kind == StraightMiddle; }
    // Menu 317 (636 for objects with the reduced menu), for nodes and insert points.
    bool ShowContextMenu(kcHandleList* list, IKorvaneGraphicsView* view, uint32_t flags, const utPixelPoint& pixel,
                         const gePoint2& point) override;
    // C, D, I, P, S and X over the handle.
    bool OnKey(kcHandleList* list, IKorvaneGraphicsView* view, int key, uint32_t flags) override;

    // Smooths a corner node or makes a smooth one a corner (Ctrl turns only one curve).
    bool ToggleSmooth(IKorvaneGraphicsView* view, kcContourHandleList* list, bool bothCurves);
    // The node properties dialog (through the node dialog opener); true when it moved handles.
    bool ShowProperties(IKorvaneGraphicsView* view, kcContourHandleList* list);
    // The handle before is a node, a second control point or a straight middle, the one after a
    // node, a first control point or a straight middle.
    bool IsSmoothable(const kcContourHandleList* list) const;

    bool IsNode() const { return kind <= LastNode; }
    bool IsControlPoint() const { return kind == FirstControlPoint || kind == SecondControlPoint; }

    Kind kind;
    bool smooth = false;
    // The span the handle belongs to (for a node the span starting there; for the last node the
    // last span) in the object's contour; the same span of the shadow copy is the one of the
    // same index.
    kdContour::Position span;
};

// What the node properties dialog shows and answers: the node's position (absolute) or an offset
// of zero (relative; the only mode when several handles are selected).
struct kcNodePropertiesValues {
    bool several = false;
    bool absolute = true;
    double x = 0.0;
    double y = 0.0;
};
// Opens the modal node properties dialog over the values; true when OK changed them.
using kcNodePropertiesOpener = std::function<bool(kcNodePropertiesValues& values)>;
// Installs the opener (the node dialog's form fills it) and answers the one it replaced; without
// one the node properties command does nothing.
kcNodePropertiesOpener InstallNodePropertiesOpener(kcNodePropertiesOpener opener);

class kcContourHandleList : public kcHandleList {
    CALVORA_DECLARE_DYNAMIC(kcContourHandleList)
public:
    // Makes the record that holds the object's state before an edit (name, object).
    using RecordMaker = std::function<std::unique_ptr<umUndoRedoState>(int name, kcCadObject* object)>;

    // Builds the handles of the contour; an empty list when there is none or it cannot be copied.
    kcContourHandleList(kcCadObject* object, kdContour* contour);
    ~kcContourHandleList() override;

    // True when no shadow copy is held nor can be made: the handles went with an edit that
    // changed the spans (or there were none).
    bool IsPristine() const override { return m_stale; }
    // The handles, the lines from the control points to their nodes and the start marker.
    void DrawAll(IKorvaneGraphicsView* view, bool xorMode) override;
    void SavePositions() override;
    // The saved positions back; the shadow, which the drag wrote into, goes with it.
    void RestorePositions() override;
    // Menu 142 (635 for objects with the reduced menu) at the outline.
    bool ShowSpanMenu(const kCursorHitInfo* hit, IKorvaneGraphicsView* view, uint32_t flags, const utPixelPoint& pixel,
                      const gePoint2& point) override;
    // A, B, C, D, I, L and P on the outline.
    bool OnSpanKey(const kCursorHitInfo* hit, IKorvaneGraphicsView* view, int key, uint32_t flags) override;
    // Merges the spans about the selected nodes into straight ones; a merge that would leave a
    // straight span shorter than the contour's tolerance is not made.
    bool DeleteSelectedNodes() override;
    bool SmoothSelectedNodes() override;
    // Selecting a node (with neighbours) selects the control points beside it.
    virtual void OnHandleSelected(kcHandle* handle, bool on, bool neighbours);

    // Makes the shadow copy again from the object's contour and the handles from it.
    void Build();
    // Every handle that has moved puts its position into its span of the object's contour
    // (toShadow false) or of the shadow copy (toShadow true); that contour's caches are reset.
    void ApplyHandles(bool toShadow);
    // The arc and straight-span middles back on their spans.
    void RefreshMiddleHandles();
    void UpdateSmoothFlags();
    // Both spans beside the node are Bezier spans whose tangents meet within about 1.15 degrees.
    bool IsSmooth(const kcContourHandle* node) const;
    // The neighbouring handle in list order, wrapping on a closed contour.
    kcContourHandle* PreviousHandle(const kcHandle* handle) const;
    kcContourHandle* NextHandle(const kcHandle* handle) const;
    // The spans before and after the node (none where there is none), in the object's contour
    // or the shadow copy; false for a handle that is not a node.
    bool AdjacentSpans(const kcContourHandle* node, kdSpan*& previous, kdSpan*& next, bool working) const;
    // Aligns the control points beside the node; a line beside it is turned into a Bezier span
    // first (one record 296 each) unless noConversion. Answers the node's handle (a new one
    // after a conversion rebuilt the list), none when nothing changed.
    kcContourHandle* MakeSmooth(kcContourHandle* node, bool bothCurves, IKorvaneGraphicsView* view, bool noConversion);
    // Splits the span of the insert handle at its middle; the pieces go to the outputs.
    bool InsertNodeAtMiddle(const kcContourHandle* handle, kdSpan** first = nullptr, kdSpan** second = nullptr);
    // Splits the hit's span at its parameter (restart: a closed contour then starts there).
    bool SplitAtHit(const kcCadContourHitInfo& hit, bool restart, kdSpan** second = nullptr);
    bool DeleteNode(const kcContourHandle* node);
    // Opens a closed vector at the node, or splits an open one after it: the new object, none.
    kcCadContour* CutAtNode(const kcContourHandle* node, kcCadLayerManager* layers, bool* changed = nullptr);
    bool SetStartPoint(const kcContourHandle* node);
    bool ConvertSpanToBezier(const kcCadContourHitInfo& hit);
    bool ConvertSpanToLine(const kcCadContourHitInfo& hit);
    bool ConvertSpanToArc(const kcCadContourHitInfo& hit);
    // The control point beside the node within the contour's tolerance of it, nearest first.
    kcContourHandle* NearestControlPoint(const kcContourHandle* node) const;

    // The object as a vector (none for other objects).
    kcCadContour* GetVector() const;
    kdContour* GetContour() const { return m_contour; }
    // The shadow copy, made from the object's contour when there is none yet; none after an edit
    // that dropped the handles.
    kdContour* GetShadow() const;
    kcContourHandle* ContourHandleAt(int index) const { return static_cast<kcContourHandle*>(HandleAt(index)); }
    // The record maker for objects that keep their state otherwise (envelope distorters).
    void SetRecordMaker(RecordMaker maker) { m_recordMaker = std::move(maker); }
    // Pushes the object's before-record of the name on the active document.
    void PushRecord(int name);
    static void PushBatch(int name, bool begin);
    // Drops the handles and the shadow copy after an edit that changed the spans.
    void Invalidate();

private:
    // The span conversion under its record name; the handles go when it changed the span.
    bool ConvertSpan(const kcCadContourHitInfo& hit, int name,
                     const std::function<bool(kcCadContour&, kdContour::Position)>& convert);

    // Which nodes the several-node edits treat as selected, by node index (node i starts span i;
    // the last entry is the end of the last span): a selected node, or a selected control point
    // or middle lying on a node of its own span.
    std::vector<char> SelectedNodes() const;
    // The shadow span of the handle's span; NoPosition() for none.
    kdContour::Position ShadowSpan(const kcContourHandle& handle) const;

    kdContour* m_contour;
    std::vector<kcContourHandle> m_handles;
    // The shadow copy and the position of each of its spans by index (a cache: made when needed).
    mutable std::unique_ptr<kdContour> m_shadow;
    mutable std::vector<kdContour::Position> m_shadowSpans;
    // The handles and the shadow are gone until the next Build.
    bool m_stale = true;
    bool m_closed = false;
    // A Bezier span is among the spans: control points and their lines, nodes that may be smooth.
    bool m_curves = false;
    RecordMaker m_recordMaker;
};
