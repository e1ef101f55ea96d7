// The base curve of a text block and the cursor that walks it.
#include "text/txtBaseCurve.h"

#include <cmath>

#include "foundation/ge/geMatrix3.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"

// Turns a contour into a polyline with a length for each segment, and walks that polyline by
// distance to give points and normals. The contour is the source: construction and reading build
// the points from it, and a transform maps both so that they stay in step. The cursor keeps its
// segment, the distance from the start and the distance within the segment, so the segment begins
// at m_distance - m_within. These are measured in the curve's lengths at the time, so a cursor
// must be restarted after its curve is transformed or rebuilt.
CALVORA_IMPLEMENT_SERIAL(txtBaseCurve, SerialObject, 1)

txtBaseCurve::txtBaseCurve() = default;

txtBaseCurve::txtBaseCurve(const gePoint2& a, const gePoint2& b) : m_contour(std::make_unique<kdContour>(-1, 0.001))
{
    m_contour->MoveTo2D(a);
    m_contour->LineTo2D(b);
    BuildPolyline();
}

txtBaseCurve::txtBaseCurve(const kdContour* contour)
{
    if (!contour || contour->IsEmpty())
        return;
    m_contour = contour->Clone();
    BuildPolyline();
}

txtBaseCurve::~txtBaseCurve() = default;

bool txtBaseCurve::BuildPolyline()
{
    if (!m_contour || m_contour->IsEmpty())
        return false;
    m_points.clear();
    m_lengths.clear();
    m_total = 0.0;
    const int count = m_contour->GetPolyline(m_points, 10.0 * m_contour->GetTolerance());
    // A negative count is taken as no points. With fewer than two points the lengths stay empty
    // and the total 0, by which the cursor sees that there is nothing to walk.
    m_points.resize(static_cast<size_t>(count > 0 ? count : 0));
    if (m_points.size() < 2)
        return false;
    m_lengths.resize(m_points.size() - 1);
    ComputeLengths();
    return true;
}

void txtBaseCurve::ComputeLengths()
{
    m_total = 0.0;
    for (size_t i = 0; i < m_lengths.size(); ++i) {
        double length = (m_points[i + 1] - m_points[i]).length();
        // A segment of length zero would make GetPoint and GetSmoothNormal divide by zero.
        if (length < 1e-16)
            length = 1e-10;
        m_lengths[i] = length;
        m_total += length;
    }
}

void txtBaseCurve::Transform(const geMatrix3& m)
{
    if (m_contour)
        m_contour->Transform2D(m);
    // The points are mapped, not polygonised afresh, so the number of segments stays the same; a
    // clone builds its own polyline from the mapped contour.
    for (gePoint2& p : m_points)
        p = m * p;
    ComputeLengths();
}

std::unique_ptr<txtBaseCurve> txtBaseCurve::Clone() const { return std::make_unique<txtBaseCurve>(m_contour.get()); }

bool txtBaseCurve::IsClosed() const { return m_contour && m_contour->IsClosed(); }

gePoint2 txtBaseCurve::GetEndPoint() const { return m_points.empty() ? gePoint2() : m_points.back(); }

gePoint2 txtBaseCurve::GetMidPoint() const
{
    txtCurveCursor cursor;
    cursor.Init(this, 0.0, 2);
    return cursor.GetPoint();
}

void txtBaseCurve::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << ArchiveVersion;
        ar.WriteObject(m_contour.get());
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, ArchiveVersion, ArchiveVersion, "txtBaseCurve");
    auto* contour = ar.ReadObjectAs<kdContour>();
    // The curve takes ownership only of a contour that this read created; one met earlier in the
    // archive may have another owner and would then be deleted twice.
    m_contour.reset(contour && ar.LastReadWasNew() ? contour : nullptr);
    BuildPolyline();
}

// --- Cursor ------------------------------------------------------------------------------------

void txtCurveCursor::Init(const txtBaseCurve* curve, double normalOffset, int32_t startMode)
{
    m_curve = curve;
    m_normalOffset = normalOffset;
    m_distance = 0.0;
    m_segment = 0;
    m_within = 0.0;
    m_normal = gePoint2();
    Restart(0.0, startMode);
}

bool txtCurveCursor::Restart(double x, int32_t mode)
{
    switch (mode) {
    case 0: Rewind(); break;
    case 1: MoveToEnd(); break;
    case 2:
        Rewind();
        if (m_curve)
            Advance(m_curve->GetTotalLength() / 2.0, false);
        break;
    default: return false;
    }
    // An x that runs past an end stops there and still gives true: the answer only tells whether
    // the mode is known. On a curve of length 10, mode 1 with -3 ends at 7.
    Advance(x, false);
    return true;
}

void txtCurveCursor::Rewind()
{
    m_segment = 0;
    m_distance = 0.0;
    m_within = 0.0;
    m_normal = gePoint2();
}

void txtCurveCursor::MoveToEnd()
{
    m_normal = gePoint2();
    const int count = m_curve ? m_curve->GetSegmentCount() : 0;
    if (count == 0) {
        Rewind();
        return;
    }
    m_segment = count - 1;
    m_distance = m_curve->GetTotalLength();
    m_within = m_curve->GetSegmentLengths()[static_cast<size_t>(m_segment)];
}

