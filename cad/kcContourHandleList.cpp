/*
 * Turns a contour's spans into handles for nodes, control points and span middles, and turns moved
 * handles and edit commands back into contour changes. Build makes the handles in contour order,
 * each holding its span's position. Moved handles are written by ApplyHandles either to the
 * working contour or to the shadow, a copy cloned on demand. Commands that change the span list
 * edit the working contour directly and then call Invalidate, which destroys the handles and the
 * shadow, so Build must run before handles are used again. Keys and menu commands share the same
 * editing methods and push their undo record before the edit.
 */
#include "cad/kcContourHandleList.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

#include "cad/IKorvaneCadDocument.h"
#include "cad/kcCadContour.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectList.h"
#include "cad/umVectorUndoRedoState.h"
#include "foundation/ge/geBox.h"
#include "foundation/services/AppMainWindow.h"
#include "foundation/services/utPopupMenu.h"
#include "geometry/kdLineSpan.h"
#include "geometry/kdSpan.h"

CALVORA_IMPLEMENT_DYNAMIC(kcContourHandle, kcHandle)
CALVORA_IMPLEMENT_DYNAMIC(kcContourHandleList, kcHandleList)

namespace {

// Undo record names.
constexpr int kNameSmooth = 290;
constexpr int kNameDeleteNode = 291;
constexpr int kNameCut = 292;
constexpr int kNameCutObject = 293;
constexpr int kNameInsertNode = 294;
constexpr int kNameDeleteSpan = 295;
constexpr int kNameToBezier = 296;
constexpr int kNameToLine = 297;
constexpr int kNameToArc = 298;
constexpr int kNameMoveHandles = 299;
constexpr int kNameStartPoint = 358;
constexpr int kNameNodeProperties = 499;

// Menus and their commands.
constexpr int kMenuSpan = 142;
constexpr int kMenuNode = 317;
constexpr int kMenuSpanReduced = 635;
constexpr int kMenuNodeReduced = 636;
constexpr int kCmdToLine = 32811;
constexpr int kCmdToArc = 32812;
constexpr int kCmdToBezier = 32813;
constexpr int kCmdInsertNode = 32990;
constexpr int kCmdDeleteNode = 33051;
constexpr int kCmdSmooth = 33052;
constexpr int kCmdCutNode = 33053;
constexpr int kCmdStartPoint = 33070;
constexpr int kCmdCutSpan = 33072;
constexpr int kCmdDeleteSpan = 33073;
constexpr int kCmdCloseBezier = 33095; // close modes 1, 0, 2
constexpr int kCmdCloseLine = 33096;
constexpr int kCmdCloseMoveEnds = 33097;
constexpr int kCmdLeaveNodeEditing = 33098;
constexpr int kCmdNodeEditing = 33076;
constexpr int kCmdNodeProperties = 33140;

// Red is the low byte of these values: 0x00787814 holds 0x14 = 20 for red and 0x78 = 120 for both
// green and blue.
constexpr uint32_t kOutline = 0x00787814;      // RGB(20, 120, 120)
constexpr uint32_t kCornerNode = 0x00000000;   // black
constexpr uint32_t kSmoothNode = 0x00DC0000;   // RGB(0, 0, 220)
constexpr uint32_t kStraightMiddle = 0xC8C8C8; // RGB(200, 200, 200)
constexpr uint32_t kStartMarker = 0x0000DC00;  // RGB(0, 220, 0)

// A selected control point or middle this close to a node of its span makes the node selected
// (several-node edits).
constexpr double kNodeMatch = 0.00001;

gePoint2 XY(const gePoint3& p) { return {p.x, p.y}; }

bool IsBezier(const kdSpan* span) { return span && span->GetType() == kdSpan::TypeBezier; }
bool IsLineOrBezier(const kdSpan* span)
{
    return span && (span->GetType() == kdSpan::TypeLine || span->GetType() == kdSpan::TypeBezier);
}

// A zero vector comes back unchanged instead of being divided by zero, so callers that need a real
// direction test the length themselves.
gePoint2 Unit(const gePoint2& v)
{
    const double length = v.length();
    return length > 0.0 ? v / length : v;
}

kcNodePropertiesOpener& NodePropertiesOpener()
{
    // A function-local static is built at its first use, so an opener can be installed during
    // another file's static initialisation, whatever the order.
    static kcNodePropertiesOpener opener;
    return opener;
}

IKorvaneCadDocument* Document() { return GetActiveCadDocument(); }

kcCadLayerManager* Layers()
{
    IKorvaneCadDocument* document = Document();
    return document ? document->GetLayerManager() : nullptr;
}

// The selection holds one open vector that is not a single line (the close commands).
bool SelectionIsOneOpenCurve()
{
    IKorvaneCadDocument* document = Document();
    const kcCadObjectList* selection = document ? document->GetSelectionObjects() : nullptr;
    if (!selection || selection->GetCount() != 1)
        return false;
    auto* vector = dynamic_cast<kcCadContour*>(selection->GetHead());
    if (!vector || vector->IsEmpty() || vector->IsClosed())
        return false;
    // IsEmpty was tested above, so there is a first span to ask. One curved span passes, since its
    // ends can be joined into a closed shape, while one straight span does not.
    return !(vector->GetSpanCount() == 1 && vector->GetContour()->FirstSpan()->IsStraight());
}

utPixelPoint MenuPoint(const utPixelPoint& pixel) { return {pixel.x + 2, pixel.y + 2}; }

} // namespace

kcNodePropertiesOpener InstallNodePropertiesOpener(kcNodePropertiesOpener opener)
{
    // The opener that was in place is handed back so that the caller can restore it. With an empty
    // one installed, ShowProperties returns false before it touches the node.
    return std::exchange(NodePropertiesOpener(), std::move(opener));
}

// -- kcContourHandle

void kcContourHandle::Draw(IKorvaneGraphicsView* view, bool xorMode)
{
    // Unselected straight middles and unselected nodes get their own small markers here; selected
    // handles, control points and arc middles fall through to the base drawing. An unselected
    // straight middle is left out of the xor pass altogether.
    if (kind == StraightMiddle) {
        if (xorMode)
            return;
        if (!selected) {
            view->DrawMarker(position, 2, kStraightMiddle, false, false, kStraightMiddle);
            return;
        }
    } else if (IsNode() && !selected) {
        const uint32_t colour = smooth ? kSmoothNode : kCornerNode;
        view->DrawMarker(position, 3, colour, xorMode, true, colour);
        return;
    }
    kcHandle::Draw(view, xorMode);
}

