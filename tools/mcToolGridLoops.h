#pragma once
// The cell loops that every tool shares when it cuts into a grid or rests on one; a kind differs
// only in the height of its profile at a squared distance from its axis. Internal to the tools'
// grid code.
//
// All in single precision, as the grid stores its heights (relative to its Z base); a cell
// stands at (origin x + column x cell width, origin y + row x cell height).

#include <cstdint>

#include "components/cmMeshModel.h"
#include "foundation/ge/gePoint.h"
#include "tools/mcTool.h"

namespace mcToolGridLoops {

constexpr float kNoValue = utFloatGrid::NoValue;
// The running contact before any cell counted.
constexpr float kNoContact = -99999.0f;

// Lowers every cell of the ranges within the radius of the tip to heightAt(d2) + tip z, d2 the
// cell's squared horizontal distance from the tip; cells without data are left. True when a
// cell changed; the grid then forgets its cached range.
template <class HeightAt> bool CutCells(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows,
                                        double radiusSquared, cmMeshModel* grid, HeightAt heightAt)
{
    float* cells = grid->GetData();
    const int64_t width = grid->GetColumns();
    const float originX = grid->GetOriginX(), originY = grid->GetOriginY();
    const float cellX = grid->GetCellSizeX(), cellY = grid->GetCellSizeY();
    const float tipX = float(tip.x), tipY = float(tip.y), tipZ = float(tip.z);
    bool changed = false;
    for (int r = rows.first; r <= rows.last; ++r) {
        const float dy = originY + float(r) * cellY - tipY;
        const float dy2 = dy * dy;
        float* row = cells + r * width;
        for (int c = columns.first; c <= columns.last; ++c) {
            const float dx = originX + float(c) * cellX - tipX;
            const float d2 = dx * dx + dy2;
            if (d2 > radiusSquared)
                continue;
            const float z = heightAt(d2) + tipZ;
            if (row[c] != kNoValue && z < row[c]) {
                row[c] = z;
                changed = true;
            }
        }
    }
    if (changed)
        grid->InvalidateMinMax();
    return changed;
}

// The highest of start (kNoValue: none) and cell - heightAt(d2) over the cells of the ranges
// with data within the radius of the point; kNoValue when nothing counted.
template <class HeightAt> float ContactOfCells(const gePoint2& point, float start, const mcCellRange& columns,
                                               const mcCellRange& rows, double radiusSquared, const cmMeshModel* grid,
                                               HeightAt heightAt)
{
    const float* cells = grid->GetData();
    const int64_t width = grid->GetColumns();
    const float originX = grid->GetOriginX(), originY = grid->GetOriginY();
    const float cellX = grid->GetCellSizeX(), cellY = grid->GetCellSizeY();
    const float pointX = float(point.x), pointY = float(point.y);
    float best = start == kNoValue ? kNoContact : start;
    for (int r = rows.first; r <= rows.last; ++r) {
        const float dy = originY + float(r) * cellY - pointY;
        const float dy2 = dy * dy;
        const float* row = cells + r * width;
        for (int c = columns.first; c <= columns.last; ++c) {
            const float dx = originX + float(c) * cellX - pointX;
            const float d2 = dx * dx + dy2;
            if (d2 > radiusSquared || row[c] == kNoValue)
                continue;
            const float candidate = row[c] - heightAt(d2);
            if (candidate > best)
                best = candidate;
        }
    }
    return best == kNoContact ? kNoValue : best;
}

// The squared distance from p to the segment a..b when the foot of the perpendicular lies
// strictly between a and b; -1 otherwise (also for a segment of no length).
inline float SegmentInteriorDistanceSquared(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float length2 = dx * dx + dy * dy;
    const float ux = px - ax, uy = py - ay;
    const float along = dx * ux + dy * uy;
    if (!(along > 0.0f && along < length2))
        return -1.0f;
    const float across = dx * uy - dy * ux;
    return across * across / length2;
}

} // namespace mcToolGridLoops
