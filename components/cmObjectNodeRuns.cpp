// The run form of evaluation shared by every node kind: the entry that checks visibility and the
// world bounds and maps a run into the local frame, the cell-by-cell fallback, and a grid row
// evaluated a run at a time. Each step repeats GetHeight's arithmetic exactly, so a run gives
// the cells' heights and colours bit for bit.

#include <algorithm>

#include "components/cmMeshModel.h"
#include "components/cmObjectNode.h"

void cmObjectNode::GetRunHeightsCellByCell(const cmCellRun& run, float* heights, uint32_t* colours,
                                           bool ignoreVisibility, bool includedOnly, k3dColourSetterMap* owners) const
{
    for (int k = 0; k < run.count; ++k) {
        const int p = run.positions[k];
        heights[p] = GetHeight(run.points[p], heights[p], colours ? &colours[p] : nullptr, ignoreVisibility,
                               includedOnly, owners, run.firstColumn + p, run.row);
    }
}

void cmObjectNode::GetRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool ignoreVisibility,
                                 bool includedOnly, k3dColourSetterMap* owners, int depth) const
{
    if (depth > MaxRunDepth) {
        GetRunHeightsCellByCell(run, heights, colours, ignoreVisibility, includedOnly, owners);
        return;
    }
    if (!ignoreVisibility && !IsVisible())
        return;
    if (includedOnly && !IsIncluded() && m_parent)
        return;
    gePoint2 local[cmCellRun::MaxCells];
    int inside[cmCellRun::MaxCells];
    const int* listed = inside;
    int count = 0;
    if (run.LatticeInside(m_worldBounds)) {
        if (run.positions[run.count - 1] == run.count - 1) {
            for (int p = 0; p < run.count; ++p)
                local[p] = m_worldToLocal * run.points[p];
        } else {
            for (int k = 0; k < run.count; ++k)
                local[run.positions[k]] = m_worldToLocal * run.points[run.positions[k]];
        }
        listed = run.positions;
        count = run.count;
    } else {
        for (int k = 0; k < run.count; ++k) {
            const int p = run.positions[k];
            if (!m_worldBounds.isInsideOrOn(run.points[p], 0.0))
                continue;
            local[p] = m_worldToLocal * run.points[p];
            inside[count++] = p;
        }
    }
    if (count == 0)
        return;
    // A placement that only translates keeps the run's lattice: x times 1 plus y times 0 is x, and
    // y likewise, before the translation is added.
    cmRunLattice moved;
    const geMatrix3& m = m_worldToLocal;
    const bool translates = run.lattice && m[0].x == 1.0 && m[0].y == 0.0 && m[1].x == 0.0 && m[1].y == 1.0 &&
                            run.lattice->Translated(m[0].z, local[listed[0]].y, listed[count - 1] + 1, moved);
    const cmCellRun mapped{local, listed, count, run.firstColumn, run.row, translates ? &moved : nullptr};
    GetLocalRunHeights(mapped, heights, colours, ignoreVisibility, includedOnly, owners, depth);
}

void cmObjectNode::GetLocalRunHeights(const cmCellRun& run, float* heights, uint32_t* colours, bool ignoreVisibility,
                                      bool includedOnly, k3dColourSetterMap* owners, int) const
{
    for (int k = 0; k < run.count; ++k) {
        const int p = run.positions[k];
        heights[p] = GetLocalHeight(run.points[p], heights[p], colours ? &colours[p] : nullptr, ignoreVisibility,
                                    includedOnly, owners, run.firstColumn + p, run.row);
    }
}

void cmObjectNode::RenderGridRow(cmMeshModel& grid, int row, uint32_t* rowColours, bool includedOnly,
                                 k3dColourSetterMap* owners, int firstColumn, int endColumn) const
{
    const int columns = grid.GetColumns();
    const int end = std::min(endColumn, columns);
    float* cells = grid.GetData() + int64_t(row) * columns;
    gePoint2 points[cmCellRun::MaxCells];
    int positions[cmCellRun::MaxCells];
    for (int p = 0; p < cmCellRun::MaxCells; ++p)
        positions[p] = p;
    for (int first = std::max(firstColumn, 0); first < end; first += cmCellRun::MaxCells) {
        const int count = std::min(cmCellRun::MaxCells, end - first);
        for (int p = 0; p < count; ++p)
            points[p] = grid.CellToWorld(first + p, row);
        cmRunLattice lattice;
        const bool even =
            cmRunLattice::OfCells(grid.GetOriginX(), grid.GetCellSizeX(), first, count, points[0].y, lattice);
        const cmCellRun run{points, positions, count, first, row, even ? &lattice : nullptr};
        GetRunHeights(run, cells + first, rowColours ? rowColours + first : nullptr, false, includedOnly, owners, 0);
    }
}
