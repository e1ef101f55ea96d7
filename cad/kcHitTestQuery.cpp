/*
 * Fills in the hit record and the query of a hit test, both of which carry squared lengths so that
 * hits can be ranked or checked without a square root.
 */
#include "cad/kcHitTestQuery.h"

CALVORA_IMPLEMENT_DYNAMIC(kCursorHitInfo, SerialObject)

kCursorHitInfo::kCursorHitInfo(int32_t kind, kcCadObject* object, const gePoint2& hitPoint, const gePoint2& cursor)
    : kind(kind), object(object), hitPoint(hitPoint)
{
    // A hit at (3, 4) with the cursor at (0, 0) stores 25, not 5.
    const double dx = hitPoint.x - cursor.x;
    const double dy = hitPoint.y - cursor.y;
    distanceSquared = dx * dx + dy * dy;
}

kCursorHitInfo::~kCursorHitInfo() = default;

void kCursorHitInfo::Serialize(Archive&) {}

void kCursorHitInfo::ClearObject() { object = nullptr; }

kcHitTestQuery::kcHitTestQuery(IKorvaneGraphicsView* view, const gePoint2& cursor, double tolerance, int32_t what)
    : view(view), cursor(cursor), tolerance(tolerance), toleranceSquared(tolerance * tolerance), what(what)
{
}

kcHitTestQuery::~kcHitTestQuery() = default;
