#include "components/cmInstanceGridRuns.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>
#include <vector>

#include "components/cmCellLanes.h"
#include "components/cmInstanceNode.h"
#include "components/cmMeshModel.h"
#include "components/cmModelNode.h"

std::optional<cmInstanceGridRuns> cmInstanceGridRuns::For(const cmObjectNode& node)
{
    if (typeid(node) != typeid(cmInstanceNode))
        return std::nullopt;
    const auto& instance = static_cast<const cmInstanceNode&>(node);
    if (instance.ShapesHeights())
        return std::nullopt;
    // In the bracket the master looked up is the one the instance cached for its evaluation.
    const cmObjectNode* master = instance.GetMaster();
    if (!master || typeid(*master) != typeid(cmModelNode))
        return std::nullopt;
    const cmMeshModel* grid = static_cast<const cmModelNode*>(master)->GetMeshModel();
    if (!grid)
        return std::nullopt;
    cmInstanceGridRuns runs;
    runs.m_instance = &instance;
    runs.m_grid = grid;
    runs.m_masterTextured = master->IsTextured();
    runs.m_masterColour = master->GetColour();
    runs.m_visible = instance.IsVisible();
    runs.m_worldBounds = instance.GetWorldBounds();
    runs.m_worldToLocal = instance.GetWorldToLocal();
    runs.m_masterBounds = master->GetLocalBounds();
    runs.m_masterMode = master->GetCombineMode();
    runs.m_masterZScale = master->GetZScale();
    runs.m_masterZOffset = master->GetStoredZOffset();
    runs.m_mode = instance.GetCombineMode();
    runs.m_zScale = instance.GetZScale();
    runs.m_zOffset = instance.GetStoredZOffset();
    runs.m_xyScale = instance.GetXYScale();
    return runs;
}

void cmInstanceGridRuns::GetRunHeights(const cmCellRun& run, float* heights, bool ignoreVisibility) const
{
    if (!ignoreVisibility && !m_visible)
        return;
    gePoint2 local[cmCellRun::MaxCells];
    int inside[cmCellRun::MaxCells];
    int count = 0;
    for (int k = 0; k < run.count; ++k) {
        const int p = run.positions[k];
        if (!m_worldBounds.isInsideOrOn(run.points[p], 0.0))
            continue;
        local[p] = m_worldToLocal * run.points[p];
        if (m_masterBounds.isInsideOrOn(local[p], 0.0))
            inside[count++] = p;
    }
    if (count == 0)
        return;
    float values[cmCellRun::MaxCells];
    m_grid->GetInterpolated(local, inside, count, values);
    CombineListed(values, inside, count, heights);
}

void cmInstanceGridRuns::CombineListed(const float* values, const int* positions, int count, float* heights) const
{
    const float z = m_zOffset * m_xyScale;
    const float xyScale = m_xyScale, zScale = m_zScale, masterZScale = m_masterZScale, masterZOffset = m_masterZOffset;
    // The modes' choice made once for the run; each height is Combine's.
    WithCombineMode(m_masterMode, [&](auto masterMode) {
        WithCombineMode(m_mode, [&](auto mode) {
            for (int k = 0; k < count; ++k) {
                const int p = positions[k];
                // The master's height from no height, then the instance's from the height below.
                bool masterSets = false, sets = false;
                const float master =
                    CombineSelect(utFloatGrid::NoValue, values[p], masterMode, masterZScale, masterZOffset, masterSets);
                if (master == utFloatGrid::NoValue)
                    continue;
                heights[p] = CombineSelect(heights[p], master * xyScale, mode, zScale, z, sets);
            }
        });
    });
}

