// kcCadPolyline: the contour object that the polyline tools grow point by point.
#include "cad/kcCadContour.h"
#include "foundation/services/AppJobUnits.h"

CALVORA_IMPLEMENT_SERIAL(kcCadPolyline, kcCadContour, 1)

kcCadPolyline::~kcCadPolyline() = default;

// The contour part comes first and this class's own version number after it; reading must keep
// that order.
void kcCadPolyline::Serialize(Archive& ar)
{
    kcCadContour::Serialize(ar);
    if (ar.IsStoring()) {
        ar << int32_t(1);
        return;
    }
    int32_t version = 0;
    ar >> version;
    CheckVersion(version, 1, 1, "kcCadPolyline");
}

std::unique_ptr<kcCadObject> kcCadPolyline::Clone() const { return CloneInto(std::make_unique<kcCadPolyline>()); }

// Puts a new contour holding only the start point in place of any earlier one; it is installed
// even when MoveTo2D fails.
bool kcCadPolyline::Start(const gePoint2& point)
{
    auto contour = std::make_unique<kdContour>(-1, GetJobBaseTolerance());
    const bool started = contour->MoveTo2D(point);
    SetContour(std::move(contour));
    return started;
}

// Needs a contour, so the callers test for one first. After Start at (0,0), AddLineTo (5,0) gets
// (0,0) here, the lone point is deleted, and the line becomes the first span.
bool kcCadPolyline::TakeEnd(gePoint3& end)
{
    kdContour* contour = GetContour();
    if (contour->IsEmpty())
        return false;
    // Must be read before the deletion below, which may remove the very point it comes from.
    end = contour->EndPoint();
    // The lone point that starts a polyline gives way to its first piece.
    if (contour->IsPoint())
        contour->DeleteFirstSpan();
    return true;
}

bool kcCadPolyline::AddLineTo(const gePoint2& point)
{
    if (!GetContour())
        return Start(point);
    gePoint3 q;
    // The && matters: q is filled by TakeEnd before AddLine reads it.
    return TakeEnd(q) && GetContour()->AddLine(q, gePoint3(point, 0.0), kdSpan::TypeLine);
}

bool kcCadPolyline::AddBezierTo(const gePoint2& point)
{
    if (!GetContour())
        return Start(point);
    gePoint3 q;
    if (!TakeEnd(q))
        return false;
    const gePoint2 from(q.x, q.y);
    const gePoint2 d = point - from;
    // The control points lie on the chord, so the new curve starts out straight: from (0,0) to
    // (30,0) they are (9.99,0) and (19.98,0).
    return GetContour()->AddBezier(q, gePoint3(point, 0.0), from + d * 0.333, from + d * 0.666);
}

bool kcCadPolyline::AddArcTo(const gePoint2& point, double bulge)
{
    // The first point only starts the polyline, so its bulge goes unused.
    if (!GetContour())
        return Start(point);
    gePoint3 q;
    return TakeEnd(q) && GetContour()->AddArc(q, gePoint3(point, 0.0), bulge, kdSpan::TypeArc);
}
