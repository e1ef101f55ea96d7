// The relief's software cast: a 1000 x 1000 relief of rolling hills into a 1920 x 1080 view seen
// 30 degrees above its plane, on all threads (OMP_NUM_THREADS) and serially, and the interactive
// pass (every second pixel); texture tiling of 4096 x 4096 beside a memcpy of the same bytes; a
// pick beside a 1 x 1 region render at its pixel.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "components/k3dTextureImage.h"
#include "components/rlfDrawableRelief.h"
#include "components/tests/ReliefViewFixtures.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Scene {
    Scene() : relief(1000, 1000, 100.0, 100.0), view(kWidth, kHeight)
    {
        relief.SetOrigin(-50, -50, 0);
        for (int r = 0; r < 1000; ++r)
            for (int c = 0; c < 1000; ++c)
                relief.SetHeight(
                    c, r, float(3.0 + 2.0 * std::sin(c * 0.02) * std::cos(r * 0.015) + 0.5 * std::sin((c + r) * 0.05)));
        relief.SetMaterial(6.0f, 8.0f, false);
        // 30 degrees above the plane, the whole relief in view.
        const double distance = 160.0;
        view.LookAt(gePoint3(0, -distance * std::cos(M_PI / 6), distance * std::sin(M_PI / 6)), gePoint3(0, 0, 2),
                    gePoint3(0, 0, 1), 40);
        relief.RenderRegionForView(0, 0, 1, 1, view, false);
    }
    rlfDrawableRelief relief;
    relieftest::ReliefView view;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_ReliefCast(benchmark::State& state)
{
    Scene& s = TheScene();
    s.view.interactive = state.range(1) != 0;
    const bool parallel = state.range(0) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.relief.RenderRegionForView(0, 0, kWidth, kHeight, s.view, parallel));
    s.view.interactive = false;
    state.counters["pixels/s"] =
        benchmark::Counter(double(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}
// (parallel, interactive): the full cast on all threads, serially, and the interactive pass.
BENCHMARK(BM_ReliefCast)->Args({1, 0})->Args({0, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TileInto(benchmark::State& state)
{
    k3dTextureImage source(512, 384), target(4096, 4096);
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < 512; ++x)
            source.SetPixel(x, y, uint32_t(x * 7 + y * 13));
    source.SetGridSize(4096 / 3, 4096 / 3); // a third of a pixel a cell: every row is tiled
    target.SetGridSize(4096, 4096);
    for (auto _ : state)
        benchmark::DoNotOptimize(source.TileInto(target));
    state.SetBytesProcessed(int64_t(state.iterations()) * target.GetRowStride() * 4096);
}
BENCHMARK(BM_TileInto)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same bytes copied.
void BM_MemcpyOfTheTiledBytes(benchmark::State& state)
{
    k3dTextureImage source(4096, 4096), target(4096, 4096);
    const size_t bytes = size_t(target.GetRowStride()) * 4096;
    std::memset(source.GetBits(), 3, bytes);
    for (auto _ : state) {
        std::memcpy(target.GetBits(), source.GetBits(), bytes);
        benchmark::DoNotOptimize(target.GetBits());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_MemcpyOfTheTiledBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Pick(benchmark::State& state)
{
    Scene& s = TheScene();
    gePoint3 point;
    int c = 0, r = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(s.relief.Pick(&s.view, kWidth / 2, kHeight / 2, point, c, r, nullptr));
}
BENCHMARK(BM_Pick)->Unit(benchmark::kMicrosecond);

// The floor: the region render of the one pixel.
void BM_RenderRegionOfOnePixel(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.relief.RenderRegion(kWidth / 2, kHeight / 2, kWidth / 2 + 1, kHeight / 2, false));
}
BENCHMARK(BM_RenderRegionOfOnePixel)->Unit(benchmark::kMicrosecond);

} // namespace