void kcContourHandle::MoveBy(double dx, double dy, bool severalSelected, kcHandleList* list)
{
    // The base call moves this handle. What follows keeps the neighbours consistent when a smooth
    // handle is moved on its own; with several selected, each one just takes the same offset.
    kcHandle::MoveBy(dx, dy, severalSelected, list);
    auto* contourList = dynamic_cast<kcContourHandleList*>(list);
    if (severalSelected || !smooth || !contourList)
        return;
    if (IsControlPoint()) {
        // The node is after a second control point, before a first one; its other control point
        // turns to stay on the line through the node.
        const bool second = kind == SecondControlPoint;
        kcContourHandle* node = second ? contourList->NextHandle(this) : contourList->PreviousHandle(this);
        kcContourHandle* other = nullptr;
        if (node && node->IsNode())
            other = second ? contourList->NextHandle(node) : contourList->PreviousHandle(node);
        const Kind otherKind = second ? FirstControlPoint : SecondControlPoint;
        if (!other || other->kind != otherKind)
            return;
        // The node has become a corner since the control points were flagged, so the flags on both
        // are dropped and the opposite point is not turned.
        if (!node->smooth) {
            smooth = false;
            other->smooth = false;
            return;
        }
        // The opposite control point keeps the length it had when positions were last saved and
        // only turns. With the node at (0, 0), this point dragged to (3, 4) and a saved length of
        // 10, the direction is (-0.6, -0.8) and the other point lands at (-6, -8). If this point
        // is dragged exactly onto its node there is no direction, and the other stays put.
        const gePoint2 direction = node->position - position;
        const double distance = (other->savedPosition - node->position).length();
        if (direction.lengthSquared() > 0.0)
            other->position = node->position + Unit(direction) * distance;
    } else if (kind == InnerNode) {
        // The node moves without its control points here, so the tangents on its two sides no
        // longer line up and the smooth flags would be wrong.
        smooth = false;
        if (kcContourHandle* before = contourList->PreviousHandle(this))
            before->smooth = false;
        if (kcContourHandle* after = contourList->NextHandle(this))
            after->smooth = false;
    }
}

// The flag is set first, then the list is told, because selecting a node may carry over to the
// control points beside it.
void kcContourHandle::SetSelected(bool on, kcHandleList* list, bool neighbours)
{
    selected = on;
    if (!list)
        return;
    if (auto* contourList = dynamic_cast<kcContourHandleList*>(list))
        contourList->OnHandleSelected(this, on, neighbours);
}

bool kcContourHandle::IsSmoothable(const kcContourHandleList* list) const
{
    // The handle order decides: before a node stands the second control point of a Bezier span or
    // the middle of a straight one, after it a first control point or a straight middle. A node is
    // its direct neighbour when the span between them has no control point. An arc middle on
    // either side rules smoothing out, and so does the missing neighbour at an end of an open
    // contour.
    const kcContourHandle* before = list->PreviousHandle(this);
    const kcContourHandle* after = list->NextHandle(this);
    if (!before || !after)
        return false;
    const bool beforeOk = before->IsNode() || before->kind == SecondControlPoint || before->kind == StraightMiddle;
    const bool afterOk = after->IsNode() || after->kind == FirstControlPoint || after->kind == StraightMiddle;
    return beforeOk && afterOk;
}

bool kcContourHandle::ToggleSmooth(IKorvaneGraphicsView* view, kcContourHandleList* list, bool bothCurves)
{
    if (!IsNode())
        return false;
    // Turning smooth off changes flags only; the control points keep their places until one of
    // them is dragged.
    if (smooth) {
        smooth = false;
        if (kcContourHandle* before = list->PreviousHandle(this); before && before->kind == SecondControlPoint)
            before->smooth = false;
        if (kcContourHandle* after = list->NextHandle(this); after && after->kind == FirstControlPoint)
            after->smooth = false;
        if (view)
            view->Redraw();
        return true;
    }
    // MakeSmooth may build the list again: this handle is not to be used after it.
    kcContourHandle* node = list->MakeSmooth(this, bothCurves, view, false);
    if (!node)
        return false;
    // MakeSmooth moved handles but did not write their new places to the spans. Both contours are
    // written before SavePositions, because ApplyHandles skips every handle that does not count as
    // moved.
    list->ApplyHandles(false);
    list->ApplyHandles(true);
    list->SavePositions();
    kcContourHandle* before = list->PreviousHandle(node);
    kcContourHandle* after = list->NextHandle(node);
    // The flags need a control point on both sides. A node aligned to a straight span has only
    // one, so it stays unflagged although its curve now runs on from the line.
    if (before && after && before->kind == SecondControlPoint && after->kind == FirstControlPoint) {
        node->smooth = true;
        before->smooth = true;
        after->smooth = true;
    }
    if (view)
        view->Redraw();
    return true;
}

bool kcContourHandle::ShowProperties(IKorvaneGraphicsView* view, kcContourHandleList* list)
{
    if (!IsNode() || !NodePropertiesOpener())
        return false;
    kcNodePropertiesValues values;
    // With several nodes selected there is no single position to show, so the values are taken as
    // an offset for all of them; for one node they start as its absolute position.
    values.several = list->HasSeveralSelected();
    values.absolute = !values.several;
    if (!values.several) {
        values.x = position.x;
        values.y = position.y;
    }
    // Cancelled dialogs and values that are not finite are turned away before the undo record is
    // pushed, so they leave no trace.
    if (!NodePropertiesOpener()(values) || !std::isfinite(values.x) || !std::isfinite(values.y))
        return false;
    list->PushRecord(kNameNodeProperties);
    // With several nodes selected the absolute flag is ignored. For one node a relative entry
    // counts from the saved position: saved at (10, 5) with values (2, 3), it goes to (12, 8).
    if (values.absolute && !values.several) {
        position = {values.x, values.y};
    } else if (values.several) {
        list->MoveSelectedBy(values.x, values.y);
    } else {
        position = {savedPosition.x + values.x, savedPosition.y + values.y};
    }
    list->ApplyHandles(false);
    list->ApplyHandles(true);
    list->SavePositions();
    if (kcCadObject* object = list->GetObject())
        object->InvalidateExtents();
    if (view)
        view->Redraw();
    return true;
}

bool kcContourHandle::OnKey(kcHandleList* handles, IKorvaneGraphicsView* view, int key, uint32_t flags)
{
    auto* list = dynamic_cast<kcContourHandleList*>(handles);
    kcCadContour* vector = list ? list->GetVector() : nullptr;
    if (!vector || IsControlPoint())
        return false;
    const bool full = vector->CanCutNodes();
    switch (key) {
    case 'C': {
        if (!full)
            return false;
        // The batch joins the record of the cut vector and the record of the new piece into one
        // undo step. The modify record goes in first because it has to see the vector before the
        // cut.
        kcContourHandleList::PushBatch(kNameCut, true);
        list->PushRecord(kNameCut);
        bool changed = false;
        // A successful cut destroys the handles, this one included, so only locals and parameters
        // may be used from here on. The same holds for the delete, insert and start point commands
        // below.
        kcCadContour* piece = list->CutAtNode(this, Layers(), &changed);
        if (piece && Document())
            Document()->AddUndoState(std::make_unique<umVectorCreateState>(kNameCutObject, piece));
        kcContourHandleList::PushBatch(kNameCut, false);
        return changed;
    }
    case 'D':
        if (!IsNode())
            return false;
        list->PushRecord(kNameDeleteNode);
        return list->DeleteNode(this);
    case 'I':
        if (!IsInsertPoint() || !full)
            return false;
        list->PushRecord(kNameInsertNode);
        return list->InsertNodeAtMiddle(this);
    // On a closed contour any node can become the start. On an open one only the last node can,
    // which SetStartPoint does by reversing the direction.
    case 'P':
        if (!IsNode() || !full || (!list->GetContour()->IsClosed() && kind != LastNode))
            return false;
        list->PushRecord(kNameStartPoint);
        return list->SetStartPoint(this);
    case 'S': {
        if (!IsNode())
            return false;
        // MakeSmooth pushes a further record for each line it converts, hence the batch. Control
        // asks for smoothing against a straight neighbour as it stands; without it, a line beside
        // a Bezier is converted first. The handle may be gone after ToggleSmooth, so only the
        // local vector is used to announce the change.
        kcContourHandleList::PushBatch(kNameSmooth, true);
        list->PushRecord(kNameSmooth);
        const bool changed = ToggleSmooth(view, list, (flags & kHandleControl) == 0);
        kcContourHandleList::PushBatch(kNameSmooth, false);
        if (changed)
            vector->OnNodesChanged();
        return changed;
    }
    case 'X': return ShowProperties(view, list);
    default: return false;
    }
}

