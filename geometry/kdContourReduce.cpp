// Reduction of a contour: runs of straight spans within a tolerance of their chord become lines.

#include <new>
#include <typeinfo>

#include "geometry/kdArcSpan.h"
#include "geometry/kdBezierSpan.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourTolerancer.h"
#include "geometry/kdLineSpan.h"

std::unique_ptr<kdContour> kdContour::CreateReduced(double tolerance) const
{
    if (tolerance <= 0.0 || m_spans.empty())
        return nullptr;
    if (m_spans.size() == 1)
        return Clone();
    auto reduced = std::make_unique<kdContour>(m_id, m_tolerance);
    reduced->m_mark = m_mark;
    reduced->m_guid = m_guid;
    reduced->m_forcedOpen = m_forcedOpen;
    reduced->m_continuesIntoNext = m_continuesIntoNext;
    kdConicalTolerancer tolerancer(tolerance);
    for (auto it = m_spans.begin(); it != m_spans.end();) {
        const kdSpan* first = *it;
        const kdSpan* last = first;
        tolerancer.StartRun(first);
        while (++it != m_spans.end() && tolerancer.AcceptSpan(*it))
            last = *it;
        if (!AppendReducedRun(*reduced, first, last, it == m_spans.end()))
            return nullptr;
    }
    return reduced;
}

bool kdContour::AppendReducedRun(kdContour& target, const kdSpan* first, const kdSpan* last, bool endReached)
{
    const gePoint3& start = first->GetStart();
    if (first == last) {
        if (const auto* arc = first->IsArc() ? dynamic_cast<const kdArcSpan*>(first) : nullptr)
            return target.AddArc(start, first->GetEnd(), arc->GetBulge(), first->GetTypeCode());
        if (const auto* curve =
                first->GetType() == kdSpan::TypeBezier ? dynamic_cast<const kdBezierSpan*>(first) : nullptr)
            return target.AddBezier(start, first->GetEnd(), curve->GetControlPoint(0), curve->GetControlPoint(1));
        if (typeid(*first) != typeid(kdLineSpan) && first->GetType() != kdSpan::TypePoint) {
            // A span of its own class (a tab line) goes in whole, so it keeps what it carries.
            std::unique_ptr<kdSpan> clone = first->Clone();
            if (!clone)
                return false;
            if (!target.IsEmpty() && target.FirstSpan()->GetType() != kdSpan::TypePoint)
                clone->SetStart(target.MeetAtEnd(start));
            return target.AppendSpan(std::move(clone));
        }
        return target.AddLine(start, first->GetEnd(), first->GetTypeCode());
    }
    if (!gePoint3::isNear(start, last->GetEnd(), 1e-10))
        return target.AddLine(start, last->GetEnd(), kdSpan::TypeLine);
    // The run comes back to its own start: it adds nothing, but a contour that would otherwise be
    // empty keeps the point.
    if (target.IsEmpty() && endReached)
        return target.MoveTo(start);
    return true;
}
