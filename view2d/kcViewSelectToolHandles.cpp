// The select tool's frame of handles: where they lie, what a point hits, the transform a drag
// makes and the drawing of the handles and the dragged outlines.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "cad/kcCadObject.h"
#include "cad/kcHitTestQuery.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "document/kcDrawingAids.h"
#include "view2d/kcGuideLineManager.h"
#include "view2d/kcViewSelectTool.h"

namespace {

// Red goes in the lowest byte, green in the next, blue above: Rgb(0, 0, 180) is 180 << 16. A
// component over 255 would run into its neighbour.
constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }
constexpr uint32_t kHandleBlue = Rgb(0, 0, 180);
constexpr uint32_t kOutlineColour = Rgb(20, 120, 120);
// Both offsets go through PixelsToWorld before use, so the handles keep their distance from the
// frame on the screen at any zoom. A corner's scale and rotate handles end up 9 pixels apart on
// each axis.
constexpr int kScaleOffset = 8;   // pixels from the frame to a scale handle
constexpr int kRotateOffset = 17; // pixels from the frame to a rotate handle

gePoint2 Centre(const geBox2& box) { return {(box.min.x + box.max.x) / 2, (box.min.y + box.max.y) / 2}; }

// The squared distance, compared with a squared tolerance so that no root is needed.
double Distance2(const gePoint2& a, const gePoint2& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Relies on the numbering of HitKind: the corners are 6 to 9 and the sides 10 to 13, without a
// gap.
bool IsScaleKind(int kind) { return kind >= 6 && kind <= 13; }

// A handle of the frame: its kind, its position and the frame point it grabs.
struct Handle {
    int kind;
    gePoint2 at;
    gePoint2 grabbed;
};

// The four corner handles d out from the frame, in the order they are tested.
std::array<Handle, 4> CornerHandles(const geBox2& e, double d, int firstKind)
{
    // The kinds count up anticlockwise from the bottom left, so firstKind 6 gives the scale
    // corners 6 to 9 and 14 the rotate corners 14 to 17. The first handle near enough wins, not
    // the nearest, so on a very small frame the bottom left is taken before the top right.
    return {{{firstKind, {e.min.x - d, e.min.y - d}, e.min},
             {firstKind + 2, {e.max.x + d, e.max.y + d}, e.max},
             {firstKind + 1, {e.max.x + d, e.min.y - d}, {e.max.x, e.min.y}},
             {firstKind + 3, {e.min.x - d, e.max.y + d}, {e.min.x, e.max.y}}}};
}

std::array<Handle, 4> SideHandles(const geBox2& e, double d)
{
    const gePoint2 c = Centre(e);
    // The literals are HitSideBottom, HitSideTop, HitSideRight and HitSideLeft. Each grabbed point
    // shares one coordinate with the fixed point opposite, which lets a side drag leave the other
    // axis unscaled.
    return {{{13, {c.x, e.min.y - d}, {c.x, e.min.y}},
             {12, {c.x, e.max.y + d}, {c.x, e.max.y}},
             {11, {e.max.x + d, c.y}, {e.max.x, c.y}},
             {10, {e.min.x - d, c.y}, {e.min.x, c.y}}}};
}

} // namespace

bool kcViewSelectTool::IsHandleModeEnabled(uint32_t bits)
{
    KorvaneCadDoc* document = GetDocument();
    // Zero must be refused here, since the mask test at the end would be true for it. The mode and
    // the empty selection are checked on each call and are not part of the cached flags.
    if (bits == 0 || !IsTransformMode() || !m_transformAllowed || !document || document->GetSelection().IsEmpty())
        return false;
    kcSelectionList& selection = document->GetSelection();
    // Asking the selection about each bit is done once per change count. Whatever alters what the
    // selection allows must therefore also alter its change count, or stale flags are used.
    if (selection.GetChangeCount() != m_handleFlagsSerial) {
        m_handleFlags = 0;
        for (uint32_t bit : {1u, 2u, 4u, 8u, 16u})
            if (selection.CanTransformAll(bit))
                m_handleFlags |= bit;
        m_handleFlagsSerial = selection.GetChangeCount();
    }
    // Every bit asked for must be there: with flags 1, 2 and 8 set, a request for 3 succeeds and
    // one for 18 fails because 16 is missing.
    return (m_handleFlags & bits) == bits;
}

