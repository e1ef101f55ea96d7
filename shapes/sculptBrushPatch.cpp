#include "shapes/sculptBrushPatch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "components/cmMeshModel.h"
#include "foundation/ge/geBox.h"
#include "foundation/ge/utCurveInterpolator.h"
#include "geometry/kdContour.h"

namespace {

// The falloff as a profile from (0, 0) at the rim to (1, 1) at the centre; none for another mode.
std::unique_ptr<utCurveInterpolator> Falloff(int mode, float factor)
{
    const double a = std::clamp(double(factor), 0.0, 1.0);
    kdContour curve(0, 0.0001);
    curve.MoveTo2D(gePoint2(0, 0));
    switch (mode) {
    case 0:
        curve.LineTo2D(gePoint2(0, 1));
        curve.LineTo2D(gePoint2(1, 1));
        break;
    case 1: curve.LineTo2D(gePoint2(1, 1)); break;
    case 2: curve.BezierTo2D(gePoint2(1, 1), gePoint2(a, 0), gePoint2(1 - a, 1)); break;
    case 3: curve.BezierTo2D(gePoint2(1, 1), gePoint2(a, 1), gePoint2(1 - a, 1)); break;
    default: return nullptr;
    }
    auto sampled = std::make_unique<utCurveInterpolator>(&curve, 0.001, false);
    return sampled->GetCount() > 0 ? std::move(sampled) : nullptr;
}

int CellIndex(double v) { return static_cast<int>(std::nearbyint(v - 0.499999985)); }

} // namespace

void sculptBrushPatch::Clear()
{
    m_values.clear();
    m_distances.clear();
    m_weights.clear();
    m_values.shrink_to_fit();
    m_distances.shrink_to_fit();
    m_weights.shrink_to_fit();
    m_size = 0;
}

bool sculptBrushPatch::Build(int radius, int blendMode, float blendFactor)
{
    Clear();
    m_centre = gePoint2();
    m_column = m_row = -1;
    if (radius < 1)
        return false;
    const std::unique_ptr<utCurveInterpolator> falloff = Falloff(blendMode, blendFactor);
    if (!falloff)
        return false;
    const int size = 2 * radius + 1;
    try {
        m_values.assign(size_t(size) * size, utFloatGrid::NoValue);
        m_distances.resize(size_t(size) * size);
        m_weights.resize(size_t(size) * size);
    } catch (const std::bad_alloc&) {
        Clear();
        return false;
    }
    m_size = size;
    m_radius = radius;
    for (int j = 0; j < size; ++j)
        for (int i = 0; i < size; ++i) {
            const float d = std::sqrt(float((radius - i) * (radius - i) + (radius - j) * (radius - j)));
            m_distances[i + j * size] = d;
            m_weights[i + j * size] = d <= radius ? falloff->GetValue(1.0 - d / radius) : 0.0f;
        }
    return true;
}

bool sculptBrushPatch::Place(const cmMeshModel& grid, double x, double y)
{
    const int column = CellIndex((x - grid.GetOriginX()) / grid.GetCellSizeX());
    const int row = CellIndex((y - grid.GetOriginY()) / grid.GetCellSizeY());
    if (!IsBuilt() || !grid.PointIsOnModel(column, row)) {
        m_centre = gePoint2();
        m_column = m_row = -1;
        return false;
    }
    m_centre = gePoint2(x, y);
    m_column = column;
    m_row = row;
    m_firstColumn = std::max(0, column - m_radius);
    m_lastColumn = std::min(grid.GetColumns() - 1, column + m_radius);
    m_firstRow = std::max(0, row - m_radius);
    m_lastRow = std::min(grid.GetRows() - 1, row + m_radius);
    m_firstPatchColumn = m_firstColumn - (column - m_radius);
    m_firstPatchRow = m_firstRow - (row - m_radius);
    return true;
}

void sculptBrushPatch::Load(const cmMeshModel& grid, bool noDataAsZero)
{
    std::fill(m_values.begin(), m_values.end(), utFloatGrid::NoValue);
    if (!IsPlaced())
        return;
    for (int r = m_firstRow; r <= m_lastRow; ++r) {
        float* patch = &Value(m_firstPatchColumn, m_firstPatchRow + r - m_firstRow);
        for (int c = m_firstColumn; c <= m_lastColumn; ++c) {
            const float h = grid.Get(c, r);
            *patch++ = (noDataAsZero && h == utFloatGrid::NoValue) ? 0.0f : h;
        }
    }
}

void sculptBrushPatch::Store(cmMeshModel& grid, bool erase, geBox3& bounds) const
{
    if (!IsPlaced())
        return;
    grid.InvalidateMinMax();
    float lowest = utFloatGrid::NoValue, highest = -utFloatGrid::NoValue;
    for (int r = m_firstRow; r <= m_lastRow; ++r) {
        const float* patch = m_values.data() + m_firstPatchColumn + (m_firstPatchRow + r - m_firstRow) * m_size;
        for (int c = m_firstColumn; c <= m_lastColumn; ++c, ++patch) {
            if (*patch == utFloatGrid::NoValue && !erase)
                continue;
            grid.utFloatGrid::SetHeight(c, r, *patch);
            if (*patch != utFloatGrid::NoValue) {
                lowest = std::min(lowest, *patch);
                highest = std::max(highest, *patch);
            }
        }
    }
    if (lowest > highest) // only no-data written: the window alone
        lowest = highest = 0;
    bounds.extend(m_firstColumn * grid.GetCellSizeX() + grid.GetOriginX(),
                  m_firstRow * grid.GetCellSizeY() + grid.GetOriginY(), lowest);
    bounds.extend(grid.GetOriginX() + grid.GetCellSizeX() * m_lastColumn,
                  grid.GetOriginY() + grid.GetCellSizeY() * m_lastRow, highest);
}
