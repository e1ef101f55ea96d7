// The composite writers: an arc span with its approximating feeds, and the moves that link one
// cut to the next through the safe height.
#include <cmath>

#include "geometry/kdArcSpan.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpathPosData.h"

namespace {
constexpr double kRadiansToDegrees = 57.29577951308232;
// Below this squared distance (float32) the tool is already where a move would take it.
constexpr float kSamePointSquared = 1e-11f;

float DistanceSquared(float ax, float ay, float az, float bx, float by, float bz)
{
    const float dx = ax - bx, dy = ay - by, dz = az - bz;
    return dx * dx + dy * dy + dz * dz;
}

bool CollectPoint(const gePoint3& point, int, const kdSpan*, int, void* userData)
{
    static_cast<std::vector<gePoint3>*>(userData)->push_back(point);
    return true;
}
} // namespace

int32_t WriteArcSpan(const kdArcSpan& span, float sx, float sy, float sz, float ex, float ey, float ez, uint8_t* buffer,
                     int32_t offset, double tolerance, std::vector<gePoint3>& scratch)
{
    double radius = 0.0;
    gePoint3 centre;
    const double sweep = span.GetSweep(&radius, &centre);
    gePoint3 mid = span.GetMidArcPoint();
    const double bulge = span.GetBulge();
    if (std::fabs(bulge) < 1e-6 || tolerance * tolerance > span.GetSagittaSquared())
        return WriteLineRecord(mrFeed, sx, sy, sz, ex, ey, ez, buffer, offset);
    centre.z = sz;
    mid.z = sz;
    scratch.clear();
    if (!span.Polygonize(&CollectPoint, &scratch, false, tolerance))
        return 0;
    const int32_t n = static_cast<int32_t>(scratch.size()) - 1;
    if (n < 2)
        return WriteLineRecord(mrFeed, sx, sy, sz, ex, ey, ez, buffer, offset);
    int32_t at = offset;
    at += WriteArcRecord(mrArc, sx, sy, sz, ex, ey, ez, buffer, at, radius, bulge, centre.x, centre.y, centre.z, mid.x,
                         mid.y, mid.z, sweep * kRadiansToDegrees, n);
    float px = sx, py = sy;
    for (int32_t i = 1; i <= n; ++i) {
        const float qx = static_cast<float>(scratch[i].x), qy = static_cast<float>(scratch[i].y);
        at += WriteLineRecord(mrFeed, px, py, sz, qx, qy, sz, buffer, at);
        px = qx;
        py = qy;
    }
    return at - offset;
}

int32_t WriteRetractToSafeZ(const mcToolpathPosData& pos, mcMoveWriteCursor& cursor, uint8_t* buffer, int32_t offset)
{
    const float safeZ = static_cast<float>(pos.GetSafeZ());
    if (DistanceSquared(cursor.x, cursor.y, cursor.z, cursor.x, cursor.y, safeZ) > kSamePointSquared) {
        offset += WriteLineRecord(mrRetract, cursor.x, cursor.y, cursor.z, cursor.x, cursor.y, safeZ, buffer, offset);
        cursor.z = safeZ;
    }
    return offset;
}

int32_t WriteLinkMoves(const mcToolpathPosData& pos, mcMoveWriteCursor& cursor, const mcMovePoint4& target,
                       uint8_t* buffer, int32_t offset)
{
    const float safeZ = static_cast<float>(pos.GetSafeZ());
    const float tolerance = static_cast<float>(LinkTolerance());
    if (safeZ > cursor.z) {
        const float dx = target.x - cursor.x, dy = target.y - cursor.y;
        if (dx * dx + dy * dy < tolerance * tolerance && std::fabs(target.a - cursor.a) <= 0.001f) {
            if (std::fabs(target.z - cursor.z) > tolerance) {
                offset += WriteLineRecord(mrPlunge, cursor.x, cursor.y, cursor.z, target.x, target.y, target.z, buffer,
                                          offset);
                cursor = {target.x, target.y, target.z, target.a};
            }
            return offset;
        }
        offset = WriteRetractToSafeZ(pos, cursor, buffer, offset);
    }
    if (DistanceSquared(cursor.x, cursor.y, cursor.z, target.x, target.y, safeZ) > kSamePointSquared) {
        offset += WriteLineRecord(mrRapid, cursor.x, cursor.y, cursor.z, target.x, target.y, safeZ, buffer, offset);
        cursor.x = target.x;
        cursor.y = target.y;
        cursor.z = safeZ;
        cursor.a = pos.GetHomeA();
    }
    if (std::fabs(cursor.z - target.z) > 0.00001f) {
        offset += WriteLineRecord(mrPlunge, cursor.x, cursor.y, cursor.z, target.x, target.y, target.z, buffer, offset);
        cursor = {target.x, target.y, target.z, target.a};
    }
    return offset;
}