int kcViewSelectTool::HitTestHandles(kcICadView* view, const gePoint2& point, double tolerance,
                                     kcCadLayerManager* layers, kcSelectionList* selection, gePoint2& handle,
                                     gePoint2& grabbed)
{
    (void)layers;
    KorvaneCadDoc* document = GetDocument();
    // On a miss or a guide hit both outputs stay at the tested point, so the caller gets usable
    // values for every return.
    handle = grabbed = point;
    if (!IsTransformMode()) {
        kcIGuideLine* guide = document ? document->FindGuideAt(view, point) : nullptr;
        // The cast gives null for a null guide as well as for another kind of guide line, so both
        // end in HitNone.
        const auto* line = dynamic_cast<const kcGuideLine*>(guide);
        if (line && line->GetKind() == kcGuideLine::Vertical)
            return HitVerticalGuide;
        if (line && line->GetKind() == kcGuideLine::Horizontal)
            return HitHorizontalGuide;
        return HitNone;
    }
    if (!view || !selection || selection->IsEmpty())
        return HitNone;
    const geBox2 extents = selection->GetExtents();
    if (extents.isUnset())
        return HitNone;
    // The comparison is strict, so a tolerance of 0 hits no handle.
    const double tolerance2 = tolerance * tolerance;
    auto near = [&](const gePoint2& at) { return Distance2(at, point) < tolerance2; };
    auto take = [&](const Handle& h) {
        handle = h.at;
        grabbed = h.grabbed;
        return h.kind;
    };
    const kcCentreOfRotationHandle& centreHandle = GetRotationHandle();
    const bool centreShown = centreHandle.IsVisible() && centreHandle.HasCentre();
    const gePoint2 frameCentre = Centre(extents);

    // The order of the tests is the priority: scale corners, frame centre, sides, rotate corners,
    // centre of rotation, then the objects themselves. The handles come before the objects so that
    // one lying over an object can still be grabbed.
    if (IsHandleModeEnabled(CanScaleCorners))
        for (const Handle& h : CornerHandles(extents, view->PixelsToWorld(kScaleOffset), HitCornerBottomLeft))
            if (near(h.at))
                return take(h);
    // The frame centre gives way when the shown centre of rotation lies within the tolerance of
    // it. With rotation allowed, the point then reaches the HitRotationCentre test below, which
    // would otherwise be hidden behind this one.
    if (IsHandleModeEnabled(CanMove) && near(frameCentre) &&
        !(centreShown && Distance2(centreHandle.GetCentre(), frameCentre) < tolerance2))
        return take({HitCentre, frameCentre, point});
    if (IsHandleModeEnabled(CanScaleSides))
        for (const Handle& h : SideHandles(extents, view->PixelsToWorld(kScaleOffset)))
            if (near(h.at))
                return take(h);
    if (IsHandleModeEnabled(CanRotate)) {
        // The loop works on a copy because the grabbed point is replaced: a rotate drag grabs the
        // handle where it is drawn, 17 pixels out on both axes, not the frame corner.
        for (Handle h : CornerHandles(extents, view->PixelsToWorld(kRotateOffset), HitRotateBottomLeft)) {
            h.grabbed = h.at;
            if (near(h.at))
                return take(h);
        }
        if (centreShown && near(centreHandle.GetCentre()))
            return take({HitRotationCentre, centreHandle.GetCentre(), point});
    }
    if (IsHandleModeEnabled(CanMove)) {
        gePoint2 snapped;
        // The cases are the snap service's own result codes, not HitKind values, although the
        // numbers overlap. Other results fall through to the plain object test.
        switch (GetSnapService().SnapSelected(document, point, tolerance, snapped, view)) {
        case 6: return take({HitEndPoint, snapped, point});
        case 7: return take({HitMidPoint, snapped, point});
        case 9: return take({HitCentre, snapped, point});
        default: break;
        }
        kcHitTestQuery query(view, point, tolerance,
                             kcHitTestQuery::TestNodes | kcHitTestQuery::TestSpans | kcHitTestQuery::TestBitmaps);
        if (selection->HitTestAny(query) && query.result)
            return take({HitObject, query.result->hitPoint, point});
    }
    return HitNone;
}

