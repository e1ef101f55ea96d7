// The imported model and smoothing forms' calculations against their peers in the same run:
// - the three 7 x 7 smoothing passes of a 1000 x 1000 relief on 3 threads against a naive loop
//   of 49 terms a cell, one pass (its cells within 1e-5 of the first smoothing): at most 1 times
//   the peer and under 200 ms (counters smooth_ms, naive_ms, ratio, max_diff);
// - the flat relief of a 1,000,000-triangle model (budget 1,000,000 cells, crop included) against
//   the same model walked with RasteriseTriangle into a grid of the same size: at most 1.2 times
//   the peer and under 1 s (counters relief_ms, walk_ms, ratio).
#include <benchmark/benchmark.h>

#include "bench/BenchForms.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>

#include "calc/models/triModel.h"
#include "calc/models/triRasterise.h"
#include "components/cmMeshModel.h"
#include "forms/modelling/ModelRelief.h"
#include "forms/modelling/ReliefSmoothing.h"
#include "foundation/settings/AppDefaults.h"

namespace {

using benchforms::Seconds;

constexpr float kNo = cmMeshModel::NoValue;

// One naive pass: every cell the mean of the 49 terms around it.
void NaivePass(const cmMeshModel& source, cmMeshModel& target)
{
    const int columns = source.GetColumns(), rows = source.GetRows();
    const float* in = source.GetData();
    float* out = target.GetData();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (in[int64_t(r) * columns + c] == kNo) {
                out[int64_t(r) * columns + c] = kNo;
                continue;
            }
            double s = 0;
            int n = 0;
            for (int dr = -3; dr <= 3; ++dr)
                for (int dc = -3; dc <= 3; ++dc) {
                    const int rr = r + dr, cc = c + dc;
                    if (rr < 0 || rr >= rows || cc < 0 || cc >= columns)
                        continue;
                    const float v = in[int64_t(rr) * columns + cc];
                    s += v == kNo ? 0.0 : v;
                    ++n;
                }
            out[int64_t(r) * columns + c] = float(s / n);
        }
}

void BM_SmoothingAgainstNaiveLoop(benchmark::State& state)
{
    const int saved = GetWorkerThreadCount();
    SetWorkerThreadCount(3);
    ReliefSmoothing::Levels levels;
    levels[0] = std::make_unique<cmMeshModel>(1000, 1000, 1000.0, 1000.0);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> height(0.0f, 10.0f);
    float* cells = levels[0]->GetData();
    for (int64_t i = 0; i < 1000 * 1000; ++i)
        cells[i] = (i / 1000 - 500) * (i / 1000 - 500) + (i % 1000 - 500) * (i % 1000 - 500) < 400 * 400
                       ? height(random)
                       : kNo;
    ReliefSmoothing::PrepareLevels(levels);
    cmMeshModel naive(1000, 1000, 1000.0, 1000.0);
    double smooth = 0, peer = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        ReliefSmoothing::SmoothThreeTimes(levels, ReliefSmoothing::Spread::KeepEmpty, nullptr);
        smooth += Seconds(start);
        start = std::chrono::steady_clock::now();
        NaivePass(*levels[0], naive);
        peer += Seconds(start);
    }
    double diff = 0;
    const float* a = levels[1]->GetData();
    const float* b = naive.GetData();
    for (int64_t i = 0; i < 1000 * 1000; ++i)
        if (a[i] != kNo)
            diff = std::max(diff, double(std::fabs(a[i] - b[i])));
    SetWorkerThreadCount(saved);
    state.counters["smooth_ms"] = 1000 * smooth / state.iterations();
    state.counters["naive_ms"] = 1000 * peer / state.iterations();
    state.counters["ratio"] = peer > 0 ? smooth / peer : 0;
    state.counters["max_diff"] = diff;
}
BENCHMARK(BM_SmoothingAgainstNaiveLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

// A wavy surface of 500 x 1000 quads (1,000,000 triangles) over 100 x 50 units.
std::unique_ptr<triModel> WavySurface()
{
    const int nx = 500, ny = 1000;
    auto mesh = std::make_unique<triIndexedTriMesh>(int32_t(2 * nx * ny), uint32_t((nx + 1) * (ny + 1)));
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = 100.0 * i / nx, y = 50.0 * j / ny;
            mesh->GetVertices()[uint32_t(j * (nx + 1) + i)] = {float(x), float(y),
                                                               float(2 + std::sin(x / 7) * std::cos(y / 5))};
        }
    int32_t f = 0;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            const int32_t a = j * (nx + 1) + i, b = a + 1, c = a + nx + 1, d = c + 1;
            mesh->GetFaces()[f++] = triFace{{a, b, d}, {0, 0, 1}};
            mesh->GetFaces()[f++] = triFace{{a, d, c}, {0, 0, 1}};
        }
    auto model = std::make_unique<triModel>();
    model->AddMesh(std::move(mesh));
    return model;
}

void BM_MakeReliefAgainstTriangleWalk(benchmark::State& state)
{
    std::unique_ptr<triModel> model = WavySurface();
    ModelRelief::FlatOptions options;
    double relief = 0, walk = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::unique_ptr<cmMeshModel> made = ModelRelief::MakeFlat(*model, options, nullptr);
        relief += Seconds(start);
        benchmark::DoNotOptimize(made.get());

        // The peer: the same grid, filled empty, and the same walk.
        start = std::chrono::steady_clock::now();
        cmMeshModel grid;
        grid.Initialise(1418, 711, 100 + 4 * 100.0 / 1414, 50 + 4 * 50.0 / 707);
        grid.SetOrigin(float(-2 * 100.0 / 1414), float(-2 * 50.0 / 707), 0.0f);
        grid.Reset(kNo);
        triRasteriseContext context;
        context.grid = &grid;
        context.total = model->GetTriangleCount();
        model->ForEachTriangle(&RasteriseTriangle, &context);
        walk += Seconds(start);
        benchmark::DoNotOptimize(grid.GetData());
    }
    state.counters["relief_ms"] = 1000 * relief / state.iterations();
    state.counters["walk_ms"] = 1000 * walk / state.iterations();
    state.counters["ratio"] = walk > 0 ? relief / walk : 0;
}
BENCHMARK(BM_MakeReliefAgainstTriangleWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
