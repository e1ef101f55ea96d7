#pragma once
// Polygonising a span inside a walk over many: lines and arcs are dispatched on the span's walk
// kind and their points handed straight to the visitor, without the virtual call and the
// callback per point of kdSpan::Polygonize; any other class (the point span, the Bezier) goes
// through its own Polygonize.
// The points, positions, piece types and result are those of kdSpan::Polygonize.

#include "geometry/kdArcSpan.h"
#include "geometry/kdSpan.h"

namespace span_walk {

// Calls visit(point, position, pieceType) -> bool for each point of the span's polygon.
template <class Visit> bool Polygonize(const kdSpan& span, Visit&& visit, bool endsOnly, double tolerance)
{
    switch (span.GetWalkKind()) {
    case kdSpan::WalkLine:
        return visit(span.GetStart(), kdSpan::PositionFirst, kdSpan::TypeLine) &&
               visit(span.GetEnd(), kdSpan::PositionLast, kdSpan::TypeLine);
    case kdSpan::WalkArc: return static_cast<const kdArcSpan&>(span).PolygonizeInline(visit, endsOnly, tolerance);
    default: return span.PolygonizeWith(visit, endsOnly, tolerance);
    }
}

// The span as an arc when it is one by code and class, as the arc-only queries need it.
inline const kdArcSpan* AsArc(const kdSpan& span)
{
    if (!span.IsArc())
        return nullptr;
    if (span.GetWalkKind() == kdSpan::WalkArc)
        return static_cast<const kdArcSpan*>(&span);
    return dynamic_cast<const kdArcSpan*>(&span);
}

} // namespace span_walk
