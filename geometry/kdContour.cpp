/*
 * Builds and edits a path kept as an ordered list of spans that the contour owns and deletes. A
 * span drawn on has its start and the previous end moved to their midpoint, so the neighbours
 * share one point. A lone point span marks where drawing begins and gives way to the first real
 * span. Adding spans clears the values derived from them and advances a draw revision; the polygon
 * is filled again when next asked for.
 */
#include "geometry/kdContour.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <new>
#include <typeinfo>
#include <utility>

#include "foundation/services/AppJobUnits.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContourPolygon.h"
#include "geometry/kdLineSpan.h"

CALVORA_IMPLEMENT_SERIAL(kdContour, SerialObject, 1)

namespace {

// StartPoint and EndPoint return it by reference for an empty contour, so it has to outlive those
// calls.
const gePoint3 s_unsetPoint;

// The tolerance below which two ends count as the same point when a line is added.
constexpr double kSamePoint = 1e-10;
// A Bezier whose ends are this close adds nothing.
constexpr double kSameBezierEnds = 1e-21;
// Bulge of a quarter circle, tan(22.5 degrees).
constexpr double kQuarterBulge = 0.41421356237309515;

gePoint3 Midpoint(const gePoint3& a, const gePoint3& b) { return (a + b) * 0.5; }

// Compares bit patterns, so 0.0 and -0.0 differ. With == instead, MeetAt could skip SetEnd and
// leave the two ends with different zeros.
bool SameBits(const gePoint3& a, const gePoint3& b)
{
    return std::bit_cast<uint64_t>(a.x) == std::bit_cast<uint64_t>(b.x) &&
           std::bit_cast<uint64_t>(a.y) == std::bit_cast<uint64_t>(b.y) &&
           std::bit_cast<uint64_t>(a.z) == std::bit_cast<uint64_t>(b.z);
}

// Moves the span's end and the start to their midpoint; returns it. A line drawn on from the
// current end meets it where it is: no call to move it, and the start goes on as given rather
// than waiting for the sum.
[[gnu::always_inline]] inline gePoint3 MeetAt(kdSpan& last, const gePoint3& start)
{
    // With the last span ending at x = 10 and the start at x = 10.002, both ends come to lie at x
    // = 10.001.
    const gePoint3 mid = Midpoint(start, last.GetEnd());
    if (SameBits(mid, start) && SameBits(start, last.GetEnd()))
        return start;
    last.SetEnd(mid);
    return mid;
}

} // namespace

gePoint3 kdContour::MeetAtEnd(const gePoint3& start) { return MeetAt(*m_spans.back(), start); }

// The body of AddLine, inline where lines are drawn one after another.
inline bool kdContour::AddLineInline(const gePoint3& start, const gePoint3& end, int32_t type)
{
    // A point span stands alone, so one in front is the whole contour. The line must start at it
    // within the tolerance, or the call fails with nothing changed.
    if (!m_spans.empty() && m_spans.front()->GetType() == kdSpan::TypePoint) {
        if (!gePoint3::isNear(m_spans.front()->GetStart(), start, m_tolerance))
            return false;
        RemovePointSpan();
    }
    // Too short to be a line: an empty contour gets a point here, otherwise the last span's end is
    // moved. The result is true although no line was added.
    if (gePoint3::isNear(start, end, kSamePoint)) {
        if (m_spans.empty())
            return MoveTo(start);
        m_spans.back()->SetEnd(end);
        InvalidateCaches();
        return true;
    }
    if (m_spans.empty())
        return AppendSpan(std::make_unique<kdLineSpan>(start, end, type));
    // The last span moves first and the new line is made from the result, so both hold the same
    // joint.
    const gePoint3 from = MeetAt(*m_spans.back(), start);
    // CanAppendSpan for the line about to be made, from the values at hand (no point span leads
    // the contour by now).
    if ((type & 0xFF) == kdSpan::TypePoint || !gePoint3::isNear(from, m_spans.back()->GetEnd(), m_tolerance))
        return false;
    // The list holds raw pointers, so the unique_ptr keeps the line until push_back has succeeded.
    // Released earlier, the line would leak when the node cannot be allocated.
    auto line = std::make_unique<kdLineSpan>(from, end, type);
    try {
        m_spans.push_back(line.get());
    } catch (const std::bad_alloc&) {
        return false;
    }
    line.release();
    InvalidateCaches();
    return true;
}

