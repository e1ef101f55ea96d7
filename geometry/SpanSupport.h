#pragma once
// Small helpers shared by the span classes' sources; not part of their interface.

#include <new>
#include <string>
#include <utility>

#include "foundation/ge/gePoint.h"
#include "geometry/kdSpan.h"
#include "platform/Archive.h"

namespace span_support {

// The x and y of a 3D point. (The gePoint2 constructor from a gePoint3 divides by z.)
inline gePoint2 XY(const gePoint3& p) { return gePoint2(p.x, p.y); }

// A direction as the end tangents give it: (1, 0) for a vector too short to have a direction.
inline gePoint2 TangentOf(gePoint2 v, bool normalise)
{
    if (v.lengthSquared() < 1e-19)
        return gePoint2(1.0, 0.0);
    if (normalise)
        v.normalize();
    return v;
}

// The closest point of the 2D chord from start to end, as the line span answers it: returns the
// squared distance and writes the clamped parameter and the point when asked.
inline double ClosestOnChord(const gePoint2& start, const gePoint2& end, const gePoint2& p, double* t,
                             gePoint2* closest)
{
    const double at = gePoint2::segmentParam(p, start, end);
    const gePoint2 point = start + (end - start) * at;
    if (t)
        *t = at;
    if (closest)
        *closest = point;
    return (point - p).lengthSquared();
}

// A span reader refuses a stored type code that the span kinds give only to other classes, so
// that code choosing a class by the type code never meets a span of another class.
inline void RefuseTypeCode(bool refused, const char* className)
{
    if (refused)
        throw SerializeError(std::string(className) + "::Serialize - bad type code");
}

// The codes a line span and an arc span may not carry, as every reader of spans tests them.
// Point and tab-line codes stay on lines: the tagged-stream form brings every straight or point
// span back as a line span of its stored code.
inline bool IsForeignToLine(const kdSpan& span) { return span.IsArc() || span.GetType() == kdSpan::TypeBezier; }
inline bool IsForeignToArc(const kdSpan& span)
{
    return span.IsStraight() || span.GetType() == kdSpan::TypePoint || span.GetType() == kdSpan::TypeBezier;
}

// A new span, or none when memory runs out (the span classes allocate from their pool, which
// has no nothrow form).
template <class Span, class... Args> Span* NewSpan(Args&&... args) noexcept
{
    try {
        return new Span(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

} // namespace span_support
