#include "geometry/kdContourCarriage.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "geometry/kdArcSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"

namespace {

// How far along a curved span a parameter lies, as a fraction of the span's length, and back. An
// arc's rational parameter runs unevenly round it, so the fraction follows the angle instead;
// any other curve is measured along points taken closely in its parameter. The fractions scale
// the span's length at the contour's tolerance, so a whole span still measures as that length.
class CurveMeasure {
public:
    explicit CurveMeasure(const kdSpan& span) : m_arc(dynamic_cast<const kdArcSpan*>(&span))
    {
        if (m_arc)
            return;
        // As many points as a curve's polygon has at most: far closer than any tolerance needs.
        constexpr int samples = 1024;
        m_lengths.reserve(samples + 1);
        m_lengths.push_back(0.0);
        gePoint2 last = span.GetPointAt(0.0);
        for (int i = 1; i <= samples; ++i) {
            const gePoint2 here = span.GetPointAt(double(i) / samples);
            m_lengths.push_back(m_lengths.back() + (here - last).length());
            last = here;
        }
    }

    double FractionAt(double t) const
    {
        if (t <= 0.0 || t >= 1.0)
            return t <= 0.0 ? 0.0 : 1.0;
        if (m_arc) {
            const double b = m_arc->GetBulge();
            return b == 0.0 ? t : (1.0 - std::atan(b * (1.0 - 2.0 * t)) / std::atan(b)) / 2.0;
        }
        const double total = m_lengths.back();
        if (!(total > 0.0))
            return t;
        const double at = t * Intervals();
        const size_t i = std::min(size_t(at), Intervals() - 1);
        return (m_lengths[i] + (at - double(i)) * (m_lengths[i + 1] - m_lengths[i])) / total;
    }

    double ParameterAt(double fraction) const
    {
        if (fraction <= 0.0 || fraction >= 1.0)
            return fraction <= 0.0 ? 0.0 : 1.0;
        if (m_arc) {
            const double b = m_arc->GetBulge();
            const double t = b == 0.0 ? fraction : (1.0 - std::tan((1.0 - 2.0 * fraction) * std::atan(b)) / b) / 2.0;
            return std::clamp(t, 0.0, 1.0);
        }
        const double total = m_lengths.back();
        if (!(total > 0.0))
            return fraction;
        const double s = fraction * total;
        const size_t i = std::min(size_t(std::upper_bound(m_lengths.begin(), m_lengths.end(), s) - m_lengths.begin()),
                                  m_lengths.size() - 1) -
                         1;
        const double piece = m_lengths[i + 1] - m_lengths[i];
        const double within = piece > 0.0 ? (s - m_lengths[i]) / piece : 0.0;
        return std::clamp((double(i) + within) / double(Intervals()), 0.0, 1.0);
    }

private:
    size_t Intervals() const { return m_lengths.size() - 1; }

    const kdArcSpan* m_arc;
    std::vector<double> m_lengths; // from the start to each point, for curves that are not arcs
};

} // namespace

CALVORA_IMPLEMENT_SERIAL(kdContourCarriage, SerialObject, 1)

kdContourCarriage::kdContourCarriage(int spanIndex, double parameter)
{
    if (spanIndex >= 0 && parameter >= 0.0 && parameter <= 1.0) {
        m_spanIndex = spanIndex;
        m_parameter = parameter;
    }
}

kdContourCarriage::kdContourCarriage(const kdContour* contour, const gePoint2& p) { MoveToClosestPoint(contour, p); }

void kdContourCarriage::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_spanIndex << m_parameter;
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "kdContourCarriage");
    ar >> m_spanIndex >> m_parameter;
}

gePoint2 kdContourCarriage::GetPoint(const kdContour* contour) const
{
    if (!contour || contour->IsEmpty() || m_spanIndex < 0)
        return gePoint2();
    const kdSpan* span = contour->GetSpan(m_spanIndex);
    return span ? span->GetPointAt(m_parameter) : gePoint2();
}

