// mcTool against height grids: binding to a grid, drop-cutter contact heights, and cutting at a
// point and along a move.

#include <algorithm>
#include <climits>
#include <cmath>

#include "components/cmGridLoops.h"
#include "components/cmMeshModel.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/utCurveInterpolator.h"
#include "foundation/imaging/FastSqrt.h"
#include "tools/mcIToolpathProgressMonitor.h"
#include "tools/mcSampledCurve.h"
#include "tools/mcTool.h"
#include "tools/mcToolGridLoops.h"
#include "tools/mcToolShape.h"

using mcToolGridLoops::kNoValue;

namespace {

// Tools narrower than this many cells rest on the grid through the ring sampler.
constexpr float kShapeSamplerCells = 8.0f;
// Moves longer than this many cells may be cut as one swept band.
constexpr float kSweepCells = 5.0f;
// A move is level when its ends differ in Z by no more than this (0.001 mm in inches too).
constexpr float kLevelMM = 0.001f;
constexpr float kLevelInches = 0.0000393700787f;

// Truncation of v + 0.5, held inside the int range: a count of cells or steps.
int RoundedCount(double v)
{
    // The negated test also sends NaN to 0, and the upper bound is checked before the cast because
    // converting an out-of-range double to int is undefined. Examples: 2.5 gives 3 and 0.4 gives
    // 0.
    const double rounded = v + 0.5;
    if (!(rounded > 0.0))
        return 0;
    return rounded >= double(INT_MAX) ? INT_MAX : int(rounded);
}

// Returns the column and hands the row back through the reference; the fractions are not needed by
// the callers.
int FloorColumn(const cmMeshModel* grid, double x, double y, int& row)
{
    int column = 0;
    double fx = 0.0, fy = 0.0;
    grid->GetCellAndFraction(x, y, column, row, fx, fy);
    return column;
}

// A tool without profile reads its curve as 0.
mcSampledCurve HeightCurveOf(const mcTool& tool)
{
    return tool.GetHeightCurve() ? mcSampledCurve::Of(*tool.GetHeightCurve()) : mcSampledCurve{};
}

} // namespace

// Fills the shared projection state that the contact and cutting methods read, so it has to run
// before them, and again when the grid or the tool's shape changes. The answer is false when grid,
// height curve or a Z range is lacking.
bool mcTool::PrepareForProjection(cmMeshModel* grid, mcIToolpathProgressMonitor* monitor, bool metric,
                                  float outsideValue)
{
    mcToolProjectionState& state = *m_projection;
    // Dropped before the early return below, so a sampler built for an earlier grid cannot survive
    // a failed call.
    state.shape.reset();
    state.outsideValue = outsideValue;
    // Without a grid or a height curve there is nothing to rest on or to cut with.
    if (!grid || !m_heightCurve)
        return false;

    const float radius = GetRadius(metric);
    const float cell = grid->GetPixelSize();
    // With cells of 0.1 the limit is a diameter of 0.8: a radius of 0.3 gets the sampler, a radius
    // of 0.5 does not. The choice uses the full radius, before any narrowing to the relief's
    // height.
    if (2.0f * radius < kShapeSamplerCells * cell)
        state.shape = std::make_unique<mcToolShape>(*this, metric);

    state.monitor = monitor;
    state.grid = grid;
    state.cellSize = cell;
    state.stepDistance = cell;
    // Kept squared because CutAlong compares it with a squared length. Cells of 0.1 give 0.25, a
    // move of 0.5.
    state.sweepThreshold = (kSweepCells * cell) * (kSweepCells * cell);
    state.radiusInCells = RoundedCount(radius / cell);
    state.radiusSquared = double(radius) * radius;

    float minimum = 0.0f, maximum = 0.0f;
    if (!grid->GetTrueMinMaxZ(minimum, maximum))
        return false;
    // The grid's minimum and maximum are relative to its Z base. For a grid with thickness the
    // surface counts as a possible top too, since the highest cell may lie below it.
    const float low = grid->GetZBase() + minimum;
    float high = grid->GetZBase() + maximum;
    if (grid->GetThickness() > 0.0f)
        high = std::max(high, grid->GetSurfaceZ());

    // Over a shallow relief only the part of the tool up to the relief's height can touch it.
    if (high - low > 0.001f) {
        // Example: for a tool of radius 6 whose profile is 2 wide from the axis at the relief's
        // height, cells of 0.1 shrink the search from 60 cells to 20 each way, and radiusSquared
        // from 36 to 4. Both values must change together, as one bounds the square and the other
        // the circle inside it.
        const float reach = GetProfileRadius(high - low, metric);
        if (reach > 0.001f && reach < radius) {
            state.radiusInCells = RoundedCount(reach / cell);
            state.radiusSquared = double(reach) * reach;
        }
    }
    return true;
}

