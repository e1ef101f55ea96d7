#pragma once
// The node-editing handles of one vector object: a handle at every node (the start of each span,
// and the last end of an open contour) and at both control points of each Bezier span, over the
// object's own contour (not owned) and a shadow copy of it (owned) that the node-editing tool
// draws while handles are dragged. ApplyHandles writes the moved handles into either contour.
// The handles of span middles, and the edits that change the spans, belong to the node-editing
// tool.

#include <cstdint>
#include <memory>

#include "cad/kcHandleList.h"
#include "geometry/kdContour.h"

class kcContourHandle : public kcHandle {
    CALVORA_DECLARE_DYNAMIC(kcContourHandle)
public:
    enum Kind : int32_t {
        FirstNode = 0,
        InnerNode = 1,
        LastNode = 2, // of an open contour
        ArcMiddle = 3,
        FirstControlPoint = 4,
        SecondControlPoint = 5,
        StraightMiddle = 6,
    };

    kcContourHandle(const gePoint2& position, int32_t index, Kind kind, kdContour::Position span,
                    kdContour::Position shadowSpan)
        : kcHandle(position, index), kind(kind), span(span), shadowSpan(shadowSpan)
    {
    }
    ~kcContourHandle() override;

    bool IsInsertPoint() const override { return kind == ArcMiddle || kind == StraightMiddle; }
    bool IsNode() const { return kind <= LastNode; }

    Kind kind;
    bool smooth = false;
    // The span the handle belongs to (for a node the span starting there; for the last node the
    // last span), in the object's contour and in the shadow copy.
    kdContour::Position span;
    kdContour::Position shadowSpan;
};

class kcContourHandleList : public kcHandleList {
    CALVORA_DECLARE_DYNAMIC(kcContourHandleList)
public:
    // Builds the handles of the contour; an empty list when there is none or it cannot be copied.
    kcContourHandleList(kcCadObject* object, kdContour* contour);
    ~kcContourHandleList() override;

    // True when no shadow copy is held.
    bool IsPristine() const override { return !m_shadow; }

    // Makes the shadow copy again from the object's contour and the handles from it.
    void Build();
    // Every handle that has moved puts its position into its span of the object's contour
    // (toShadow false) or of the shadow copy (toShadow true); that contour's caches are reset.
    void ApplyHandles(bool toShadow);

    kdContour* GetContour() const { return m_contour; }
    kdContour* GetShadow() const { return m_shadow.get(); }

private:
    kdContour* m_contour;
    std::unique_ptr<kdContour> m_shadow;
    bool m_closed = false;
};
