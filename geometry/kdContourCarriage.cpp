#include "geometry/kdContourCarriage.h"

#include "geometry/kdContour.h"
#include "geometry/kdSpan.h"

CALVORA_IMPLEMENT_SERIAL(kdContourCarriage, SerialObject, 1)

kdContourCarriage::kdContourCarriage(int spanIndex, double parameter)
{
    if (spanIndex >= 0 && parameter >= 0.0 && parameter <= 1.0) {
        m_spanIndex = spanIndex;
        m_parameter = parameter;
    }
}

kdContourCarriage::kdContourCarriage(const kdContour* contour, const gePoint2& p)
{
    MoveToClosestPoint(contour, p);
}

void kdContourCarriage::Serialize(Archive& ar)
{
    if (ar.IsStoring()) {
        ar << int32_t(1) << m_spanIndex << m_parameter;
        return;
    }
    int32_t version = 0;
    ar >> version;
    if (version > 1)
        ThrowWrongVersion("kdContourCarriage::Serialize");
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
bool kdContourCarriage::MoveAlong(const kdContour& contour, double d, bool forwards)
{
    const double tol = contour.GetTolerance();
    const int count = contour.GetSpanCount();
    const bool closed = contour.IsClosed();
    int index = m_spanIndex;
    const kdSpan* span = contour.GetSpan(index);
    if (!span)
        return false;
    double parameter = m_parameter;
    double length = span->GetLength(tol);
    double left = length * (forwards ? 1.0 - parameter : parameter);
    int steps = 0;
    bool stepped = false;
    while (d > left) {
        d -= left;
        int next = index + (forwards ? 1 : -1);
        if (next < 0 || next >= count) {
            if (!closed) {
                m_spanIndex = forwards ? count - 1 : 0;
                m_parameter = forwards ? 1.0 : 0.0;
                return d < 10.0 * tol;
            }
            next = forwards ? 0 : count - 1;
        }
        if (++steps > 2 * count)
            return false;
        index = next;
        span = contour.GetSpan(index);
        parameter = forwards ? 0.0 : 1.0;
        length = span->GetLength(tol);
        left = length;
        stepped = true;
    }
    m_spanIndex = index;
    if (length > 0.0) {
        // Backwards onto a new span the distance left is measured back from its end.
        if (forwards)
            parameter += d / length;
        else
            parameter = stepped ? (length - d) / length : parameter - d / length;
    }
    m_parameter = parameter;
    return true;
}
