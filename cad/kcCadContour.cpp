// kcCadContour: the object's overrides, drawing, hit and box tests, node editing, span
// conversion, copying and the archive form.
#include "cad/kcCadContour.h"

#include <new>

#include "cad/kcCadLayer.h"
#include "cad/kcContourHandleList.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdSpan.h"

// Wraps one owned geometry contour as a selectable, drawable object of the 2D drawing. Drawing and
// box selection flatten the contour to a polyline, usually in the view's shared point buffer, and
// work on those points, while hit testing walks the spans themselves. The extents are a copy of
// the contour's bounds, so a change of shape has to unset them, normally through
// InvalidateExtents, which also raises the revision. Node editing goes through a handle list:
// CreateHandleList builds it, DrawHandles shows its shadow copy during a drag and ApplyHandleEdit
// writes the result back.
CALVORA_IMPLEMENT_DYNAMIC(kcCadContourHitInfo, kCursorHitInfo)
CALVORA_IMPLEMENT_SERIAL(kcCadContour, kcCadObject, 1)

kcCadContourHitInfo::kcCadContourHitInfo(int32_t kind, kcCadObject* object, const gePoint2& hitPoint,
                                         const gePoint2& cursor)
    : kCursorHitInfo(kind, object, hitPoint, cursor)
{
}

kcCadContourHitInfo::~kcCadContourHitInfo() = default;

void kcCadContourHitInfo::ClearObject()
{
    // The base forgets only its own pointer. contourObject is held apart from it and would
    // otherwise go on naming an object that may be deleted.
    kCursorHitInfo::ClearObject();
    contourObject = nullptr;
}

namespace {

gePoint2 XY(const gePoint3& p) { return {p.x, p.y}; }

// Drawing follows the view's scale: a quarter of the pick size (one pixel) for what is drawn
// normally, a tenth of it for outlines that must follow the cursor closely.
double FineTolerance(IKorvaneGraphicsView* view) { return view->GetPickTolerance() / 10.0; }

constexpr uint32_t Black = 0;
constexpr uint32_t StartMarkerFill = 0x0000DC00; // RGB(0, 220, 0)

} // namespace

kcCadContour::kcCadContour() = default;

double kcCadContour::DrawTolerance(IKorvaneGraphicsView* view) { return view->GetPickTolerance() / 4.0; }

// Takes ownership; a null contour is allowed and gives an object whose operations do nothing.
kcCadContour::kcCadContour(std::unique_ptr<kdContour> contour) : m_contour(std::move(contour)) {}

kcCadContour::~kcCadContour() = default;

// -- The archive form.

void kcCadContour::Serialize(Archive& ar)
{
    // Loading reads the fields in exactly the order they are stored here, so a new field needs a
    // higher ArchiveVersion and a matching version test in the loading half.
    kcCadObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion;
        ar.WriteObject(m_contour.get());
        ar << static_cast<int32_t>(m_tabs.size());
        for (const auto& tab : m_tabs)
            ar.WriteObject(tab.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 0, ArchiveVersion, "kcCadContour");
    // When the record is a back reference this object ends up without a contour, which the methods
    // here allow for; keeping the pointer would make two owners delete the same contour.
    kdContour* contour = ar.ReadObjectAs<kdContour>();
    // A back reference names a contour that another object owns already.
    m_contour.reset(ar.LastReadWasNew() ? contour : nullptr);
    // Older forms end with the contour. Reading a count here would eat the first bytes of whatever
    // follows in the archive.
    if (version < 2)
        return;
    int32_t count = 0;
    ar >> count;
    // Each tab is its own record, so a damaged count fails at the end of the data.
    for (int32_t i = 0; i < count; ++i) {
        // A null or already owned tab is skipped, so the list can end up shorter than the count
        // but never holds a null, which the drawing and copying loops rely on.
        kcToolpathTab* tab = ar.ReadObjectAs<kcToolpathTab>();
        if (tab && ar.LastReadWasNew())
            m_tabs.emplace_back(tab);
    }
}

// -- Overrides of the object base.

void kcCadContour::InvalidateExtents()
{
    // Both levels are dropped together: with only m_extents unset, the next CalculateExtents could
    // copy back bounds the contour kept from before the change.
    m_extents.reset();
    if (m_contour)
        m_contour->InvalidateCaches();
    IncrementRevision();
}