// --- Construction -------------------------------------------------------------------------------

kdContour::kdContour() = default;

kdContour::kdContour(int32_t id, double tolerance) { Init(id, tolerance); }

kdContour::kdContour(double tolerance) { Init(-1, tolerance); }

// A tolerance that is zero, negative or NaN is replaced by the job's base tolerance.
void kdContour::Init(int32_t id, double tolerance)
{
    m_id = id;
    m_tolerance = tolerance > 0.0 ? tolerance : GetJobBaseTolerance();
}

kdContour::~kdContour() { DeleteAll(); }

// Leaves the kept area, bounds, centroid and snap data as they are, so a contour that lives on
// needs InvalidateCaches afterwards, as in RemovePointSpan.
void kdContour::DeleteAll()
{
    DropPolygon(); // it names arcs about to go
    // One pass that frees each node with its span, fetching the spans a few nodes ahead: the
    // destructor's first load is the span's class, from memory the walk has not touched.
    constexpr int kAhead = 8;
    // Starts eight spans in front and moves on by one for each span freed, so it stays clear of
    // nodes already released.
    auto ahead = m_spans.begin();
    for (int i = 0; i < kAhead && ahead != m_spans.end(); ++i)
        __builtin_prefetch(*ahead++);
    m_spans.ClearWith([&](kdSpan* span) {
        if (ahead != m_spans.end())
            __builtin_prefetch(*ahead++);
        // Plain lines, the bulk of large contours, and Beziers, the bulk of text outlines, are
        // freed without a virtual call. The program holds one type_info of each class, so
        // comparing addresses is exact and spares the name comparison type_info's equality falls
        // back to; a miss only takes the virtual path.
        const std::type_info& type = typeid(*span);
        // The match has to be exact: a class derived from kdLineSpan has its own type_info and
        // takes the virtual delete, because the qualified destructor call would skip the derived
        // part.
        if (&type == &typeid(kdLineSpan)) {
            auto* line = static_cast<kdLineSpan*>(span);
            line->kdLineSpan::~kdLineSpan();
            kdLineSpan::operator delete(line, sizeof(kdLineSpan));
        } else if (&type == &typeid(kdBezierSpan)) {
            auto* bezier = static_cast<kdBezierSpan*>(span);
            bezier->kdBezierSpan::~kdBezierSpan();
            kdBezierSpan::operator delete(bezier, sizeof(kdBezierSpan));
        } else {
            delete span;
        }
    });
}

// A deep copy that keeps the id and GUID but not the polygon or snap data. An exception or a span
// that cannot be cloned gives null, and the partly filled copy frees its spans on the way out.
std::unique_ptr<kdContour> kdContour::Clone() const
{
    try {
        auto copy = std::make_unique<kdContour>();
        copy->m_id = m_id;
        copy->m_tolerance = m_tolerance;
        for (const kdSpan* span : m_spans) {
            std::unique_ptr<kdSpan> clone = span->Clone();
            if (!clone)
                return nullptr;
            copy->m_spans.push_back(clone.get());
            clone.release();
        }
        copy->m_areaValid = m_areaValid;
        copy->m_area = m_area;
        copy->m_bounds = m_bounds;
        copy->m_mark = m_mark;
        copy->m_centroid = m_centroid;
        copy->m_guid = m_guid;
        copy->m_forcedOpen = m_forcedOpen;
        copy->m_continuesIntoNext = m_continuesIntoNext;
        copy->m_orderIndex = m_orderIndex;
        if (m_linkedIds)
            copy->m_linkedIds = std::make_unique<std::vector<GUID>>(*m_linkedIds);
        return copy;
    } catch (...) {
        return nullptr;
    }
}

