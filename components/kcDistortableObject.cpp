// The distortable object's interface, the distorted contour and the distortable vectors.
#include "components/kcDistortableObject.h"

#include <algorithm>
#include <limits>
#include <new>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadObject.h"
#include "cad/kcCadObjectList.h"
#include "cad/kcHitTestQuery.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/services/IKorvaneGraphicsView.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdMapper.h"
#include "geometry/kdSpan.h"

CALVORA_IMPLEMENT_SERIAL(kcDistortableObject, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(kcDistortedContour, SerialObject, 1)
CALVORA_IMPLEMENT_SERIAL(kcDistortableContours, kcDistortableObject, 1)

// --- kcDistortableObject ---------------------------------------------------------------------

kcDistortableObject::~kcDistortableObject() = default;

// Holds nothing but a version. Derived classes call this first in both directions, so the base's
// version precedes their own in the record.
void kcDistortableObject::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "kcDistortableObject");
}

bool kcDistortableObject::GetExtents(geBox2&) { return false; }
void kcDistortableObject::Transform(const geMatrix3&) {}
bool kcDistortableObject::ApplyMapping(kdMapper*) { return false; }
void kcDistortableObject::DrawTransformed(IKorvaneGraphicsView*, const geMatrix3&, uint32_t, bool) {}
void kcDistortableObject::Draw(IKorvaneGraphicsView*, const kcCadLayer*, kcCadObject*, kcCadObject*) {}
bool kcDistortableObject::AppendContours(kdContourGroup&, double, bool*) { return false; }
bool kcDistortableObject::HitTest(kcHitTestQuery&, kcCadObject*) { return false; }
bool kcDistortableObject::IsInBox(const geBox2&, bool, IKorvaneGraphicsView*) { return false; }

// --- kcDistortedContour ----------------------------------------------------------------------

namespace {

// Gives null instead of throwing when memory is short, so each caller must test the result. The
// points start at zero through their member initialisers.
std::unique_ptr<kcDistortedContour::Point[]> NewPoints(int count)
{
    return std::unique_ptr<kcDistortedContour::Point[]>(new (std::nothrow) kcDistortedContour::Point[count]);
}

} // namespace

// Fills only (u, v); (x, y) stay 0 until ApplyMapping places them. On any early return the count
// is 0, which callers detect with HasPoints.
kcDistortedContour::kcDistortedContour(const kdContour& unitPolyline)
{
    // Each span adds its end to the one start point: a closed square of 4 spans gives 5 points,
    // the last repeating the first.
    const int count = unitPolyline.GetSpanCount() + 1;
    if (count <= 1)
        return;
    m_points = NewPoints(count);
    if (!m_points)
        return;
    // Set only once the array exists, so a count above 0 guarantees that m_points can be read.
    m_count = count;
    const gePoint3& start = unitPolyline.StartPoint();
    m_points[0].u = static_cast<float>(start.x);
    m_points[0].v = static_cast<float>(start.y);
    int k = 1;
    for (const kdSpan* span : unitPolyline.GetSpanList()) {
        m_points[k].u = static_cast<float>(span->GetEnd().x);
        m_points[k].v = static_cast<float>(span->GetEnd().y);
        ++k;
    }
}

kcDistortedContour::~kcDistortedContour() = default;

std::unique_ptr<kcDistortedContour> kcDistortedContour::Clone() const
{
    auto copy = std::unique_ptr<kcDistortedContour>(new (std::nothrow) kcDistortedContour);
    if (!copy)
        return nullptr;
    if (m_count > 0) {
        copy->m_points = NewPoints(m_count);
        if (!copy->m_points)
            return nullptr;
        std::copy(m_points.get(), m_points.get() + m_count, copy->m_points.get());
        copy->m_count = m_count;
    }
    return copy;
}

// The move lasts until the next ApplyMapping, which computes (x, y) from (u, v) again and knows
// nothing of this matrix.
void kcDistortedContour::Transform(const geMatrix3& m)
{
    for (int i = 0; i < m_count; ++i) {
        Point& p = m_points[i];
        const gePoint2 moved = m * gePoint2(p.x, p.y);
        p.x = static_cast<float>(moved.x);
        p.y = static_cast<float>(moved.y);
    }
}