std::unique_ptr<kcCadObject> kcCadContour::Clone() const { return CloneInto(std::make_unique<kcCadContour>()); }

// The blank comes from the caller so that a derived class can pass its own kind. When copying
// fails, the half-filled blank is destroyed here and never reaches the caller.
std::unique_ptr<kcCadObject> kcCadContour::CloneInto(std::unique_ptr<kcCadContour> blank) const
{
    if (!m_contour || !CopyTo(blank.get()))
        return nullptr;
    return blank;
}

void kcCadContour::Transform(const geMatrix3& m)
{
    if (!m_contour)
        return;
    m_contour->Transform2D(m);
    // The anchor moves by the same matrix, so it keeps its place relative to the outline.
    GetRotationAnchor().Transform(m);
    InvalidateExtents();
}

void kcCadContour::DrawPolyline(IKorvaneGraphicsView* view, const geMatrix3& m, bool xorMode)
{
    if (!m_contour || !view)
        return;
    std::vector<gePoint2>& points = view->GetPointBuffer();
    // Only the first count points belong to this outline; the buffer is shared between objects, so
    // go by the count and not by its size.
    const int count = m_contour->GetPolyline(points, FineTolerance(view));
    // The matrix is applied to the flattened points only, so the contour itself stays unchanged
    // while a drag is shown.
    for (int i = 0; i < count; ++i)
        points[i] = m * points[i];
    view->DrawPointArray(points, count, xorMode);
}

void kcCadContour::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour, bool xorMode)
{
    if (!m_contour || !view)
        return;
    view->SetPen(colour, false, false);
    DrawPolyline(view, m, xorMode);
    if (ShowToolpathTabs)
        for (const auto& tab : m_tabs)
            tab->Draw(m_contour.get(), view, true, IsSelected());
}

void kcCadContour::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* parent)
{
    if (!m_contour || !view)
        return;
    // A group drawing its children has chosen the pen for them.
    if (!parent)
        SelectPen(view, layer ? static_cast<uint32_t>(layer->GetColour()) : 0);
    // Kept between zoom steps: the straight spans' points do not depend on the scale.
    int count = 0;
    // Read the points through the answered reference, not through the view's buffer, since the
    // contour may answer points it kept itself.
    const std::vector<gePoint2>& points =
        m_contour->GetPolylineKept(view->GetPointBuffer(), DrawTolerance(view), count);
    if (count > 0)
        view->DrawPointArray(points, count, false);

    // Read before the tabs and the marker are drawn, as these may change the pen. Without a parent
    // the values are placeholders, because the pen is then not restored.
    const uint32_t penColour = parent ? view->GetPenColour() : 0;
    const bool penDotted = parent ? view->IsPenDotted() : false;
    // Inside a group the group's selection decides, not the child's own flag.
    const bool selected = parent ? parent->IsSelected() : IsSelected();
    bool drew = false;
    // The |= does not short-circuit, so every tab is drawn even after an earlier one has answered
    // true.
    if (ShowToolpathTabs)
        for (const auto& tab : m_tabs)
            drew |= tab->Draw(GetContour(), view, false, selected);
    if (ShowStartPoints && selected && !IsEmpty()) {
        view->DrawMarker(XY(m_contour->StartPoint()), 3, Black, false, true, StartMarkerFill);
        drew = true;
    }
    // The group's next children draw with the pen it chose.
    if (parent && drew)
        view->SetPen(penColour, penDotted, false);
}

