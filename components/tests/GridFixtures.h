#pragma once
// Small height grids for the component tests: a grid of given cells at cell size 1 from the
// origin, and a seeded grid of mixed heights and holes.

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "components/cmMeshModel.h"

namespace gridtest {

constexpr float N = utFloatGrid::NoValue;

// columns x rows cells, row 0 first, real size = cell counts (cell size 1).
inline std::unique_ptr<cmMeshModel> MakeGrid(int columns, int rows, const std::vector<float>& cells = {})
{
    auto grid = std::make_unique<cmMeshModel>(columns, rows, columns, rows);
    for (size_t i = 0; i < cells.size(); ++i)
        grid->SetHeight(static_cast<int>(i % columns), static_cast<int>(i / columns), cells[i]);
    return grid;
}

// Heights in [-5, 20) with about one cell in eight a hole.
inline std::unique_ptr<cmMeshModel> MakeRandomGrid(int columns, int rows, uint32_t seed)
{
    auto grid = MakeGrid(columns, rows);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> height(-5.0f, 20.0f);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid->SetHeight(c, r, random() % 8 == 0 ? N : height(random));
    return grid;
}

// The edge rule of sampling written out step by step, apart from the code: a positive height
// next to a hole falls to 0 in the last 5 per cent, otherwise a hole wins.
inline float EdgeRuleLerp(float a, float b, float t)
{
    if (a == N) {
        if (b == N || !(b > 1e-5f) || !(t > 0.95f))
            return N;
        a = 0.0f;
    } else if (b == N) {
        if (!(a > 1e-5f) || !(t < 0.05f))
            return N;
        b = 0.0f;
    }
    float d = b - a;
    float s = t * d;
    return a + s;
}

inline std::vector<float> Cells(const cmMeshModel& grid)
{
    return std::vector<float>(grid.GetData(), grid.GetData() + grid.GetCellCount());
}

} // namespace gridtest
