/*
 * Collects the snap points of a contour into one list and answers nearest-point queries from it. A
 * query goes through GetPoints, which calls Build only while the list is marked as not built, and
 * then compares squared distances. Build puts the centroid at index 0, and FindSnapPoint relies on
 * that place to treat it apart from the rest. The list changes inside const methods, so what
 * GetPoints refers to holds until the next rebuild.
 */
#include "geometry/kdContourSnapData.h"

#include <new>

#include "geometry/kdContour.h"

void kdContourSnapData::Build() const
{
    m_points.clear();
    // Set before the early returns, so an empty contour counts as built and is not tried again at
    // each query.
    m_built = true;
    const kdContour& contour = *m_contour;
    if (contour.IsEmpty())
        return;
    const gePoint2 centroid = contour.GetCentroid();
    m_points.push_back({kdSnapPoint::Centroid, centroid.x, centroid.y});
    if (contour.IsPoint())
        return;
    size_t count = 1 + contour.GetSpanList().size() + (contour.IsClosed() ? 0 : 1);
    for (const kdSpan* span : contour.GetSpanList())
        count += span->GetSnapPointCount();
    m_points.reserve(count);
    for (const kdSpan* span : contour.GetSpanList()) {
        m_points.push_back({kdSnapPoint::EndPoint, span->GetStart().x, span->GetStart().y});
        const int own = span->GetSnapPointCount();
        for (int i = 0; i < own; ++i) {
            kdSnapPoint point;
            span->GetSnapPoint(i, point);
            if (point.kind != kdSnapPoint::None)
                m_points.push_back(point);
        }
    }
    if (!contour.IsClosed())
        m_points.push_back({kdSnapPoint::EndPoint, contour.EndPoint().x, contour.EndPoint().y});
}

const std::vector<kdSnapPoint>& kdContourSnapData::GetPoints() const
{
    if (!m_built) {
        try {
            Build();
        } catch (const std::bad_alloc&) {
            // A half-filled list is dropped, and the next query tries again.
            m_points.clear();
            m_built = false;
        }
    }
    return m_points;
}

bool kdContourSnapData::FindSnapPoint(const gePoint2& point, double distance, bool endPoints, bool midPoints,
                                      bool centres, bool centroidFirst, kdSnapPoint& out) const
{
    out = kdSnapPoint();
    const std::vector<kdSnapPoint>& points = GetPoints();
    if (points.empty())
        return false;
    auto distanceSquared = [&point](const kdSnapPoint& p) {
        const double dx = p.x - point.x, dy = p.y - point.y;
        return dx * dx + dy * dy;
    };
    const double limit = distance * distance;
    if (centroidFirst && distanceSquared(points.front()) < limit) {
        out = points.front();
        return true;
    }
    double best = limit;
    const kdSnapPoint* winner = nullptr;
    // Starts after the centroid. Kinds other than the three with a flag are always candidates.
    for (size_t i = 1; i < points.size(); ++i) {
        const kdSnapPoint& p = points[i];
        if ((p.kind == kdSnapPoint::EndPoint && !endPoints) || (p.kind == kdSnapPoint::MidPoint && !midPoints) ||
            (p.kind == kdSnapPoint::Centre && !centres))
            continue;
        const double d = distanceSquared(p);
        if (d < best) {
            best = d;
            winner = &p;
        }
    }
    if (!winner)
        return false;
    out = *winner;
    return true;
}