// Rejects by bounds, then tries nodes, then spans, and hands the query a hit record. With a query
// tolerance of 0.5 and a contour tolerance of 0.01, the bounds are grown by 1.01 before a cursor
// is turned away.
bool kcCadContour::HitTest(kcHitTestQuery& query)
{
    if (!m_contour || m_contour->IsEmpty())
        return false;
    // Most objects of a drawing lie far from the cursor: their bounds answer without a walk of
    // the spans. The margin covers the polygon that the bounds of curves come from and the
    // closest-point tolerance, so that no hit the walk would find is lost.
    if (!m_contour->GetBounds().isInside(query.cursor, 2.0 * query.tolerance + m_contour->GetTolerance()))
        return false;
    // Distances are compared squared. With a tolerance of 0.5 the limit is 0.25: an offset of
    // (0.3, 0.3) gives 0.18 and hits, (0.4, 0.4) gives 0.32 and misses.
    const double t2 = query.toleranceSquared;
    const kdContour::SpanList& spans = m_contour->GetSpanList();
    bool hit = false;
    int32_t kind = 0;
    gePoint2 point;
    double parameter = 0.0;
    Position at{};
    if (query.Tests(kcHitTestQuery::TestNodes)) {
        for (auto it = spans.begin(); it != spans.end() && !hit; ++it) {
            const gePoint2 start = XY((*it)->GetStart());
            if ((start - query.cursor).lengthSquared() < t2) {
                hit = true;
                point = start;
                parameter = 0.0;
            }
            // Inner nodes are already covered as the start of the following span; only the last
            // span's end has no successor to test it.
            if (std::next(it) == spans.end()) {
                const gePoint2 end = XY((*it)->GetEnd());
                if ((end - query.cursor).lengthSquared() < t2) {
                    hit = true;
                    point = end;
                    parameter = 1.0;
                }
            }
            if (hit) {
                kind = kCursorHitInfo::Node;
                at = it;
            }
        }
    }
    // Spans are tried only when no node was hit; near a node the cursor is also near its spans,
    // which would otherwise hide the node.
    if (!hit && query.Tests(kcHitTestQuery::TestSpans)) {
        for (auto it = spans.begin(); it != spans.end(); ++it) {
            double t = 0.0;
            gePoint2 closest;
            if ((*it)->ClosestPoint(query.cursor, &t, &closest, query.tolerance / 10.0) < t2) {
                hit = true;
                kind = kCursorHitInfo::Span;
                point = closest;
                parameter = t;
                at = it;
                break;
            }
        }
    }
    if (!hit)
        return false;
    // Running out of memory here counts as no hit instead of throwing out of a mouse query.
    auto* info = new (std::nothrow) kcCadContourHitInfo(kind, this, point, query.cursor);
    if (!info)
        return false;
    info->contourObject = this;
    info->parameter = parameter;
    info->span = at;
    query.SetResult(std::unique_ptr<kCursorHitInfo>(info));
    return true;
}

bool kcCadContour::IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView* view)
{
    // Selection without crossing is left to the base class.
    if (!crossing)
        return kcCadObject::IsInBox(box, crossing, view);
    if (!m_contour || !view || !box.overlaps(GetExtents(), true, 0.0))
        return false;
    std::vector<gePoint2>& points = view->GetPointBuffer();
    const int count = m_contour->GetPolyline(points, FineTolerance(view));
    for (int i = 0; i < count; ++i)
        if (box.isInside(points[i], 0.0))
            return true;
    // Catches an outline that passes through the box without a point inside it: for a box from (4,
    // 4) to (6, 6), the segment (0, 5) to (10, 5) has both ends outside yet is clipped to (4, 5)
    // and (6, 5).
    gePoint2 entry, exit;
    for (int i = 1; i < count; ++i)
        if (box.clipSegment(points[i - 1], points[i], entry, exit))
            return true;
    return false;
}

bool kcCadContour::CanEditNodes() const { return !HasStateFlag(NodesLocked); }

bool kcCadContour::BeginNodeEdit() { return true; }

std::unique_ptr<kcHandleList> kcCadContour::CreateHandleList()
{
    if (!m_contour)
        return nullptr;
    // The list receives plain pointers and this object keeps the ownership, so the list must not
    // be used once the object or its contour is gone.
    return std::make_unique<kcContourHandleList>(this, m_contour.get());
}

void kcCadContour::DrawHandles(IKorvaneGraphicsView* view, kcHandleList* handles, uint32_t colour)
{
    auto* list = dynamic_cast<kcContourHandleList*>(handles);
    if (!list || !view)
        return;
    view->SetPen(colour, false, false);
    // True applies the handles to the shadow copy only, leaving the real contour untouched until
    // ApplyHandleEdit.
    list->ApplyHandles(true);
    const kdContour* shadow = list->GetShadow();
    if (!shadow)
        return;
    std::vector<gePoint2>& points = view->GetPointBuffer();
    const int count = shadow->GetPolyline(points, FineTolerance(view));
    // Drawn in XOR mode, so drawing the same outline a second time removes it again.
    view->DrawPointArray(points, count, true);
}

