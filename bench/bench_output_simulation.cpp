// Simulation of a finishing-like raster toolpath into a 2000 x 1000 relief with a 6 mm ball nose:
// through the toolpath's Simulate (animation off, and on at the fastest speed with a recording
// view), beside the same moves cut straight with mcTool::CutAlong. Rates are cells of the relief
// and moves per second; "maxDiff" is the largest height difference from the straight cut,
// "maxDiffStamped" from the tool stamped at quarter-cell steps along the path.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "cad/keEntityGroup.h"
#include "components/rlfDrawableRelief.h"
#include "output/OutputClasses.h"
#include "output/mcSimulationPostProcessor.h"
#include "testsupport/Recording3dView.h"
#include "toolpaths/mcMoveBuffer.h"
#include "toolpaths/mcToolpath.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int kColumns = 2000, kRows = 1000;
constexpr double kWidth = 200.0, kHeight = 100.0;
constexpr int kLines = 500;

std::unique_ptr<rlfDrawableRelief> Relief()
{
    auto relief = std::make_unique<rlfDrawableRelief>(kColumns, kRows, kWidth, kHeight);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            relief->SetHeight(c, r, float(0.5 * std::sin(c * 0.01) * std::cos(r * 0.013)));
    relief->InvalidateMinMax();
    return relief;
}

std::unique_ptr<mcTool> Ball()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    return std::make_unique<mcBallNoseTool>(data);
}

// Raster lines along X, 0.2 mm apart, of moves short enough to give the count, 1 mm deep over a
// waved surface.
std::vector<gePoint3> RasterPath(int moves)
{
    const int perLine = std::max(1, moves / kLines);
    const double step = (kWidth - 10.0) / perLine;
    std::vector<gePoint3> path;
    path.reserve(size_t(moves) + 1);
    for (int line = 0; line < kLines && int(path.size()) <= moves; ++line) {
        const double y = 0.1 + line * 0.2;
        for (int k = 0; k <= perLine && int(path.size()) <= moves; ++k) {
            const double x = line % 2 == 0 ? 5.0 + k * step : kWidth - 5.0 - k * step;
            path.emplace_back(x, y, -1.0 + 0.3 * std::sin(x * 0.05));
        }
    }
    return path;
}

std::unique_ptr<mcToolpath> ToolpathOf(const std::vector<gePoint3>& path)
{
    auto write = [&](uint8_t* b) {
        int32_t at = 0;
        const gePoint3& first = path.front();
        at += WritePointRecord(mrStart, 0, 0, 20, b, at);
        at += WriteLineRecord(mrRapid, 0, 0, 20, float(first.x), float(first.y), 5, b, at);
        at += WriteLineRecord(mrPlunge, float(first.x), float(first.y), 5, float(first.x), float(first.y),
                              float(first.z), b, at);
        for (size_t i = 1; i < path.size(); ++i)
            at += WriteLineRecord(mrFeed, float(path[i - 1].x), float(path[i - 1].y), float(path[i - 1].z),
                                  float(path[i].x), float(path[i].y), float(path[i].z), b, at);
        at += WritePointRecord(mrEnd, float(path.back().x), float(path.back().y), float(path.back().z), b, at);
        return at;
    };
    const int32_t length = write(nullptr);
    auto buffer = std::make_unique<uint8_t[]>(size_t(length));
    write(buffer.get());
    auto toolpath = std::make_unique<mcToolpath>("Finish", Ball(), mcToolpathPosData(), nullptr);
    toolpath->SetMoves(std::move(buffer), length);
    return toolpath;
}