void kcViewSelectTool::SetHitCursor(kcICadView* view, int kind)
{
    if (!view)
        return;
    // Used for HitNone and for kinds without a case below. Opposite handles share a cursor because
    // they are dragged along the same line.
    int cursor = IsTransformMode() ? kCursorTransform : kCursorArrow;
    switch (kind) {
    case HitEndPoint: cursor = kCursorEndPoint; break;
    case HitMidPoint: cursor = kCursorMidPoint; break;
    case HitObject: cursor = kCursorSizeAll; break;
    case HitCornerBottomLeft:
    case HitCornerTopRight: cursor = kCursorSizeNeSw; break;
    case HitCornerBottomRight:
    case HitCornerTopLeft: cursor = kCursorSizeNwSe; break;
    case HitSideLeft:
    case HitSideRight:
    case HitVerticalGuide: cursor = kCursorSizeWestEast; break;
    case HitSideTop:
    case HitSideBottom:
    case HitHorizontalGuide: cursor = kCursorSizeNorthSouth; break;
    case HitRotateBottomLeft:
    case HitRotateBottomRight:
    case HitRotateTopRight:
    case HitRotateTopLeft: cursor = kCursorRotate; break;
    case HitCentre:
    case HitRotationCentre: cursor = kCursorCentre; break;
    default: break;
    }
    view->SetCursor(cursor);
}

gePoint2 kcViewSelectTool::GetFixedPoint(int kind, const geBox2& box)
{
    const gePoint2 c = Centre(box);
    // The corner or side middle opposite the handle: for a box from (0, 0) to (10, 4), kind 6
    // gives (10, 4) and kind 10 gives (10, 2). The rotate kinds are here for the turn about the
    // opposite corner.
    switch (kind) {
    case 6:
    case 14: return box.max;
    case 7:
    case 15: return {box.min.x, box.max.y};
    case 8:
    case 16: return box.min;
    case 9:
    case 17: return {box.max.x, box.min.y};
    case 10: return {box.max.x, c.y};
    case 11: return {box.min.x, c.y};
    case 12: return {c.x, box.min.y};
    case 13: return {c.x, box.max.y};
    default: return {};
    }
}

gePoint2 kcViewSelectTool::ConstrainProportional(const gePoint2& anchor, const gePoint2& point, const gePoint2& fixed)
{
    // The aspect is that of the anchor's offset from the fixed point: anchor (10, 5) about (0, 0)
    // gives 2. The values are absolute because the signs come from the dragged point.
    const double ax = std::fabs(anchor.x - fixed.x), ay = std::fabs(anchor.y - fixed.y);
    const double aspect = ax == 0 || ay == 0 ? 1.0 : ax / ay;
    // An offset of exactly 0 would scale the selection to nothing.
    double dx = point.x - fixed.x, dy = point.y - fixed.y;
    if (dx == 0)
        dx = 0.001;
    if (dy == 0)
        dy = 0.001;
    // The smaller of the two offsets leads and the other follows it. With aspect 2 about (0, 0),
    // the point (3, 4) becomes (3, 1.5) and (-6, 4) becomes (-8, 4), copysign keeping the side the
    // mouse is on. An anchor level with the fixed point has no aspect, so both offsets are left
    // alone.
    if (ax != 0 && ay != 0) {
        if (std::fabs(dx) < std::fabs(dy))
            dy = std::copysign(std::fabs(dx) / aspect, dy);
        else
            dx = std::copysign(std::fabs(dy) * aspect, dx);
    }
    return {fixed.x + dx, fixed.y + dy};
}