bool kcCadContour::ApplyHandleEdit(kcHandleList* handles)
{
    auto* list = dynamic_cast<kcContourHandleList*>(handles);
    if (!list)
        return false;
    // The contour is written first, then the shadow, so that both agree when the next drag starts.
    list->ApplyHandles(false);
    list->ApplyHandles(true);
    InvalidateExtents();
    return true;
}

// Unlike InvalidateExtents, this leaves the extents and the contour's caches as they are.
void kcCadContour::OnNodesChanged() { IncrementRevision(); }

bool kcCadContour::GetSnapPoint(const gePoint2& point, double tolerance, uint8_t ends, uint8_t midPoints,
                                uint8_t centres, uint8_t centroids, kdSnapPoint& out)
{
    // IsEmpty also covers a missing contour, which makes the dereference below valid.
    if (IsEmpty() || !GetExtents().isInside(point, tolerance))
        return false;
    return m_contour->GetSnapData().FindSnapPoint(point, tolerance, ends != 0, midPoints != 0, centres != 0,
                                                  centroids != 0, out);
}

void kcCadContour::CalculateExtents()
{
    if (m_contour)
        m_extents = m_contour->GetBounds();
    else
        m_extents.reset();
}

// -- Span conversion.

namespace {

// The span at the position when the position is one of the contour's; none otherwise.
kdSpan* SpanAt(const kdContour* contour, kdContour::Position position)
{
    if (!contour || position == kdContour::Position())
        return nullptr;
    // Searches the list instead of dereferencing the caller's position, so one that is not found
    // answers none. The cost grows with the number of spans.
    for (auto it = contour->HeadPosition(); it != contour->NoPosition(); ++it)
        if (it == position)
            return *it;
    return nullptr;
}

} // namespace

kcCadContour::Position kcCadContour::ConvertSpanToBezier(Position span)
{
    kdSpan* found = SpanAt(m_contour.get(), span);
    if (!found)
        return Position();
    // Runs before the conversion, so the revision rises even when the contour then refuses the
    // span.
    InvalidateExtents();
    // The new span takes the old one's place in the list.
    return m_contour->ConvertSpanToBezier(found) ? span : Position();
}

bool kcCadContour::ConvertSpanToLine(Position span)
{
    kdSpan* found = SpanAt(m_contour.get(), span);
    if (!found)
        return false;
    // Unset before the call, so the extents are worked out again even after a refusal.
    m_extents.reset();
    return m_contour->ConvertSpanToLine(found);
}

bool kcCadContour::ConvertSpanToArc(Position span)
{
    kdSpan* found = SpanAt(m_contour.get(), span);
    if (!found)
        return false;
    m_extents.reset();
    return m_contour->ConvertSpanToArc(found);
}

int kcCadContour::Polygonize(std::vector<gePoint2>& points, double tolerance)
{
    // Answering 0 here leaves the caller's array untouched, so its old contents must not be read.
    if (!m_contour || m_contour->IsPoint())
        return 0;
    return m_contour->GetPolyline(points, tolerance);
}

// -- Copying.

bool kcCadContour::CopyTo(kcCadContour* target) const
{
    // Not all or nothing: a failure part way can leave the target with new attributes or a new
    // contour but not all the tabs. A caller must discard the target on false, as CloneInto does.
    if (!target || !m_contour)
        return false;
    try {
        target->CopyAttributes(this);
        // Cloned into a local first, so a failed clone leaves the target's own contour in place.
        std::unique_ptr<kdContour> contour = m_contour->Clone();
        if (!contour)
            return false;
        target->m_contour = std::move(contour);
        target->CopyParameters(this, true, true);
        // The copies are appended, so the target matches this object's tabs only when it starts
        // with none, as a blank one does.
        for (const auto& tab : m_tabs)
            target->m_tabs.push_back(std::make_unique<kcToolpathTab>(*tab));
    } catch (...) {
        return false;
    }
    return true;
}