void Rates(benchmark::State& state, int moves)
{
    state.counters["moves/s"] = benchmark::Counter(double(moves) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["cells/s"] =
        benchmark::Counter(double(kColumns) * kRows * state.iterations(), benchmark::Counter::kIsRate);
}

std::unique_ptr<cmMeshModel> StraightCut(const cmMeshModel& relief, const std::vector<gePoint3>& path)
{
    std::unique_ptr<cmMeshModel> grid = relief.Clone(true);
    std::unique_ptr<mcTool> tool = Ball();
    float low = 0, top = 0;
    grid->GetTrueMinMaxZ(low, top);
    tool->PrepareForProjection(grid.get(), nullptr, true, 0.0f);
    for (size_t i = 0; i + 1 < path.size(); ++i)
        tool->CutAlong(path[i], path[i + 1], true, top, true, grid.get());
    tool->ReleaseProjectionData();
    return grid;
}

// The reference heights: the tool stamped at every point a quarter of a cell apart along the path
// (and at its ends), a cut that owes nothing to the sweeping of whole moves. Made once per path.
const cmMeshModel& StampedReference(const cmMeshModel& relief, const std::vector<gePoint3>& path)
{
    static std::map<size_t, std::unique_ptr<cmMeshModel>> made;
    std::unique_ptr<cmMeshModel>& grid = made[path.size()];
    if (grid)
        return *grid;
    grid = relief.Clone(true);
    std::unique_ptr<mcTool> tool = Ball();
    float low = 0, top = 0;
    grid->GetTrueMinMaxZ(low, top);
    tool->PrepareForProjection(grid.get(), nullptr, true, 0.0f);
    const double step = kWidth / kColumns / 4;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        const gePoint3 &a = path[i], &b = path[i + 1];
        const double length = std::hypot(b.x - a.x, b.y - a.y, b.z - a.z);
        const int steps = std::max(1, int(std::ceil(length / step)));
        for (int k = 0; k < steps; ++k) {
            const double t = double(k) / steps;
            tool->CutAtPoint(gePoint3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t), top, true,
                             grid.get());
        }
    }
    tool->CutAtPoint(path.back(), top, true, grid.get());
    tool->ReleaseProjectionData();
    return *grid;
}

void BM_StraightCutAlong(benchmark::State& state)
{
    const int moves = int(state.range(0));
    const std::vector<gePoint3> path = RasterPath(moves);
    auto relief = Relief();
    for (auto _ : state) {
        auto grid = StraightCut(*relief, path);
        benchmark::DoNotOptimize(grid->GetData());
    }
    Rates(state, moves);
}
BENCHMARK(BM_StraightCutAlong)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Simulate(benchmark::State& state)
{
    static const bool registered = (RegisterOutputClasses(), true);
    (void)registered;
    const int moves = int(state.range(0));
    const bool animate = state.range(1) != 0;
    const std::vector<gePoint3> path = RasterPath(moves);
    auto toolpath = ToolpathOf(path);
    auto relief = Relief();
    const mcSimulationSettings saved = GetSimulationSettings();
    GetSimulationSettings() = {animate, false, 1};
    std::unique_ptr<cmMeshModel> last;
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<rlfDrawableRelief>(kColumns, kRows, kWidth, kHeight);
        std::copy(relief->GetData(), relief->GetData() + size_t(kColumns) * kRows, grid->GetData());
        grid->InvalidateMinMax();
        Recording3dView view;
        state.ResumeTiming();
        toolpath->Simulate(grid.get(), &view, nullptr, nullptr, 0);
        state.PauseTiming();
        last = std::move(grid);
        state.ResumeTiming();
    }
    GetSimulationSettings() = saved;
    Rates(state, moves);
    auto reference = StraightCut(*relief, path);
    double worst = 0.0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            worst = std::max(worst, std::fabs(double(last->Get(c, r)) - reference->Get(c, r)));
    state.counters["maxDiff"] = worst;
    const cmMeshModel& stamped = StampedReference(*relief, path);
    double worstStamped = 0.0;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            worstStamped = std::max(worstStamped, std::fabs(double(last->Get(c, r)) - stamped.Get(c, r)));
    state.counters["maxDiffStamped"] = worstStamped;
}
BENCHMARK(BM_Simulate)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

} // namespace
