// The analysis and clean-up operations of cmMeshModel: normals, slope map, volume, the ball
// offset, the region clean-ups on a byte mask, and the outlines traced from an indexed image.

#include <cmath>
#include <limits>
#include <vector>

#include "components/cmGridLoops.h"
#include "components/cmMeshModel.h"
#include "components/cmOutlineTracer.h"
#include "foundation/ge/geMatrix3.h"
#include "foundation/imaging/imgIndexedImage.h"
#include "foundation/imaging/utByteMap.h"
#include "foundation/services/AppProgress.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"

using cmGridLoops::ForEachRow;
using cmGridLoops::ForEachRowWithProgress;

namespace {

// Derives new grids, a volume and outlines from a height grid, and cleans up its cells in place.
// The clean-ups share one path: mark cells by height in a byte mask, flood-fill it so that
// connected regions change mark, then overwrite the cells with one mark through SetMarked. A
// clean-up that returns false has not touched the grid. The ball offsets build a kernel of heights
// and hand it to GrowByKernel, while the outlines draw the grid as a two-colour image and hand it
// to TraceOutline. NoValue marks a hole throughout and is tested for before a height enters any
// sum.
constexpr float NoValue = utFloatGrid::NoValue;
// Fewer raised cells than this left after a clean-up means the clean-up would remove the model.
constexpr int64_t FewestRaisedCells = 10;

// Flood-fills with value from every border cell of the mask that holds from: the bottom row, the
// top row, then the first and last columns between them.
void FillFromBorder(utByteMap& mask, uint8_t from, uint8_t value)
{
    const int width = mask.GetWidth();
    const int height = mask.GetHeight();
    auto fill = [&](int x, int y) {
        // A cell already reached from an earlier seed no longer holds from, so each connected
        // region is filled once. This needs value to differ from from.
        if (mask.At(x, y) == from)
            mask.FloodFill(x, y, value);
    };
    for (int x = 0; x < width; ++x)
        fill(x, 0);
    for (int x = 0; x < width; ++x)
        fill(x, height - 1);
    for (int y = 1; y < height - 1; ++y) {
        fill(0, y);
        fill(width - 1, y);
    }
}

int64_t CountMarked(const utByteMap& mask, uint8_t mark)
{
    int64_t count = 0;
    const uint8_t* data = mask.GetData();
    // The product is formed in size_t, so the cell count of a large mask does not overflow int.
    for (size_t i = 0, n = size_t(mask.GetWidth()) * size_t(mask.GetHeight()); i < n; ++i)
        count += data[i] == mark;
    return count;
}

// 1 for every cell with height above level, 0 for the rest.
void MarkRaised(const cmMeshModel& grid, float level, utByteMap& mask)
{
    for (int r = 0; r < grid.GetRows(); ++r)
        for (int c = 0; c < grid.GetColumns(); ++c) {
            const float h = grid.Get(c, r);
            // The comparison is strict: a cell exactly at level gets 0, as a hole does.
            mask.At(c, r) = h != NoValue && h > level;
        }
}

} // namespace

// Overwrites the cells whose mask byte equals mark; the mask must cover the whole grid. The
// heights go through the base class setter, with InvalidateMinMax and OnModified called once for
// the whole pass instead of once per cell.
void cmMeshModel::SetMarked(const utByteMap& mask, uint8_t mark, float value)
{
    InvalidateMinMax();
    for (int r = 0; r < GetRows(); ++r)
        for (int c = 0; c < GetColumns(); ++c)
            if (mask.At(c, r) == mark)
                utFloatGrid::SetHeight(c, r, value);
    OnModified(false);
}

