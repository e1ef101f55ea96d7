#pragma once
// Small helpers shared by the span classes' sources; not part of their interface.
// Private to geometry/: the span readers' type-code rules and shorthands of the span sources;
// other folders take the plane helpers from foundation/ge/gePlanar.h and kdNewSpan from kdSpan.h.

#include <string>
#include <utility>

#include "foundation/ge/gePlanar.h"
#include "geometry/kdSpan.h"
#include "platform/Archive.h"

namespace span_support {

using ge_planar::ClosestOnChord;
using ge_planar::TangentOf;
using ge_planar::XY;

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

template <class Span, class... Args> Span* NewSpan(Args&&... args) noexcept
{
    return kdNewSpan<Span>(std::forward<Args>(args)...);
}

} // namespace span_support
