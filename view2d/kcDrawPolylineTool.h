#pragma once
// kcDrawPolylineTool: a vector drawn point by point in the 2D view. Each click adds a point, a
// grey XOR rubber line follows the cursor from the last point with its length and angle beside
// the cursor, and the vector goes onto the active layer in one undo step when it is finished,
// closed on its start or left. One class serves the straight tool (line spans) and the smooth one
// (Bezier spans with smoothed joints). Only XOR drawing changes the screen while a polyline is
// drawn: a run of moves repaints nothing.

#include <cstdint>
#include <memory>
#include <string>

#include "document/kcCadTool.h"

class kcCadPolyline;

// What the polyline tool tells the polyline form beside it.
class kcIPolylineFormLink {
public:
    virtual ~kcIPolylineFormLink() = default;
    // The cursor position after a mouse move (snapped).
    virtual void SetCursorPoint(const gePoint2& point) = 0;
};

class kcDrawPolylineTool : public kcCadTool {
public:
    static constexpr int kKeyTab = 9;
    static constexpr int kKeyEscape = 27;
    static constexpr int kKeySpace = 32;
    static constexpr int kSnapCodeStart = 10; // the cursor snapped to the start: the vector closes
    static constexpr int kUndoName = 360;

    kcDrawPolylineTool(std::string name, KorvaneCadDoc* document, int cursor, int closeCursor, bool smooth);
    ~kcDrawPolylineTool() override;

    bool Activate(kcICadView* view) override;
    void OnViewDraw(IKorvaneGraphicsView* view, bool before) override;
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;
    bool SnapToAnchorY(kcICadView* view, const gePoint2& in, gePoint2& out) override;
    bool SnapToAnchorX(kcICadView* view, const gePoint2& in, gePoint2& out) override;
    // The read-out of the rubber line goes with the base's.
    void EraseCursorText(kcICadView* view) override;
    // The start point with the close cursor and code 10 when the point lies near the start of a
    // polyline with a span; else SnapPoint.
    virtual bool SnapPointOrClose(kcICadView* view, const gePoint2& in, gePoint2& out, int* cursor,
                                  const gePoint2& reference, int* code);

    // One point: mouse points within the pick tolerance of the last point are ignored, typed
    // ones within 0.00001; a point near the start closes the vector and commits it.
    void AddPoint(kcICadView* view, const gePoint2& point, bool fromMouse);
    // Commits a polyline with a span (undo name 360); one without is dropped. With leaveTool the
    // form closes (or the select tool becomes active) and the new vector is selected.
    bool Finish(kcICadView* view, bool leaveTool);
    // Takes the last point back; a lone point goes, one span leaves its start.
    void RemoveLastPoint(kcICadView* view);
    // Erases the rubber line and forgets its end.
    void ClearRubberLine(kcICadView* view);

    const kcCadPolyline* GetPolyline() const { return m_polyline.get(); }
    // The end of the polyline, unset without one or with an empty one.
    gePoint2 GetLastPoint() const;
    bool IsSmooth() const { return m_smooth; }
    bool IsRubberLineDrawn() const { return m_rubberDrawn; }
    int GetToolCursor() const { return m_cursor; }
    int GetCloseCursor() const { return m_closeCursor; }

private:
    int SpanCount() const;
    // True (start in out) when a polyline with a span starts within the pick tolerance.
    bool IsNearStart(kcICadView* view, const gePoint2& point, gePoint2* start) const;
    // The point brought onto the start's horizontal (keepX) or vertical within the pick tolerance.
    bool SnapToStartLine(kcICadView* view, const gePoint2& in, gePoint2& out, bool keepX) const;
    gePoint2 SnapMouse(kcICadView* view, const gePoint2& point);
    void AppendPoint(const gePoint2& point);
    void DrawPreview(kcICadView* view);
    void DrawRubberLine(kcICadView* view);
    void DrawLengthAndAngle(kcICadView* view, int32_t x, int32_t y, const gePoint2& point);
    void LeaveTool(kcICadView* view);

    int m_cursor;
    int m_closeCursor;
    bool m_smooth;
    std::unique_ptr<kcCadPolyline> m_polyline;
    gePoint2 m_rubberEnd;
    int32_t m_lastPixelX = INT32_MIN;
    int32_t m_lastPixelY = INT32_MIN;
    bool m_rubberDrawn = false;
    gePoint2 m_held; // the snapped cursor between press, move and release
    utSavedPixels m_textBackground;
    utPixelRect m_textRect;
};

// The folded angle of the read-out with "kcSM_Disp0_90_Angles": into [0, 90].
double FoldAngleToQuadrant(double degrees);