namespace {

// Whether m keeps x and y apart: x' from x alone and y' from y alone, the cross terms zeros.
bool KeepsAxesApart(const geMatrix3& m)
{
    return m[0].y == 0.0 && m[1].x == 0.0 && std::isfinite(m[0].x) && std::isfinite(m[0].z) && std::isfinite(m[1].y) &&
           std::isfinite(m[1].z);
}

// m's y of a point whose x term is the zero xTerm (m keeping the axes apart), in the arithmetic
// of m * point: (m[1].x x + m[1].y y) + m[1].z.
double YThrough(const geMatrix3& m, double xTerm, double y) { return (xTerm + m[1].y * y) + m[1].z; }

// Likewise m's x of a point whose y term is the zero yTerm.
double XThrough(const geMatrix3& m, double x, double yTerm) { return (m[0].x * x + yTerm) + m[0].z; }

} // namespace

std::optional<cmInstanceGridRuns::Columns> cmInstanceGridRuns::PlanColumns(const double* xs, int count,
                                                                           const geMatrix3& toParent) const
{
    if (count <= 0 || !KeepsAxesApart(toParent) || !KeepsAxesApart(m_worldToLocal))
        return std::nullopt;
    Columns columns;
    columns.m_toParent = toParent;
    columns.m_inside.resize(size_t(count));
    std::vector<double> localX(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c) {
        // The point's x through both maps, for either sign of each y term; a sign only reaches
        // the point where a sum comes to zero, and such columns are left to the general way.
        const double parentX = XThrough(toParent, xs[c], 0.0);
        const double x = XThrough(m_worldToLocal, parentX, 0.0);
        if (!std::isfinite(parentX) || !std::isfinite(x))
            return std::nullopt;
        for (const double parentTerm : {0.0, -0.0})
            for (const double localTerm : {0.0, -0.0}) {
                const double other = XThrough(m_worldToLocal, XThrough(toParent, xs[c], parentTerm), localTerm);
                if (std::memcmp(&other, &x, sizeof x) != 0)
                    return std::nullopt;
            }
        // The bounds compare values, which the sign of a zero does not change.
        columns.m_inside[size_t(c)] = m_worldBounds.min.x - 0.0 <= parentX && parentX <= m_worldBounds.max.x + 0.0 &&
                                      m_masterBounds.min.x - 0.0 <= x && x <= m_masterBounds.max.x + 0.0;
        localX[size_t(c)] = x;
    }
    m_grid->LocateColumns(localX.data(), count, columns.m_located);
    // Mostly the columns inside are one stretch (none at all is an empty one).
    const auto firstInside = std::find(columns.m_inside.begin(), columns.m_inside.end(), 1);
    const auto pastInside = std::find(firstInside, columns.m_inside.end(), 0);
    if (std::find(pastInside, columns.m_inside.end(), 1) == columns.m_inside.end()) {
        columns.m_stretchFrom = static_cast<int>(firstInside - columns.m_inside.begin());
        columns.m_stretchTo = static_cast<int>(pastInside - columns.m_inside.begin());
    }
    return columns;
}

bool cmInstanceGridRuns::GetColumnHeights(const Columns& columns, double y, int first, int count, float* heights,
                                          bool ignoreVisibility) const
{
    if (!std::isfinite(y))
        return false;
    if (!ignoreVisibility && !m_visible)
        return true;
    const geMatrix3& toParent = columns.m_toParent;
    // The row's y through both maps, the same for every column when the x terms' zeros of either
    // sign give the same bits; otherwise the row is left to the general way.
    const double parentY = YThrough(toParent, 0.0, y), parentYOther = YThrough(toParent, -0.0, y);
    if (std::memcmp(&parentY, &parentYOther, sizeof parentY) != 0 || !std::isfinite(parentY))
        return false;
    if (!(m_worldBounds.min.y - 0.0 <= parentY && parentY <= m_worldBounds.max.y + 0.0))
        return true;
    const double localY = YThrough(m_worldToLocal, 0.0, parentY);
    const double localYOther = YThrough(m_worldToLocal, -0.0, parentY);
    if (std::memcmp(&localY, &localYOther, sizeof localY) != 0)
        return false;
    if (!(m_masterBounds.min.y - 0.0 <= localY && localY <= m_masterBounds.max.y + 0.0))
        return true;
    float values[cmCellRun::MaxCells];
    if (columns.m_stretchFrom >= 0) {
        // One stretch inside: sampled and combined without a list, the combine leaving a height
        // alone where the master has none, as the listed one does.
        const int from = std::max(first, columns.m_stretchFrom), to = std::min(first + count, columns.m_stretchTo);
        for (int start = from; start < to; start += cmCellRun::MaxCells) {
            const int n = std::min(cmCellRun::MaxCells, to - start);
            m_grid->GetInterpolatedAtColumns(localY, columns.m_located, start, n, values);
            CombineRow(values, n, m_masterMode, m_mode, heights + (start - first), nullptr);
        }
        return true;
    }
    int listed[cmCellRun::MaxCells];
    for (int start = 0; start < count; start += cmCellRun::MaxCells) {
        const int n = std::min(cmCellRun::MaxCells, count - start);
        int inside = 0;
        for (int k = 0; k < n; ++k)
            if (columns.m_inside[size_t(first + start + k)])
                listed[inside++] = k;
        if (inside == 0)
            continue;
        m_grid->GetInterpolatedAtColumns(localY, columns.m_located, first + start, n, values);
        CombineListed(values, listed, inside, heights + start);
    }
    return true;
}