// The monitor is flushed while its pointer is still held; clearing the pointer first would lose
// that call.
bool mcTool::ReleaseProjectionData()
{
    mcToolProjectionState& state = *m_projection;
    state.grid = nullptr;
    state.shape.reset();
    if (state.monitor)
        state.monitor->Flush();
    state.monitor = nullptr;
    return true;
}

// The offset is kept in the projection state and added only by CutSegment. Direct calls of
// CutAlong or CutAtPoint take their Z as given.
bool mcTool::PrepareGridCutting(cmMeshModel* grid, mcIToolpathProgressMonitor* monitor, bool metric, float zOffset)
{
    m_projection->zOffset = zOffset;
    return PrepareForProjection(grid, monitor, metric, 0.0f);
}

// Only the first three values of each point are used. The offset moves both ends equally, so it
// does not change whether the move is level, while top is left unshifted.
void mcTool::CutSegment(const float from[4], const float to[4], bool cutStart, float top, bool metric,
                        cmMeshModel* grid)
{
    const float offset = m_projection->zOffset;
    CutAlong(gePoint3(from[0], from[1], from[2] + offset), gePoint3(to[0], to[1], to[2] + offset), cutStart, top,
             metric, grid);
}

void mcTool::EndGridCutting()
{
    ReleaseProjectionData();
    m_projection->zOffset = 0.0f;
}

// Turns a centre cell and a reach of n cells into inclusive ranges within the grid. In a grid of
// 100 columns, column -3 with n = 5 gives 0 to 2, and column -8 misses the grid and answers false.
// The ranges are left untouched on false.
bool mcTool::ClipCellSquare(int column, int row, int n, const cmMeshModel* grid, mcCellRange& columns,
                            mcCellRange& rows)
{
    const int lastColumn = grid->GetColumns() - 1;
    const int lastRow = grid->GetRows() - 1;
    // In 64 bits, so a square near the int range cannot wrap into the grid.
    const int64_t c = column, r = row, k = n;
    if (c + k < 0 || c - k > lastColumn || r + k < 0 || r - k > lastRow)
        return false;
    columns.first = int(std::max<int64_t>(c - k, 0));
    columns.last = int(std::min<int64_t>(c + k, lastColumn));
    rows.first = int(std::max<int64_t>(r - k, 0));
    rows.last = int(std::min<int64_t>(r + k, lastRow));
    return true;
}

// Chooses among three methods: the ring sampler when one was built, five probes when the search
// reaches one cell or less, otherwise a scan of the cells under the tool. It reads the state set
// by PrepareForProjection, so that call must come first.
float mcTool::GetContactHeight(const gePoint2& point, bool outsideAllowed, const cmMeshModel* grid) const
{
    const mcToolProjectionState& state = *m_projection;
    int row = 0;
    const int column = FloorColumn(grid, point.x, point.y, row);
    float start = 0.0f;
    // A point off the model starts from outsideValue, but a hole inside the model starts from 0.
    // With outsideAllowed unset both answer kNoValue.
    if (!grid->PointIsOnModel(column, row)) {
        if (!outsideAllowed)
            return kNoValue;
        start = state.outsideValue;
    } else {
        start = grid->GetInterpolated(point.x, point.y);
        if (start == kNoValue) {
            if (!outsideAllowed)
                return kNoValue;
            start = 0.0f;
        }
    }

    if (state.shape) {
        // The sampler may find nothing under the tool; the start height then stands in, so
        // kNoValue does not escape from this branch.
        const float contact = state.shape->GetContactHeight(point, start, *grid);
        return contact != kNoValue ? contact : start;
    }
    if (state.radiusInCells <= 1)
        return ProbeContactHeight(point, outsideAllowed, grid);
    mcCellRange columns, rows;
    // Reached with an outside point whose tool does not touch the grid at all.
    if (!ClipCellSquare(column, row, state.radiusInCells, grid, columns, rows))
        return start;
    return GetCellContactHeight(point, start, columns, rows, state.radiusSquared, grid);
}