// Crosses the tangents along the two axes, each taken over both neighbours of the cell. Border
// cells lack a neighbour, so they and holes give false and leave normal as it was.
bool cmMeshModel::GetNormal(int column, int row, gePoint3& normal, bool normalise) const
{
    if (column <= 0 || row <= 0 || column >= GetColumns() - 1 || row >= GetRows() - 1)
        return false;
    const float centre = Get(column, row);
    if (centre == NoValue)
        return false;
    // dz and run over the two neighbours along one axis.
    auto slope = [&](float after, float before, float cellSize, float& run) {
        run = 2 * cellSize;
        for (float* side : {&after, &before})
            if (*side == NoValue) {
                // A missing neighbour counts as lying at m_minZ, with the run kept at two cells.
                // If m_minZ is NoValue too, the centre stands in and the run loses one cell: size
                // 0.5, centre 4, after 5 and before missing give 1 over 0.5.
                if (m_minZ != NoValue) {
                    *side = m_minZ;
                } else {
                    *side = centre;
                    run -= cellSize;
                }
            }
        return float(after - before);
    };
    float runX = 0, runY = 0;
    const float dzX = slope(Get(column + 1, row), Get(column - 1, row), m_cellSizeX, runX);
    const float dzY = slope(Get(column, row + 1), Get(column, row - 1), m_cellSizeY, runY);
    // If both neighbours are missing and the centre replaced them, run is 0 as well as dz. The
    // unit tangent for a flat axis keeps the cross product from collapsing to zero there.
    const gePoint3 tangentX = dzX == 0 ? gePoint3(1, 0, 0) : gePoint3(runX, 0, dzX);
    const gePoint3 tangentY = dzY == 0 ? gePoint3(0, 1, 0) : gePoint3(0, runY, dzY);
    // With cell size 1, x neighbours 3 and 1 and a flat y axis, the tangents are (2, 0, 2) and (0,
    // 1, 0). The normal is then (-2, 0, 2), or about (-0.71, 0, 0.71) when normalised.
    normal =
        gePoint3(tangentX.y * tangentY.z - tangentX.z * tangentY.y, tangentX.z * tangentY.x - tangentX.x * tangentY.z,
                 tangentX.x * tangentY.y - tangentX.y * tangentY.x);
    if (normalise) {
        const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        if (length > 0)
            normal = gePoint3(normal.x / length, normal.y / length, normal.z / length);
    }
    return true;
}

// Stores the z of the unit normal: 1 on level ground, falling towards 0 as the slope steepens.
// Border cells and holes become NoValue, and a cancel gives null.
std::unique_ptr<cmMeshModel> cmMeshModel::CreateSlopeMap(utProgressBar* progress) const
{
    std::unique_ptr<cmMeshModel> slopes = Clone(false);
    if (!slopes)
        return nullptr;
    if (progress)
        progress->SetPercentProgress(0);
    cmMeshModel* target = slopes.get();
    const bool finished = ForEachRowWithProgress(GetRows(), GetCellCount(), progress, [&](int r) {
        // Local to the row function, so that no two rows share it.
        gePoint3 normal;
        for (int c = 0; c < GetColumns(); ++c)
            target->utFloatGrid::SetHeight(c, r, GetNormal(c, r, normal, true) ? float(normal.z) : NoValue);
    });
    if (!finished)
        return nullptr;
    slopes->InvalidateMinMax();
    return slopes;
}

// Sums cell area times stored height, so heights below zero subtract. Two cells of 0.5 by 0.5 with
// heights 4 and 2 give 0.25 * 4 + 0.25 * 2 = 1.5.
double cmMeshModel::GetVolume() const
{
    // Serial: a sum in another order would not give the same last digits.
    double volume = 0;
    const double cellArea = double(m_cellSizeX) * m_cellSizeY;
    const float* cells = GetData();
    for (int64_t i = 0, n = GetCellCount(); i < n; ++i)
        if (cells[i] != NoValue)
            volume += cellArea * cells[i];
    return volume;
}

namespace {

// A kernel of heights over (2 halfColumns + 1) x (2 halfRows + 1) cells, row by row; NoValue
// marks the cells it leaves out.
struct OffsetKernel {
    int halfColumns = 0;
    int halfRows = 0;
    // Must hold Columns() * Rows() entries before use, since GrowByKernel indexes it without a
    // check.
    std::vector<float> heights;