double kcViewSelectTool::SnapAngleTo15(double degrees)
{
    // The cast drops the fraction: 37.5 gives 2 with 7.5 left over and stays at 30, while 38 goes
    // up to 45. An input of 359 gives 360, not 0.
    int n = static_cast<int>(degrees / 15);
    if (std::fabs(degrees - 15.0 * n) > 7.5)
        ++n;
    return 15.0 * n;
}

bool kcViewSelectTool::SnapMove(kcICadView* view, const gePoint2& point, const gePoint2& anchor, const geBox2& startBox,
                                gePoint2& offset)
{
    const gePoint2 unset;
    gePoint2 snapped;
    int cursor = 0;
    // The offset is how far the tried position must shift to land on its snap target. It is left
    // untouched when nothing snaps.
    auto tryAt = [&](const gePoint2& at) {
        if (!SnapPoint(view, at, snapped, &cursor, unset, nullptr))
            return false;
        offset = {snapped.x - at.x, snapped.y - at.y};
        if (view)
            view->SetCursor(cursor);
        return true;
    };
    if (tryAt(point))
        return true;
    // When the mouse itself does not snap, the box's centre and then its corners are tried where
    // the move would put them. With a drag of (5, 0), a corner at (10, 10) is tried at (15, 10); a
    // target at (15.2, 10) gives the offset (0.2, 0). The first hit wins, even if a later one is
    // closer.
    if (!startBox.isUnset() && !anchor.isUnset()) {
        const gePoint2 d = {point.x - anchor.x, point.y - anchor.y};
        const gePoint2 c = Centre(startBox);
        for (const gePoint2& at : {c, startBox.min, gePoint2{startBox.min.x, startBox.max.y}, startBox.max,
                                   gePoint2{startBox.max.x, startBox.min.y}})
            if (tryAt({at.x + d.x, at.y + d.y}))
                return true;
    }
    // Takes back the snap cursor that an earlier mouse position may have left.
    if (view)
        view->SetCursor(IsTransformMode() ? kCursorTransform : kCursorArrow);
    return false;
}

geMatrix3 kcViewSelectTool::ComputeDragTransform(kcICadView* view, int kind, const gePoint2& point,
                                                 const gePoint2& anchor, const geBox2& startBox, bool shift, bool alt)
{
    const bool snapping = IsSnapping();
    gePoint2 offset;
    if (kind == HitEndPoint || kind == HitMidPoint || kind == HitObject || kind == HitCentre) {
        const bool snapped = snapping && SnapMove(view, point, anchor, startBox, offset);
        gePoint2 d = {point.x - anchor.x, point.y - anchor.y};
        // A snap takes precedence over Shift. Otherwise Shift drops the smaller component, so (8,
        // 3) becomes (8, 0); on a tie x is dropped and the move is vertical.
        if (snapped)
            d = {d.x + offset.x, d.y + offset.y};
        else if (shift)
            (std::fabs(d.x) <= std::fabs(d.y) ? d.x : d.y) = 0;
        m_undoNameId = kUndoMove;
        return geMatrix3::translation(d);
    }
    if (kind >= HitRotateBottomLeft && kind <= HitRotateTopLeft) {
        const kcCentreOfRotationHandle& handle = GetRotationHandle();
        gePoint2 centre = handle.HasCentre() ? handle.GetCentre() : Centre(startBox);
        // Alt overrides even a centre of rotation the user has placed and turns about the opposite
        // corner of the start box.
        if (alt)
            centre = GetFixedPoint(kind, startBox);
        const double from = std::atan2(anchor.y - centre.y, anchor.x - centre.x);
        const double to = std::atan2(point.y - centre.y, point.x - centre.x);
        double angle = (to - from) * 180.0 / M_PI;
        angle = std::fmod(angle, 360.0);
        // The difference of two atan2 results can be negative: from 170 to -170 degrees gives
        // -340, which becomes 20. SnapAngleTo15 rounds by stepping upwards, so it needs the angle
        // made non-negative first.
        if (angle < 0)
            angle += 360.0;
        if (shift)
            angle = SnapAngleTo15(angle);
        // The handle is told the angle on each call, after the rounding, so it gets the same angle
        // as the matrix.
        GetRotationHandle().NotifyRotation(angle);
        m_undoNameId = kUndoRotate;
        return geMatrix3::rotation(angle, centre);
    }
    if (IsScaleKind(kind)) {
        const gePoint2 fixed = shift ? Centre(startBox) : GetFixedPoint(kind, startBox);
        gePoint2 dragged = point;
        // Corner drags keep the aspect unless Alt is down, and then do not snap, as a snap offset
        // would spoil the proportion. Sides, and corners with Alt, follow the mouse freely and may
        // snap.
        if (kind <= HitCornerTopLeft && !alt)
            dragged = ConstrainProportional(anchor, point, fixed);
        else if (snapping && SnapMove(view, point, anchor, startBox, offset))
            dragged = {point.x + offset.x, point.y + offset.y};
        // The factor is the new offset over the old one: anchor (10, 5) about (0, 0) dragged to
        // (20, 10) gives 2 and 2, and passing the fixed point gives a negative factor, a
        // mirroring. A zero offset, as across a side drag, gives 1 instead of a division by zero.
        const double ax = anchor.x - fixed.x, ay = anchor.y - fixed.y;
        const gePoint2 factors = {ax != 0 ? (dragged.x - fixed.x) / ax : 1.0,
                                  ay != 0 ? (dragged.y - fixed.y) / ay : 1.0};
        m_undoNameId = kUndoScale;
        geMatrix3 m;
        m.scaleAbout(fixed, factors);
        return m;
    }
    // The remaining kinds, such as guides and the centre of rotation, do not transform the
    // selection, and the undo name stays as it was.
    return geMatrix3::identity();
}

