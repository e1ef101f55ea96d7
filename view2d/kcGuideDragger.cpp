/*
 * Runs one guide drag at a time as a small state machine: BeginNew or BeginMove fills the members,
 * Drag moves the line, and End or Cancel finishes. The overrides taking only a world point convert
 * it to a pixel and forward to these. Erasing works by drawing the same XOR line again, so
 * m_position must still hold the old place and m_dragging must still be true when a line is taken
 * off. m_moving and m_copy together decide what the end does: put the old guide back under its id,
 * or make a new one.
 */
#include "view2d/kcGuideDragger.h"

#include <cstdlib>
#include <string>

#include "document/KorvaneCadDoc.h"
#include "document/kcCadTool.h"
#include "document/kcCadView.h"
#include "foundation/services/AppProgress.h"
#include "foundation/text/NumberText.h"
#include "view2d/kcGuideLineManager.h"
#include "view2d/kcSnapManager.h"

void kcGuideDragger::BeginNew(KorvaneCadDoc* document, const gePoint2& point, const utPixelPoint& pixel,
                              kcICadView* view, bool vertical)
{
    m_document = document;
    m_start = m_position = point;
    m_angle = vertical ? 90.0 : 0.0;
    m_kind = vertical ? 1 : 2;
    m_startPixel = pixel;
    m_dragging = true;
    m_copy = false;
    m_moving = false;
    m_lineDrawn = false;
    kcIGuideLines* guides = document ? document->GetGuideLineManager() : nullptr;
    if (guides && !guides->AreVisible()) {
        guides->SetVisible(true);
        if (view)
            view->Invalidate(true);
    }
    // Drawn plainly and then inverted, so that it shows dark over the light pen colour.
    m_xorPhase = false;
    DrawLine(view);
    m_xorPhase = true;
    DrawLine(view);
}

bool kcGuideDragger::BeginMove(KorvaneCadDoc* document, kcGuideLine* guide, const utPixelPoint& pixel, kcICadView* view)
{
    // An angled guide is refused because the drag knows just two directions: DrawLine and
    // PlaceGuide treat whatever is not vertical as horizontal.
    if (!document || !guide || guide->GetKind() == kcGuideLine::Angled)
        return false;
    m_document = document;
    m_start = m_position = guide->GetPosition();
    m_angle = guide->GetAngle();
    m_kind = guide->GetKind();
    m_id = guide->GetId();
    m_startPixel = pixel;
    m_dragging = true;
    m_moving = true;
    m_lineDrawn = false;
    // Ctrl is sampled here once and settles for the whole drag whether the original stays.
    // Position, angle and id were copied above, so the guide is not needed after RemoveGuide.
    m_copy = IsKeyDown(kKeyControl);
    if (m_copy) {
        // No line is drawn yet for a copy, as the original is still shown at this place; the first
        // Drag draws it.
        m_xorPhase = true;
        return true;
    }
    if (!document->RemoveGuide(view, guide, false)) {
        m_dragging = false;
        return false;
    }
    m_xorPhase = false;
    DrawLine(view);
    m_xorPhase = true;
    DrawLine(view);
    return true;
}

void kcGuideDragger::Drag(const gePoint2& point, const utPixelPoint& pixel, kcICadView* view)
{
    if (!m_dragging || point.isUnset())
        return;
    // The order matters: the text goes first, because DrawLine discards the saved background, and
    // the line is erased before m_position changes, or the XOR would hit the wrong pixels.
    EraseText(view);
    if (m_lineDrawn)
        DrawLine(view);
    gePoint2 position = point;
    const bool copying = m_copy && IsKeyDown(kKeyControl);
    if (!IsKeyDown(kKeyShift) && kcSnapManager::Get().GetSettings().snapGuideDragging && view) {
        const double unit = view->PixelsToWorld(3);
        double& moving = IsVertical() ? position.x : position.y;
        if (copying) {
            // A copy rounds its distance from the original, not its coordinate. From 12.3 dragged
            // to 22.1 the distance is 9.8; if that rounds to 10, the copy lands at 22.3. With Ctrl
            // released the coordinate itself is rounded.
            const double from = IsVertical() ? m_start.x : m_start.y;
            moving = from + SnapToNiceStep(moving - from, unit);
        } else {
            moving = SnapToNiceStep(moving, unit);
        }
    }
    // Only the coordinate across the guide moves.
    if (IsVertical())
        m_position = {position.x, m_start.y};
    else
        m_position = {m_start.x, position.y};
    m_xorPhase = true;
    DrawLine(view);
    if (m_showOffsetText)
        DrawOffsetText(pixel, view);
    if (view)
        view->SetCursor(IsVertical() ? kCursorSizeWestEast : kCursorSizeNorthSouth);
}

bool kcGuideDragger::End(const gePoint2& point, const utPixelPoint& pixel, kcICadView* view)
{
    if (!m_dragging)
        return false;
    (void)point;
    // Must come before m_dragging is cleared, since DrawLine does nothing once the drag is over.
    // The release point is ignored: the guide lands where the last Drag put it, rounding included.
    if (m_lineDrawn)
        DrawLine(view);
    m_textBackground = {}; // the redraw below repaints it
    m_dragging = false;
    if (!HasMoved(pixel)) {
        m_position = m_start;
        if (m_copy) {
            if (view)
                view->Invalidate(true);
            return false;
        }
        // A click: the moved guide goes back where it was, a ruler click makes a guide there.
        return PlaceGuide(view, m_position) && !m_moving;
    }
    const geBox2 box = view ? view->GetVisibleBox() : geBox2{};
    // Only the coordinate across the guide counts, so leaving the view along the guide still
    // places it. An unset box counts as inside.
    const double across = IsVertical() ? m_position.x : m_position.y;
    const bool outside = !box.isUnset() && (IsVertical() ? across < box.min.x || across > box.max.x
                                                         : across < box.min.y || across > box.max.y);
    if (outside) {
        if (view)
            view->Invalidate(true);
        return m_moving && !m_copy; // a moved guide was deleted; a copy or a new guide is not made
    }
    return PlaceGuide(view, m_position);
}