bool kcContourHandle::ShowContextMenu(kcHandleList* handles, IKorvaneGraphicsView* view, uint32_t flags,
                                      const utPixelPoint& pixel, const gePoint2&)
{
    auto* list = dynamic_cast<kcContourHandleList*>(handles);
    kcCadContour* vector = list ? list->GetVector() : nullptr;
    if (!vector || IsControlPoint())
        return false;
    const bool full = vector->CanEditSpans();
    utPopupMenuState state;
    if (smooth)
        state.checked.push_back(kCmdSmooth);
    if (!IsSmoothable(list))
        state.greyed.push_back(kCmdSmooth);
    // A middle can only take a new node or a cut, while a node cannot take an insertion, so each
    // kind greys out the commands that belong to the other.
    if (IsInsertPoint())
        state.greyed.insert(state.greyed.end(), {kCmdSmooth, kCmdDeleteNode, kCmdStartPoint, kCmdNodeProperties});
    else
        state.greyed.push_back(kCmdInsertNode);
    if (!list->GetContour()->IsClosed() && kind != LastNode)
        state.greyed.push_back(kCmdStartPoint);
    if (!SelectionIsOneOpenCurve())
        state.greyed.insert(state.greyed.end(), {kCmdCloseBezier, kCmdCloseLine, kCmdCloseMoveEnds});
    const int command = TrackPopupMenu(full ? kMenuNode : kMenuNodeReduced, MenuPoint(pixel), state);
    // 0 means nothing was chosen. A greyed command is refused here as well, so the edits below do
    // not depend on the menu having blocked it.
    if (command == 0 || std::find(state.greyed.begin(), state.greyed.end(), command) != state.greyed.end())
        return false;
    switch (command) {
    case kCmdInsertNode: return OnKey(list, view, 'I', flags);
    case kCmdDeleteNode: list->PushRecord(kNameMoveHandles); return list->DeleteNode(this);
    case kCmdSmooth: return OnKey(list, view, 'S', flags);
    case kCmdCutNode: return OnKey(list, view, 'C', flags);
    case kCmdStartPoint: return OnKey(list, view, 'P', flags);
    case kCmdCloseBezier:
    case kCmdCloseLine:
    case kCmdCloseMoveEnds:
        if (!full)
            return false;
        // Closing is carried out by the main window, not by this list, so the list lets go of its
        // object once the command is posted.
        PostMainWindowCommand(command);
        list->Detach();
        return true;
    case kCmdLeaveNodeEditing: PostMainWindowCommand(kCmdNodeEditing); return false;
    case kCmdNodeProperties: return ShowProperties(view, list);
    default: return false;
    }
}

// -- kcContourHandleList

kcContourHandleList::kcContourHandleList(kcCadObject* object, kdContour* contour)
    : kcHandleList(object), m_contour(contour)
{
    Build();
}

kcContourHandleList::~kcContourHandleList() = default;

kcCadContour* kcContourHandleList::GetVector() const { return dynamic_cast<kcCadContour*>(GetObject()); }

// The base drops its handles before the block that stores them is cleared. Every kcContourHandle
// pointer held elsewhere is dead after this call. The stale mark stops GetShadow from cloning
// until Build has run again.
void kcContourHandleList::Invalidate()
{
    DeleteHandles();
    m_handles.clear();
    m_shadow.reset();
    m_shadowSpans.clear();
    m_stale = true;
}

void kcContourHandleList::Build()
{
    Invalidate();
    if (!m_contour || m_contour->IsEmpty())
        return;
    // An empty or absent contour returned above and leaves the list stale, so the handles and the
    // stale mark always agree.
    m_stale = false;
    m_closed = m_contour->IsClosed();
    const kdContour::SpanList& spans = m_contour->GetSpanList();
    // At most a node and two control points a span, and the last node: one block for all.
    m_handles.reserve(3 * static_cast<size_t>(m_contour->GetSpanCount()) + 1);
    m_curves = false;
    int32_t index = 0;
    // Neighbour lookups depend on this order: each span's node, then its control points or middle.
    // An open contour made of a line and then a Bezier gives first node, straight middle, inner
    // node, first and second control point and last node, six handles in all.
    for (auto it = spans.begin(); it != spans.end(); ++it, ++index) {
        const kdSpan* span = *it;
        const gePoint2 start = XY(span->GetStart());
        m_handles.emplace_back(start, index, index == 0 ? kcContourHandle::FirstNode : kcContourHandle::InnerNode, it);
        const int type = span->GetType();
        if (type == kdSpan::TypeLine) {
            // The plain line's control point, its middle, without the call.
            m_handles.emplace_back((start + XY(span->GetEnd())) * 0.5, index, kcContourHandle::StraightMiddle, it);
        } else if (type == kdSpan::TypeBezier) {
            m_handles.emplace_back(span->GetControlPoint(0), index, kcContourHandle::FirstControlPoint, it);
            m_handles.emplace_back(span->GetControlPoint(1), index, kcContourHandle::SecondControlPoint, it);
            m_curves = true;
        } else if (span->GetControlPointCount() > 0) {
            const auto middle = span->IsArc() ? kcContourHandle::ArcMiddle : kcContourHandle::StraightMiddle;
            m_handles.emplace_back(span->GetControlPoint(0), index, middle, it);
        }
    }
    // A closed contour ends at its first node, so it gets no last node. On an open one the last
    // node holds the tail span, and its index equals the span count, one more than that of the
    // last span.
    if (!m_closed)
        m_handles.emplace_back(XY(m_contour->EndPoint()), index, kcContourHandle::LastNode, m_contour->TailPosition());
    // The base is given the finished block, so m_handles must not grow afterwards; a reallocation
    // would move the handles away from the addresses in use.
    SetHandleBlock(m_handles);
    // Only a node between two Bezier spans can be smooth.
    if (m_curves)
        UpdateSmoothFlags();
}

kdContour* kcContourHandleList::GetShadow() const
{
    // The copy is made when first asked for, so a list that is never dragged does not pay for it.
    // The clone has its own span list in which the working positions mean nothing; m_shadowSpans
    // maps a span's index to its position there.
    if (!m_shadow && !m_stale && m_contour && !m_contour->IsEmpty()) {
        m_shadow = m_contour->Clone();
        m_shadowSpans.clear();
        if (m_shadow) {
            m_shadowSpans.reserve(static_cast<size_t>(m_shadow->GetSpanCount()));
            const kdContour::SpanList& spans = m_shadow->GetSpanList();
            for (auto it = spans.begin(); it != spans.end(); ++it)
                m_shadowSpans.push_back(it);
        }
    }
    return m_shadow.get();
}

