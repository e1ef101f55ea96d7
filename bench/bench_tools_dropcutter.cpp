// The drop-cutter of a ball nose of 3, 6 and 12 mm over a 0.1 mm relief against a naive loop over
// the tool's footprint in the same run: for every cell under the tool, the tool's height there,
// the highest cell less that height. Both drop the tool at the same 100 x 100 points spread over
// the relief; compare the rows' times at the same diameter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "components/cmMeshModel.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int kCells = 1200;
constexpr double kCellSize = 0.1; // 120 x 120 mm

// A smooth relief 0.5 to 5.5 mm high with fine ripples, so that the contact is not always at
// the axis.
std::unique_ptr<cmMeshModel> Relief()
{
    auto grid = std::make_unique<cmMeshModel>(kCells, kCells, kCells * kCellSize, kCells * kCellSize);
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c) {
            const double x = c * kCellSize, y = r * kCellSize;
            grid->SetHeight(c, r, float(3.0 + 2.3 * std::sin(x * 0.05) * std::cos(y * 0.07) + 0.2 * std::sin(x * 3.1)));
        }
    return grid;
}

const cmMeshModel& SharedRelief()
{
    static const std::unique_ptr<cmMeshModel> grid = Relief();
    return *grid;
}

std::vector<gePoint2> Points()
{
    std::vector<gePoint2> points;
    for (int j = 0; j < 100; ++j)
        for (int i = 0; i < 100; ++i)
            points.emplace_back(7.37 + i * 1.05, 7.61 + j * 1.05);
    return points;
}

mcToolData Millimetres(double diameter)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    return data;
}

void BM_DropCutter_Ball(benchmark::State& state)
{
    const cmMeshModel& grid = SharedRelief();
    const std::vector<gePoint2> points = Points();
    mcBallNoseTool tool(Millimetres(double(state.range(0))));
    if (!tool.PrepareForProjection(const_cast<cmMeshModel*>(&grid), nullptr, true, 0.0f)) {
        state.SkipWithError("no projection");
        return;
    }
    std::vector<float> heights(points.size());
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); ++i)
            heights[i] = tool.GetContactHeight(points[i], false, &grid);
        benchmark::DoNotOptimize(heights.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

// The naive footprint loop: every cell of the square around the point within the ball's
// radius, the ball's height at that cell's distance, the highest difference.
float NaiveBallContact(const cmMeshModel& grid, const gePoint2& p, float radius)
{
    const float cell = float(grid.GetCellSizeX()), ox = float(grid.GetOriginX()), oy = float(grid.GetOriginY());
    const float r2 = radius * radius;
    const int n = int(radius / cell) + 1;
    const int column = int(std::floor((p.x - ox) / cell)), row = int(std::floor((p.y - oy) / cell));
    const int c0 = std::max(column - n, 0), c1 = std::min(column + n, grid.GetColumns() - 1);
    const int r0 = std::max(row - n, 0), r1 = std::min(row + n, grid.GetRows() - 1);
    float best = -99999.0f;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const float dx = ox + float(c) * cell - float(p.x), dy = oy + float(r) * cell - float(p.y);
            const float d2 = dx * dx + dy * dy;
            const float z = grid.Get(c, r);
            if (d2 > r2 || z == utFloatGrid::NoValue)
                continue;
            best = std::max(best, z - (radius - std::sqrt(r2 - d2)));
        }
    return best;
}

void BM_DropCutter_BallNaive(benchmark::State& state)
{
    const cmMeshModel& grid = SharedRelief();
    const std::vector<gePoint2> points = Points();
    const float radius = float(state.range(0)) / 2.0f;
    std::vector<float> heights(points.size());
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); ++i)
            heights[i] = NaiveBallContact(grid, points[i], radius);
        benchmark::DoNotOptimize(heights.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
}

} // namespace

BENCHMARK(BM_DropCutter_Ball)->Arg(3)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DropCutter_BallNaive)->Arg(3)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond);
