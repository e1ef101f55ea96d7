#include "foundation/ge/utStraightRun.h"

#include <algorithm>
#include <cmath>

namespace {

// Closer than this to the last point a point only moves it; closer to the first point (once the
// run has a direction) it would make the deviation angle 0/0.
constexpr double kSamePoint = 1e-8;

} // namespace

void utStraightRun::Reset(double tolerance)
{
    m_tolerance = tolerance;
    m_allowance = tolerance;
    m_first = gePoint3();
    m_last = gePoint3();
    m_count = 0;
}

bool utStraightRun::AddPoint(const gePoint3& point)
{
    if (point.isUnset())
        return false;
    if (m_count == 0) {
        m_first = point;
        m_count = 1;
        return true;
    }
    if (m_count == 1) {
        if (!gePoint3::isNear(point, m_first, m_tolerance)) {
            m_last = point;
            m_count = 2;
        }
        return true;
    }
    if (gePoint3::isNear(point, m_last, kSamePoint)) {
        m_last = point;
        return true;
    }
    // A point back at the first point (a closed ramp coming home) passes the turning-back test
    // below but has no distance to measure its deviation against.
    if (gePoint3::isNear(point, m_first, kSamePoint))
        return false;
    gePoint3 fromFirst = point;
    fromFirst -= m_first;
    gePoint3 fromLast = point;
    fromLast -= m_last;
    if (gePoint3::dot(fromFirst, fromLast) < 0.0)
        return false;
    const gePoint3 closest = gePoint3::closestOnLine(m_first, m_last, point);
    if (closest.isUnset())
        return false;
    gePoint3 sideways = point;
    sideways -= closest;
    gePoint3 along = closest;
    along -= m_first;
    const double d = sideways.length();
    const double r = fromFirst.length();
    const double e = along.length();
    // atan2(d, e) > atan2(allowance, r) without the arc tangents: r > 0 here, both angles lie in
    // (-pi/2, pi/2] and the tangent rises through them.
    if (d * r > m_allowance * e)
        return false;
    m_allowance = std::min(m_allowance * e / r - d, m_tolerance);
    m_last = point;
    ++m_count;
    return true;
}

bool utStraightRun::TakeSegment(gePoint3& first, gePoint3& last)
{
    if (m_count < 2) {
        first = gePoint3();
        last = gePoint3();
        return false;
    }
    first = m_first;
    last = m_last;
    const gePoint3 end = m_last;
    Reset(m_tolerance);
    m_first = end;
    m_count = 1;
    return true;
}