// Needed after a change to the spans, because the values dropped here were worked out from them
// and would go on answering for the old shape.
void kdContour::InvalidateCaches()
{
    m_areaValid = false;
    m_area = 0.0;
    m_bounds.reset();
    m_centroid = gePoint2();
    m_snapData.Invalidate();
    DropPolygon();
}

// Ends the life of the object that Polygon() returned by reference.
void kdContour::DropPolygon() const
{
    m_polygon.reset();
    m_keptPolyline.reset();
    NoteDrawChange();
}

namespace {

std::atomic<uint64_t> s_lastDrawRevision{0};
std::atomic<uint64_t> s_drawChanges{0};

} // namespace

// fetch_add returns the value before the addition, so the first revision is 1. Relaxed order is
// enough, as the numbers need only be distinct and guard no other data.
uint64_t kdContour::NextDrawRevision() { return s_lastDrawRevision.fetch_add(1, std::memory_order_relaxed) + 1; }

// Besides this contour's own revision, a program-wide count goes up, so one comparison of
// GetDrawChangeCount shows whether some contour has changed.
void kdContour::NoteDrawChange() const
{
    m_drawRevision = NextDrawRevision();
    s_drawChanges.fetch_add(1, std::memory_order_relaxed);
}

uint64_t kdContour::GetDrawChangeCount() { return s_drawChanges.load(std::memory_order_relaxed); }

const kdContourPolygon* kdContour::FilledPolygon() const
{
    return m_polygon && m_polygon->Fits(m_tolerance, m_spans.size()) ? m_polygon.get() : nullptr;
}

// Fills on demand, reusing the object when a kept polygon no longer fits. Do not carry the
// reference across a change of the contour.
const kdContourPolygon& kdContour::Polygon() const
{
    if (const kdContourPolygon* filled = FilledPolygon())
        return *filled;
    if (!m_polygon) {
        m_polygon.reset(new (std::nothrow) kdContourPolygon);
        if (!m_polygon) {
            // Out of memory for even the record: the queries answer as for a polygon that failed.
            static const kdContourPolygon none;
            return none;
        }
    }
    m_polygon->Fill(*this, m_tolerance);
    return *m_polygon;
}

void kdContour::AddLinkedId(const GUID& id)
{
    if (!m_linkedIds)
        m_linkedIds = std::make_unique<std::vector<GUID>>();
    m_linkedIds->push_back(id);
}

void kdContour::ClearLinkedIds()
{
    if (m_linkedIds)
        m_linkedIds->clear();
}

// --- Accessors ----------------------------------------------------------------------------------

bool kdContour::IsPoint() const { return m_spans.size() == 1 && m_spans.front()->GetType() == kdSpan::TypePoint; }

bool kdContour::IsClosed() const
{
    if (m_spans.empty())
        return false;
    // A single span counts as closed only when it is a point; one curve whose own ends meet is
    // open here.
    if (m_spans.size() == 1)
        return m_spans.front()->GetType() == kdSpan::TypePoint;
    if (m_forcedOpen)
        return false;
    // Much tighter than the test for joining: with a tolerance of 0.01 the ends must lie within
    // 0.000001. Ends 0.005 apart do not count as closed until JoinEnds has put them on one point.
    return gePoint3::isNear(m_spans.front()->GetStart(), m_spans.back()->GetEnd(), m_tolerance * 0.0001);
}

const gePoint3& kdContour::StartPoint() const { return m_spans.empty() ? s_unsetPoint : m_spans.front()->GetStart(); }

const gePoint3& kdContour::EndPoint() const { return m_spans.empty() ? s_unsetPoint : m_spans.back()->GetEnd(); }

// Walks the list from the front, so fetching spans by index in a loop takes quadratic time.
kdSpan* kdContour::GetSpan(int index) const
{
    if (index < 0 || index >= GetSpanCount())
        return nullptr;
    auto it = m_spans.begin();
    std::advance(it, index);
    return *it;
}

int kdContour::GetSpanIndex(const kdSpan* span) const
{
    int index = 0;
    for (const kdSpan* s : m_spans) {
        if (s == span)
            return index;
        ++index;
    }
    return -1;
}

