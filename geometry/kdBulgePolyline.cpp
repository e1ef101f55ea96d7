/*
 * Keeps a polyline in one block of bytes, a header followed directly by vertex slots, and builds,
 * polygonises, compares and flattens it. The builders take a zeroed block from Allocate, then
 * either copy stored bytes into it or set the count, the header and the vertices in that order.
 * Segment geometry is computed from a slot and the one after it, so a vertex works only inside a
 * record. Polygonising hands points to a callback, and a false answer travels back up and stops
 * the walk.
 */
#include "geometry/kdBulgePolyline.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/ge/geBezier2.h"
#include "foundation/ge/utPlaneGeometry.h"
#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"

static_assert(std::endian::native == std::endian::little, "the record is stored as it lies in memory");
// The slots are reached by casting the bytes behind the header, so these sizes fix the layout.
// They catch an added field, but not two fields of one size that trade places.
static_assert(sizeof(kdBulgeVertex) == kdBulgePolyline::kVertexSize);
static_assert(sizeof(kdBulgePolyline) == kdBulgePolyline::kHeaderSize);
static_assert(sizeof(GUID) == 16);

namespace {

// Segment counts whose record size still fits the 32-bit size field.
constexpr int kMaxSegments = static_cast<int>((INT32_MAX - kdBulgePolyline::RecordSize(0)) / 56);

// A tolerance far below the double resolution of the radius asks for an angular step of 0; the
// step count is bounded, as the arc span's is, so that polygonising always ends.
constexpr double kMaxArcSteps = 1 << 20;

bool IsFinite(const gePoint2& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

gePoint3 At0(const gePoint2& p) { return gePoint3(p.x, p.y, 0.0); }

bool Deliver(kdBulgePolygonizeCallback callback, void* userData, const gePoint2& p, int position,
             const kdBulgeVertex* vertex, bool chord = false)
{
    return callback(p, position, vertex, chord, userData);
}

// The Bezier split in halves until each piece is flat, delivering the piece ends.
bool PolygonizePiece(const geBezier2& piece, const gePoint2& last, double tolSq, int depth,
                     kdBulgePolygonizeCallback callback, void* userData, const kdBulgeVertex* vertex)
{
    // The flatness is held against the squared tolerance. The depth limit ends the recursion where
    // halving no longer brings the flatness down.
    if (depth > 100 || piece.flatness(tolSq) < tolSq) {
        const gePoint2& end = piece.p[3];
        // The comparison is exact, so last has to be the end of the undivided curve, handed down
        // unchanged through the recursion.
        const bool isLast = end.x == last.x && end.y == last.y;
        return Deliver(callback, userData, end, isLast ? 2 : 1, vertex);
    }
    geBezier2 first, second;
    piece.split(first, second);
    // First half before second keeps the points in curve order, and && skips the second half once
    // the callback answers false. Piece starts are not delivered, as the point before has already
    // been.
    return PolygonizePiece(first, last, tolSq, depth + 1, callback, userData, vertex) &&
           PolygonizePiece(second, last, tolSq, depth + 1, callback, userData, vertex);
}

} // namespace

// ---- kdBulgeVertex ------------------------------------------------------------------------------

kdBulgeVertex& kdBulgeVertex::SetLine()
{
    SetKind(KindLine);
    return *this;
}

kdBulgeVertex& kdBulgeVertex::SetArc(double bulge)
{
    m_data[0] = bulge;
    SetKind(KindArc);
    return *this;
}

kdBulgeVertex& kdBulgeVertex::SetBezier(const gePoint2& c1, const gePoint2& c2)
{
    SetBezierControlPoints(c1, c2);
    SetKind(KindBezier);
    return *this;
}

void kdBulgeVertex::SetBezierControlPoints(const gePoint2& c1, const gePoint2& c2)
{
    m_data[0] = c1.x;
    m_data[1] = c1.y;
    m_data[2] = c2.x;
    m_data[3] = c2.y;
}

// Unsets the position, so SetPosition has to follow SetEnd, as in the chained calls of the
// builders.
kdBulgeVertex& kdBulgeVertex::SetEnd(bool closed)
{
    SetKind(closed ? KindClosedEnd : KindOpenEnd);
    m_x = geUnset;
    m_y = geUnset;
    return *this;
}

// A kind outside the enum counts 0 points like a closed end, so FindControlPoint passes over such
// a vertex.
int kdBulgeVertex::GetControlPointCount() const
{
    switch (GetKind()) {
    case KindLine:
    case KindOpenEnd: return 1;
    case KindArc: return 2;
    case KindBezier: return 3;
    default: return 0;
    }
}

gePoint2 kdBulgeVertex::GetControlPoint(int k)
{
    if (k == 0)
        return GetPosition();
    switch (GetKind()) {
    case KindArc: {
        const gePoint2 mid = GetArcMidPoint();
        // The mid point is written behind the bulge, which is why this method is not const: asking
        // changes the record's bytes.
        m_data[1] = mid.x;
        m_data[2] = mid.y;
        return mid;
    }
    case KindBezier: return GetBezierControlPoint(k == 1 ? 0 : 1);
    default: return GetPosition();
    }
}

gePoint2 kdBulgeVertex::GetBezierControlPoint(int k) const
{
    return k == 0 ? gePoint2(m_data[0], m_data[1]) : gePoint2(m_data[2], m_data[3]);
}

double kdBulgeVertex::GetArcCentre(gePoint2& centre) const
{
    gePoint3 c;
    const double radius = ArcCentreFromBulge(At0(GetPosition()), At0(Next().GetPosition()), GetBulge(), c);
    centre = gePoint2(c.x, c.y);
    return radius;
}

// Steps off the chord's midpoint at right angles, by the bulge times half the chord. From (0, 0)
// to (2, 0) with bulge 1, m and d are both (1, 0) and the result is (1, -1), so a positive bulge
// runs anticlockwise.
gePoint2 kdBulgeVertex::GetArcMidPoint() const
{
    const gePoint2 a = GetPosition();
    const gePoint2 m = (a + Next().GetPosition()) * 0.5;
    const gePoint2 d = m - a;
    const double b = GetBulge();
    return {m.x + b * d.y, m.y - b * d.x};
}

gePoint2 kdBulgeVertex::GetArcPoint(double t) const
{
    const gePoint2 a = GetPosition();
    const gePoint2 bEnd = Next().GetPosition();
    // The ends are returned as stored, without the rounding of the quotient below, so neighbouring
    // segments meet exactly.
    if (t <= 0.0)
        return a;
    if (t >= 1.0)
        return bEnd;
    if (t == 0.5)
        return GetArcMidPoint();
    const gePoint2 d = bEnd - a;
    const double b = GetBulge();
    // From (0, 0) to (2, 0) with bulge 1 and t = 0.25: g = 0.375, h = 0.5, k = 0.125, q = 1.25,
    // giving (0.2, -0.6) on the circle about (1, 0). Bulge 0 gives a + t * d, and q is at least 1,
    // so the division holds.
    const double g = b * 2.0 * t * (1.0 - t);
    const double h = 1.0 - 2.0 * t;
    const double k = t * (1.0 - b * b * h);
    const double q = b * b * h * h + 1.0;
    return {a.x + (k * d.x + g * d.y) / q, a.y + (k * d.y - g * d.x) / q};
}

bool kdBulgeVertex::Polygonize(kdBulgePolygonizeCallback callback, void* userData, double tolerance,
                               bool arcsAsChords) const
{
    // Written as a negation so that a NaN tolerance is refused too.
    if (!(tolerance > 0.0))
        return false;
    switch (GetKind()) {
    case KindLine:
        return Deliver(callback, userData, GetPosition(), 0, this) &&
               Deliver(callback, userData, Next().GetPosition(), 2, this);
    case KindArc:
        if (arcsAsChords)
            return Deliver(callback, userData, GetPosition(), 0, this, true) &&
                   Deliver(callback, userData, Next().GetPosition(), 2, this, true);
        return PolygonizeArc(callback, userData, tolerance);
    case KindBezier: return PolygonizeBezier(callback, userData, tolerance);
    default: return false;
    }
}

bool kdBulgeVertex::PolygonizeArc(kdBulgePolygonizeCallback callback, void* userData, double tolerance) const
{
    const gePoint2 a = GetPosition();
    const gePoint2 b = Next().GetPosition();
    gePoint2 centre;
    const double radius = GetArcCentre(centre);
    if (!Deliver(callback, userData, a, 0, this))
        return false;
    if (radius != 0.0) {
        // A positive bulge runs anticlockwise from a to b, a negative one from b to a, so the
        // angle is asked for in anticlockwise order either way.
        const gePoint2& from = GetBulge() > 0.0 ? a : b;
        const gePoint2& to = GetBulge() > 0.0 ? b : a;
        const double sweep = AngleAtVertex(from.x, from.y, centre.x, centre.y, to.x, to.y);
        // A chord of this angle bows by half the tolerance. For a half circle of radius 1 and
        // tolerance 0.01 the angle is about 0.2 rad, and 15.7 rounds up to 16 steps. A tolerance
        // above four times the radius makes acos return NaN; both comparisons below then fail and
        // just the two ends are delivered.
        double steps = std::ceil(sweep / (2.0 * std::acos(1.0 - 0.5 * tolerance / radius)));
        if (steps > kMaxArcSteps)
            steps = kMaxArcSteps;
        if (steps > 1.0) {
            const double increment = 1.0 / steps;
            // Added increments can land just below 1 through rounding. Stopping a tenth of a step
            // early prevents an extra point right beside the end.
            const double stop = 1.0 - 0.1 / steps;
            for (double t = increment; t < stop; t += increment)
                if (!Deliver(callback, userData, GetArcPoint(t), 1, this))
                    return false;
        }
    }
    return Deliver(callback, userData, b, 2, this);
}

bool kdBulgeVertex::PolygonizeBezier(kdBulgePolygonizeCallback callback, void* userData, double tolerance) const
{
    const geBezier2 curve(GetPosition(), GetBezierControlPoint(0), GetBezierControlPoint(1), Next().GetPosition());
    // A damaged record's non-finite point is never flat: halving it would not end.
    for (const gePoint2& p : curve.p)
        if (!IsFinite(p))
            return false;
    if (!Deliver(callback, userData, curve.p[0], 0, this))
        return false;
    if (gePoint2::isNear(curve.p[3], curve.p[0], tolerance) && gePoint2::isNear(curve.p[1], curve.p[0], tolerance) &&
        gePoint2::isNear(curve.p[2], curve.p[0], tolerance))
        return Deliver(callback, userData, curve.p[3], 2, this);
    return PolygonizePiece(curve, curve.p[3], tolerance * tolerance, 0, callback, userData, this);
}

// ---- kdBulgePolyline: building ------------------------------------------------------------------

std::unique_ptr<kdBulgePolyline> kdBulgePolyline::Allocate(int n)
{
    // The largest n that passes is 38347918, whose record of 2147483624 bytes still fits an
    // int32_t.
    if (n < 0 || n > kMaxSegments)
        return nullptr;
    const size_t bytes = RecordSize(static_cast<size_t>(n));
    // The global operator new matches the class's operator delete, which gives back the whole
    // block when the unique_ptr ends. A shortage of memory yields null, not an exception.
    void* memory = ::operator new(bytes, std::nothrow);
    if (!memory)
        return nullptr;
    std::memset(memory, 0, bytes);
    // The header and the vertex slots are plain data: the zeroed block already holds them.
    return std::unique_ptr<kdBulgePolyline>(static_cast<kdBulgePolyline*>(memory));
}

// These fields are stored with the record, so values worked out for earlier positions must not
// stay behind when the vertices change.
void kdBulgePolyline::ResetDerivedFields()
{
    m_derived40 = DBL_MAX;
    m_derived48 = DBL_MAX;
    for (double& v : m_box)
        v = DBL_MAX;
    m_derived88 = DBL_MAX;
    m_derived96 = 0;
}

// m_count must be set before this call, as the size is computed from it; z is left alone.
void kdBulgePolyline::InitHeader()
{
    m_size = static_cast<int32_t>(RecordSize(static_cast<size_t>(m_count)));
    m_flags = 1;
    m_guid = GUID::Create();
    m_reserved28 = 0;
    m_reserved100 = 0;
    ResetDerivedFields();
}

void kdBulgePolyline::Init()
{
    InitHeader();
    Vertex(0).SetEnd(false);
}

// Slot n is still zero afterwards and reads as a line. The caller has to turn it into an end
// vertex, as CreateFromPoints and CreateFromContour do.
std::unique_ptr<kdBulgePolyline> kdBulgePolyline::Create(int n, double startX, double startY, double z)
{
    std::unique_ptr<kdBulgePolyline> record = Allocate(n);
    if (!record)
        return nullptr;
    record->m_count = n;
    record->InitHeader();
    record->m_z = z;
    record->Vertex(0).SetPosition(startX, startY);
    return record;
}

bool kdBulgePolyline::SetStartPoint(double x, double y)
{
    kdBulgeVertex& start = Vertex(0);
    if (!IsEmpty() || !start.GetPosition().isUnset())
        return false;
    start.SetPosition(x, y);
    return true;
}

std::unique_ptr<kdBulgePolyline> kdBulgePolyline::CreateFromPoints(const gePoint2* points, size_t count)
{
    // The count is compared as size_t before the cast to int, so a huge one cannot wrap into a
    // small segment number.
    if (!points || count < 2 || count - 1 > static_cast<size_t>(kMaxSegments))
        return nullptr;
    const int n = static_cast<int>(count - 1);
    std::unique_ptr<kdBulgePolyline> record = Create(n, points[0].x, points[0].y, 0.0);
    if (!record)
        return nullptr;
    for (int i = 0; i < n; ++i)
        record->Vertex(i).SetLine().SetPosition(points[i].x, points[i].y);
    const gePoint2& last = points[count - 1];
    record->Vertex(n).SetEnd(gePoint2::isNear(points[0], last, 1e-8)).SetPosition(last.x, last.y);
    return record;
}

std::unique_ptr<kdBulgePolyline> kdBulgePolyline::CreateFromContour(const kdContour* contour)
{
    if (!contour || contour->IsEmpty() || contour->IsPoint())
        return nullptr;
    const int n = contour->GetSpanCount();
    const gePoint3& start = contour->StartPoint();
    // The start's z stands for the whole record; the z of the other span ends is dropped.
    std::unique_ptr<kdBulgePolyline> record = Create(n, start.x, start.y, start.z);
    if (!record)
        return nullptr;
    int i = 0;
    for (const kdSpan* span : contour->GetSpanList()) {
        kdBulgeVertex& vertex = record->Vertex(i++);
        vertex.SetPosition(span->GetStart().x, span->GetStart().y);
        const kdArcSpan* arc = span->IsArc() ? dynamic_cast<const kdArcSpan*>(span) : nullptr;
        if (arc)
            vertex.SetArc(arc->GetBulge());
        else if (span->GetType() == kdSpan::TypeBezier)
            vertex.SetBezier(span->GetControlPoint(0), span->GetControlPoint(1));
        else
            vertex.SetLine();
    }
    const gePoint3& end = contour->EndPoint();
    record->Vertex(n).SetEnd(contour->IsClosed()).SetPosition(end.x, end.y);
    return record;
}

std::unique_ptr<kdBulgePolyline> kdBulgePolyline::CreateFromBytes(const uint8_t* bytes, size_t size)
{
    // The minimum is tested first because the unsigned subtraction would wrap. 328 bytes give (328
    // - 216) / 56 = 2 segments, and the stored size and count must then read 328 and 2.
    if (!bytes || size < RecordSize(0) || (size - RecordSize(0)) % kVertexSize != 0)
        return nullptr;
    const size_t n = (size - RecordSize(0)) / kVertexSize;
    int32_t storedSize = 0, storedCount = 0;
    std::memcpy(&storedSize, bytes + offsetof(kdBulgePolyline, m_size), 4);
    std::memcpy(&storedCount, bytes + offsetof(kdBulgePolyline, m_count), 4);
    if (storedSize < 0 || static_cast<size_t>(storedSize) != size || storedCount < 0 ||
        static_cast<size_t>(storedCount) != n || n > static_cast<size_t>(kMaxSegments))
        return nullptr;
    std::unique_ptr<kdBulgePolyline> record = Allocate(static_cast<int>(n));
    if (record)
        std::memcpy(static_cast<void*>(record.get()), bytes, size);
    return record;
}

// Being a byte copy, the clone carries the same GUID as this record.
std::unique_ptr<kdBulgePolyline> kdBulgePolyline::Clone() const
{
    std::unique_ptr<kdBulgePolyline> copy = Allocate(m_count);
    if (copy)
        std::memcpy(static_cast<void*>(copy.get()), this, RecordSize(static_cast<size_t>(m_count)));
    return copy;
}

// ---- kdBulgePolyline: queries -------------------------------------------------------------------

bool kdBulgePolyline::HasBezierVertices() const
{
    for (int i = 0; i < m_count; ++i)
        if (Vertex(i).GetKind() == kdBulgeVertex::KindBezier)
            return true;
    return false;
}

// With a line, an arc, a Bezier and an open end the counts are 1, 2, 3 and 1. Index 4 passes the
// first two (first = 3) and yields vertex 2 with index 1 within it, the Bezier's first control
// point.
kdBulgeVertex* kdBulgePolyline::FindControlPoint(int index, int* indexInVertex, int* vertexNumber)
{
    int first = 0;
    for (int i = 0; i <= m_count && index >= 0; ++i) {
        const int count = Vertex(i).GetControlPointCount();
        if (index < first + count) {
            if (indexInVertex)
                *indexInVertex = index - first;
            if (vertexNumber)
                *vertexNumber = i;
            return &Vertex(i);
        }
        first += count;
    }
    if (indexInVertex)
        *indexInVertex = 0;
    if (vertexNumber)
        *vertexNumber = 0;
    return nullptr;
}

bool kdBulgePolyline::IsEqual(const kdBulgePolyline* other, double tolerance) const
{
    if (!other)
        return false;
    if (other == this)
        return true;
    // The end vertex's position is covered by Next() of the last segment. Its kind, z and the GUID
    // are not compared, and two empty records are equal.
    if (other->m_count != m_count)
        return false;
    for (int i = 0; i < m_count; ++i) {
        const kdBulgeVertex& a = Vertex(i);
        const kdBulgeVertex& b = other->Vertex(i);
        if (a.GetKind() != b.GetKind() || !gePoint2::isNear(a.GetPosition(), b.GetPosition(), tolerance) ||
            !gePoint2::isNear(a.Next().GetPosition(), b.Next().GetPosition(), tolerance))
            return false;
        if (a.GetKind() == kdBulgeVertex::KindArc && !(std::fabs(a.GetBulge() - b.GetBulge()) <= tolerance))
            return false;
        if (a.GetKind() == kdBulgeVertex::KindBezier &&
            (!gePoint2::isNear(a.GetBezierControlPoint(0), b.GetBezierControlPoint(0), tolerance) ||
             !gePoint2::isNear(a.GetBezierControlPoint(1), b.GetBezierControlPoint(1), tolerance)))
            return false;
    }
    return true;
}

// ---- kdBulgePolyline: polygonising and changes --------------------------------------------------

bool kdBulgePolyline::Polygonize(kdBulgePolygonizeCallback callback, void* userData, double tolerance,
                                 bool arcsAsChords) const
{
    if (!(tolerance > 0.0) || m_count == 0)
        return false;
    for (int i = 0; i < m_count; ++i)
        if (!Vertex(i).Polygonize(callback, userData, tolerance, arcsAsChords))
            return false;
    return true;
}

bool kdBulgePolyline::GetPoints(std::vector<gePoint2>& points, double tolerance, size_t* written) const
{
    if (written)
        *written = 0;
    if (!(tolerance > 0.0))
        return false;
    const bool withStart = !IsClosed();
    size_t count = 0;
    bool first = true;
    const bool ok = PolygonizeWith(
        [&](const gePoint2& p, int position, const kdBulgeVertex*, bool) {
            // A segment's start repeats the end before it, so just the very first can be taken,
            // and not even that on a closed polyline, whose last end stands for it. Two joined
            // lines give 3 points, a closed square of four lines gives 4.
            const bool take = position != 0 || (first && withStart);
            first = false;
            if (!take)
                return true;
            if (count < points.size())
                points[count] = p;
            else
                points.push_back(p);
            ++count;
            return true;
        },
        tolerance, false);
    // Set on failure as well, to the number of points taken before the stop. Entries of points
    // beyond it are left from before.
    if (written)
        *written = count;
    return ok;
}

std::unique_ptr<kdBulgePolyline> kdBulgePolyline::Flatten(bool flattenArcs, double tolerance) const
{
    if (!(tolerance > 0.0) || m_count == 0)
        return nullptr;
    auto flattened = [&](const kdBulgeVertex& v) {
        return v.GetKind() == kdBulgeVertex::KindBezier || (flattenArcs && v.GetKind() == kdBulgeVertex::KindArc);
    };
    // First pass: the new segment count, one per polygon edge of each flattened segment.
    long long segments = 0;
    // A line, a Bezier of four edges and another line make 1 + 4 + 1 = 6 segments. The long long
    // sum is checked against kMaxSegments before it becomes an int.
    for (int i = 0; i < m_count; ++i) {
        const kdBulgeVertex& v = Vertex(i);
        const int kind = v.GetKind();
        if (kind != kdBulgeVertex::KindLine && kind != kdBulgeVertex::KindArc && kind != kdBulgeVertex::KindBezier)
            return nullptr; // an end in the middle: the record does not polygonise
        if (!flattened(v)) {
            ++segments;
            continue;
        }
        long long edges = 0;
        auto count = [](const gePoint2&, int position, const kdBulgeVertex*, bool, void* user) {
            if (position != 0)
                ++*static_cast<long long*>(user);
            return true;
        };
        if (!v.Polygonize(count, &edges, tolerance, false))
            return nullptr;
        segments += edges;
    }
    if (segments == 0 || segments > kMaxSegments)
        return nullptr;
    const gePoint2 start = Vertex(0).GetPosition();
    std::unique_ptr<kdBulgePolyline> result = Create(static_cast<int>(segments), start.x, start.y, m_z);
    if (!result)
        return nullptr;

    // Second pass: copies of the kept segments, lines from each polygon point but the last.
    int j = 0;
    std::vector<gePoint2> polygon;
    for (int i = 0; i < m_count; ++i) {
        const kdBulgeVertex& v = Vertex(i);
        if (!flattened(v)) {
            result->Vertex(j++) = v;
            continue;
        }
        polygon.clear();
        auto collect = [](const gePoint2& p, int, const kdBulgeVertex*, bool, void* user) {
            static_cast<std::vector<gePoint2>*>(user)->push_back(p);
            return true;
        };
        v.Polygonize(collect, &polygon, tolerance, false);
        // The last polygon point is left out because the following vertex sits there. Both passes
        // must call Polygonize with the same arguments: the slots were allocated from the first
        // pass's count, and a longer polygon here would run past them.
        for (size_t k = 0; k + 1 < polygon.size(); ++k)
            result->Vertex(j++).SetLine().SetPosition(polygon[k].x, polygon[k].y);
    }
    result->Vertex(j) = EndVertex();
    return result;
}

// The end vertex is scaled too, hence i <= m_count. A bulge is a ratio and stays right under a
// uniform factor, also a negative one, which adds a half turn. z is not scaled.
void kdBulgePolyline::Scale(double factor)
{
    for (int i = 0; i <= m_count; ++i) {
        kdBulgeVertex& v = Vertex(i);
        const gePoint2 p = v.GetPosition();
        v.SetPosition(p.x * factor, p.y * factor);
        if (i < m_count && v.GetKind() == kdBulgeVertex::KindBezier)
            v.SetBezierControlPoints(v.GetBezierControlPoint(0) * factor, v.GetBezierControlPoint(1) * factor);
    }
    ResetDerivedFields();
}