kdContour::Position kcContourHandleList::ShadowSpan(const kcContourHandle& handle) const
{
    const kdContour* shadow = GetShadow();
    if (!shadow)
        return {};
    // The last node's index lies one past the table, so it is taken from the tail directly. Other
    // indices outside the table give NoPosition, which the callers treat as nothing to edit.
    if (handle.kind == kcContourHandle::LastNode)
        return shadow->TailPosition();
    if (handle.index < 0 || static_cast<size_t>(handle.index) >= m_shadowSpans.size())
        return shadow->NoPosition();
    return m_shadowSpans[static_cast<size_t>(handle.index)];
}

void kcContourHandleList::RestorePositions()
{
    kcHandleList::RestorePositions();
    // The drag's positions were written into the shadow: the next one starts from a new copy.
    m_shadow.reset();
    m_shadowSpans.clear();
}

void kcContourHandleList::ApplyHandles(bool toShadow)
{
    // Only moved handles are written, each to the span ends or control points it stands for. A
    // node is shared by two spans, so both ends have to be set or the contour would come apart
    // there.
    kdContour* contour = toShadow ? GetShadow() : m_contour;
    if (!contour || contour->IsEmpty())
        return;
    // Whether a moved arc middle is the one selected handle, looked up at the first arc met.
    const kcHandle* single = nullptr;
    bool singleKnown = false;
    for (size_t i = 0; i < GetCount(); ++i) {
        kcContourHandle* handle = ContourHandleAt(static_cast<int>(i));
        if (!handle->HasMoved())
            continue;
        const kdContour::Position position = toShadow ? ShadowSpan(*handle) : handle->span;
        if (position == contour->NoPosition())
            continue;
        kdSpan* span = *position;
        switch (handle->kind) {
        case kcContourHandle::FirstNode:
            // On a closed contour the first node is also where the last span ends.
            span->SetStart2D(handle->position);
            if (m_closed)
                contour->LastSpan()->SetEnd2D(handle->position);
            break;
        case kcContourHandle::InnerNode:
            span->SetStart2D(handle->position);
            (*std::prev(position))->SetEnd2D(handle->position);
            break;
        case kcContourHandle::LastNode: span->SetEnd2D(handle->position); break;
        case kcContourHandle::FirstControlPoint: span->SetControlPoint(0, handle->position); break;
        case kcContourHandle::SecondControlPoint: span->SetControlPoint(1, handle->position); break;
        case kcContourHandle::ArcMiddle:
            // Moved with other handles the arc keeps to its ends.
            if (!singleKnown) {
                single = SoleSelected();
                singleKnown = true;
            }
            // The arc may not pass exactly through the point asked for, so the handle takes the
            // control point the span reports afterwards.
            if (handle == single) {
                span->SetControlPoint(0, handle->position);
                handle->position = span->GetControlPoint(0);
            }
            break;
        default: break;
        }
    }
    // The spans were edited behind the contour's back, so its cached values have to go. Middles
    // are refreshed only for the working contour, because handle->span points there and not into
    // the shadow.
    contour->InvalidateCaches();
    if (!toShadow)
        RefreshMiddleHandles();
}

void kcContourHandleList::RefreshMiddleHandles()
{
    for (size_t i = 0; i < GetCount(); ++i) {
        kcContourHandle* handle = ContourHandleAt(static_cast<int>(i));
        // A middle is derived from its span, so it follows when a node moves. A straight middle
        // that was itself dragged changed no span and returns to its place here.
        if (handle->IsInsertPoint())
            handle->position = (*handle->span)->GetControlPoint(0);
    }
}

void kcContourHandleList::SavePositions() { kcHandleList::SavePositions(); }

// A closed contour wraps round: the handle before its first node is the last one, which for a
// closing Bezier is that span's second control point. On an open contour the first handle has none
// before it. NextHandle mirrors this at the other end.
kcContourHandle* kcContourHandleList::PreviousHandle(const kcHandle* handle) const
{
    const int at = IndexOf(handle);
    if (at < 0)
        return nullptr;
    if (at > 0)
        return ContourHandleAt(at - 1);
    return m_closed ? ContourHandleAt(static_cast<int>(GetCount()) - 1) : nullptr;
}

kcContourHandle* kcContourHandleList::NextHandle(const kcHandle* handle) const
{
    const int at = IndexOf(handle);
    if (at < 0)
        return nullptr;
    if (static_cast<size_t>(at) + 1 < GetCount())
        return ContourHandleAt(at + 1);
    return m_closed ? ContourHandleAt(0) : nullptr;
}

// Success does not mean that both spans exist: at an end of an open contour one of them is null,
// and callers must test for it. The working flag picks the edited contour, otherwise the shadow is
// used.
bool kcContourHandleList::AdjacentSpans(const kcContourHandle* node, kdSpan*& previous, kdSpan*& next,
                                        bool working) const
{
    previous = next = nullptr;
    const kdContour* contour = working ? m_contour : GetShadow();
    if (!node || !node->IsNode() || !contour || contour->IsEmpty())
        return false;
    const kdContour::Position position = working ? node->span : ShadowSpan(*node);
    if (position == contour->NoPosition())
        return false;
    if (node->kind == kcContourHandle::LastNode) {
        previous = *position;
        return true;
    }
    next = *position;
    // At the head, the span before is the last one if the contour is closed. A closed contour of a
    // single span therefore gives the same span as previous and next.
    if (position != contour->HeadPosition())
        previous = *std::prev(position);
    else if (m_closed)
        previous = contour->LastSpan();
    return true;
}

bool kcContourHandleList::IsSmooth(const kcContourHandle* node) const
{
    kdSpan* previous = nullptr;
    kdSpan* next = nullptr;
    if (!AdjacentSpans(node, previous, next, true) || !IsBezier(previous) || !IsBezier(next))
        return false;
    // For unit tangents the squared length of the sum is 2 + 2 cos(angle). The limit is 1.9999
    // squared, so the cosine must exceed about 0.9998 and the two directions may differ by a
    // little over one degree.
    const gePoint2 sum = previous->GetEndTangent(true) + next->GetStartTangent(true);
    return sum.lengthSquared() > 3.99960001;
}

void kcContourHandleList::UpdateSmoothFlags()
{
    for (size_t i = 0; i < GetCount(); ++i)
        ContourHandleAt(static_cast<int>(i))->smooth = false;
    // All flags are cleared in a pass of their own, because a smooth node also marks the handle
    // after it; clearing during this walk would wipe that mark again.
    for (size_t i = 0; i < GetCount(); ++i) {
        kcContourHandle* node = ContourHandleAt(static_cast<int>(i));
        if (!node->IsNode() || !IsSmooth(node))
            continue;
        node->smooth = true;
        if (kcContourHandle* before = PreviousHandle(node);
            before && before->kind == kcContourHandle::SecondControlPoint)
            before->smooth = true;
        if (kcContourHandle* after = NextHandle(node); after && after->kind == kcContourHandle::FirstControlPoint)
            after->smooth = true;
    }
}

