#pragma once
// What the kinds of cutting tools share: the numbers and words of their names, the angle helper
// and the profile builders. Internal to tools/.

#include <initializer_list>
#include <memory>
#include <string>

#include "foundation/ge/gePoint.h"
#include "tools/mcTool.h"

class kdBulgePolyline;
class kdContour;

namespace tool_kinds {

// Bulge of a quarter circle: tan(90 degrees / 4).
inline constexpr double kQuarterBulge = 0.41421356237309515;

double TanDegrees(double degrees);
// Diameters and line widths: 3 decimals (millimetres) or 4 (inches), trailing zeros removed.
std::string DiameterText(double value, bool inMM);
// Angles: 1 decimal, trailing zeros removed.
std::string AngleText(double degrees);
// Tip and corner values: 3 decimals, at least one kept.
std::string TipText(double value);
// "mm" or "inches" by the units flag.
std::string UnitsWord(bool inMM);
// Factor of a length from one units flag to another.
double UnitsFactor(bool from, bool to);

std::unique_ptr<kdBulgePolyline> ProfileFromPoints(std::initializer_list<gePoint2> points);
// Tolerance of the contours that profiles with arcs are built as.
double ContourTolerance(bool inMM);
std::unique_ptr<kdBulgePolyline> ProfileFromContour(const kdContour& contour);

// A new tool of the kind with CopyFrom (self, metric); none when that fails. The kind copies its
// own fields after.
template <class Kind> std::unique_ptr<Kind> CloneAs(const Kind& self, bool metric)
{
    auto copy = std::make_unique<Kind>();
    if (!copy->CopyFrom(self, metric))
        return nullptr;
    return copy;
}

// The offset tool of a kind: none for a negative allowance; the clone unchanged for 0; else the
// clone grown (GrowBy), then grow (kind, allowance) enlarges the kind's fields and rebuilds the
// profile, none when it answers false.
template <class Kind, class Grow>
std::unique_ptr<mcTool> OffsetAs(const Kind& self, double allowance, bool metric, Grow grow)
{
    if (allowance < 0.0)
        return nullptr;
    std::unique_ptr<mcTool> copy = self.Clone(metric);
    if (!copy || allowance == 0.0)
        return copy;
    Kind& kind = static_cast<Kind&>(*copy);
    kind.GrowBy(static_cast<float>(allowance));
    if (!grow(kind, static_cast<float>(allowance)))
        return nullptr;
    return copy;
}

// The other object as this kind (its class or one derived from it), none otherwise.
template <class Kind> const Kind* AsKind(const SerialObject* other)
{
    return other && other->IsKindOf(Kind::ThisClass()) ? static_cast<const Kind*>(other) : nullptr;
}

} // namespace tool_kinds