// Right and bottom are exclusive, hence the extra 1 at the end. A preview wholly outside the
// window gives an empty or inverted rectangle, which RestoreDragBackground ignores.
utPixelRect kcViewSelectTool::PreviewRect(kcICadView* view, const geMatrix3& transform)
{
    const utPixelRect window = ClientRect(view);
    if (m_dragStartBox.isUnset())
        return window;
    constexpr int32_t margin = 8; // the centre's cross reaches 5 pixels, a line's end 1
    const geBox2& b = m_dragStartBox;
    // Starts inside out so that the first point added sets all four edges.
    utPixelRect rect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    auto add = [&](const gePoint2& p) {
        const utPixelPoint px = view->WorldToScreen(p);
        rect = {std::min(rect.left, px.x), std::min(rect.top, px.y), std::max(rect.right, px.x),
                std::max(rect.bottom, px.y)};
    };
    // All four corners are needed once the transform rotates: a square turned by 45 degrees has
    // two opposite corners at the same x, and those alone would give no width.
    for (const gePoint2& corner : {b.min, gePoint2{b.min.x, b.max.y}, b.max, gePoint2{b.max.x, b.min.y}})
        add(transform * corner);
    if (GetRotationHandle().HasCentre())
        add(GetRotationHandle().GetCentre());
    // The corners are bounded (the view clamps far points), so the margins cannot overflow.
    return {std::max(window.left, rect.left - margin), std::max(window.top, rect.top - margin),
            std::min(window.right, rect.right + margin + 1), std::min(window.bottom, rect.bottom + margin + 1)};
}

void kcViewSelectTool::RestoreDragBackground(kcICadView* view, const utPixelRect& rect)
{
    // The request is cut to the pixels that were kept, so the copy below cannot read outside them.
    const utPixelRect& kept = m_dragBackground.rect;
    const utPixelRect r{std::max(rect.left, kept.left), std::max(rect.top, kept.top), std::min(rect.right, kept.right),
                        std::min(rect.bottom, kept.bottom)};
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    // Rows are stepped by the kept width, not the part's. With 100 by 80 pixels kept from (0, 0),
    // a part from (10, 5) starts at 5 * 100 + 10 = 510.
    const size_t keptWidth = size_t(kept.right - kept.left), width = size_t(r.right - r.left);
    m_restorePart.rect = r;
    m_restorePart.pixels.resize(width * size_t(r.bottom - r.top));
    uint32_t* out = m_restorePart.pixels.data();
    for (int32_t y = r.top; y < r.bottom; ++y, out += width) {
        const uint32_t* row =
            m_dragBackground.pixels.data() + size_t(y - kept.top) * keptWidth + size_t(r.left - kept.left);
        std::copy(row, row + width, out);
    }
    view->RestoreBackground(m_restorePart);
}

