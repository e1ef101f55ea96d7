#include "calc/models/triRasterise.h"

#include <cmath>
#include <numbers>

#include "components/cmMeshModel.h"
#include "foundation/services/AppProgress.h"

namespace {

constexpr double kSameCoordinate = 1e-8;
constexpr double kOnAxis = 0.00001;

// Counts a finished triangle and shows the progress when its value rose; false on cancel.
bool CountTriangle(triRasteriseContext& context)
{
    ++context.done;
    if (!context.progress || context.total <= 0)
        return true;
    const int value =
        int(double(context.done) / double(context.total) * double(context.progressRange)) + context.progressBase;
    if (value <= context.lastProgress)
        return true;
    context.lastProgress = value;
    return context.progress->SetPercentProgress(value) && !context.progress->IsCancelled();
}

// The distance from the axis.
double Radius(const gePoint3& p, bool axisIsX)
{
    return axisIsX ? std::sqrt(p.y * p.y + p.z * p.z) : std::sqrt(p.x * p.x + p.z * p.z);
}

double Angle(const gePoint3& p, bool axisIsX)
{
    const double turn = 2 * std::numbers::pi;
    double angle = axisIsX ? -std::atan2(p.z, p.y) - std::numbers::pi / 2 : std::atan2(p.z, p.x) + std::numbers::pi / 2;
    angle = std::fmod(angle, turn);
    return angle < 0 ? angle + turn : angle;
}

// The signed difference in (-pi, pi].
double AngleFrom(double angle, double from)
{
    double d = std::remainder(angle - from, 2 * std::numbers::pi);
    if (d <= -std::numbers::pi)
        d += 2 * std::numbers::pi;
    return d;
}

bool Coincide(const gePoint3& a, const gePoint3& b)
{
    return std::fabs(a.x - b.x) < kSameCoordinate && std::fabs(a.y - b.y) < kSameCoordinate &&
           std::fabs(a.z - b.z) < kSameCoordinate;
}

} // namespace

int WorstSagEdge(const gePoint3 (&corners)[3], bool axisIsX, double& sag)
{
    int worst = 0;
    sag = -1;
    for (int k = 0; k < 3; ++k) {
        const gePoint3& p = corners[k];
        const gePoint3& q = corners[(k + 1) % 3];
        const double edgeSag =
            std::fabs((Radius(p, axisIsX) + Radius(q, axisIsX)) / 2 - Radius((p + q) * 0.5, axisIsX));
        if (edgeSag > sag) {
            sag = edgeSag;
            worst = k;
        }
    }
    return worst;
}

void UnwrapTriangle(const gePoint3 (&corners)[3], double radius, bool axisIsX, gePoint3 (&unwrapped)[3])
{
    double radii[3];
    bool onAxis = false;
    for (int k = 0; k < 3; ++k) {
        radii[k] = Radius(corners[k], axisIsX);
        onAxis = onAxis || radii[k] < kOnAxis;
    }
    const double first = Angle(corners[0], axisIsX);
    for (int k = 0; k < 3; ++k) {
        const double angle = k == 0 ? first : first + AngleFrom(Angle(corners[k], axisIsX), first);
        const double arc = onAxis ? 0.0 : radius * angle;
        unwrapped[k] = axisIsX ? gePoint3(corners[k].x, arc, radii[k]) : gePoint3(arc, corners[k].y, radii[k]);
    }
}

bool RasteriseTriangle(const gePoint3& a, const gePoint3& b, const gePoint3& c, void* context)
{
    auto& flat = *static_cast<triRasteriseContext*>(context);
    flat.grid->RenderTriangle(a, b, c, flat.keepHighest);
    return CountTriangle(flat);
}

bool RasteriseWrappedTriangle(const gePoint3& a, const gePoint3& b, const gePoint3& c, void* context)
{
    auto& wrapped = *static_cast<triWrappedRasteriseContext*>(context);
    const bool axisIsX = wrapped.axisIsX;
    const auto axial = [axisIsX](const gePoint3& p) { return axisIsX ? p.x : p.y; };
    if ((std::fabs(axial(a) - axial(b)) < kSameCoordinate && std::fabs(axial(b) - axial(c)) < kSameCoordinate) ||
        Coincide(a, b) || Coincide(b, c) || Coincide(c, a))
        return true;

    const gePoint3 corners[3] = {a, b, c};
    double sag = 0;
    const int worst = WorstSagEdge(corners, axisIsX, sag);
    if (sag * sag > wrapped.toleranceSquared && wrapped.depth < wrapped.maxDepth) {
        const gePoint3& p = corners[worst];
        const gePoint3& q = corners[(worst + 1) % 3];
        const gePoint3& opposite = corners[(worst + 2) % 3];
        const gePoint3 middle = (p + q) * 0.5;
        ++wrapped.depth;
        const bool firstHalf = RasteriseWrappedTriangle(p, middle, opposite, context);
        const bool secondHalf = firstHalf && RasteriseWrappedTriangle(middle, q, opposite, context);
        --wrapped.depth;
        if (!firstHalf || !secondHalf)
            return false;
        return wrapped.depth == 0 ? CountTriangle(wrapped) : true;
    }

    gePoint3 flat[3];
    UnwrapTriangle(corners, wrapped.radius, axisIsX, flat);
    cmMeshModel& grid = *wrapped.grid;
    grid.RenderTriangle(flat[0], flat[1], flat[2], wrapped.keepHighest);
    ++wrapped.drawn;
    const double size = axisIsX ? grid.GetRealHeight() : grid.GetRealWidth();
    const auto arc = [axisIsX](const gePoint3& p) { return axisIsX ? p.y : p.x; };
    double shift = 0;
    for (const gePoint3& p : flat)
        if (arc(p) < -size / 2)
            shift = size;
    if (shift == 0)
        for (const gePoint3& p : flat)
            if (arc(p) > size / 2)
                shift = -size;
    if (shift != 0) {
        const gePoint3 offset = axisIsX ? gePoint3(0, shift, 0) : gePoint3(shift, 0, 0);
        grid.RenderTriangle(flat[0] + offset, flat[1] + offset, flat[2] + offset, wrapped.keepHighest);
        ++wrapped.drawn;
    }
    return wrapped.depth == 0 ? CountTriangle(wrapped) : true;
}