void kcContourHandleList::OnHandleSelected(kcHandle* handle, bool on, bool neighbours)
{
    auto* node = dynamic_cast<kcContourHandle*>(handle);
    // A node takes its adjoining control points with it, so that moving the node carries the shape
    // of the curve along. They are set directly and not through SetSelected, so nothing further is
    // triggered.
    if (!node || !node->IsNode() || !neighbours)
        return;
    if (kcContourHandle* before = PreviousHandle(node); before && before->kind == kcContourHandle::SecondControlPoint)
        before->selected = on;
    if (kcContourHandle* after = NextHandle(node); after && after->kind == kcContourHandle::FirstControlPoint)
        after->selected = on;
}

void kcContourHandleList::DrawAll(IKorvaneGraphicsView* view, bool xorMode)
{
    kcHandleList::DrawAll(view, xorMode);
    view->SetPen(kOutline, false, false);
    if (m_curves) {
        // Neighbours by index: a lookup of each handle's place would make a frame quadratic.
        const int count = static_cast<int>(GetCount());
        for (int i = 0; i < count; ++i) {
            kcContourHandle* handle = ContourHandleAt(i);
            kcContourHandle* node = nullptr;
            // Build puts a first control point straight after its node, so i - 1 is never below 0
            // here.
            if (handle->kind == kcContourHandle::FirstControlPoint)
                node = ContourHandleAt(i - 1);
            else if (handle->kind == kcContourHandle::SecondControlPoint)
                node =
                    i + 1 < count ? ContourHandleAt(i + 1) : ContourHandleAt(0); // after the last span: the first node
            if (!node)
                continue;
            const gePoint2 line[2] = {handle->position, node->position};
            view->DrawPolyline(line, 2, xorMode);
        }
    }
    // Drawn after the other handles so that the green start marker covers the first node's own
    // one. A selected first node keeps its selected look.
    if (kcHandle* first = HandleAt(0); first && !xorMode && !first->selected)
        view->DrawMarker(first->position, 3, kStartMarker, false, true, kStartMarker);
}

void kcContourHandleList::PushRecord(int name)
{
    IKorvaneCadDocument* document = Document();
    kcCadObject* object = GetObject();
    if (!document || !object)
        return;
    // This has to run before the edit, since the state is meant to hold the vector as it was. A
    // list with a record maker chooses its own kind of state; with no document or object, the edit
    // goes ahead without a record.
    document->AddUndoState(m_recordMaker ? m_recordMaker(name, object)
                                         : std::make_unique<umVectorModifyState>(name, object));
}

// Begin and end must come in pairs under one name, so no path may return between them without
// pushing the end.
void kcContourHandleList::PushBatch(int name, bool begin)
{
    if (IKorvaneCadDocument* document = Document())
        document->AddUndoState(std::make_unique<umBatchUndoRedoState>(name, begin));
}

// Aligns the control points at the node and returns the node to go on with, which is a new handle
// if spans were converted, or null when nothing can be smoothed. Alignment only moves handles; the
// caller writes them to the contours with ApplyHandles.
kcContourHandle* kcContourHandleList::MakeSmooth(kcContourHandle* node, bool bothCurves, IKorvaneGraphicsView* view,
                                                 bool noConversion)
{
    kdSpan* previous = nullptr;
    kdSpan* next = nullptr;
    if (!AdjacentSpans(node, previous, next, true))
        return nullptr;
    const bool previousBezier = IsBezier(previous);
    const bool nextBezier = IsBezier(next);
    if (previous && next && (bothCurves ? previousBezier && nextBezier : previousBezier || nextBezier)) {
        kcContourHandle* before = previousBezier ? PreviousHandle(node) : nullptr;
        kcContourHandle* after = nextBezier ? NextHandle(node) : nullptr;
        const gePoint2 at = node->position;
        // A Bezier side gives its direction through its control point, a straight side through its
        // end tangent. A control point lying on the node gives no direction, so smoothing is
        // refused.
        const gePoint2 incoming = before ? at - before->position : previous->GetEndTangent(false);
        const gePoint2 outgoing = after ? after->position - at : next->GetStartTangent(false);
        if (incoming.length() < 1e-11 || outgoing.length() < 1e-11)
            return nullptr;
        // The shared tangent halves the angle between the two directions. With the node at (10, 0)
        // and control points at (6, 0) and (10, 3), the directions (1, 0) and (0, 1) give (0.71,
        // 0.71), and the points move to about (7.17, -2.83) and (12.12, 2.12), still 4 and 3 away
        // from the node.
        gePoint2 common = Unit(incoming) + Unit(outgoing);
        // Opposite directions cancel out, as at a cusp, so the tangent is taken at right angles to
        // them.
        if (common.length() < 1e-14)
            Unit(outgoing).perpendicular(common);
        common = Unit(common);
        // A side that is not a Bezier cannot turn, so its own direction becomes the tangent and
        // only the control point on the other side moves.
        if (!previousBezier)
            common = Unit(incoming);
        if (!nextBezier)
            common = Unit(outgoing);
        if (before) {
            before->position = at - common * (at - before->position).length();
            before->smooth = true;
        }
        if (after) {
            after->position = at + common * (after->position - at).length();
            after->smooth = true;
        }
        return node;
    }
    kcCadContour* vector = GetVector();
    // A null span fails IsLineOrBezier, so the end nodes of an open contour stop here.
    if (noConversion || !IsLineOrBezier(previous) || !IsLineOrBezier(next) || !vector || !vector->CanConvertSpans())
        return nullptr;
    const gePoint2 at = node->position;
    for (kdSpan* span : {previous, next}) {
        if (span->GetType() != kdSpan::TypeLine)
            continue;
        PushRecord(kNameToBezier);
        vector->ConvertSpanToBezier(m_contour->FindSpanPosition(span));
    }
    // Converted spans need new handles, which destroys the node passed in. Its position was copied
    // beforehand and is used to find the node in the new set.
    Build();
    kcHandle* found = FindNearest(at, 0.0001);
    auto* again = dynamic_cast<kcContourHandle*>(found);
    if (!again || !again->IsNode())
        return nullptr;
    // The second pass converts nothing: an object that refused the conversion leaves lines,
    // and converting again would never end.
    return MakeSmooth(again, bothCurves, view, true);
}

bool kcContourHandleList::InsertNodeAtMiddle(const kcContourHandle* handle, kdSpan** first, kdSpan** second)
{
    kcCadObject* object = GetObject();
    if (!handle || !handle->IsInsertPoint() || !object || !m_contour)
        return false;
    kdSpan* span = *handle->span;
    // The span must still have its middle where the handle shows it. If the handle has been moved
    // away, splitting at 0.5 would put the node somewhere else than the user sees.
    if ((span->GetControlPoint(0) - handle->position).length() > m_contour->GetTolerance())
        return false;
    // The object is asked before the contour is touched, so a refusal leaves both as they were.
    if (!object->CanInsertNode(span, 0.5) || !m_contour->SplitSpan(span, 0.5, false, first, second))
        return false;
    object->OnNodesChanged();
    object->InvalidateExtents();
    Invalidate();
    return true;
}

