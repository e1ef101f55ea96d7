// Pocket offsets of a 500 mm square with 100 round holes at a stepover of 1 mm, repeated until
// nothing is left, against Clipper's offsets of the same input polygonised, pass by pass from the
// input as ours are. Counters: passes and contours made. BM_PocketPassesOnDiagram times the
// passes alone on a diagram built untimed, one diagram per iteration.

#include <benchmark/benchmark.h>

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/BenchPlate.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdProgress.h"
#include "offset/kdOffsetCreator.h"
#include "offset/kdVoronoiDiagram.h"

namespace {

constexpr double kClipperScale = 1e4; // 0.1 micrometre
constexpr double kWorkingTolerance = 0.05;

void Quiet()
{
    SetMetric(true);
    kdProgress::SetSuppressed(true);
}

void BM_PocketOffsets(benchmark::State& state)
{
    Quiet();
    auto group = bench_shapes::SquareWithRoundHoles();
    int contours = 0;
    for (auto _ : state) {
        auto offsets = group->CreateOffsetSimple(-1, 1, 0, true);
        contours = offsets ? offsets->GetCount() : 0;
        benchmark::DoNotOptimize(offsets);
    }
    state.counters["contours"] = contours;
}
BENCHMARK(BM_PocketOffsets)->Unit(benchmark::kMillisecond);

void BM_PocketPassesOnDiagram(benchmark::State& state)
{
    Quiet();
    auto group = bench_shapes::SquareWithRoundHoles();
    int contours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto diagram = std::make_unique<kdVoronoiDiagram>(group.get(), true, true, true, true, 1, false, nullptr);
        kdOffsetCreator creator(true, kWorkingTolerance);
        state.ResumeTiming();
        auto offsets = creator.CreateOffsets(1, 1, 0, 0, 0, false, true, *diagram);
        contours = offsets ? offsets->GetCount() : 0;
        benchmark::DoNotOptimize(offsets);
        state.PauseTiming();
        diagram.reset();
        state.ResumeTiming();
    }
    state.counters["contours"] = contours;
}
BENCHMARK(BM_PocketPassesOnDiagram)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PocketOffsetsClipper(benchmark::State& state)
{
    Quiet();
    auto group = bench_shapes::SquareWithRoundHoles();
    ClipperLib::Paths input;
    std::vector<gePoint2> polyline;
    for (const kdContour* c : group->GetContourList()) {
        const int count = c->GetPolyline(polyline, kWorkingTolerance);
        ClipperLib::Path path;
        for (int i = 0; i + 1 < count; ++i)
            path.push_back({static_cast<ClipperLib::cInt>(std::llround(polyline[i].x * kClipperScale)),
                            static_cast<ClipperLib::cInt>(std::llround(polyline[i].y * kClipperScale))});
        input.push_back(path);
    }
    int contours = 0, passes = 0;
    for (auto _ : state) {
        contours = passes = 0;
        ClipperLib::ClipperOffset offset;
        offset.ArcTolerance = kWorkingTolerance * kClipperScale;
        offset.AddPaths(input, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        for (double distance = 1;; distance += 1) {
            ClipperLib::Paths solution;
            offset.Execute(solution, -distance * kClipperScale);
            if (solution.empty())
                break;
            contours += static_cast<int>(solution.size());
            ++passes;
            benchmark::DoNotOptimize(solution);
        }
    }
    state.counters["contours"] = contours;
    state.counters["passes"] = passes;
}
BENCHMARK(BM_PocketOffsetsClipper)->Unit(benchmark::kMillisecond);

} // namespace