    int Columns() const { return 2 * halfColumns + 1; }
    int Rows() const { return 2 * halfRows + 1; }
};

// The grid whose every cell is the highest kernel height plus height of the cells within the
// kernel around it, none where no cell with height is; none on a cancel.
std::unique_ptr<cmMeshModel> GrowByKernel(const cmMeshModel& grid, const OffsetKernel& kernel, utProgressBar* progress)
{
    std::unique_ptr<cmMeshModel> result = grid.Clone(true);
    if (!result)
        return nullptr;
    std::vector<float> source;
    try {
        source.resize(size_t(grid.GetCellCount()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const int columns = grid.GetColumns();
    const int rows = grid.GetRows();
    // The source with its holes as minus infinity, so that a hole loses every maximum without a
    // test in the inner loop; a row with nothing keeps minus infinity and becomes a hole.
    constexpr float Lowest = -std::numeric_limits<float>::infinity();
    const float* cells = grid.GetData();
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = cells[i] == NoValue ? Lowest : cells[i];
    if (progress && !progress->SetPercentProgress(0))
        return nullptr;

    float* out = result->GetData();
    const int spanRows = kernel.Rows(), spanColumns = kernel.Columns();
    const bool finished =
        ForEachRowWithProgress(rows, grid.GetCellCount() * spanRows * spanColumns, progress, [&](int r) {
            // Each row writes only its own part of out and reads only source, so the rows do not
            // depend on one another's results.
            float* best = out + size_t(r) * columns;
            std::fill_n(best, columns, Lowest);
            for (int i = 0; i < spanRows; ++i) {
                const int sourceRow = r - kernel.halfRows + i;
                if (sourceRow < 0 || sourceRow >= rows)
                    continue;
                const float* line = source.data() + size_t(sourceRow) * columns;
                for (int j = 0; j < spanColumns; ++j) {
                    const float k = kernel.heights[size_t(i) * spanColumns + j];
                    if (k == NoValue)
                        continue;
                    const int offset = j - kernel.halfColumns;
                    // Limits c so that c + offset stays inside the row. With 10 columns, offset -2
                    // gives c from 2 to 9 and offset 3 gives 0 to 6; an offset wider than the grid
                    // leaves an empty range.
                    const int first = std::max(0, -offset);
                    const int last = std::min(columns, columns - offset);
                    for (int c = first; c < last; ++c) {
                        // Minus infinity plus a finite kernel height is still minus infinity,
                        // which the strict comparison never takes over best.
                        const float candidate = k + line[c + offset];
                        best[c] = candidate > best[c] ? candidate : best[c];
                    }
                }
            }
            // The hole mark has to be restored before the grid is returned, because code that
            // tests for NoValue would take minus infinity for a height.
            for (int c = 0; c < columns; ++c)
                if (best[c] == Lowest)
                    best[c] = NoValue;
        });
    if (!finished)
        return nullptr;
    result->InvalidateMinMax();
    result->OnModified(false);
    return result;
}

} // namespace

// Builds the upper half of a ball as the kernel, using one pixel size for both axes. Radius 2 with
// pixel 1 gives 2 at the centre, about 1.73 one cell away, 0 two cells away along an axis, and
// NoValue in the corners. A radius of zero or less yields a plain copy.
std::unique_ptr<cmMeshModel> cmMeshModel::CreateBallOffset(double radius, utProgressBar* progress) const
{
    if (radius <= 0)
        return Clone(true);
    const double pixel = GetPixelSize();
    // Written as a negated test so that a NaN pixel size is refused too.
    if (!(pixel > 0))
        return nullptr;
    OffsetKernel kernel;
    // Rounds to the nearest cell with a minimum of 1. Rounding up may take in cells beyond the
    // radius, as 2.6 pixels become 3, but the distance test below leaves those out.
    kernel.halfColumns = kernel.halfRows = std::max(1, static_cast<int>(radius / pixel + 0.5));
    const int span = kernel.Columns();
    const int half = kernel.halfColumns;
    try {
        kernel.heights.resize(size_t(span) * span);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    const double rr = radius * radius;
    for (int i = 0; i < span; ++i)
        for (int j = 0; j < span; ++j) {
            const double dy = pixel * (half - i);
            const double dx = pixel * (half - j);
            const double d = dx * dx + dy * dy;
            kernel.heights[size_t(i) * span + j] =
                rr >= d ? static_cast<float>(std::sqrt(rr - dx * dx - dy * dy)) : NoValue;
        }
    return GrowByKernel(*this, kernel, progress);
}

// The kernel is a ball whose top is stretched into a flat disc of radius widening, measured with
// the cell size of each axis. With radius 2, widening 1 and cell size 1, the heights at distances
// 0, 1, 2 and 3 are 2, 2, 1.73 and 0. With both at zero the kernel is a single 0, which leaves the
// heights as they are.
std::unique_ptr<cmMeshModel> cmMeshModel::CreateWidenedBallOffset(double radius, double widening,
                                                                  utProgressBar* progress) const
{
    const double sizeX = m_cellSizeX, sizeY = m_cellSizeY;
    if (radius < 0 || widening < 0 || !(sizeX > 0) || !(sizeY > 0))
        return nullptr;
    const double reach = radius + widening;
    OffsetKernel kernel;
    // A few cells more than a grid has would still reach all of it.
    kernel.halfColumns = static_cast<int>(std::min(std::ceil(reach / sizeX), double(GetColumns()) + 1));
    // The minimum is taken in double before the cast, so a huge reach cannot overflow int.
    kernel.halfRows = static_cast<int>(std::min(std::ceil(reach / sizeY), double(GetRows()) + 1));
    try {
        kernel.heights.resize(size_t(kernel.Columns()) * kernel.Rows());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    for (int i = 0; i < kernel.Rows(); ++i)
        for (int j = 0; j < kernel.Columns(); ++j) {
            const double d = std::hypot(sizeX * (j - kernel.halfColumns), sizeY * (i - kernel.halfRows));
            // Distance past the flat disc; inside the disc it is 0, which gives the full radius as
            // height.
            const double beyond = std::max(0.0, d - widening);
            // The inner maximum guards the root near d == reach, where rounding could make beyond
            // slightly larger than radius.
            kernel.heights[size_t(i) * kernel.Columns() + j] =
                d <= reach ? static_cast<float>(std::sqrt(std::max(0.0, radius * radius - beyond * beyond))) : NoValue;
        }
    return GrowByKernel(*this, kernel, progress);
}

// Clears the raised regions connected to the border and keeps the others. Everything outside a
// kept region gets value, including low cells and holes.
bool cmMeshModel::KeepEnclosedRegions(float level, float value)
{
    utByteMap mask(GetColumns(), GetRows());
    if (!mask.HasData())
        return false;
    MarkRaised(*this, level, mask);
    FillFromBorder(mask, 1, 0);
    if (CountMarked(mask, 1) < FewestRaisedCells)
        return false;
    SetMarked(mask, 0, value);
    return true;
}

// Only background connected to the border is overwritten. Patches near level that are enclosed by
// other heights keep mark 1 and stay as they are.
bool cmMeshModel::RemoveBackground(float level, float value, float tolerance)
{
    utByteMap mask(GetColumns(), GetRows());
    if (!mask.HasData())
        return false;
    for (int r = 0; r < GetRows(); ++r)
        for (int c = 0; c < GetColumns(); ++c) {
            const float h = Get(c, r);
            // Holes count as background, so the fill can pass through them from one patch to the
            // next. A difference of exactly tolerance does not count.
            mask.At(c, r) = h == NoValue || std::fabs(h - level) < tolerance;
        }
    FillFromBorder(mask, 1, 2);
    SetMarked(mask, 2, value);
    return true;
}

// Removes the raised region under point, along with everything not above level. It fails if the
// point is off the model, if its cell is not raised, or if too little would remain.
bool cmMeshModel::RemoveRegionAt(float level, float value, const gePoint2& point, bool useEnclosed)
{
    utByteMap mask(GetColumns(), GetRows());
    if (!mask.HasData())
        return false;
    MarkRaised(*this, level, mask);
    int column = 0, row = 0;
    double fx = 0, fy = 0;
    GetCellAndFraction(point.x, point.y, column, row, fx, fy);
    // The position test must come first, since it keeps mask.At from being called with a cell
    // outside the grid.
    if (!PointIsOnModel(column, row) || mask.At(column, row) != 1)
        return false;
    // The picked region joins the unraised cells under mark 0, so one SetMarked call at the end
    // covers both.
    mask.FloodFill(column, row, 0);
    if (CountMarked(mask, 1) < FewestRaisedCells)
        return false;
    if (useEnclosed) {
        // The picked region reaches the border when a border cell outside the mask is raised.
        bool touchesBorder = false;
        auto check = [&](int c, int r) {
            const float h = Get(c, r);
            touchesBorder = touchesBorder || (mask.At(c, r) == 0 && h != NoValue && h > level);
        };
        for (int c = 0; c < GetColumns(); ++c) {
            check(c, 0);
            check(c, GetRows() - 1);
        }
        for (int r = 1; r < GetRows() - 1; ++r) {
            check(0, r);
            check(GetColumns() - 1, r);
        }
        // KeepEnclosedRegions builds its own mask from the still unchanged heights and drops every
        // region touching the border, not just the picked one. If it refuses because too little
        // would remain, only the picked region is removed below.
        if (touchesBorder && KeepEnclosedRegions(level, value))
            return true;
    }
    SetMarked(mask, 0, value);
    return true;
}

// Draws one pixel per cell, with index 1 where the cell has a height, and traces that index at
// scale 1.
std::unique_ptr<kdContourGroup> cmMeshModel::CreateOutline(utProgressBar* progress) const
{
    if (IsEmpty())
        return nullptr;
    const utPaletteEntry palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    imgIndexedImage image(GetColumns(), GetRows(), palette, 2);
    if (!image.HasData())
        return nullptr;
    ForEachRow(GetRows(), GetCellCount(), [&](int r) {
        uint8_t* pixels = image.Row(r);
        for (int c = 0; c < GetColumns(); ++c)
            pixels[c] = Get(c, r) != NoValue;
    });
    return TraceOutline(&image, 1.0, ComponentOutlineMinimumArea, progress);
}

// Samples interpolated heights at half-cell steps, which gives a finer edge than one pixel per
// cell. Unlike MarkRaised, it counts a height exactly at the level. Null is returned when no
// sample reaches it.
std::unique_ptr<kdContourGroup> cmMeshModel::CreateOutlineAbove(float z, utProgressBar* progress) const
{
    if (IsEmpty())
        return nullptr;
    const utPaletteEntry palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    imgIndexedImage image(2 * GetColumns(), 2 * GetRows(), palette, 2);
    if (!image.HasData())
        return nullptr;
    // Stored heights are relative to m_zBase, so z is brought to the same base before comparing.
    const float level = z - m_zBase;
    // Rows may set this flag concurrently, hence the atomic. Relaxed order is enough because it
    // guards no other data and is read only after the loop.
    std::atomic<bool> any{false};
    ForEachRow(image.GetHeight(), int64_t(image.GetWidth()) * image.GetHeight(), [&](int i) {
        uint8_t* pixels = image.Row(i);
        bool found = false;
        for (int j = 0; j < image.GetWidth(); ++j) {
            const float h = GetInterpolated(m_originX + j * m_cellSizeX / 2.0, m_originY + i * m_cellSizeY / 2.0);
            pixels[j] = h != NoValue && h >= level;
            found = found || pixels[j];
        }
        if (found)
            any.store(true, std::memory_order_relaxed);
    });
    if (!any.load())
        return nullptr;
    return TraceOutline(&image, 2.0, ComponentOutlineMinimumArea, progress);
}

// Traces the areas of index 1 and fits a contour to each boundary; scale is the number of image
// pixels per cell. A cancel during fitting discards the contours made so far.
std::unique_ptr<kdContourGroup> cmMeshModel::TraceOutline(const imgIndexedImage* image, double scale,
                                                          double minimumArea, utProgressBar* progress) const
{
    if (!image || !(scale > 0))
        return nullptr;
    cmOutlineTracer& tracer = GetOutlineTracer();
    tracer.SetTraceCornerLimit(1.0);
    std::vector<cmTracedBoundary> boundaries;
    if (!tracer.TraceColour(*image, 1, minimumArea, progress, boundaries))
        return nullptr;
    // Dividing by scale matches the sampling step: cell size 0.5 at scale 2 makes each pixel 0.25
    // wide.
    const geMatrix3 toWorld = geMatrix3::translation(gePoint2(m_originX, m_originY)) *
                              geMatrix3::scaling(gePoint2(m_cellSizeX / scale, m_cellSizeY / scale));
    auto group = std::make_unique<kdContourGroup>();
    for (size_t i = 0; i < boundaries.size(); ++i) {
        if (progress && !progress->SetPercentProgress(static_cast<int>(i * 100 / boundaries.size())))
            return nullptr;
        std::unique_ptr<kdContour> contour = tracer.FitBoundary(boundaries[i]);
        // A boundary without a usable contour is skipped, so the returned group can be empty
        // without being null.
        if (!contour || contour->IsEmpty())
            continue;
        // The fitted contour is still in pixel units until this step, so it is transformed before
        // the group takes ownership.
        contour->Transform2D(toWorld);
        group->AddContour(std::move(contour));
    }
    return group;
}