bool kcGuideDragger::HasMoved(const utPixelPoint& pixel) const
{
    // From a start at pixel x = 100, a vertical guide released at 101 was clicked and one released
    // at 102 was dragged. Movement along the guide is not counted.
    return IsVertical() ? std::abs(pixel.x - m_startPixel.x) >= 2 : std::abs(pixel.y - m_startPixel.y) >= 2;
}

bool kcGuideDragger::Start(kcICadView* view, KorvaneCadDoc* document, kcIGuideLine* guide, const gePoint2& point)
{
    const utPixelPoint pixel = view ? view->WorldToScreen(point) : utPixelPoint{};
    return BeginMove(document, dynamic_cast<kcGuideLine*>(guide), pixel, view);
}

bool kcGuideDragger::StartNew(kcICadView* view, KorvaneCadDoc* document, bool vertical, const gePoint2& point)
{
    if (point.isUnset())
        return false;
    BeginNew(document, point, view ? view->WorldToScreen(point) : utPixelPoint{}, view, vertical);
    return true;
}

void kcGuideDragger::DragTo(kcICadView* view, const gePoint2& point)
{
    if (!point.isUnset())
        Drag(point, view ? view->WorldToScreen(point) : utPixelPoint{}, view);
}

bool kcGuideDragger::End(kcICadView* view, const gePoint2& point)
{
    // Without a view or a usable point the start pixel stands in, so HasMoved is false and the
    // release is handled as a click.
    const utPixelPoint pixel = view && !point.isUnset() ? view->WorldToScreen(point) : m_startPixel;
    return End(point, pixel, view);
}

void kcGuideDragger::Cancel(kcICadView* view)
{
    if (!m_dragging)
        return;
    if (m_lineDrawn)
        DrawLine(view);
    m_dragging = false;
    m_lineDrawn = false;
    m_textBackground = {};
    // Only a moved guide has left the document and must be put back. For a copy or a new guide
    // nothing was added yet, so a repaint is enough.
    if (m_moving && !m_copy)
        PlaceGuide(view, m_start);
    else if (view)
        view->Invalidate(true);
}

void kcGuideDragger::DrawLine(kcICadView* view)
{
    if (!m_dragging || !view)
        return;
    m_textBackground = {};
    const geBox2 box = view->GetVisibleBox();
    if (box.isUnset())
        return;
    gePoint2 from, to;
    if (IsVertical()) {
        // Returning here leaves m_lineDrawn as it was. After an erase that is false, so the next
        // Drag does not try to erase a line that was never drawn.
        if (m_position.x < box.min.x || m_position.x > box.max.x)
            return;
        from = {m_position.x, box.min.y};
        to = {m_position.x, box.max.y};
    } else {
        if (m_position.y < box.min.y || m_position.y > box.max.y)
            return;
        from = {box.min.x, m_position.y};
        to = {box.max.x, m_position.y};
    }
    const utPixelPoint pixels[2] = {view->WorldToScreen(from), view->WorldToScreen(to)};
    const uint32_t pen = view->GetPenColour();
    const bool dotted = view->IsPenDotted();
    view->SetPen(kLineColour, false, false);
    view->DrawPixelPolyline(pixels, 2, m_xorPhase);
    view->SetPen(pen, dotted, false);
    // An XOR line drawn again is gone; a plain one stays until the next repaint.
    m_lineDrawn = m_xorPhase ? !m_lineDrawn : m_lineDrawn;
}

void kcGuideDragger::EraseText(kcICadView* view)
{
    if (view && !m_textBackground.IsEmpty())
        view->RestoreBackground(m_textBackground);
    m_textBackground = {};
}

void kcGuideDragger::DrawOffsetText(const utPixelPoint& pixel, kcICadView* view)
{
    if (!view)
        return;
    const double value = IsVertical() ? m_position.x : m_position.y;
    std::string text;
    if (m_copy) {
        const double offset = value - (IsVertical() ? m_start.x : m_start.y);
        if (offset > 0)
            text = "+";
        text += FormatLength(offset);
    } else {
        text = FormatLength(value);
    }
    // The box sits 7 pixels off the cursor, plus 5 more across the guide. For a cursor at (100,
    // 50) that is (112, 57) on a vertical guide and (107, 62) on a horizontal one.
    const int32_t x = pixel.x + 7 + (IsVertical() ? 5 : 0);
    const int32_t y = pixel.y + 7 + (IsVertical() ? 0 : 5);
    view->DrawText(text, x, y, &m_textRect, &m_textBackground, true, 6, 0);
}

bool kcGuideDragger::PlaceGuide(kcICadView* view, const gePoint2& position)
{
    if (!m_document)
        return false;
    kcIGuideLine* added =
        IsVertical() ? m_document->AddVerticalGuide(view, position) : m_document->AddHorizontalGuide(view, position);
    if (!added)
        return false;
    // The document's add call makes another guide object, so the id is carried over to let lookups
    // by id still find the moved guide. A copy or a new guide keeps its own.
    if (m_moving && !m_copy)
        if (auto* line = dynamic_cast<kcGuideLine*>(added))
            line->SetId(m_id);
    return true;
}