void mcTool::GetContactHeights(std::span<const gePoint2> points, bool outsideAllowed, const cmMeshModel* grid,
                               std::span<float> heights) const
{
    // Each point reads only the tool and the grid, so the points may go in any order.
    const int64_t count = int64_t(std::min(points.size(), heights.size()));
#ifdef _OPENMP
#pragma omp parallel for schedule(dynamic, 256) num_threads(cmGridLoops::ThreadCount())
#endif
    // Each pass writes its own element only. The shorter span sets the count, and heights beyond
    // it keep their old values.
    for (int64_t i = 0; i < count; ++i)
        heights[size_t(i)] = GetContactHeight(points[size_t(i)], outsideAllowed, grid);
}

float mcTool::GetCellContactHeight(const gePoint2& point, float startHeight, const mcCellRange& columns,
                                   const mcCellRange& rows, double radiusSquared, const cmMeshModel* grid) const
{
    const mcToolGridLoops::CurveHeight height(HeightCurveOf(*this));
    return mcToolGridLoops::ContactOfCells(point, startHeight, columns, rows, radiusSquared, grid, height);
}

// Estimates contact from the centre and four points on the rim. The rim sits h above the tip, so a
// probe at height g needs the tip at g - h or higher. With a centre of 1.0, h = 0.5 and one probe
// at 2.0, the result is 1.5.
float mcTool::ProbeContactHeight(const gePoint2& point, bool outsideAllowed, const cmMeshModel* grid) const
{
    float z = grid->GetInterpolated(point.x, point.y);
    if (z == kNoValue) {
        if (!outsideAllowed)
            return kNoValue;
        z = 0.0f;
    }
    const float h = HeightCurveAt(0.99f * m_radius);
    const double r = m_radius;
    const gePoint2 probes[4] = {
        {point.x, point.y + r}, {point.x + r, point.y}, {point.x, point.y - r}, {point.x - r, point.y}};
    for (const gePoint2& p : probes) {
        // Probes without a value are passed over, so the centre height remains when none of the
        // four has one.
        const float g = grid->GetInterpolated(p.x, p.y);
        if (g != kNoValue)
            z = std::max(z, g - h);
    }
    return z;
}

bool mcTool::CutGrid(const gePoint3& tip, const mcCellRange& columns, const mcCellRange& rows, double radiusSquared,
                     cmMeshModel* grid)
{
    const mcToolGridLoops::CurveHeight height(HeightCurveOf(*this));
    return mcToolGridLoops::CutCells(tip, columns, rows, radiusSquared, grid, height);
}

// Stamps the tool at one position and returns the radius it has at the surface, even when no cell
// was lowered: CutAlong uses that radius as the half width of its band. A tip above top cuts
// nothing and returns 0.
float mcTool::CutAtPoint(const gePoint3& tip, float top, bool metric, cmMeshModel* grid)
{
    const mcToolProjectionState& state = *m_projection;
    const float depth = top - float(tip.z);
    if (depth < 0.0f)
        return 0.0f;
    // The depth below top selects the profile's radius: with top at 0 and the tip at -2, it is the
    // radius 2 above the tip. The minimum holds it to the tool's own radius.
    const float radius = std::min(GetProfileRadius(depth, metric), GetRadius(metric));
    // Only a tool bound to a grid knows its cell size.
    if (!(state.cellSize > 0.0f))
        return radius;
    int row = 0;
    const int column = FloorColumn(grid, tip.x, tip.y, row);
    mcCellRange columns, rows;
    if (!ClipCellSquare(column, row, RoundedCount(radius / state.cellSize), grid, columns, rows))
        return radius;
    // The monitor hears of a stamp only if CutGrid reports a change.
    if (CutGrid(tip, columns, rows, double(radius) * radius, grid) && state.monitor)
        state.monitor->OnPoint(tip, radius);
    return radius;
}

