/*
 * Two tools that change what the 2D view shows: one drags the view, the other zooms to a box or at
 * a click. Panning runs from LButtonDown, which takes the capture and anchors the grabbed point,
 * through MouseMove to LButtonUp. Zooming leaves the rubber band to its base class and acts in
 * CreateShape.
 */
#include "view2d/kcPanZoomTools.h"

#include <algorithm>

#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"

kcPanTool::kcPanTool(std::string name, KorvaneCadDoc* document, int cursor)
    : kcCadTool(name, name, document), m_cursor(cursor)
{
}

bool kcPanTool::Activate(kcICadView* view)
{
    m_panning = 0;
    m_anchor = gePoint2();
    if (view && m_cursor)
        view->SetCursor(m_cursor);
    return true;
}

void kcPanTool::LButtonDown(kcICadView* view, uint32_t, int32_t, int32_t, const gePoint2& point)
{
    // Another drag holds the mouse: it keeps it.
    if (!view || view->HasCapture())
        return;
    BeginCapture(view);
    m_panning = 1;
    m_anchor = point;
}

void kcPanTool::MouseMove(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2& point)
{
    kcCadTool::MouseMove(view, flags, x, y, point);
    if (!GetDocument() || !view)
        return;
    if (m_cursor)
        view->SetCursor(m_cursor);
    if (IsCaptured() && (flags & kMouseLeft) && m_panning && !m_anchor.isUnset() && !point.isUnset()) {
        // The anchor is computed anew after PanBy because the pan changes which world point lies
        // under a pixel; point dates from before it.
        view->PanBy(m_anchor, point);
        // The grabbed point is under the cursor now; the next move starts from there.
        m_anchor = view->ScreenToWorld({x, y});
    }
}

void kcPanTool::LButtonUp(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&)
{
    EndCapture();
    m_panning = 0;
    m_anchor = gePoint2();
}

void kcPanTool::Stop()
{
    EndCapture();
    m_panning = 0;
    m_anchor = gePoint2();
    if (KorvaneCadDoc* document = GetDocument())
        document->ActivateSelectTool(0, 0);
}

void kcPanTool::RButtonUp(kcICadView*, uint32_t, int32_t, int32_t, const gePoint2&) { Stop(); }

void kcPanTool::KeyDown(kcICadView*, int key, int, uint32_t, int32_t, int32_t, const gePoint2&)
{
    if (key == kcDrawTool::kKeyEscape)
        Stop();
}

kcZoomTool::kcZoomTool(std::string name, KorvaneCadDoc* document, int cursor)
    : kcDrawTool(std::move(name), document, cursor)
{
    SetCreateOnClick(true);
}

bool kcZoomTool::Activate(kcICadView* view)
{
    kcDrawTool::Activate(view);
    if (view && GetToolCursor())
        view->SetCursor(GetToolCursor());
    return true;
}

void kcZoomTool::CreateShape(kcICadView* view, uint32_t flags, int32_t x, int32_t y, const gePoint2&)
{
    if (!view)
        return;
    geBox2 box;
    // The longer side decides, so a thin box still counts: with a tolerance of 2, a 10 by 1 box is
    // zoomed to, while a 1 by 1 box is taken as a click.
    if (GetRubberBand().GetBox(box) && std::max(box.width(), box.height()) > view->GetPickTolerance()) {
        view->ZoomToBox(box, 0.05);
        return;
    }
    // Shift negates the steps, which reverses the zoom.
    view->ZoomAtPoint(x, y, (flags & kMouseShift) ? -kClickSteps : kClickSteps);
}