void kcDistortedContour::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion << static_cast<uint32_t>(m_count);
        for (int i = 0; i < m_count; ++i)
            ar << m_points[i].u << m_points[i].v << m_points[i].x << m_points[i].y;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "kcDistortedContour");
    uint32_t stored = 0;
    ar >> stored;
    // Emptied before the new points are read, so an error thrown further down leaves an empty
    // contour and not the old one.
    m_count = 0;
    m_points.reset();
    if (stored == 0)
        return;
    // The count is stored unsigned but kept as an int, so anything above 2147483647 could not be
    // represented in m_count.
    if (stored > static_cast<uint32_t>(std::numeric_limits<int>::max()))
        throw SerializeError("kcDistortedContour::Serialize - insufficient memory");
    // The points are read in pieces before the array is made, so that a damaged count fails at
    // the end of the data instead of reserving memory the record does not hold.
    constexpr uint32_t Piece = 1 << 16;
    std::vector<Point> points;
    try {
        // With 150000 stored points the pieces are 65536, 65536 and 18928. The inner loop advances
        // read, so it serves both as the index into points and as the progress of the outer loop.
        for (uint32_t read = 0; read < stored;) {
            const uint32_t n = std::min(Piece, stored - read);
            points.resize(points.size() + n);
            for (uint32_t i = 0; i < n; ++i, ++read) {
                Point& p = points[read];
                ar >> p.u >> p.v >> p.x >> p.y;
            }
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory while the vector grows is reported in the same way as a failed
        // final array, so readers handle one error type.
        throw SerializeError("kcDistortedContour::Serialize - insufficient memory");
    }
    m_points = NewPoints(static_cast<int>(stored));
    if (!m_points)
        throw SerializeError("kcDistortedContour::Serialize - insufficient memory");
    std::copy(points.begin(), points.end(), m_points.get());
    m_count = static_cast<int>(stored);
}

// --- kcDistortableContours -------------------------------------------------------------------

kcDistortableContours::kcDistortableContours(kcCadObjectList* objects, double tolerance, bool* allMarked, geBox2& box)
{
    if (!objects || objects->IsEmpty() || tolerance <= 0.0)
        return;
    kdContourGroup group(true);
    // The result of AppendContours is ignored: an object that yields nothing does not spoil the
    // rest, and only a group left empty makes the whole object invalid.
    for (kcCadObject* object : *objects)
        if (object)
            object->AppendContours(group, tolerance, allMarked);
    if (group.IsEmpty())
        return;
    geBox2 bounds;
    group.GetBounds(bounds);
    if (bounds.isUnset() || (bounds.width() < MinBoxSize && bounds.height() < MinBoxSize))
        return;
    // The caller's box is untouched by the refusals above, but it is set even if the build below
    // fails, so validity must be read from IsInvalid.
    box = bounds;
    // BuildFromGroup leaves the contours it finished before failing; clearing them makes IsInvalid
    // report the failure instead of offering part of the selection.
    if (!BuildFromGroup(group, bounds, tolerance))
        m_contours.clear();
}

kcDistortableContours::~kcDistortableContours() = default;

bool kcDistortableContours::BuildFromGroup(const kdContourGroup& group, const geBox2& box, double tolerance)
{
    // Tested again here because the method is public and can be called without the constructor's
    // checks.
    if (group.IsEmpty() || box.isUnset() || (box.width() < MinBoxSize && box.height() < MinBoxSize) || tolerance <= 0.0)
        return false;
    // A side without extent (a horizontal or vertical line) keeps its scale, so that its points
    // stay at 0 on that axis.
    const double sx = box.width() > 0.0 ? 1.0 / box.width() : 1.0;
    const double sy = box.height() > 0.0 ? 1.0 / box.height() : 1.0;
    // The translation on the right acts first. For a box from (10, 20) to (30, 60) the scales are
    // 0.05 and 0.025, so the point (20, 30) becomes (10, 10) and then (0.5, 0.25).
    const geMatrix3 toUnit = geMatrix3::scaling({sx, sy}) * geMatrix3::translation({-box.min.x, -box.min.y});
    // Each contour is divided before it is normalised, because the tolerance is in the units of
    // the source box. At a tolerance of 0.01 no piece is longer than 1 unit.
    for (const kdContour* contour : group.GetContourList()) {
        std::unique_ptr<kdContour> polyline =
            contour->CreateSubdividedPolyline(tolerance, MaxSegmentTolerances * tolerance);
        if (!polyline)
            return false;
        polyline->Transform2D(toUnit);
        auto distorted = std::unique_ptr<kcDistortedContour>(new (std::nothrow) kcDistortedContour(*polyline));
        if (!distorted || !distorted->HasPoints())
            return false;
        m_contours.push_back(std::move(distorted));
    }
    return true;
}

