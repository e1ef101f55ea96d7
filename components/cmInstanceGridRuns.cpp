#include "components/cmInstanceGridRuns.h"

#include <cmath>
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
    const float z = m_zOffset * m_xyScale;
    const float xyScale = m_xyScale, zScale = m_zScale, masterZScale = m_masterZScale, masterZOffset = m_masterZOffset;
    // The modes' choice made once for the run; each height is Combine's.
    WithCombineMode(m_masterMode, [&](auto masterMode) {
        WithCombineMode(m_mode, [&](auto mode) {
            for (int k = 0; k < count; ++k) {
                const int p = inside[k];
                // The master's height from no height, then the instance's from the height below.
                bool masterSets = false, sets = false;
                const float master =
                    CombineSelect(cmCombineNoHeight, values[p], masterMode, masterZScale, masterZOffset, masterSets);
                if (master == cmCombineNoHeight)
                    continue;
                heights[p] = CombineSelect(heights[p], master * xyScale, mode, zScale, z, sets);
            }
        });
    });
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
    const double y = grid.CellToWorld(first, row).y;
    if (!(m_worldBounds.min.y <= y && y <= m_worldBounds.max.y))
        return true;
    int w0 = 0, w1 = 0;
    grid.ColumnsWithin(m_worldBounds.min.x, m_worldBounds.max.x, first, end, w0, w1);
    if (w0 == w1)
        return true;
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
            CombineSelect(cmCombineNoHeight, values[i], masterMode, k.masterZScale, k.masterZOffset, masterSets);
        const bool none = master == cmCombineNoHeight;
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
