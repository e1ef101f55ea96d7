#include "geometry/kdEnvelopeDistorter.h"

#include <cmath>
#include <iterator>

#include "geometry/ContourSupport.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourCarriage.h"
#include "geometry/kdLineSpan.h"

CALVORA_IMPLEMENT_SERIAL(kdEnvelopeDistorter, SerialObject, 1)

namespace {

int ClampSteps(int steps) { return steps >= 1 && steps <= 100 ? steps : kdEnvelopeDistorter::DefaultSteps; }

// A side is sampled at no more than 100 intervals, so a polygon of more lines than this adds
// nothing to it but time and memory; a side whose curves flatten into more is refused. An arc
// alone may flatten into a million lines at a tolerance that is tiny beside its radius.
constexpr int kMaxSideLines = 1 << 18;

// Whether the side's spans make at most the limit of lines once FlattenBeziers has replaced its
// curves by their polygons at the tolerance; counting stops past the limit.
bool FlattensWithin(const kdContour& side, double tolerance, int limit)
{
    int lines = 0;
    for (const kdSpan* span : side.GetSpanList()) {
        if (span->GetType() != kdSpan::TypeBezier && !span->IsArc()) {
            if (++lines > limit)
                return false;
            continue;
        }
        auto count = [&](const gePoint3&, int position, int) {
            return position == kdSpan::PositionFirst || ++lines <= limit;
        };
        if (!span->PolygonizeWith(count, false, tolerance))
            return false;
    }
    return true;
}

} // namespace

// --- kdEnvelopeEdgeCurve ---------------------------------------------------------------------

std::unique_ptr<kdEnvelopeEdgeCurve> kdEnvelopeEdgeCurve::Create(const kdContour* envelope, int first, int last,
                                                                 bool reversed, int steps)
{
    if (!envelope || envelope->IsEmpty() || envelope->IsPoint() || first < 0 || last < first ||
        last >= envelope->GetSpanCount())
        return nullptr;

    // The side on its own, at the job's default tolerance, with its curves made straight.
    kdContour side(0.0);
    kdContour::Position position = std::next(envelope->HeadPosition(), first);
    for (int i = first; i <= last; ++i, ++position) {
        std::unique_ptr<kdSpan> copy = (*position)->Clone();
        if (!copy)
            return nullptr;
        contour_support::AppendUnchecked(side, std::move(copy));
    }
    // FlattenBeziers takes the side's own tolerance for one that is not positive.
    const double tolerance = envelope->GetTolerance() > 0.0 ? envelope->GetTolerance() : side.GetTolerance();
    if (!FlattensWithin(side, tolerance, kMaxSideLines) || !side.FlattenBeziers(tolerance, false))
        return nullptr;
    if (reversed && !side.Reverse())
        return nullptr;

    auto curve = std::make_unique<kdEnvelopeEdgeCurve>();
    const gePoint3& start = side.StartPoint();
    const gePoint3& end = side.EndPoint();
    if (side.GetSpanCount() == 1) {
        curve->m_steps = 1;
        curve->m_interval = side.FirstSpan()->GetChordLength();
        curve->m_points = {gePoint2(start.x, start.y), gePoint2(end.x, end.y), gePoint2(end.x, end.y)};
        return curve;
    }

    const double length = side.GetPolylineLength();
    if (length < 1e-8)
        return nullptr;
    curve->m_steps = steps;
    curve->m_interval = length / steps;
    curve->m_points.reserve(steps + 2);
    curve->m_points.emplace_back(start.x, start.y);
    kdContourCarriage carriage(0, 0.0);
    for (int i = 1; i < steps; ++i) {
        // A last step that falls a rounding short of the end still gives the point it reached.
        carriage.Move(&side, curve->m_interval);
        curve->m_points.push_back(carriage.GetPoint(&side));
    }
    curve->m_points.emplace_back(end.x, end.y);
    curve->m_points.emplace_back(end.x, end.y);
    return curve;
}

gePoint2 kdEnvelopeEdgeCurve::GetPointAt(double t) const
{
    if (m_points.size() < 2)
        return gePoint2();
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    const double at = t * m_steps;
    int i = static_cast<int>(std::floor(at));
    if (i > m_steps)
        i = m_steps;
    const double f = at - i;
    const gePoint2& a = m_points[i];
    const gePoint2& b = m_points[i + 1];
    return a + f * (b - a);
}

