// The contour's cached polygon: filling it in one walk over the spans, and the sums, tests and
// bounds that run over it.

#include "geometry/kdContourPolygon.h"

#include <cstring>
#include <new>

#include "geometry/kdContour.h"
#include "geometry/kdSpanWalk.h"

namespace {

// The same bits, not merely equal values: a signed zero or a NaN must restart the area's edge
// exactly as the span delivered it.
bool SameBits(const gePoint2& a, const gePoint2& b) { return std::memcmp(&a, &b, sizeof(gePoint2)) == 0; }

} // namespace

void kdContourPolygon::Fill(const kdContour& contour, double tolerance) noexcept
{
    m_tolerance = tolerance;
    m_spanCount = contour.GetSpanList().size();
    m_points.clear();
    m_restarts.clear();
    m_index.reset();
    m_lead = 1;
    m_complete = m_outOfMemory = m_hasArcs = false;
    m_refused = tolerance <= 0.0 || contour.IsEmpty() || contour.IsPoint();
    if (m_refused)
        return;
    const gePoint3& start = contour.FirstSpan()->GetStart();
    m_firstStart = gePoint2(start.x, start.y);

    auto visit = [this](const gePoint3& p, int position, int) {
        const gePoint2 q(p.x, p.y);
        if (m_points.empty()) {
            // A first point that does not open its span is an edge from an unset point to the area
            // and one more edge to the containment test.
            if (position != kdSpan::PositionFirst) {
                m_restarts.push_back({0, gePoint2()});
                m_lead = 0;
            }
        } else if (position == kdSpan::PositionFirst) {
            const std::size_t at = m_points.size();
            const bool joined = SameBits(q, m_points.back());
            if (!m_restarts.empty() && m_restarts.back().index == at) {
                if (joined)
                    m_restarts.pop_back();
                else
                    m_restarts.back().start = q;
            } else if (!joined) {
                m_restarts.push_back({at, q});
            }
            return true;
        }
        m_points.push_back(q);
        return true;
    };
    try {
        m_points.reserve(m_spanCount + 1);
        m_complete = true;
        for (const kdSpan* span : contour.GetSpanList()) {
            if (!m_hasArcs && span_walk::AsArc(*span))
                m_hasArcs = true;
            if (!span_walk::Polygonize(*span, visit, false, tolerance)) {
                m_complete = false;
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        m_complete = false;
        m_outOfMemory = true;
    } catch (...) {
        // As the contour's Polygonize answers an exception from a span: a failure.
        m_complete = false;
    }
}

template <class VisitRun> void kdContourPolygon::ForEachAreaRun(VisitRun visitRun) const
{
    const std::size_t n = m_points.size();
    if (n == 0)
        return;
    const gePoint2* points = m_points.data();
    std::size_t r = 0;
    if (!m_restarts.empty() && m_restarts[0].index == 0)
        visitRun(m_restarts[r++].start, points, points + 1);
    gePoint2 prev = points[0];
    std::size_t i = 1;
    for (; r < m_restarts.size(); ++r) {
        if (const std::size_t stop = m_restarts[r].index; i < stop) {
            visitRun(prev, points + i, points + stop);
            i = stop;
        }
        prev = m_restarts[r].start;
    }
    if (i < n)
        visitRun(prev, points + i, points + n);
}

template <class Visit> void kdContourPolygon::ForEachAreaEdge(Visit visit) const
{
    ForEachAreaRun([&visit](gePoint2 prev, const gePoint2* p, const gePoint2* last) {
        for (; p != last; ++p) {
            visit(prev, *p);
            prev = *p;
        }
    });
}

double kdContourPolygon::AreaSum() const
{
    double sum = 0.0;
    ForEachAreaRun([&sum](const gePoint2& from, const gePoint2* p, const gePoint2* last) {
        // Two edges a step, each term on its own, added in the order of the edges: the same
        // sum to the bit as one edge a step, with the loads and products of the next edge
        // ahead of the additions that wait on each other.
        double s = sum;
        s += (p->y + from.y) * (from.x - p->x) * 0.5;
        for (++p; last - p >= 2; p += 2) {
            const double t0 = (p[0].y + p[-1].y) * (p[-1].x - p[0].x) * 0.5;
            const double t1 = (p[1].y + p[0].y) * (p[0].x - p[1].x) * 0.5;
            s += t0;
            s += t1;
        }
        if (p != last)
            s += (p->y + p[-1].y) * (p[-1].x - p->x) * 0.5;
        sum = s;
    });
    return sum;
}

void kdContourPolygon::AddCentroidSums(double& a, double& sx, double& sy) const
{
    ForEachAreaEdge([&](const gePoint2& from, const gePoint2& to) {
        const double c = from.x * to.y - from.y * to.x;
        a += c;
        sx += c * (from.x + to.x);
        sy += c * (from.y + to.y);
    });
}

double kdContourPolygon::Length() const
{
    double length = 0.0;
    for (std::size_t i = 1; i < m_points.size(); ++i)
        length += (m_points[i] - m_points[i - 1]).length();
    return length;
}

bool kdContourPolygon::Contains(const gePoint2& t) const
{
    bool inside = false;
    gePoint2 a = m_firstStart;
    for (std::size_t i = m_lead; i < m_points.size(); ++i) {
        const gePoint2& b = m_points[i];
        if (contour_polygon::CrossesRay(a, b, t))
            inside = !inside;
        a = b;
    }
    return inside;
}

void kdContourPolygon::ExtendBounds(geBox2& box) const
{
    box.extend(m_firstStart);
    if (box.isUnset()) {
        // A start at the unset coordinate leaves the box unset: one point at a time, as extend
        // takes them.
        for (std::size_t i = m_lead; i < m_points.size(); ++i)
            box.extend(m_points[i]);
        return;
    }
    // Once set the box stays set (its least x only falls), so extend's test of that is dropped;
    // the comparisons are extend's own, so ties, signed zeros and NaNs come out the same.
    gePoint2 low = box.min, high = box.max;
    for (std::size_t i = m_lead; i < m_points.size(); ++i) {
        const gePoint2& p = m_points[i];
        low.x = p.x < low.x ? p.x : low.x;
        low.y = p.y < low.y ? p.y : low.y;
        high.x = p.x > high.x ? p.x : high.x;
        high.y = p.y > high.y ? p.y : high.y;
    }
    box.min = low;
    box.max = high;
}

const kdContourIndex* kdContourPolygon::Index(const geBox2& bounds) const
{
    if (!m_index && !m_outOfMemory) {
        try {
            m_index = std::make_unique<kdContourIndex>(m_firstStart, m_points, m_lead, bounds);
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return m_index.get();
}

std::size_t kdContourPolygon::GetMemoryUsed() const
{
    return sizeof(*this) + m_points.capacity() * sizeof(gePoint2) + m_restarts.capacity() * sizeof(Restart) +
           (m_index ? m_index->GetMemoryUsed() : 0);
}