kdContour::Position kdContour::FindSpanPosition(const kdSpan* span) const
{
    if (!span)
        return m_spans.end();
    for (auto it = m_spans.begin(); it != m_spans.end(); ++it)
        if (*it == span)
            return it;
    return m_spans.end();
}

kdContour::Position kdContour::TailPosition() const
{
    return m_spans.empty() ? m_spans.end() : std::prev(m_spans.end());
}

// Returns the span at position, then moves position on, from the last span back to the first even
// on an open contour. With spans A, B, C and position at C it returns C and leaves A. Position
// does not reach the end, so the caller must decide when to stop.
kdSpan* kdContour::GetNextSpanWrapped(Position& position) const
{
    if (position == m_spans.end())
        return nullptr;
    kdSpan* span = *position;
    if (++position == m_spans.end())
        position = m_spans.begin();
    return span;
}

kdSpan* kdContour::GetPrevSpanWrapped(Position& position) const
{
    if (position == m_spans.end())
        return nullptr;
    kdSpan* span = *position;
    if (position == m_spans.begin())
        position = std::prev(m_spans.end());
    else
        --position;
    return span;
}

bool kdContour::GetNeighbourSpans(Position position, kdSpan*& previous, kdSpan*& next) const
{
    previous = next = nullptr;
    if (position == m_spans.end())
        return false;
    const bool closed = IsClosed();
    if (position != m_spans.begin())
        previous = *std::prev(position);
    else if (closed)
        previous = m_spans.back();
    if (std::next(position) != m_spans.end())
        next = *std::next(position);
    else if (closed)
        next = m_spans.front();
    // In a closed contour of two spans, both neighbours are the same other span. The result is
    // then false, yet previous and next are set, so false does not mean that they are null.
    return previous && next && previous != next;
}

// --- Building -----------------------------------------------------------------------------------

bool kdContour::CanAppendSpan(const kdSpan* span) const
{
    if (!span)
        return false;
    if (m_spans.empty())
        return true;
    // A point span has to stay alone: nothing may follow it and none may follow other spans.
    // AddLineInline relies on this when it takes a point in front for the whole contour.
    if (m_spans.front()->GetType() == kdSpan::TypePoint || span->GetType() == kdSpan::TypePoint)
        return false;
    return gePoint3::isNear(span->GetStart(), m_spans.back()->GetEnd(), m_tolerance);
}

bool kdContour::CanAppendContour(const kdContour* other) const
{
    return other && !other->IsEmpty() && CanAppendSpan(other->FirstSpan());
}

// Ownership passes to the contour only with a true result; on false the span still belongs to the
// caller.
bool kdContour::LinkAtEnd(kdSpan* span)
{
    if (!CanAppendSpan(span))
        return false;
    try {
        m_spans.push_back(span);
    } catch (const std::bad_alloc&) {
        return false;
    }
    InvalidateCaches();
    return true;
}

