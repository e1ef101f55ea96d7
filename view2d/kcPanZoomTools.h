#pragma once
// The two navigation tools of the 2D view's toolbar: the pan tool drags the view with the left
// button, the zoom tool zooms to a dragged box or by two steps at a click (out with Shift). A
// right release or Escape gives the view back to the select tool.

#include <cstdint>
#include <string>

#include "document/kcCadTool.h"
#include "view2d/kcDrawTool.h"

class kcPanTool : public kcCadTool {
public:
    kcPanTool(std::string name, KorvaneCadDoc* document, int cursor);

    bool Activate(kcICadView* view) override;
    void LButtonDown(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void LButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void RButtonUp(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
    void KeyDown(kcICadView* view, int key, int repeat, uint32_t flags, int32_t x, int32_t y,
                 const gePoint2& point) override;

    bool IsPanning() const { return m_panning != 0; }
    const gePoint2& GetAnchor() const { return m_anchor; }

private:
    void Stop();

    uint8_t m_panning = 0;
    gePoint2 m_anchor; // the job point that follows the cursor
    int m_cursor;
};

class kcZoomTool : public kcDrawTool {
public:
    // Zoom steps of a click: in, and out with Shift.
    static constexpr int kClickSteps = 2;

    kcZoomTool(std::string name, KorvaneCadDoc* document, int cursor);

    bool Activate(kcICadView* view) override;
    void CreateShape(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point) override;
};