namespace {

// Whether m maps (x, y) to (x + dx, y + dy) in its arithmetic: 1 x plus 0 x y, and likewise.
bool OnlyTranslates(const geMatrix3& m) { return m[0].x == 1.0 && m[0].y == 0.0 && m[1].x == 0.0 && m[1].y == 1.0; }

} // namespace

bool cmInstanceGridRuns::RenderRowCells(const cmMeshModel& grid, int row, int first, int end, const geMatrix3* outer,
                                        float* heights, uint32_t* colours, bool ignoreVisibility) const
{
    if (m_masterTextured || !OnlyTranslates(m_worldToLocal) || !(grid.GetCellSizeX() > 0))
        return false;
    if (outer && (!OnlyTranslates(*outer) || (*outer)[0].z != 0.0 || (*outer)[1].z != 0.0))
        return false;
    if (first >= end || (!ignoreVisibility && !m_visible))
        return true;
    // The points as the instance receives them; their values are the grid's.
    auto parentPoint = [&](int c) { return outer ? *outer * grid.CellToWorld(c, row) : grid.CellToWorld(c, row); };
    int w0 = 0, w1 = 0;
    if (!grid.RowCellsWithin(m_worldBounds, row, first, end, w0, w1))
        return true;
    const double y = grid.CellToWorld(first, row).y;
    // Through the placement, every point of the row lands on one lattice of the master's frame.
    const int n = w1 - w0;
    cmRunLattice cells, local;
    const double localY = (m_worldToLocal * parentPoint(w0)).y;
    if (!cmRunLattice::OfCells(grid.GetOriginX(), grid.GetCellSizeX(), w0, n, y, cells) ||
        !cells.Translated(m_worldToLocal[0].z, localY, n, local) || local.step <= 0)
        return false;
    if (!(m_masterBounds.min.y <= localY && localY <= m_masterBounds.max.y))
        return true;
    auto localX = [&](int k) { return std::ldexp(static_cast<double>(local.x0 + k * local.step), local.exponent); };
    int k0 = 0, k1 = n;
    while (k0 < n && !(m_masterBounds.min.x <= localX(k0)))
        ++k0;
    while (k1 > k0 && !(localX(k1 - 1) <= m_masterBounds.max.x))
        --k1;
    if (k0 == k1)
        return true;
    cmRunLattice inside = local;
    inside.x0 = local.x0 + k0 * local.step;
    int masterRow = 0;
    int64_t masterColumn = 0;
    if (!m_grid->LatticeSamplePoints(inside, k1 - k0, masterRow, masterColumn))
        return false;

    const int count = k1 - k0;
    // Scratch of the thread, kept from row to row.
    thread_local std::vector<float> values;
    thread_local std::vector<int> full;
    if (values.size() < size_t(count)) {
        values.resize(size_t(count));
        full.resize(size_t(count));
    }
    const int listed = m_grid->SampleCellsOfRow(masterRow, masterColumn, count, values.data(), full.data());
    for (int i = 0; i < listed; ++i) {
        const gePoint2 point = m_worldToLocal * parentPoint(w0 + k0 + full[i]);
        values[full[i]] = m_grid->GetInterpolated(point.x, point.y);
    }
    float* cellHeights = heights + (w0 + k0 - first);
    uint32_t* cellColours = colours ? colours + (w0 + k0 - first) : nullptr;
    CombineRow(values.data(), count, m_masterMode, m_mode, cellHeights, cellColours);
    return true;
}

