#include "geometry/kdContourTolerancer.h"

#include <algorithm>
#include <cmath>

#include "geometry/kdSpan.h"

namespace {

// A curve never joins a straight run: only its ends would be tested.
bool IsCurve(const kdSpan* span) { return span->IsArc() || span->GetType() == kdSpan::TypeBezier; }

} // namespace

kdConicalTolerancer::kdConicalTolerancer(double tolerance) : m_toleranceSquared(tolerance * tolerance) {}

void kdConicalTolerancer::StartRun(const kdSpan* span)
{
    if (!span || IsCurve(span)) {
        m_active = false;
        return;
    }
    m_runStart = span->GetStart();
    m_lastPoint = span->GetEnd();
    m_cone = m_toleranceSquared;
    m_active = true;
}

bool kdConicalTolerancer::AcceptSpan(const kdSpan* span)
{
    if (!m_active)
        return false;
    m_active = span && !IsCurve(span) && ConeTest(span->GetEnd());
    return m_active;
}

bool kdConicalTolerancer::ConeTest(const gePoint3& p)
{
    const gePoint3 run = m_lastPoint - m_runStart;
    const gePoint3 step = p - m_lastPoint;
    const double g = run.lengthSquared();
    const double stepSquared = step.lengthSquared();
    if (g > 1e-8 && stepSquared > 1e-8) {
        // |d1 + d2|^2 = 2 + 2 cos(turn): below 3.48 the path turns by more than about 42 degrees.
        const gePoint3 turn = run / std::sqrt(g) + step / std::sqrt(stepSquared);
        if (turn.lengthSquared() < 3.48)
            return false;
    }
    const double f = gePoint3::dot(step, run);
    if (f <= 0.0)
        return false;
    const gePoint3 foot = m_lastPoint + run * (f / g);
    // The admissible deviation widens linearly with the distance from the run's start.
    const double a = (foot - m_runStart).lengthSquared() * m_cone / g;
    const double m = (p - foot).lengthSquared();
    if (m > a)
        return false;
    m_cone = std::min(m_cone, a - 2.0 * std::sqrt(m * a) + m);
    m_lastPoint = p;
    return true;
}