bool kcContourHandleList::SplitAtHit(const kcCadContourHitInfo& hit, bool restart, kdSpan** second)
{
    if (!hit.HasSpan() || !m_contour)
        return false;
    kcCadObject* object = GetObject();
    kdSpan* span = *hit.span;
    if (object && !object->CanInsertNode(span, hit.parameter))
        return false;
    // Restart is passed on only for a closed contour, where the new node can become the start.
    // OnNodesChanged is not called here; OnSpanKey does that after its edit.
    if (!m_contour->SplitSpan(span, hit.parameter, restart && m_contour->IsClosed(), nullptr, second))
        return false;
    if (object)
        object->InvalidateExtents();
    Invalidate();
    return true;
}

bool kcContourHandleList::DeleteNode(const kcContourHandle* node)
{
    kcCadObject* object = GetObject();
    kdSpan* previous = nullptr;
    kdSpan* next = nullptr;
    if (!object || !AdjacentSpans(node, previous, next, true))
        return false;
    bool done = false;
    // An inner node goes by merging the spans on its two sides. On a closed contour of one span
    // both sides are the same span, and there is nothing to merge.
    if (previous && next) {
        // A merge that would join a point to itself would leave a zero-length vector.
        if (previous != next && object->CanDeleteNode(previous, next) &&
            (XY(previous->GetStart()) - XY(next->GetEnd())).length() >= m_contour->GetTolerance())
            done = m_contour->MergeSpans(previous, next);
    } else if (m_contour->GetSpanCount() > 1 && object->CanDeleteNode(previous ? previous : next, nullptr)) {
        // At an end of an open contour the end span goes with its node: deleting A from A-B-C
        // leaves B-C. A lone span is kept, because removing it would empty the contour.
        done = next ? m_contour->DeleteFirstSpan() : m_contour->DeleteLastSpan();
    }
    if (!done)
        return false;
    object->InvalidateExtents();
    object->OnNodesChanged();
    Invalidate();
    return true;
}

// A null result does not mean failure: opening a closed contour yields no second piece either.
// Callers that need to know whether anything was edited must pass changed.
kcCadContour* kcContourHandleList::CutAtNode(const kcContourHandle* node, kcCadLayerManager* layers, bool* changed)
{
    if (changed)
        *changed = false;
    kcCadContour* vector = GetVector();
    if (!node || !vector || !m_contour || node->IsControlPoint())
        return nullptr;
    // The cut falls at the start of this span. The last node of an open contour starts no span, so
    // no piece can come from it.
    kdSpan* start = node->kind == kcContourHandle::LastNode ? nullptr : *node->span;
    // Cutting at a middle first makes a node there, and the second half becomes the span to cut
    // at. That split alone already counts as a change.
    if (node->IsInsertPoint()) {
        kdSpan* second = nullptr;
        if (!m_contour->SplitSpan(*node->span, 0.5, false, nullptr, &second))
            return nullptr;
        start = second;
        if (changed)
            *changed = true;
    }
    if (m_contour->IsClosed()) {
        // The start moves to the cut before the contour is forced open, so that the gap appears at
        // the chosen node and not at the old start.
        if (!start || !m_contour->SetStartSpan(start))
            return nullptr;
        m_contour->SetForcedOpen(true);
        vector->InvalidateExtents();
        vector->OnNodesChanged();
        Invalidate();
        if (changed)
            *changed = true;
        return nullptr;
    }
    kcCadContour* piece = nullptr;
    // Nothing lies before the first span, so a cut at the first node of an open contour splits
    // nothing off.
    if (start && start != m_contour->FirstSpan())
        piece = vector->SplitAtSpan(start, false, layers);
    if (piece || (changed && *changed)) {
        vector->InvalidateExtents();
        vector->OnNodesChanged();
        Invalidate();
        if (changed)
            *changed = true;
    }
    return piece;
}

bool kcContourHandleList::SetStartPoint(const kcContourHandle* node)
{
    kcCadContour* vector = GetVector();
    if (!node || !node->IsNode() || !vector || !m_contour)
        return false;
    const bool closed = m_contour->IsClosed();
    if (!closed && node->kind != kcContourHandle::LastNode)
        return false;
    // The tabs are remembered as points on the drawing and added again at the same points once the
    // start or direction has changed. If the contour refuses the change, the method returns before
    // the tabs are deleted.
    std::vector<gePoint2> tabs;
    vector->GetTabPoints(tabs);
    const bool done = closed ? m_contour->SetStartNearest(node->position) : m_contour->Reverse();
    if (!done)
        return false;
    vector->DeleteAllTabs();
    vector->AddTabsAtPoints(tabs, nullptr);
    vector->InvalidateExtents();
    vector->OnNodesChanged();
    Invalidate();
    return true;
}

bool kcContourHandleList::ConvertSpan(const kcCadContourHitInfo& hit, int name,
                                      const std::function<bool(kcCadContour&, kdContour::Position)>& convert)
{
    kcCadContour* vector = GetVector();
    if (!vector || !hit.HasSpan())
        return false;
    // The shared frame of the three conversions: record, convert, drop the handles. Extents and
    // OnNodesChanged are left to OnSpanKey.
    PushRecord(name);
    if (!convert(*vector, hit.span))
        return false;
    Invalidate();
    return true;
}

bool kcContourHandleList::ConvertSpanToBezier(const kcCadContourHitInfo& hit)
{
    // This conversion reports the new span's position instead of a bool, and a default position
    // stands for refusal.
    return ConvertSpan(hit, kNameToBezier, [](kcCadContour& vector, kdContour::Position span) {
        return vector.ConvertSpanToBezier(span) != kdContour::Position();
    });
}

bool kcContourHandleList::ConvertSpanToLine(const kcCadContourHitInfo& hit)
{
    return ConvertSpan(hit, kNameToLine,
                       [](kcCadContour& vector, kdContour::Position span) { return vector.ConvertSpanToLine(span); });
}

bool kcContourHandleList::ConvertSpanToArc(const kcCadContourHitInfo& hit)
{
    return ConvertSpan(hit, kNameToArc,
                       [](kcCadContour& vector, kdContour::Position span) { return vector.ConvertSpanToArc(span); });
}

kcContourHandle* kcContourHandleList::NearestControlPoint(const kcContourHandle* node) const
{
    if (!node || !node->IsNode() || !m_contour)
        return nullptr;
    kcContourHandle* best = nullptr;
    // Starting from the tolerance means a control point farther away than that is never returned.
    // With equal distances the one after the node wins, as it is tested last and the comparison
    // allows equality.
    double bestDistance = m_contour->GetTolerance();
    for (kcContourHandle* side : {PreviousHandle(node), NextHandle(node)}) {
        if (!side || !side->IsControlPoint())
            continue;
        const double distance = (side->position - node->position).length();
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = side;
        }
    }
    return best;
}

