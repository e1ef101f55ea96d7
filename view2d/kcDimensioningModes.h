#pragma once
// The dimensioning tool's three modes (kcDimensioningTool.h):
// - linear: first point, second point, then the position; horizontal (orientation 0) measures
//   |dx|, vertical (1) |dy|, any other value the true distance, and a second point closer than
//   the units tolerance in that measure is not taken;
// - angular: vertex, first arm point, second arm point, then the position; clicks within the
//   units tolerance of the vertex are ignored after the first; the angle shows one decimal;
// - arc: an arc span of a vector, then the position, which must lie within the arc's sweep and
//   off its centre.
// Each click runs under a busy scope over the mode's own flag, and a click arriving meanwhile is
// ignored. After the last click the document makes the dimension (or refuses it) and the mode
// starts again from state 0 either way.

#include <memory>

#include "document/umUndoRedoManager.h"
#include "foundation/ge/gePoint.h"
#include "geometry/kdArcSpan.h"
#include "platform/Guid.h"
#include "view2d/kcDimensioningTool.h"

class kcCadContour;

class kcLinearDimensioningMode : public kcDimensioningMode {
public:
    // Orientation 0 horizontal, 1 vertical, any other value aligned (the kinds of
    // kcCadLinearDimensioningObject).
    kcLinearDimensioningMode(KorvaneCadDoc* document, kcIDimensioningFormLook* form, int orientation);

    void OnToolActivated() override;
    void OnMouseMove(const kcInspectEvent& event) override { m_current = event.point; }
    void OnLButtonDown(const kcInspectEvent& event) override;
    // The placing click is never snapped.
    bool AcceptSnapPoint(const gePoint2&, int) override { return m_state != 2; }
    bool AcceptVectorHit(const gePoint2&, const kcInspectHit&) override { return m_state != 2; }
    // The first point while the second is picked.
    gePoint2 GetReferencePoint() override { return m_state == 1 ? m_first : gePoint2(); }
    void DrawRubberBand(kcICadView* view) override;

    int GetOrientation() const { return m_orientation; }
    const gePoint2& GetFirstPoint() const { return m_first; }
    const gePoint2& GetSecondPoint() const { return m_second; }

protected:
    void StepBack() override;

private:
    // The length the orientation measures.
    double MeasuredLength(const gePoint2& a, const gePoint2& b) const;
    void Create(const gePoint2& position);

    int m_orientation;
    gePoint2 m_first;
    gePoint2 m_second;
    gePoint2 m_current;
};

class kcAngleDimensioningMode : public kcDimensioningMode {
public:
    kcAngleDimensioningMode(KorvaneCadDoc* document, kcIDimensioningFormLook* form);

    void OnToolActivated() override;
    void OnMouseMove(const kcInspectEvent& event) override { m_current = event.point; }
    void OnLButtonDown(const kcInspectEvent& event) override;
    bool AcceptSnapPoint(const gePoint2&, int) override { return m_state != 3; }
    bool AcceptVectorHit(const gePoint2&, const kcInspectHit&) override { return m_state != 3; }
    // The vertex while the arms are picked.
    gePoint2 GetReferencePoint() override { return m_state == 1 || m_state == 2 ? m_vertex : gePoint2(); }
    void DrawRubberBand(kcICadView* view) override;

    const gePoint2& GetVertex() const { return m_vertex; }
    const gePoint2& GetFirstArmPoint() const { return m_firstArm; }
    const gePoint2& GetSecondArmPoint() const { return m_secondArm; }

protected:
    void StepBack() override;

private:
    // Unset points and points within the units tolerance of the vertex are refused.
    bool IsOffVertex(const gePoint2& point) const;
    void Create(const gePoint2& position);

    gePoint2 m_vertex;
    gePoint2 m_firstArm;
    gePoint2 m_secondArm;
    gePoint2 m_current;
};

// Also an undo monitor: a picked arc never outlives an undo or redo.
class kcArcDimensioningMode : public kcDimensioningMode, public umUndoRedoMonitor {
public:
    kcArcDimensioningMode(KorvaneCadDoc* document, kcIDimensioningFormLook* form);

    void OnToolActivated() override;
    void OnMouseMove(const kcInspectEvent& event) override;
    void OnLButtonDown(const kcInspectEvent& event) override;
    bool AcceptSnapPoint(const gePoint2&, int) override { return false; }
    // Only while an arc is being picked, and only arcs.
    bool AcceptVectorHit(const gePoint2& point, const kcInspectHit& hit) override;
    gePoint2 GetReferencePoint() override { return {}; }
    void DrawRubberBand(kcICadView* view) override;

    // Reset with the band erased and drawn again in the document's 2D view; not handled.
    bool OnUndo(umUndoRedoManager* manager, umUndoRedoState* record) override;
    bool OnRedo(umUndoRedoManager* manager, umUndoRedoState* record) override;

    bool IsHighlighted() const { return m_highlighted; }
    const GUID& GetPickedObject() const { return m_pickedObject; }
    int GetPickedSpanIndex() const { return m_pickedIndex; }
    const gePoint2& GetCentre() const { return m_centre; }
    double GetRadius() const { return m_radius; }
    // Whether the position is off the centre and within the picked arc's sweep.
    bool IsValidCursor(const gePoint2& point) const;

    // Span type codes that are arcs: 0 and 11 to 13.
    static bool IsArcType(int type);

protected:
    void StepBack() override { Reset(); }

private:
    // The contour object of the layer manager the hit names, when its span is an arc.
    kcCadContour* ArcHit(const kcInspectHit& hit) const;
    // True while the span at the picked index of the picked vector is still the arc picked
    // (same ends and bulge): an edit may have deleted the vector or put another span there.
    bool IsPickStillThere() const;
    void Reset();
    void ResetInView();

    std::unique_ptr<kdArcSpan> m_highlight; // the arc under the cursor in state 0
    bool m_highlighted = false;
    GUID m_pickedObject{};
    int m_pickedIndex = -1;
    std::unique_ptr<kdArcSpan> m_picked; // the arc as it was picked
    gePoint2 m_centre;
    double m_radius = -1.0; // -1 while no arc is picked
    gePoint2 m_current;
};