void kcViewSelectTool::DrawOutlines(kcICadView* view, kcSelectionList* selection, const geMatrix3& transform)
{
    // Recorded along with each drawing, as it tells which pixels the outlines may have touched.
    m_previewRect = PreviewRect(view, transform);
    if (IsTransformMode() && m_dragKind >= HitRotateBottomLeft && m_dragKind <= HitRotateTopLeft &&
        GetRotationHandle().IsVisible())
        GetRotationHandle().Draw(view, true);
    for (auto it = selection->Begin(); it != selection->End(); ++it)
        (*it)->DrawTransformed(view, transform, kOutlineColour, true);
}

void kcViewSelectTool::DrawDragPreview(kcICadView* view, kcSelectionList* selection, const geMatrix3& transform)
{
    // The pixels must be kept before an outline is on the window, or restoring them would bring
    // that outline back. The call that succeeds in keeping them draws nothing; later calls find
    // them and draw. If the view keeps nothing, the outlines are drawn straight away.
    if (m_dragBackground.IsEmpty()) {
        view->SaveBackground(ClientRect(view), m_dragBackground);
        if (!m_dragBackground.IsEmpty())
            return;
    }
    DrawOutlines(view, selection, transform);
}

void kcViewSelectTool::DrawHandles(kcICadView* view, kcSelectionList* selection)
{
    if (!selection || selection->IsEmpty())
        return;
    const geBox2 extents = selection->GetExtents();
    if (extents.isUnset())
        return;
    constexpr uint32_t black = 0;
    // The offsets and the capability tests match those in HitTestHandles, so a handle is hit where
    // it is drawn. Change both together.
    if (IsHandleModeEnabled(CanScaleCorners))
        for (const Handle& h : CornerHandles(extents, view->PixelsToWorld(kScaleOffset), HitCornerBottomLeft))
            view->DrawMarker(h.at, 3, black, false, false, 0);
    if (IsHandleModeEnabled(CanScaleSides))
        for (const Handle& h : SideHandles(extents, view->PixelsToWorld(kScaleOffset)))
            view->DrawMarker(h.at, 3, black, false, false, 0);
    const bool rotating = IsHandleModeEnabled(CanRotate);
    kcCentreOfRotationHandle& centre = GetRotationHandle();
    if (rotating) {
        for (const Handle& h : CornerHandles(extents, view->PixelsToWorld(kRotateOffset), HitRotateBottomLeft))
            view->DrawMarker(h.at, 2, kHandleBlue, false, true, black);
        // Skipped while the centre itself is being dragged. The sync comes before the drawing and
        // before the frame centre's test below, since both use the centre's current state.
        if (!centre.IsDragging()) {
            SyncRotationCentre(selection, true, m_centreShownByClick || m_centreShownByForm, view->GetPickTolerance(),
                               m_anchorPerSelection != 0);
            centre.Draw(view, false);
        }
    }
    if (IsHandleModeEnabled(CanMove)) {
        const gePoint2 c = Centre(extents);
        const double tolerance = view->GetPickTolerance();
        // The same rule as in HitTestHandles: the frame centre gets no marker where the shown
        // centre of rotation covers it.
        const bool centreNear =
            centre.IsVisible() && centre.HasCentre() && Distance2(centre.GetCentre(), c) < tolerance * tolerance;
        if (!centreNear)
            view->DrawMarker(c, 3, rotating ? kHandleBlue : black, false, false, 0);
    }
}