bool kcContourHandleList::OnSpanKey(const kCursorHitInfo* hitInfo, IKorvaneGraphicsView*, int key, uint32_t)
{
    auto* hit = dynamic_cast<const kcCadContourHitInfo*>(hitInfo);
    kcCadContour* vector = GetVector();
    if (!hit || !hit->HasSpan() || !vector || !m_contour)
        return false;
    bool changed = false;
    switch (key) {
    case 'A': changed = ConvertSpanToArc(*hit); break;
    case 'B': changed = ConvertSpanToBezier(*hit); break;
    case 'L': changed = ConvertSpanToLine(*hit); break;
    case 'I':
        PushRecord(kNameInsertNode);
        changed = SplitAtHit(*hit, false);
        break;
    case 'P': {
        if (!vector->CanCutNodes())
            return false;
        PushRecord(kNameStartPoint);
        changed = SplitAtHit(*hit, true);
        break;
    }
    case 'C': {
        if (!vector->CanCutNodes())
            return false;
        PushBatch(kNameCut, true);
        PushRecord(kNameCut);
        // Read before the split, because opening a closed contour and splitting an open one take
        // different paths afterwards.
        const bool closed = m_contour->IsClosed();
        kdSpan* second = nullptr;
        if (SplitAtHit(*hit, false, &second) && second) {
            changed = true;
            // The second half becomes the start before the contour is forced open, which places
            // the gap at the cut. An open contour gives up a piece instead, recorded inside the
            // same batch so that one undo joins it again.
            if (closed) {
                m_contour->SetStartSpan(second);
                m_contour->SetForcedOpen(true);
            } else if (kcCadContour* piece = vector->SplitAtSpan(second, false, Layers())) {
                if (IKorvaneCadDocument* document = Document())
                    document->AddUndoState(std::make_unique<umVectorCreateState>(kNameCutObject, piece));
            }
        }
        PushBatch(kNameCut, false);
        break;
    }
    case 'D': {
        if (!vector->CanEditSpans())
            return false;
        IKorvaneCadDocument* document = Document();
        if (m_contour->GetSpanCount() == 1) {
            // The only span: the whole object goes.
            kcCadLayerManager* layers = Layers();
            if (!document || !layers)
                return false;
            // The order matters: the undo state takes the vector while it is still in place, then
            // the selection and this list let go of it, and only then does the layer remove it.
            // The return skips the shared ending below, which would use the vector again.
            document->AddUndoState(std::make_unique<umVectorDeleteState>(kNameDeleteSpan, vector));
            document->RemoveFromSelection(vector);
            Detach();
            layers->RemoveObject(vector);
            return true;
        }
        PushBatch(kNameDeleteSpan, true);
        PushRecord(kNameDeleteSpan);
        kcCadContour* piece = vector->SplitAtSpan(*hit->span, true, Layers());
        // Deleting a span inside an open contour can leave two parts. The one split off gets its
        // own create record within the batch, so both come back in one undo.
        if (piece && document)
            document->AddUndoState(std::make_unique<umVectorCreateState>(kNameCutObject, piece));
        PushBatch(kNameDeleteSpan, false);
        changed = true;
        Invalidate();
        break;
    }
    default: return false;
    }
    if (changed) {
        // The conversions and SplitAtHit leave some or all of this to their caller, so it is done
        // once here for every key that changed something.
        vector->InvalidateExtents();
        vector->OnNodesChanged();
    }
    return changed;
}

bool kcContourHandleList::ShowSpanMenu(const kCursorHitInfo* hitInfo, IKorvaneGraphicsView* view, uint32_t flags,
                                       const utPixelPoint& pixel, const gePoint2&)
{
    auto* hit = dynamic_cast<const kcCadContourHitInfo*>(hitInfo);
    kcCadContour* vector = GetVector();
    if (!hit || !hit->HasSpan() || !vector)
        return false;
    const bool full = vector->CanEditSpans();
    const kdSpan* span = *hit->span;
    utPopupMenuState state;
    // The span's present type is greyed out, since converting it to itself would do nothing. The
    // chosen commands run through OnSpanKey, so the menu and the keys obey the same rules.
    if (span->GetType() == kdSpan::TypeBezier)
        state.greyed.push_back(kCmdToBezier);
    else if (span->IsArc())
        state.greyed.push_back(kCmdToArc);
    else if (span->IsStraight())
        state.greyed.push_back(kCmdToLine);
    if (full && !SelectionIsOneOpenCurve())
        state.greyed.insert(state.greyed.end(), {kCmdCloseBezier, kCmdCloseLine, kCmdCloseMoveEnds});
    const int command = TrackPopupMenu(full ? kMenuSpan : kMenuSpanReduced, MenuPoint(pixel), state);
    if (command == 0 || std::find(state.greyed.begin(), state.greyed.end(), command) != state.greyed.end())
        return false;
    switch (command) {
    case kCmdToLine: return OnSpanKey(hit, view, 'L', flags);
    case kCmdToArc: return OnSpanKey(hit, view, 'A', flags);
    case kCmdToBezier: return OnSpanKey(hit, view, 'B', flags);
    case kCmdInsertNode: return OnSpanKey(hit, view, 'I', flags);
    case kCmdCutSpan: return OnSpanKey(hit, view, 'C', flags);
    case kCmdDeleteSpan: return OnSpanKey(hit, view, 'D', flags);
    case kCmdCloseBezier:
    case kCmdCloseLine:
    case kCmdCloseMoveEnds:
        PostMainWindowCommand(command);
        Detach();
        return true;
    case kCmdLeaveNodeEditing: PostMainWindowCommand(kCmdNodeEditing); return false;
    default: return false;
    }
}

std::vector<char> kcContourHandleList::SelectedNodes() const
{
    const size_t spans = static_cast<size_t>(m_contour->GetSpanCount());
    // One flag more than there are spans, so that a walk can read selected[i] and selected[i + 1]
    // as the two ends of span i.
    std::vector<char> selected(spans + 1, 0);
    // On a closed contour of four spans, span 3 ends at node (3 + 1) % 4 = 0; on an open one it
    // ends at node 4.
    auto endNode = [&](size_t span) { return m_closed ? (span + 1) % spans : span + 1; };
    for (const kcContourHandle& handle : m_handles) {
        if (!handle.selected || handle.index < 0 || static_cast<size_t>(handle.index) >= spans)
            continue;
        const auto span = static_cast<size_t>(handle.index);
        if (handle.kind == kcContourHandle::LastNode) {
            selected[spans] = 1;
        } else if (handle.IsNode()) {
            selected[span] = 1;
        } else {
            // A control point or middle lying on a node of its span selects the node too.
            const kdSpan* own = *handle.span;
            if ((handle.position - XY(own->GetStart())).lengthSquared() <= kNodeMatch * kNodeMatch)
                selected[span] = 1;
            if ((handle.position - XY(own->GetEnd())).lengthSquared() <= kNodeMatch * kNodeMatch)
                selected[endNode(span)] = 1;
        }
    }
    // The extra flag repeats node 0, so the last span of a closed contour finds its end node
    // without a special case.
    if (m_closed)
        selected[spans] = selected[0];
    return selected;
}

