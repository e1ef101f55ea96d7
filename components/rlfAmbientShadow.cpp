/*
 * Gives each cell of a grid a shade by comparing its height with the mean around it, all within
 * the constructor. A table of running sums is built first, and each neighbourhood's mean is then
 * read from its corners. The strength is one program-wide number read only at that moment, so a
 * change of it leaves shades already computed as they are.
 */
#include "components/rlfAmbientShadow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "components/cmMeshModel.h"

namespace {

int g_strength = 250;

} // namespace

int rlfAmbientShadow::GetStrength() { return g_strength; }

void rlfAmbientShadow::IncreaseStrength() { g_strength += 50; }

void rlfAmbientShadow::DecreaseStrength() { g_strength = std::max(1, g_strength - 50); }

void rlfAmbientShadow::SetStrength(int strength) { g_strength = std::max(1, strength); }

rlfAmbientShadow::rlfAmbientShadow(const cmMeshModel& grid)
    : m_columns(grid.IsEmpty() ? 0 : grid.GetColumns()), m_rows(grid.IsEmpty() ? 0 : grid.GetRows()),
      m_shade(size_t(m_columns) * size_t(m_rows), 0.0f)
{
    float lowest = 0, highest = 0;
    // A grid without height or with a single height keeps the zeros set above; the negated test
    // also catches a NaN range.
    if (m_shade.empty() || !grid.GetTrueMinMaxZ(lowest, highest) || !(highest > lowest))
        return;
    // Sums of the heights above the lowest over every rectangle from the origin, so that each
    // neighbourhood's mean costs four look-ups.
    const int64_t w = m_columns + 1;
    // The extra first row and column stay 0, so the sums need no special case at the edges.
    std::vector<double> sums(size_t(w) * size_t(m_rows + 1), 0.0);
    auto above = [&](int c, int r) {
        // A cell without height counts as one at the lowest height, since the mean below still
        // divides by all 361 cells.
        const float h = grid.GetHeight(c, r);
        return h == utFloatGrid::NoValue ? 0.0 : double(h) - lowest;
    };
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            sums[size_t((r + 1) * w + c + 1)] =
                above(c, r) + sums[size_t(r * w + c + 1)] + sums[size_t((r + 1) * w + c)] - sums[size_t(r * w + c)];
    const double scale = double(g_strength) * std::max(grid.GetCellSizeX(), grid.GetCellSizeY());
    const int half = Kernel / 2;
    // A grid of fewer than 29 columns or rows has no cell in this range and stays 0.
    for (int r = half; r < m_rows - Kernel; ++r)
        for (int c = half; c < m_columns - Kernel; ++c) {
            if (grid.GetHeight(c, r) == utFloatGrid::NoValue)
                continue;
            const int c0 = c - half, r0 = r - half, c1 = c + half + 1, r1 = r + half + 1;
            const double sum = sums[size_t(r1 * w + c1)] - sums[size_t(r0 * w + c1)] - sums[size_t(r1 * w + c0)] +
                               sums[size_t(r0 * w + c0)];
            const double mean = sum / (Kernel * Kernel);
            // At strength 250 and cell size 1, a cell 5 below its mean gives d = 5 x 19 / 250 =
            // 0.38 and a shade of 1 - 0.62^4, about 0.85.
            const double d = std::min(1.0, std::max(0.0, (mean - above(c, r)) * Kernel) / scale);
            m_shade[size_t(c) + size_t(r) * size_t(m_columns)] = float(1.0 - std::pow(1.0 - d, 4));
        }
}
