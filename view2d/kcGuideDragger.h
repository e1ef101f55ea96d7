#pragma once
// kcGuideDragger: the drag of a guide line with the mouse, embedded in the tools that move guides
// (the select tool, the node tool) and started by the view's ruler gesture for a new guide.
// The dragged line is an XOR line across the view in grey 220, so that erasing it is drawing it
// again; beside the cursor a white box shows the guide's position (or a copy's offset). A move
// takes the guide out of the document for the drag and puts a new one with the same id where the
// drag ends; a drag that leaves the view across the guide deletes it. Ctrl at the start of a move
// leaves the guide and makes a copy; Shift while dragging turns the rounding to nice lengths off.

#include <cstdint>

#include "foundation/ge/gePoint.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "platform/Guid.h"
#include "view2d/kcViewSelectTool.h"

class kcGuideLine;

class kcGuideDragger : public kcIGuideDragger {
public:
    // The grey of the dragged line.
    static constexpr uint32_t kLineColour = 0x00DCDCDC;

    // A new guide pulled out of a ruler at the point: vertical (angle 90) or horizontal (0).
    // Hidden guides are shown first.
    void BeginNew(KorvaneCadDoc* document, const gePoint2& point, const utPixelPoint& pixel, kcICadView* view,
                  bool vertical);
    // A move of the guide: without Ctrl it leaves the document for the drag; with Ctrl it stays
    // and a copy follows the mouse. False for an angled guide or one of another kind.
    bool BeginMove(KorvaneCadDoc* document, kcGuideLine* guide, const utPixelPoint& pixel, kcICadView* view);
    void Drag(const gePoint2& point, const utPixelPoint& pixel, kcICadView* view);
    // True when a guide was placed away from where it started (a new one, a moved one, a copy).
    bool End(const gePoint2& point, const utPixelPoint& pixel, kcICadView* view);
    // Whether the mouse has gone two pixels or more across the guide since the start.
    bool HasMoved(const utPixelPoint& pixel) const;

    bool IsDragging() const { return m_dragging; }
    bool IsCopy() const { return m_copy; }
    const gePoint2& GetPosition() const { return m_position; }
    void SetShowOffsetText(bool show) { m_showOffsetText = show; }

    // -- What the select tool calls: the pixel is the point's on the view.
    bool Start(kcICadView* view, KorvaneCadDoc* document, kcIGuideLine* guide, const gePoint2& point) override;
    bool StartNew(kcICadView* view, KorvaneCadDoc* document, bool vertical, const gePoint2& point) override;
    bool IsActive() const override { return m_dragging; }
    void DragTo(kcICadView* view, const gePoint2& point) override;
    bool End(kcICadView* view, const gePoint2& point) override;
    // The drag stops; a guide being moved goes back where it was with its id, so that no guide is
    // lost when the tool is reset in the middle of a drag.
    void Cancel(kcICadView* view) override;

private:
    bool IsVertical() const { return m_kind == 1; }
    void DrawLine(kcICadView* view);
    void EraseText(kcICadView* view);
    void DrawOffsetText(const utPixelPoint& pixel, kcICadView* view);
    // The guide of the drag's kind at the position through the document, with the moved guide's
    // id unless it is new or a copy.
    bool PlaceGuide(kcICadView* view, const gePoint2& position);

    bool m_dragging = false;
    bool m_xorPhase = false;
    bool m_copy = false;
    bool m_lineDrawn = false;
    bool m_showOffsetText = true;
    bool m_moving = false; // an existing guide, not a new one
    gePoint2 m_start;
    double m_angle = 0.0;
    int32_t m_kind = 2;
    utPixelPoint m_startPixel;
    GUID m_id;
    gePoint2 m_position;
    KorvaneCadDoc* m_document = nullptr;
    utSavedPixels m_textBackground;
    utPixelRect m_textRect;
};