// Deletes the selected nodes in a single walk over the spans, joining the neighbours by straight
// lines and straightening curves with both ends selected. No undo record is pushed here.
bool kcContourHandleList::DeleteSelectedNodes()
{
    kcCadObject* object = GetObject();
    if (!object || !GetVector() || !m_contour || m_contour->GetSpanCount() < 2 || GetCount() == 0)
        return false;
    // Node i starts span i; on an open contour node n ends the last span, on a closed one the
    // last span ends at node 0.
    const std::vector<char> selected = SelectedNodes();
    const double shortest = m_contour->GetTolerance();
    const bool closed = m_closed;
    bool changed = false;
    // The spans are edited in place, each with the span before it as this walk left it: a
    // merge replaces that span by a straight one and removes this one.
    kdContour::Position previous = m_contour->NoPosition();
    bool previousStartSelected = false;
    // The node the first span (as changed) ends at, for the seam of a closed contour.
    bool firstEndSelected = false;
    auto merge = [&](kdContour::Position& at, const kdSpan* span) {
        const gePoint3 from = (*previous)->GetStart();
        // A joined span shorter than the tolerance would have its ends on one point, so the merge
        // is refused and the node stays.
        if ((XY(from) - XY(span->GetEnd())).length() < shortest)
            return false;
        m_contour->ReplaceSpanAt(previous, std::make_unique<kdLineSpan>(from, span->GetEnd()));
        // The next position is taken before the removal, since the removed one cannot be stepped
        // from.
        const kdContour::Position next = std::next(at);
        m_contour->RemoveSpanAt(at);
        at = next;
        return true;
    };
    size_t index = 0;
    // The index counts the original nodes, also when spans have been removed, so it keeps matching
    // the flags. With lines A-B-C-D and B and C selected, B-C merges into A-B giving A-C, then C-D
    // merges into that and A-D remains.
    for (kdContour::Position at = m_contour->HeadPosition(); at != m_contour->NoPosition(); ++index) {
        const kdSpan* span = *at;
        const bool hasPrevious = previous != m_contour->NoPosition();
        const bool startSelected = selected[index] != 0;
        const bool endSelected = selected[index + 1] != 0;
        // The order of the cases decides what happens to a curve between two selected nodes: it is
        // merged if the span before also starts at a selected node, otherwise it is only
        // straightened and becomes the span before for the next step.
        if (hasPrevious && startSelected && previousStartSelected && endSelected && merge(at, span)) {
            changed = true;
        } else if (!span->IsStraight() && startSelected && endSelected) {
            m_contour->ReplaceSpanAt(at, std::make_unique<kdLineSpan>(span->GetStart(), span->GetEnd()));
            changed = true;
            previous = at++;
            previousStartSelected = startSelected;
        } else if (hasPrevious && startSelected && merge(at, span)) {
            changed = true;
        } else {
            previous = at++;
            previousStartSelected = startSelected;
            if (index == 0)
                firstEndSelected = endSelected;
            continue;
        }
        // A merge into the first span moves that span's end to the end of the span just removed,
        // so the flag has to follow.
        if (index == 0 || previous == m_contour->HeadPosition())
            firstEndSelected = endSelected;
    }
    // The walk cannot merge at node 0, as the first span has none before it. The seam is joined
    // here when node 0 and the nodes on both sides of it are selected. The new line takes the
    // place of the last span and the first is removed, so the contour then starts at the next
    // node.
    if (closed && m_contour->GetSpanCount() > 1 && previousStartSelected && selected[0] && firstEndSelected) {
        const kdContour::Position first = m_contour->HeadPosition();
        const gePoint3 from = (*previous)->GetStart();
        const gePoint3 to = (*first)->GetEnd();
        if ((XY(from) - XY(to)).length() >= shortest) {
            m_contour->ReplaceSpanAt(previous, std::make_unique<kdLineSpan>(from, to));
            m_contour->RemoveSpanAt(first);
            changed = true;
        }
    }
    // With nothing edited the handles still match the contour and stay usable.
    if (!changed)
        return false;
    m_contour->InvalidateCaches();
    object->InvalidateExtents();
    object->OnNodesChanged();
    Invalidate();
    return true;
}

bool kcContourHandleList::SmoothSelectedNodes()
{
    if (!m_contour || m_contour->GetSpanCount() < 2)
        return false;
    const std::vector<char> selected = SelectedNodes();
    const bool closed = m_contour->IsClosed();
    bool changed = false;
    bool aligned = false;
    // Smooth flags by node position: the handles go when a node is aligned.
    std::vector<kdContour::Position> positions;
    for (auto it = m_contour->HeadPosition(); it != m_contour->NoPosition(); ++it)
        positions.push_back(it);
    std::vector<kcContourHandle*> nodeHandles(positions.size(), nullptr);
    for (size_t i = 0; i < GetCount(); ++i) {
        kcContourHandle* handle = ContourHandleAt(static_cast<int>(i));
        if (handle->kind == kcContourHandle::FirstNode || handle->kind == kcContourHandle::InnerNode)
            if (handle->index >= 0 && static_cast<size_t>(handle->index) < nodeHandles.size())
                nodeHandles[handle->index] = handle;
    }
    for (size_t i = 0; i < positions.size(); ++i) {
        if (!selected[i])
            continue;
        // The first node of an open contour has a span on one side only, so there is no pair of
        // tangents to align.
        if (i == 0 && !closed)
            continue;
        const kdContour::Position before = i == 0 ? positions.back() : positions[i - 1];
        if (kcContourHandle* node = nodeHandles[i]; node && node->smooth) {
            // A node that is already smooth is switched back to a corner by its flag alone; the
            // curve keeps its shape.
            node->smooth = false;
            changed = true;
            continue;
        }
        if (!IsLineOrBezier(*before) || !IsLineOrBezier(*positions[i]))
            continue;
        if ((*before)->GetType() == kdSpan::TypeLine)
            m_contour->ConvertSpanToBezier(*before);
        if ((*positions[i])->GetType() == kdSpan::TypeLine)
            m_contour->ConvertSpanToBezier(*positions[i]);
        // The spans are read from their positions again, because a conversion may have put a new
        // span in the place of the old one.
        kdSpan* previous = *before;
        kdSpan* next = *positions[i];
        if (!IsBezier(previous) || !IsBezier(next))
            continue;
        // Set before the alignment, which may still be given up: a line may just have become a
        // Bezier, and that counts as a change too.
        changed = true;
        const gePoint2 at = XY(next->GetStart());
        const gePoint2 incoming = at - previous->GetControlPoint(1);
        const gePoint2 outgoing = next->GetControlPoint(0) - at;
        if (incoming.length() < 1e-8 || outgoing.length() < 1e-8)
            continue;
        // The same rule as in MakeSmooth, the halved angle with both lengths kept, but written
        // straight to the spans, so no ApplyHandles is needed.
        gePoint2 common = Unit(incoming) + Unit(outgoing);
        if (common.length() < 1e-15)
            Unit(outgoing).perpendicular(common);
        common = Unit(common);
        previous->SetControlPoint(1, at - common * incoming.length());
        next->SetControlPoint(0, at + common * outgoing.length());
        aligned = true;
    }
    if (!changed)
        return false;
    m_contour->InvalidateCaches();
    // Aligned spans have moved control points, so the handles must be built anew. Otherwise they
    // are kept, because a node switched back to a corner carries that only in its handle's flag.
    if (aligned) {
        if (kcCadObject* object = GetObject())
            object->InvalidateExtents();
        Invalidate();
    } else {
        // The spans may have become curves: the next drag's shadow is copied again.
        m_shadow.reset();
        m_shadowSpans.clear();
    }
    return true;
}