// Walks from the current segment, not from the start. On segments of 4 and 6, a step of 5 from
// distance 3 has target 8 and lands in the second segment, 4 along. A wrapping move reduces x,
// rewinds and runs the loop once more with wrap off: from 3, a step of 12 ends at 2.
bool txtCurveCursor::Advance(double x, bool wrap)
{
    for (;;) {
        if (x == 0.0)
            return true;
        // Steps come from stored characters: one that is not a number would never end the walk.
        if (!std::isfinite(x))
            return false;
        m_normal = gePoint2();
        const double total = m_curve ? m_curve->GetTotalLength() : 0.0;
        const int count = m_curve ? m_curve->GetSegmentCount() : 0;
        if (!(total > 0.0) || count == 0)
            return false;
        const std::vector<double>& lengths = m_curve->GetSegmentLengths();
        const double target = m_distance + x;
        double segmentStart = m_distance - m_within;
        if (x > 0.0 && target <= total) {
            // A target exactly on a joint stays at the end of the earlier segment; coming
            // backwards it stays at the start of the later one.
            while (segmentStart + lengths[static_cast<size_t>(m_segment)] < target) {
                if (m_segment + 1 >= count) {
                    MoveToEnd();
                    return target == total;
                }
                segmentStart += lengths[static_cast<size_t>(m_segment)];
                ++m_segment;
                m_within = 0.0;
            }
            m_within = target - segmentStart;
            m_distance = target;
            return true;
        }
        if (x > 0.0) {
            if (!wrap) {
                MoveToEnd();
                return false;
            }
            if (total < 1e-6)
                return false;
            // The distance already travelled is not carried over: the new position is x reduced
            // modulo the length, counted from the start.
            // A step of many lengths (a damaged record) is reduced at once, not length by length.
            if (x > 64.0 * total) {
                x = std::fmod(x, total);
                // An exact multiple of the length lands on the end, as in the loop below: with a
                // length of 10, both 30 and 1000 become 10. Backwards, -30 becomes 0, the start.
                x = x == 0.0 ? total : x;
            }
            while (x > total)
                x -= total;
            Rewind();
            wrap = false;
            continue;
        }
        if (target >= 0.0) {
            while (target < segmentStart) {
                if (m_segment == 0) {
                    Rewind();
                    return false;
                }
                --m_segment;
                segmentStart -= lengths[static_cast<size_t>(m_segment)];
            }
            m_within = target - segmentStart;
            m_distance = target;
            return true;
        }
        if (!wrap) {
            Rewind();
            return false;
        }
        if (x < -64.0 * total)
            x = std::fmod(x, total);
        while (x < 0.0)
            x += total;
        Rewind();
        wrap = false;
    }
}

gePoint2 txtCurveCursor::GetPoint() const
{
    if (!m_curve || m_curve->GetPoints().empty())
        return {0.0, 0.0};
    const std::vector<gePoint2>& points = m_curve->GetPoints();
    gePoint2 point = points.front();
    if (m_curve->GetSegmentCount() > 0) {
        const size_t i = static_cast<size_t>(m_segment);
        const double length = m_curve->GetSegmentLengths()[i];
        double t = m_within / length;
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        point = points[i] + (points[i + 1] - points[i]) * t;
    }
    if (m_normalOffset != 0.0)
        point += GetNormal() * m_normalOffset;
    return point;
}

gePoint2 txtCurveCursor::GetSegmentNormal(int index) const
{
    if (!m_curve || index < 0 || index >= m_curve->GetSegmentCount())
        return {0.0, 1.0};
    const std::vector<gePoint2>& points = m_curve->GetPoints();
    gePoint2 d = points[static_cast<size_t>(index)] - points[static_cast<size_t>(index) + 1];
    if (d.lengthSquared() < 1e-15)
        return {0.0, 1.0};
    d.normalize();
    // d points against the direction of travel, so travel along (1, 0) gives d (-1, 0) and the
    // normal (0, 1), on the left.
    return {d.y, -d.x};
}

gePoint2 txtCurveCursor::GetNormal() const { return GetSegmentNormal(m_segment); }

gePoint2 txtCurveCursor::GetSmoothNormal()
{
    if (m_normal.x != geUnset)
        return m_normal;
    const int count = m_curve ? m_curve->GetSegmentCount() : 0;
    if (count == 0)
        return GetNormal();
    const double tolerance = IsMetric() ? 0.0254 : 0.001;
    const double length = m_curve->GetSegmentLengths()[static_cast<size_t>(m_segment)];
    const double t = m_within / length;
    const bool closed = m_curve->IsClosed();
    int neighbour = -1;
    // The absolute tolerance only counts within the first twentieth: in an inch job a segment 0.01
    // long is averaged at 0.0004 along (t 0.04), while one 10 long is averaged up to 0.1. The
    // first segment of an open curve has no neighbour before it; a closed curve uses its last.
    if (t < 0.01 || (t < 0.05 && m_within < tolerance))
        neighbour = m_segment > 0 ? m_segment - 1 : (closed ? count - 1 : -1);
    else if (t > 0.99 || (t > 0.95 && length - m_within < tolerance))
        neighbour = m_segment + 1 < count ? m_segment + 1 : (closed ? 0 : -1);
    if (neighbour < 0)
        return GetNormal();
    gePoint2 mean = (GetNormal() + GetSegmentNormal(neighbour)) * 0.5;
    // Normals that point opposite ways, where the curve folds back on itself, cancel out and
    // cannot be normalised.
    if (mean.lengthSquared() < 1e-12)
        return GetNormal();
    mean.normalize();
    m_normal = mean;
    return m_normal;
}
