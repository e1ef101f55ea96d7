#include "foundation/ge/utPointHull.h"

#include <algorithm>

#include "foundation/ge/utPlaneGeometry.h"
#include "foundation/services/AppJobUnits.h"

int NearestPointIndex(const gePoint2* points, int count, const gePoint2& p)
{
    if (!points || count <= 0)
        return -1;
    int nearest = 0;
    double best = (points[0] - p).lengthSquared();
    for (int i = 1; i < count; ++i) {
        double d = (points[i] - p).lengthSquared();
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

int ComparePointsXY(const gePoint2* a, const gePoint2* b)
{
    if (!a || !b)
        return 0;
    if (a->x < b->x)
        return -1;
    if (a->x > b->x)
        return 1;
    if (a->y < b->y)
        return -1;
    if (a->y > b->y)
        return 1;
    return 0;
}

namespace {

// Appends the point after dropping the chain's last points while they do not make a right turn.
void AddToChain(std::vector<gePoint2>& chain, const gePoint2& p)
{
    while (chain.size() >= 2 && gePoint2::sideOf(chain[chain.size() - 2], chain.back(), p) != -1)
        chain.pop_back();
    chain.push_back(p);
}

utHullOutline ThinTriangle(const gePoint2& first, const gePoint2& last)
{
    utHullOutline outline;
    if (gePoint2::isNear(first, last, 1e-10))
        return outline;
    gePoint2 along = last - first;
    along.normalize();
    gePoint2 right;
    along.perpendicular(right);
    gePoint2 apex = (first + last) * 0.5 + right * (10.0 * GetJobBaseTolerance());
    outline.points = {first, apex, last, first};
    outline.thin = true;
    return outline;
}

} // namespace

utHullOutline ConvexHullOutline(std::span<gePoint2> points)
{
    if (points.size() < 2)
        return {};
    // A stable sort stays inside the array even when NaN coordinates make the order inconsistent.
    std::stable_sort(points.begin(), points.end(),
                     [](const gePoint2& a, const gePoint2& b) { return ComparePointsXY(&a, &b) < 0; });
    gePoint2 centre;
    if (points.size() == 2 ||
        (points.size() == 3 && CircleFromThreePoints(points[0], points[1], points[2], centre) == 0.0))
        return ThinTriangle(points.front(), points.back());

    std::vector<gePoint2> upper;
    for (const gePoint2& p : points)
        AddToChain(upper, p);
    std::vector<gePoint2> lower;
    for (auto it = points.rbegin(); it != points.rend(); ++it)
        AddToChain(lower, *it);

    utHullOutline outline;
    outline.points = std::move(upper);
    outline.points.insert(outline.points.end(), lower.begin() + 1, lower.end());
    return outline;
}
