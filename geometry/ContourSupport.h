#pragma once
// Small helpers shared by the sources of the contour clean-ups, fitting and tab operations; not
// part of the contour's interface.

#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/kdContour.h"

namespace contour_support {

using Position = kdContour::Position;

inline gePoint2 XY(const gePoint3& p) { return gePoint2(p.x, p.y); }

inline kdSpan* At(Position p) { return *p; }

// The position after p; past the tail it wraps to the head when wrap is set, else ends.
inline Position Next(const kdContour& c, Position p, bool wrap)
{
    Position n = std::next(p);
    if (n == c.NoPosition() && wrap)
        n = c.HeadPosition();
    return n;
}

// The position before p; before the head it wraps to the tail when wrap is set, else ends.
inline Position Prev(const kdContour& c, Position p, bool wrap)
{
    if (p == c.HeadPosition())
        return wrap ? c.TailPosition() : c.NoPosition();
    return std::prev(p);
}

// Appends without the joining test of AppendSpan (copies of spans that already join); a span
// the contour cannot take is deleted.
inline void AppendUnchecked(kdContour& c, std::unique_ptr<kdSpan> span)
{
    if (c.IsEmpty())
        c.AppendSpan(std::move(span));
    else
        c.InsertSpanAfter(c.TailPosition(), std::move(span));
}

// The polygon of the span at p at the tolerance, made into spans by makeLine (start, end) at
// the z of the span's start and inserted before it; false, with nothing inserted, when
// polygonising fails or gives fewer than two points.
template <class MakeLine> bool InsertPolygonBefore(kdContour& c, Position p, double tolerance, MakeLine makeLine)
{
    std::vector<gePoint2> points;
    const kdSpan* span = At(p);
    const bool ok = span->PolygonizeWith(
        [&points](const gePoint3& point, int, int) {
            points.emplace_back(point.x, point.y);
            return true;
        },
        false, tolerance);
    if (!ok || points.size() < 2)
        return false;
    const double z = span->GetStart().z;
    for (size_t i = 1; i < points.size(); ++i)
        c.InsertSpanBefore(p, makeLine(gePoint3(points[i - 1], z), gePoint3(points[i], z)));
    return true;
}

} // namespace contour_support