namespace {

// What CombineCells needs of the master and the instance, once for the row.
struct CellCombine {
    float xyScale, zScale, z, masterZScale, masterZOffset;
    uint32_t masterColour, ownColour;
    int32_t colourMode;
};

// Without a branch a cell, so that several cells go at a time; each height is Combine's.
template <bool WithColours, class MasterMode, class Mode>
[[gnu::always_inline]] inline void CombineCellsOf(const CellCombine& k, const float* __restrict values, int count,
                                                  MasterMode masterMode, Mode mode, float* __restrict heights,
                                                  uint32_t* __restrict colours)
{
    for (int i = 0; i < count; ++i) {
        // The master's height from no height, then the instance's from the height below.
        bool masterSets = false, sets = false;
        const float master =
            CombineSelect(utFloatGrid::NoValue, values[i], masterMode, k.masterZScale, k.masterZOffset, masterSets);
        const bool none = master == utFloatGrid::NoValue;
        const float below = heights[i];
        const float scaled = master * k.xyScale;
        const float combined = CombineSelect(below, scaled, mode, k.zScale, k.z, sets);
        heights[i] = none ? below : combined;
        if constexpr (WithColours) {
            // ChooseColour's rule.
            const uint32_t fromMaster = masterSets ? k.masterColour : cmNoColour;
            const uint32_t now = colours[i];
            const uint32_t chosen = k.colourMode == 1 ? k.ownColour : k.colourMode == 0 ? now : fromMaster;
            colours[i] = (!none & sets & (chosen != cmNoColour)) ? chosen : now;
        }
    }
}

// The same loop built for AVX2: the same arithmetic a cell, eight cells a step.
template <bool WithColours, class MasterMode, class Mode>
__attribute__((target("avx2"))) void CombineCellsWide(const CellCombine& k, const float* __restrict values, int count,
                                                      MasterMode masterMode, Mode mode, float* __restrict heights,
                                                      uint32_t* __restrict colours)
{
    CombineCellsOf<WithColours>(k, values, count, masterMode, mode, heights, colours);
}

} // namespace

void cmInstanceGridRuns::CombineRow(const float* values, int count, cmCombineMode masterMode, cmCombineMode mode,
                                    float* heights, uint32_t* colours) const
{
    WithCombineMode(masterMode, [&](auto master) {
        WithCombineMode(mode, [&](auto own) {
            if (colours)
                CombineCells<true>(values, count, master, own, heights, colours);
            else
                CombineCells<false>(values, count, master, own, heights, nullptr);
        });
    });
}

template <bool WithColours, class MasterMode, class Mode>
void cmInstanceGridRuns::CombineCells(const float* __restrict values, int count, MasterMode masterMode, Mode mode,
                                      float* __restrict heights, uint32_t* __restrict colours) const
{
    // Everything but the cells, once for the row.
    const CellCombine k{m_xyScale,       m_zScale,       m_zOffset * m_xyScale,   m_masterZScale,
                        m_masterZOffset, m_masterColour, m_instance->GetColour(), m_instance->GetColourMode()};
    if (cmCellLanes::Wide())
        CombineCellsWide<WithColours>(k, values, count, masterMode, mode, heights, colours);
    else
        CombineCellsOf<WithColours>(k, values, count, masterMode, mode, heights, colours);
}