gePoint2 kdContourCarriage::MoveToClosestPoint(const kdContour* contour, const gePoint2& p)
{
    if (!contour || contour->IsEmpty() || p.isUnset())
        return gePoint2();
    int index = -1;
    double parameter = 0.0;
    gePoint2 closest = contour->FindClosestPoint(p, &index, &parameter, contour->GetTolerance());
    m_spanIndex = index;
    m_parameter = parameter;
    return closest;
}

gePoint2 kdContourCarriage::GetTangent(const kdContour* contour, bool smoothJoints) const
{
    if (!contour || contour->IsEmpty() || m_spanIndex < 0)
        return gePoint2();
    const kdSpan* span = contour->GetSpan(m_spanIndex);
    if (!span)
        return gePoint2();
    gePoint2 tangent = span->GetTangentAt(m_parameter);
    if (!smoothJoints)
        return tangent;

    const int count = contour->GetSpanCount();
    const bool closed = contour->IsClosed();
    gePoint2 neighbour;
    if (m_parameter < 0.01) {
        int prev = m_spanIndex - 1;
        if (prev < 0 && closed)
            prev = count - 1;
        if (const kdSpan* p = prev >= 0 ? contour->GetSpan(prev) : nullptr)
            neighbour = p->GetEndTangent(true);
    } else if (m_parameter > 0.99) {
        int next = m_spanIndex + 1;
        if (next >= count && closed)
            next = 0;
        if (const kdSpan* n = next < count ? contour->GetSpan(next) : nullptr)
            neighbour = n->GetStartTangent(true);
    }
    if (!neighbour.isUnset()) {
        gePoint2 average = (tangent + neighbour) * 0.5;
        if (average.lengthSquared() > 1e-8)
            tangent = average;
    }
    return tangent;
}

bool kdContourCarriage::Move(const kdContour* contour, double distance)
{
    if (!contour || contour->IsEmpty() || m_spanIndex < 0)
        return false;
    if (distance == 0.0)
        return true;
    return MoveAlong(*contour, distance > 0.0 ? distance : -distance, distance > 0.0);
}

// Forwards the carriage uses up what lies ahead of it on each span, backwards what lies behind.
// On a line the parameter is the fraction of the length; on a curve the fraction is measured.
// The walk steps through list positions: fetching each span by its index would walk the list
// from its head at every step.
bool kdContourCarriage::MoveAlong(const kdContour& contour, double d, bool forwards)
{
    const double tol = contour.GetTolerance();
    const int count = contour.GetSpanCount();
    const bool closed = contour.IsClosed();
    int index = m_spanIndex;
    if (index >= count)
        return false;
    kdContour::Position at = std::next(contour.HeadPosition(), index);
    const kdSpan* span = *at;
    double length = span->GetLength(tol);
    const bool measured = !span->IsStraight() && length > 0.0;
    double along = measured ? CurveMeasure(*span).FractionAt(m_parameter) : m_parameter;
    double left = length * (forwards ? 1.0 - along : along);
    int steps = 0;
    bool stepped = false;
    while (d > left) {
        d -= left;
        int next = index + (forwards ? 1 : -1);
        const bool wraps = next < 0 || next >= count;
        if (wraps) {
            if (!closed) {
                m_spanIndex = forwards ? count - 1 : 0;
                m_parameter = forwards ? 1.0 : 0.0;
                return d < 10.0 * tol;
            }
            next = forwards ? 0 : count - 1;
        }
        if (++steps > 2 * count)
            return false;
        if (wraps)
            at = forwards ? contour.HeadPosition() : contour.TailPosition();
        else
            at = forwards ? std::next(at) : std::prev(at);
        index = next;
        span = *at;
        along = forwards ? 0.0 : 1.0;
        length = span->GetLength(tol);
        left = length;
        stepped = true;
    }
    m_spanIndex = index;
    m_parameter = along;
    if (length > 0.0) {
        // Backwards onto a new span the distance left is measured back from its end.
        if (forwards)
            along += d / length;
        else
            along = stepped ? (length - d) / length : along - d / length;
        // Using up all that was left of a curve reaches its end, whatever the rounding.
        if (span->IsStraight())
            m_parameter = along;
        else
            m_parameter = d < left ? CurveMeasure(*span).ParameterAt(along) : (forwards ? 1.0 : 0.0);
    }
    return true;
}