// The whole batch is checked before any of it is linked, so a refused span leaves the contour and
// the caller's pointers as they were.
bool kdContour::AppendSpans(std::span<std::unique_ptr<kdSpan>> spans)
{
    // CanAppendSpan for each in turn, against the spans before it.
    const kdSpan* last = m_spans.empty() ? nullptr : m_spans.back();
    bool pointFirst = last && m_spans.front()->GetType() == kdSpan::TypePoint;
    for (const std::unique_ptr<kdSpan>& span : spans) {
        if (!span)
            return false;
        if (!last)
            pointFirst = span->GetType() == kdSpan::TypePoint;
        else if (pointFirst || span->GetType() == kdSpan::TypePoint ||
                 !gePoint3::isNear(span->GetStart(), last->GetEnd(), m_tolerance))
            return false;
        last = span.get();
    }
    try {
        m_spans.Append(spans, [](const std::unique_ptr<kdSpan>& span) { return span.get(); });
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Until this release the list and the caller's pointers name the same spans, and both would
    // delete them.
    for (std::unique_ptr<kdSpan>& span : spans)
        span.release();
    if (!spans.empty())
        InvalidateCaches();
    return true;
}

bool kdContour::MoveTo(const gePoint3& point)
{
    if (!m_spans.empty())
        return false;
    return AppendSpan(std::make_unique<kdSpan>(point));
}

bool kdContour::MoveTo2D(const gePoint2& point) { return MoveTo(gePoint3(point, 0.0)); }

bool kdContour::MoveToXY(double x, double y) { return MoveTo(gePoint3(x, y, 0.0)); }

bool kdContour::MoveToXYZ(double x, double y, double z) { return MoveTo(gePoint3(x, y, z)); }

void kdContour::RemovePointSpan()
{
    DeleteAll();
    InvalidateCaches();
}

bool kdContour::AddLine(const gePoint3& start, const gePoint3& end, int32_t type)
{
    return AddLineInline(start, end, type);
}

bool kdContour::AddLine2D(const gePoint2& start, const gePoint2& end, int32_t type)
{
    return AddLine(gePoint3(start, 0.0), gePoint3(end, 0.0), type);
}

// Copies the end before deleting the point span that holds it. A contour that was a point is empty
// afterwards, and the caller goes on from the returned end.
bool kdContour::TakeCurrentEnd(gePoint3& end)
{
    if (m_spans.empty())
        return false;
    end = EndPoint();
    if (IsPoint())
        RemovePointSpan();
    return true;
}

bool kdContour::LineToWithType(const gePoint3& end, int32_t type)
{
    if (m_spans.empty())
        return false;
    if (IsPoint()) {
        gePoint3 start;
        return TakeCurrentEnd(start) && AddLine(start, end, type);
    }
    // Drawing on, one line after another: the whole step inline, the ends held in registers.
    const gePoint3 start = EndPoint();
    return AddLineInline(start, end, type);
}

bool kdContour::LineTo(const gePoint3& end) { return LineToWithType(end, kdSpan::TypeLine); }

bool kdContour::LineToXYZ(double x, double y, double z) { return LineTo(gePoint3(x, y, z)); }

// Carries on the z of the current end, where LineTo2D draws to z 0. An empty contour has no such
// z, hence the test first.
bool kdContour::LineToXY(double x, double y)
{
    if (m_spans.empty())
        return false;
    return LineTo(gePoint3(x, y, EndPoint().z));
}

bool kdContour::LineTo2D(const gePoint2& end) { return LineTo(gePoint3(end, 0.0)); }

bool kdContour::AddArc(const gePoint3& givenStart, const gePoint3& end, double bulge, int32_t type)
{
    // Unlike AddLine and AddBezier, this does not replace a point span; ArcTo removes it first
    // through TakeCurrentEnd.
    if (!m_spans.empty() && m_spans.front()->GetType() == kdSpan::TypePoint)
        return false;
    const gePoint3 start = m_spans.empty() ? givenStart : MeetAtEnd(givenStart);
    // Bulge 2 is a sweep of 4 * atan(2), about 253.7 degrees. Each half sweeps 126.9 degrees with
    // a bulge of about 0.618, so the two inner calls add one span each without splitting again.
    if (std::fabs(bulge) > 1.0) {
        // More than a half circle: two halves about the same centre.
        const gePoint3 mid = MidArcPointFromBulge(start, end, bulge);
        if (mid.isUnset())
            return false;
        gePoint3 centre;
        double radius = ArcCentreFromBulge(start, end, bulge, centre);
        if (radius == 0.0)
            return AddLine(start, end, kdSpan::TypeLine);
        if (bulge < 0.0)
            radius = -radius;
        const gePoint2 c(centre.x, centre.y);
        const double first = BulgeFromRadiusAndCentre(start, mid, radius, c);
        const double second = BulgeFromRadiusAndCentre(mid, end, radius, c);
        // A half that bulges more than the whole is refused, as the calls below could otherwise go
        // on splitting.
        if (std::fabs(first) > std::fabs(bulge) || std::fabs(second) > std::fabs(bulge))
            return false;
        return AddArc(start, mid, first, type) && AddArc(mid, end, second, type);
    }
    return AppendSpan(std::make_unique<kdArcSpan>(start, end, bulge, type));
}

bool kdContour::AddArc2D(const gePoint2& start, const gePoint2& end, double bulge, int32_t type)
{
    return AddArc(gePoint3(start, 0.0), gePoint3(end, 0.0), bulge, type);
}

bool kdContour::ArcTo(const gePoint3& end, double bulge, int32_t type)
{
    gePoint3 start;
    return TakeCurrentEnd(start) && AddArc(start, end, bulge, type);
}

bool kdContour::ArcTo2D(const gePoint2& end, double bulge)
{
    if (m_spans.empty())
        return false;
    return ArcTo(gePoint3(end, EndPoint().z), bulge, kdSpan::TypeArc);
}

bool kdContour::ArcToAroundCentre(const gePoint2& end, const gePoint2& centre, bool antiClockwise)
{
    if (m_spans.empty())
        return false;
    // The radius is measured from the current end, and its sign carries the direction. From (1, 0)
    // about (0, 0) to (0, 1) anticlockwise, the radius is +1 and the bulge tan(22.5 degrees),
    // about 0.414.
    const gePoint3 from = EndPoint();
    const gePoint3 to(end, from.z);
    double radius = (gePoint2(from.x, from.y) - centre).length();
    if (!antiClockwise)
        radius = -radius;
    // An arc of more than a half circle keeps its bulge beyond 1, which AddArc splits into two
    // halves; clamped, it would shrink to a half circle over its chord. Up to a half circle (and
    // a hair past it from rounding) the bulge stays clamped, one span as before.
    double bulge = BulgeFromRadiusAndCentreRaw(from, to, radius, centre);
    if (std::fabs(bulge) <= 1.0 + 1e-9)
        bulge = std::clamp(bulge, -1.0, 1.0);
    return ArcTo(to, bulge, kdSpan::TypeArc);
}

bool kdContour::AddBezier(const gePoint3& givenStart, const gePoint3& end, const gePoint2& c1, const gePoint2& c2)
{
    if (gePoint3::isNear(givenStart, end, kSameBezierEnds))
        return true;
    if (!m_spans.empty() && m_spans.front()->GetType() == kdSpan::TypePoint) {
        if (m_spans.size() != 1 || !IsContinuation(givenStart))
            return false;
        RemovePointSpan();
    }
    // The joint may shift to the midpoint while c1 and c2 stay where they were given, so the
    // tangent at the start can turn a little.
    const gePoint3 start = m_spans.empty() ? givenStart : MeetAtEnd(givenStart);
    return AppendSpan(std::make_unique<kdBezierSpan>(start, end, c1, c2));
}

bool kdContour::AddBezier2D(const gePoint2& start, const gePoint2& end, const gePoint2& c1, const gePoint2& c2)
{
    return AddBezier(gePoint3(start, 0.0), gePoint3(end, 0.0), c1, c2);
}

bool kdContour::BezierTo(const gePoint3& end, const gePoint2& c1, const gePoint2& c2)
{
    gePoint3 start;
    return TakeCurrentEnd(start) && AddBezier(start, end, c1, c2);
}

bool kdContour::BezierTo2D(const gePoint2& end, const gePoint2& c1, const gePoint2& c2)
{
    return BezierTo(gePoint3(end, 0.0), c1, c2);
}

// The argument is moved from after the checks, so a false result leaves it with the caller. The
// gap between the contours is not tested here; CanAppendContour tests it.
bool kdContour::Append(std::unique_ptr<kdContour>&& given)
{
    if (!given || given.get() == this || given->IsEmpty())
        return false;
    const std::unique_ptr<kdContour> other = std::move(given);
    if (!m_spans.empty()) {
        const gePoint3 mid = Midpoint(EndPoint(), other->StartPoint());
        m_spans.back()->SetEnd(mid);
        other->m_spans.front()->SetStart(mid);
        if (other->m_id < m_id)
            m_id = other->m_id;
    }
    // Splicing moves the nodes without copying spans, so other is empty when it is destroyed and
    // deletes none of them.
    m_spans.splice(m_spans.end(), other->m_spans);
    InvalidateCaches();
    return true;
}

bool kdContour::JoinEnds(double tolerance)
{
    if (tolerance <= 0.0)
        tolerance = m_tolerance;
    if (m_spans.size() < 2)
        return false;
    kdSpan* first = m_spans.front();
    kdSpan* last = m_spans.back();
    if (!gePoint3::isNear(first->GetStart(), last->GetEnd(), tolerance))
        return false;
    // Both ends get the same value, which satisfies the far tighter test in IsClosed. m_forcedOpen
    // has to be cleared as well, since it overrules that test.
    const gePoint3 mid = Midpoint(first->GetStart(), last->GetEnd());
    first->SetStart(mid);
    last->SetEnd(mid);
    m_forcedOpen = false;
    DropPolygon();
    return true;
}

bool kdContour::AppendSpanPolygonized(const kdSpan* span, double tolerance)
{
    if (!span)
        return false;
    if (span->IsStraight())
        return AppendSpan(span->Clone());
    if (tolerance <= 0.0)
        tolerance = m_tolerance;
    return span->PolygonizeWith(
        [this](const gePoint3& p, int position, int) {
            // Only an empty contour needs the first point. With spans present, the next line
            // starts from the current end instead.
            if (position == kdSpan::PositionFirst)
                return !IsEmpty() || MoveTo2D(gePoint2(p.x, p.y));
            return LineToWithType(gePoint3(p.x, p.y, 0.0), kdSpan::TypeLine);
        },
        false, tolerance);
}

std::unique_ptr<kdContour> CreateCircleContour(double cx, double cy, double radius, double tolerance, double z)
{
    if (std::fabs(radius) < 1e-11 || std::fabs(radius) > 99999999.0)
        return nullptr;
    const double r = std::fabs(radius);
    const gePoint3 top(cx, cy + r, z), left(cx - r, cy, z), bottom(cx, cy - r, z), right(cx + r, cy, z);
    auto circle = std::make_unique<kdContour>(0, tolerance);
    // A positive radius runs anticlockwise from the top, a negative one clockwise. About (0, 0)
    // with radius 5 the path is (0, 5), (-5, 0), (0, -5), (5, 0) and back. The last arc ends on
    // the very point the first began with, so the circle counts as closed.
    const bool made = radius > 0.0 ? circle->AddArc(top, left, kQuarterBulge, kdSpan::TypeArc) &&
                                         circle->AddArc(left, bottom, kQuarterBulge, kdSpan::TypeArc) &&
                                         circle->AddArc(bottom, right, kQuarterBulge, kdSpan::TypeArc) &&
                                         circle->AddArc(right, top, kQuarterBulge, kdSpan::TypeArc)
                                   : circle->AddArc(top, right, -kQuarterBulge, kdSpan::TypeArc) &&
                                         circle->AddArc(right, bottom, -kQuarterBulge, kdSpan::TypeArc) &&
                                         circle->AddArc(bottom, left, -kQuarterBulge, kdSpan::TypeArc) &&
                                         circle->AddArc(left, top, -kQuarterBulge, kdSpan::TypeArc);
    if (!made)
        return nullptr;
    return circle;
}

// --- Path builder -------------------------------------------------------------------------------

bool kdContour::AddLine(const gePoint3& start, const gePoint3& end) { return AddLine(start, end, kdSpan::TypeLine); }

bool kdContour::AddArc(const gePoint3& start, const gePoint3& end, double bulge)
{
    return AddArc(start, end, bulge, kdSpan::TypeArc);
}

bool kdContour::IsContinuation(const gePoint3& point) const
{
    if (point.isUnset())
        return false;
    if (m_spans.empty())
        return true;
    return gePoint3::isNear(EndPoint(), point, m_tolerance);
}

// Places the point on an empty contour; otherwise it merely checks and moves nothing. A gap within
// the tolerance is closed when the next span is drawn.
bool kdContour::BeginAt(const gePoint3& point)
{
    if (m_spans.empty())
        return MoveTo(point);
    return gePoint3::isNear(EndPoint(), point, m_tolerance);
}
