#include "geometry/kdLineSpan.h"

#include <new>

#include "geometry/SpanSupport.h"

using span_support::XY;

CALVORA_IMPLEMENT_SERIAL(kdLineSpan, kdSpan, 1)

kdLineSpan::kdLineSpan() : kdSpan(WalkLine) {}

kdLineSpan::kdLineSpan(const gePoint2& start, const gePoint2& end)
    : kdSpan(gePoint3(start, 0.0), gePoint3(end, 0.0), TypeLine, WalkLine)
{
}

void kdLineSpan::Serialize(Archive& ar)
{
    kdSpan::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "kdLineSpan");
    span_support::RefuseTypeCode(span_support::IsForeignToLine(*this), "kdLineSpan");
}

std::unique_ptr<kdSpan> kdLineSpan::Clone() const
{
    return std::unique_ptr<kdSpan>(span_support::NewSpan<kdLineSpan>(GetStart(), GetEnd(), GetTypeCode()));
}

gePoint3 kdLineSpan::InterpolateAt(double t) const { return GetStart() + (GetEnd() - GetStart()) * t; }

bool kdLineSpan::Split(double t, std::unique_ptr<kdSpan>& first, std::unique_ptr<kdSpan>& second) const
{
    if (t <= 0.0 || t >= 1.0)
        return SplitWhole(t, first, second);
    const gePoint3 at = InterpolateAt(t);
    first.reset(span_support::NewSpan<kdLineSpan>(GetStart(), at, TypeLine));
    second.reset(span_support::NewSpan<kdLineSpan>(at, GetEnd(), TypeLine));
    return first && second;
}

bool kdLineSpan::Polygonize(kdPolygonizeCallback callback, void* userData, bool, double) const
{
    if (!callback(GetStart(), PositionFirst, this, TypeLine, userData))
        return false;
    return callback(GetEnd(), PositionLast, this, TypeLine, userData);
}

double kdLineSpan::ProjectParam(const gePoint2& p) const
{
    return gePoint2::segmentParam(p, XY(GetStart()), XY(GetEnd()));
}

double kdLineSpan::ClosestPoint(const gePoint2& p, double* t, gePoint2* closest, double) const
{
    return span_support::ClosestOnChord(XY(GetStart()), XY(GetEnd()), p, t, closest);
}

gePoint2 kdLineSpan::GetPointAt(double t) const
{
    const gePoint2 start = XY(GetStart());
    return start + (XY(GetEnd()) - start) * t;
}

int kdLineSpan::GetControlPointCount() const { return 1; }

gePoint2 kdLineSpan::GetControlPoint(int index) const
{
    if (index != 0)
        return gePoint2();
    return (XY(GetStart()) + XY(GetEnd())) * 0.5;
}

gePoint2 kdLineSpan::GetStartTangent(bool normalise) const
{
    return span_support::TangentOf(XY(GetEnd()) - XY(GetStart()), normalise);
}

gePoint2 kdLineSpan::GetEndTangent(bool normalise) const { return GetStartTangent(normalise); }