bool kdEnvelopeEdgeCurve::Equals(const kdEnvelopeEdgeCurve& other) const
{
    if (m_steps != other.m_steps || m_interval != other.m_interval || m_points.size() != other.m_points.size())
        return false;
    for (size_t i = 0; i < m_points.size(); ++i)
        if (!gePoint2::isNear(m_points[i], other.m_points[i], 1e-9))
            return false;
    return true;
}

// --- kdEnvelopeDistorter ---------------------------------------------------------------------

kdEnvelopeDistorter::kdEnvelopeDistorter() = default;

kdEnvelopeDistorter::kdEnvelopeDistorter(const kdContour* envelope, const std::array<int, 4>& corners, int steps)
    : m_steps(ClampSteps(steps))
{
    SetEnvelope(envelope, corners);
}

kdEnvelopeDistorter::kdEnvelopeDistorter(const geBox2& box, int steps) : m_steps(ClampSteps(steps))
{
    if (box.isUnset() || (box.width() < 1e-8 && box.height() < 1e-8))
        return;
    // Four lines even where the box has no width or height, so each side keeps its span.
    const gePoint3 corner[4] = {{box.min.x, box.min.y, 0.0},
                                {box.max.x, box.min.y, 0.0},
                                {box.max.x, box.max.y, 0.0},
                                {box.min.x, box.max.y, 0.0}};
    auto rectangle = std::make_unique<kdContour>(0.0);
    for (int k = 0; k < 4; ++k)
        contour_support::AppendUnchecked(*rectangle, std::make_unique<kdLineSpan>(corner[k], corner[(k + 1) % 4]));
    m_envelope = std::move(rectangle);
    UpdateCornerPoints();
    if (!BuildSides())
        DropEnvelope();
}

kdEnvelopeDistorter::~kdEnvelopeDistorter() = default;

void kdEnvelopeDistorter::DropEnvelope()
{
    m_envelope.reset();
    for (auto& side : m_sides)
        side.reset();
}

bool kdEnvelopeDistorter::SetEnvelope(const kdContour* envelope, const std::array<int, 4>& corners)
{
    DropEnvelope();
    if (!envelope)
        return false;
    m_envelope = envelope->Clone();
    if (!m_envelope)
        return false;
    m_corners = corners;
    UpdateCornerPoints();
    if (!BuildSides()) {
        DropEnvelope();
        return false;
    }
    return true;
}

bool kdEnvelopeDistorter::CopyFrom(const kdEnvelopeDistorter& other)
{
    if (&other == this)
        return HasEnvelope();
    return SetEnvelope(other.m_envelope.get(), other.m_corners);
}

std::unique_ptr<kdEnvelopeDistorter> kdEnvelopeDistorter::Clone() const
{
    auto copy = std::make_unique<kdEnvelopeDistorter>(m_envelope.get(), m_corners, m_steps);
    if (!copy->HasEnvelope())
        return nullptr;
    return copy;
}

const kdContour* kdEnvelopeDistorter::GetEnvelope(std::array<int, 4>* corners) const
{
    if (corners)
        *corners = m_corners;
    return m_envelope.get();
}

geBox2 kdEnvelopeDistorter::GetEnvelopeBounds() const { return m_envelope ? m_envelope->GetBounds() : geBox2(); }

void kdEnvelopeDistorter::UpdateCornerPoints()
{
    const int count = m_envelope->GetSpanCount();
    for (int k = 0; k < 4; ++k) {
        if (m_corners[k] >= 0 && m_corners[k] < count) {
            const gePoint3& p = m_envelope->GetSpan(m_corners[k])->GetStart();
            m_cornerPoints[k] = gePoint2(p.x, p.y);
        }
    }
}

