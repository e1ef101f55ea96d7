// Tools on height grids: drop-cutter contact heights over a 2000 x 2000 relief for a ball nose,
// an end mill and a V-bit, and cutting 100,000 moves of a toolpath into a grid.
//
// BM_GridContact drops the tool at every fourth cell centre each way (500 x 500 points: the whole
// grid takes too long for one benchmark run on one thread); BM_GridContactThreads at every cell
// centre of the grid through GetContactHeights. Both report cells per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "components/cmMeshModel.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int kCells = 2000;
constexpr double kCellSize = 0.1; // 200 x 200 mm

float ReliefHeight(double x, double y) { return float(3.0 + 2.5 * std::sin(x * 0.05) * std::cos(y * 0.07)); }

// A smooth relief 0.5 to 5.5 mm high.
std::unique_ptr<cmMeshModel> Relief()
{
    auto grid = std::make_unique<cmMeshModel>(kCells, kCells, kCells * kCellSize, kCells * kCellSize);
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c)
            grid->SetHeight(c, r, ReliefHeight(c * kCellSize, r * kCellSize));
    return grid;
}

mcToolData Millimetres(double diameter)
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = diameter;
    return data;
}

// 6 mm tools: 30 cells in radius.
std::unique_ptr<mcTool> MakeTool(int kind)
{
    switch (kind) {
    case BallNose: return std::make_unique<mcBallNoseTool>(Millimetres(6));
    case EndMill: return std::make_unique<mcEndMillTool>(Millimetres(6));
    default: return std::make_unique<mcVBitTool>(90.0, Millimetres(6));
    }
}

const char* KindLabel(int64_t kind)
{
    return kind == BallNose ? "ball nose" : kind == EndMill ? "end mill" : "V-bit 90";
}

// The centres of every step-th cell each way.
std::vector<gePoint2> CellCentres(int step)
{
    std::vector<gePoint2> points;
    points.reserve(size_t(kCells / step) * size_t(kCells / step));
    for (int r = 0; r < kCells; r += step)
        for (int c = 0; c < kCells; c += step)
            points.emplace_back(c * kCellSize, r * kCellSize);
    return points;
}

// Contact heights of the tool of kind state.range(0) at the points, one by one or through
// GetContactHeights on all threads.
void RunContact(benchmark::State& state, const std::vector<gePoint2>& points, bool threads)
{
    auto grid = Relief();
    std::unique_ptr<mcTool> tool = MakeTool(int(state.range(0)));
    if (!tool->PrepareForProjection(grid.get(), nullptr, true, 0.0f)) {
        state.SkipWithError("no projection");
        return;
    }
    std::vector<float> heights(points.size());
    for (auto _ : state) {
        if (threads) {
            tool->GetContactHeights(points, false, grid.get(), heights);
        } else {
            for (size_t i = 0; i < points.size(); ++i)
                heights[i] = tool->GetContactHeight(points[i], false, grid.get());
        }
        benchmark::DoNotOptimize(heights.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
    state.SetLabel(KindLabel(state.range(0)));
}

// A 200 x 200 raster of points spread over the whole grid, off the cell centres.
void BM_ContactHeight(benchmark::State& state)
{
    std::vector<gePoint2> points;
    for (int j = 0; j < 200; ++j)
        for (int i = 0; i < 200; ++i)
            points.emplace_back(0.37 + i * 1.0, 0.61 + j * 1.0);
    RunContact(state, points, false);
}
BENCHMARK(BM_ContactHeight)->Arg(BallNose)->Arg(EndMill)->Arg(VBit)->Unit(benchmark::kMillisecond);

void BM_GridContact(benchmark::State& state) { RunContact(state, CellCentres(4), false); }
BENCHMARK(BM_GridContact)->Arg(BallNose)->Arg(EndMill)->Arg(VBit)->Unit(benchmark::kMillisecond);

void BM_GridContactThreads(benchmark::State& state) { RunContact(state, CellCentres(1), true); }
BENCHMARK(BM_GridContactThreads)
    ->Arg(BallNose)
    ->Arg(EndMill)
    ->Arg(VBit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// 100,000 moves of 1 mm in raster lines over the grid: level at 1 mm below the relief's top
// (a long enough level move of a ball nose is swept, an end mill steps) or following the
// relief 0.5 mm deep (every move steps).
void BM_CutMoves(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const bool level = state.range(1) != 0;
    constexpr int kMoves = 100000;
    constexpr double kLength = 1.0;
    std::vector<gePoint3> path;
    path.reserve(kMoves + 1);
    double x = 5.0, y = 5.0, direction = 1.0;
    for (int i = 0; i <= kMoves; ++i) {
        path.emplace_back(x, y, level ? 4.5 : ReliefHeight(x, y) - 0.5);
        x += direction * kLength;
        if (x > 195.0 || x < 5.0) {
            direction = -direction;
            x += direction * kLength;
            y += 0.35;
        }
    }
    auto relief = Relief();
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<cmMeshModel> grid = relief->Clone(true);
        std::unique_ptr<mcTool> tool = MakeTool(kind);
        tool->PrepareForProjection(grid.get(), nullptr, true, 0.0f);
        state.ResumeTiming();
        for (int i = 0; i < kMoves; ++i)
            tool->CutAlong(path[i], path[i + 1], i == 0, 5.5f, true, grid.get());
        benchmark::DoNotOptimize(grid->GetData());
    }
    state.SetItemsProcessed(state.iterations() * kMoves);
}
BENCHMARK(BM_CutMoves)
    ->Args({BallNose, 1})
    ->Args({BallNose, 0})
    ->Args({EndMill, 1})
    ->Args({VBit, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