// Cuts a move either as one swept band or as stamps one cell apart. cutStart unset leaves out the
// stamp at the first point, which suits a chain of moves where the previous one ended there.
void mcTool::CutAlong(const gePoint3& from, const gePoint3& to, bool cutStart, float top, bool metric,
                      cmMeshModel* grid)
{
    const mcToolProjectionState& state = *m_projection;
    if (!(state.stepDistance > 0.0f))
        return;
    const float dx = float(to.x - from.x), dy = float(to.y - from.y);
    const float length2 = dx * dx + dy * dy;
    const bool level = std::fabs(float(from.z) - float(to.z)) <= (metric ? kLevelMM : kLevelInches);

    // A long level move is one band of the tool's width instead of a stamp per cell.
    if (m_kind != EndMill && length2 > state.sweepThreshold && level) {
        if (cutStart)
            CutAtPoint(from, top, metric, grid);
        // The end stamp also yields the half width for the whole band; one value is enough because
        // the move is level.
        const float width = CutAtPoint(to, top, metric, grid);
        const float length = std::sqrt(length2);
        // The move's unit normal scaled to the half width. From (0,0) to (10,0) with width 2 it is
        // (0,2), and the box runs from (0,-2) to (10,2). A slanted move's box also holds cells
        // outside the band, so each cell is tested again below.
        const double nx = -dy / length * width, ny = dx / length * width;
        geBox2 band;
        band.extend(from.x + nx, from.y + ny);
        band.extend(from.x - nx, from.y - ny);
        band.extend(to.x + nx, to.y + ny);
        band.extend(to.x - nx, to.y - ny);
        int firstColumn = 0, firstRow = 0, lastColumn = -1, lastRow = -1;
        if (!grid->GetCellRange(band, firstColumn, firstRow, lastColumn, lastRow))
            return;

        float* cells = grid->GetData();
        const int64_t columns = grid->GetColumns();
        const float originX = grid->GetOriginX(), originY = grid->GetOriginY();
        const float cellX = grid->GetCellSizeX(), cellY = grid->GetCellSizeY();
        const float ax = float(from.x), ay = float(from.y), bx = float(to.x), by = float(to.y);
        const float fromZ = float(from.z);
        const float width2 = width * width;
        const mcSampledCurve curve = HeightCurveOf(*this);
        bool changed = false;
        for (int r = firstRow; r <= lastRow; ++r) {
            const float y = originY + float(r) * cellY;
            float* row = cells + r * columns;
            for (int c = firstColumn; c <= lastColumn; ++c) {
                const float t =
                    mcToolGridLoops::SegmentInteriorDistanceSquared(originX + float(c) * cellX, y, ax, ay, bx, by);
                // Negative answers are skipped along with cells beyond the half width; the round
                // ends of the move come from the stamps.
                if (t < 0.0f || t > width2)
                    continue;
                const float z = curve.At(FastSqrtUntabled(t)) + fromZ;
                // Cells are only ever lowered, and a cell without a value stays that way.
                if (row[c] != kNoValue && z < row[c]) {
                    row[c] = z;
                    changed = true;
                }
            }
        }
        if (changed) {
            // The cells were written directly through GetData, so the stored minimum and maximum
            // have to be dropped here.
            grid->InvalidateMinMax();
            if (state.monitor)
                state.monitor->OnSegment(from, to, width);
        }
        return;
    }

    // At least one step, so a straight plunge of length 0 does not divide by zero. A length of 1.0
    // with a step of 0.25 gives 4 steps.
    const int steps = std::max(1, RoundedCount(std::sqrt(length2) / state.stepDistance));
    const gePoint3 step((to.x - from.x) / steps, (to.y - from.y) / steps, (to.z - from.z) / steps);
    if (cutStart && float(from.z) < top)
        CutAtPoint(from, top, metric, grid);
    // Each position is computed from the start instead of being summed up, so rounding does not
    // accumulate. The last stamp uses the given end point exactly.
    for (int k = 1; k < steps; ++k)
        CutAtPoint(gePoint3(from.x + k * step.x, from.y + k * step.y, from.z + k * step.z), top, metric, grid);
    CutAtPoint(to, top, metric, grid);
}