void kcDistortableContours::Serialize(Archive& ar)
{
    kcDistortableObject::Serialize(ar);
    if (ar.IsStoring()) {
        ar << ArchiveVersion << static_cast<uint32_t>(m_contours.size());
        for (const auto& contour : m_contours)
            ar.WriteObject(contour.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, ArchiveVersion, "kcDistortableContours");
    uint32_t count = 0;
    ar >> count;
    m_contours.clear();
    // Each contour is its own record, so a damaged count fails at the end of the data.
    for (uint32_t i = 0; i < count; ++i) {
        auto* contour = ar.ReadObjectAs<kcDistortedContour>();
        // Only contours created by this read are taken into ownership. Null and repeated
        // references are skipped, so fewer contours than count may result.
        if (contour && ar.LastReadWasNew())
            m_contours.emplace_back(contour);
    }
}

// Both coordinate pairs are copied, so the clone can be drawn without mapping it again. One failed
// contour gives up the whole copy, while an object without contours yields an empty, invalid one.
std::unique_ptr<kcDistortableObject> kcDistortableContours::Clone() const
{
    auto copy = std::make_unique<kcDistortableContours>();
    for (const auto& contour : m_contours) {
        std::unique_ptr<kcDistortedContour> c = contour->Clone();
        if (!c || !c->HasPoints())
            return nullptr;
        copy->m_contours.push_back(std::move(c));
    }
    return copy;
}

bool kcDistortableContours::GetExtents(geBox2& box)
{
    if (IsInvalid())
        return false;
    // Whatever the caller had in the box is discarded, not extended; an invalid object returns
    // before this and leaves it alone.
    box.reset();
    for (const auto& contour : m_contours)
        for (int i = 0; i < contour->GetCount(); ++i)
            box.extend(contour->GetPoints()[i].x, contour->GetPoints()[i].y);
    return !box.isUnset();
}

void kcDistortableContours::Transform(const geMatrix3& m)
{
    for (const auto& contour : m_contours)
        contour->Transform(m);
}

// Overwrites (x, y) completely, including the effect of any earlier Transform. Without contours
// there is nothing to place and the result is still true.
bool kcDistortableContours::ApplyMapping(kdMapper* mapper)
{
    if (!mapper)
        return false;
    for (const auto& contour : m_contours) {
        kcDistortedContour::Point* points = contour->GetPoints();
        for (int i = 0; i < contour->GetCount(); ++i) {
            const gePoint2 p = mapper->MapUV(points[i].u, points[i].v);
            points[i].x = static_cast<float>(p.x);
            points[i].y = static_cast<float>(p.y);
        }
    }
    return true;
}

namespace {

// The distorted points of the contour, through the matrix, into the view's scratch array.
int FillPoints(IKorvaneGraphicsView* view, const kcDistortedContour& contour, const geMatrix3* m)
{
    // The buffer is shared and only grows, so after a long contour it still holds old points
    // beyond a shorter one. Callers must draw the returned count, not the buffer's size.
    std::vector<gePoint2>& buffer = view->GetPointBuffer();
    const int count = contour.GetCount();
    if (buffer.size() < static_cast<size_t>(count))
        buffer.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        const gePoint2 p(contour.GetPoints()[i].x, contour.GetPoints()[i].y);
        buffer[i] = m ? *m * p : p;
    }
    return count;
}

gePoint2 XY(const kcDistortedContour::Point& p) { return {p.x, p.y}; }

// If the hit cannot be allocated, the query keeps the result it had, and HitTest still returns
// true. contourObject is null for an envelope that is not a contour.
void SetEnvelopeHit(kcHitTestQuery& query, int32_t kind, kcCadObject* envelope, const gePoint2& point)
{
    auto* info = new (std::nothrow) kcCadContourHitInfo(kind, envelope, point, query.cursor);
    if (!info)
        return;
    info->contourObject = dynamic_cast<kcCadContour*>(envelope);
    query.SetResult(std::unique_ptr<kCursorHitInfo>(info));
}

} // namespace

// The matrix is applied to the copies in the view's buffer, so the stored points do not move and
// the same object can be drawn at many trial positions.
void kcDistortableContours::DrawTransformed(IKorvaneGraphicsView* view, const geMatrix3& m, uint32_t colour,
                                            bool xorMode)
{
    if (!view)
        return;
    view->SetPen(colour, false, false);
    for (const auto& contour : m_contours) {
        const int count = FillPoints(view, *contour, &m);
        view->DrawPointArray(view->GetPointBuffer(), count, xorMode);
    }
}