bool kdEnvelopeDistorter::BuildSides()
{
    const kdContour* e = m_envelope.get();
    const int last = e->GetSpanCount() - 1;
    // Each side needs a span of its own, so the corners run in order within the envelope; tested
    // before any "corner - 1" below, which a stored corner of INT_MIN would overflow.
    const std::array<int, 4>& c = m_corners;
    if (!(0 <= c[0] && c[0] < c[1] && c[1] < c[2] && c[2] < c[3] && c[3] <= last)) {
        for (auto& s : m_sides)
            s.reset();
        return false;
    }
    m_sides[Bottom] = kdEnvelopeEdgeCurve::Create(e, m_corners[0], m_corners[1] - 1, false, m_steps);
    m_sides[Right] = kdEnvelopeEdgeCurve::Create(e, m_corners[1], m_corners[2] - 1, false, m_steps);
    m_sides[Top] = kdEnvelopeEdgeCurve::Create(e, m_corners[2], m_corners[3] - 1, true, m_steps);
    m_sides[Left] = kdEnvelopeEdgeCurve::Create(e, m_corners[3], last, true, m_steps);
    for (const auto& side : m_sides) {
        if (!side) {
            for (auto& s : m_sides)
                s.reset();
            return false;
        }
    }
    return true;
}

bool kdEnvelopeDistorter::DiffersFrom(const kdEnvelopeDistorter* other) const
{
    if (!other || !m_envelope || !other->m_envelope)
        return true;
    for (int k = 0; k < 4; ++k)
        if (!m_sides[k] || !other->m_sides[k])
            return true;
    if (m_envelope->GetSpanCount() != other->m_envelope->GetSpanCount() || m_corners != other->m_corners)
        return true;
    for (int k = 0; k < 4; ++k) {
        if (!gePoint2::isNear(m_cornerPoints[k], other->m_cornerPoints[k], 1e-9))
            return true;
    }
    for (int k = 0; k < 4; ++k)
        if (!m_sides[k]->Equals(*other->m_sides[k]))
            return true;
    return false;
}

bool kdEnvelopeDistorter::Transform2D(const geMatrix3& m)
{
    if (!m_envelope)
        return false;
    if (!m_envelope->Transform2D(m)) {
        DropEnvelope();
        return false;
    }
    UpdateCornerPoints();
    if (!BuildSides()) {
        DropEnvelope();
        return false;
    }
    return true;
}

gePoint2 kdEnvelopeDistorter::MapUV(double u, double v) const
{
    if (!m_sides[Bottom] || !m_sides[Right] || !m_sides[Top] || !m_sides[Left])
        return gePoint2();
    const gePoint2 b = m_sides[Bottom]->GetPointAt(u);
    const gePoint2 t = m_sides[Top]->GetPointAt(u);
    const gePoint2 l = m_sides[Left]->GetPointAt(v);
    const gePoint2 r = m_sides[Right]->GetPointAt(v);
    const gePoint2* c = m_cornerPoints.data();
    return (1.0 - v) * b + v * t + (1.0 - u) * l + u * r - (1.0 - u) * (1.0 - v) * c[0] - u * (1.0 - v) * c[1] -
           u * v * c[2] - (1.0 - u) * v * c[3];
}

gePoint3 kdEnvelopeDistorter::MapPoint(const gePoint3& p) const
{
    const gePoint2 q = MapUV(p.x, p.y);
    return gePoint3(q.x, q.y, p.z);
}

void kdEnvelopeDistorter::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1);
        ar.WriteObject(m_envelope.get());
        for (int corner : m_corners)
            ar << int32_t(corner);
        ar << int32_t(m_steps);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "kdEnvelopeDistorter");
    DropEnvelope();
    kdContour* envelope = ar.ReadObjectAs<kdContour>();
    // A back reference names a contour that an earlier reader already owns.
    if (envelope && !ar.LastReadWasNew())
        throw SerializeError("kdEnvelopeDistorter::Serialize - shared envelope");
    m_envelope.reset(envelope);
    for (int& corner : m_corners) {
        int32_t value = 0;
        ar >> value;
        corner = value;
    }
    int32_t steps = 0;
    ar >> steps;
    m_steps = ClampSteps(steps);
    if (!m_envelope)
        throw SerializeError("kdEnvelopeDistorter::Serialize - failed to create edge curves");
    UpdateCornerPoints();
    if (!BuildSides()) {
        DropEnvelope();
        throw SerializeError("kdEnvelopeDistorter::Serialize - failed to create edge curves");
    }
}