void kcDistortableContours::Draw(IKorvaneGraphicsView* view, const kcCadLayer* layer, kcCadObject* envelope,
                                 kcCadObject* parent)
{
    if (!view)
        return;
    // A group drawing its children has chosen the pen for them.
    if (!parent && envelope)
        envelope->SelectPen(view, layer ? static_cast<uint32_t>(layer->GetColour()) : 0);
    // With a parent or without an envelope, the pen already set in the view is used as it is.
    for (const auto& contour : m_contours) {
        const int count = FillPoints(view, *contour, nullptr);
        view->DrawPointArray(view->GetPointBuffer(), count, false);
    }
}

// The tolerance is not needed, since the points already form a polyline, and allMarked is left
// unchanged.
bool kcDistortableContours::AppendContours(kdContourGroup& group, double, bool*)
{
    // The contours are made here and handed over, so the group has to be one that will free them.
    if (!group.OwnsContours())
        return false;
    for (const auto& contour : m_contours) {
        auto out = std::unique_ptr<kdContour>(new (std::nothrow) kdContour(0.0));
        // A failure here stops the loop, but contours added before it remain in the group.
        if (!out || contour->GetCount() < 1)
            return false;
        const kcDistortedContour::Point* points = contour->GetPoints();
        out->MoveTo2D(XY(points[0]));
        for (int i = 1; i < contour->GetCount(); ++i)
            out->LineTo2D(XY(points[i]));
        group.AddContour(std::move(out));
    }
    return true;
}

// All points of all contours are tried before the first segment, so a node wins even where a
// segment lies closer to the cursor.
bool kcDistortableContours::HitTest(kcHitTestQuery& query, kcCadObject* envelope)
{
    if (query.Tests(kcHitTestQuery::TestNodes)) {
        for (const auto& contour : m_contours)
            for (int i = 0; i < contour->GetCount(); ++i) {
                const gePoint2 p = XY(contour->GetPoints()[i]);
                // The comparison is strict, so a point exactly at the tolerance is missed. The
                // search ends at the first match, which need not be the nearest.
                if ((p - query.cursor).lengthSquared() < query.toleranceSquared) {
                    SetEnvelopeHit(query, kCursorHitInfo::Node, envelope, p);
                    return true;
                }
            }
    }
    if (query.Tests(kcHitTestQuery::TestSpans)) {
        const double limit = query.tolerance * query.tolerance;
        for (const auto& contour : m_contours)
            for (int i = 1; i < contour->GetCount(); ++i) {
                const gePoint2 a = XY(contour->GetPoints()[i - 1]);
                const gePoint2 b = XY(contour->GetPoints()[i]);
                // The vector from the cursor to the closest point of the segment.
                const gePoint2 ab = b - a;
                const double length2 = ab.lengthSquared();
                // Two equal neighbouring points give a segment without length; t = 0 avoids the
                // division by zero and measures to that point.
                double t = length2 > 0.0 ? gePoint2::dot(query.cursor - a, ab) / length2 : 0.0;
                // Keeps the closest point on the segment. For a = (0, 0), b = (10, 0) and the
                // cursor at (12, 1), t falls from 1.2 to 1, and the squared distance is 5: a hit
                // at tolerance 3, none at 2.
                t = std::clamp(t, 0.0, 1.0);
                const gePoint2 toSegment = a + ab * t - query.cursor;
                if (toSegment.lengthSquared() < limit) {
                    // Adding the vector back to the cursor gives the closest point on the segment,
                    // so the reported hit lies on the line.
                    SetEnvelopeHit(query, kCursorHitInfo::Span, envelope, query.cursor + toSegment);
                    return true;
                }
            }
    }
    return false;
}

bool kcDistortableContours::IsInBox(const geBox2& box, bool crossing, IKorvaneGraphicsView*)
{
    // Needed for an object without points: neither early return is reached, and the answer must be
    // false rather than a vacuous true.
    bool anyInside = false;
    for (const auto& contour : m_contours)
        for (int i = 0; i < contour->GetCount(); ++i) {
            const bool inside = box.isInsideOrOn(XY(contour->GetPoints()[i]), 0.0);
            if (crossing && inside)
                return true;
            if (!crossing && !inside)
                return false;
            anyInside |= inside;
        }
    return anyInside;
}
