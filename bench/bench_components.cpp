// Height grids: sampling and combining 2000 x 2000 grids, and packing a 4000 x 4000 grid with LZMA.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "components/cmMeshModel.h"

namespace {

// A smooth relief with a hole in one corner, as a modelled component looks; 1 mm cells.
std::unique_ptr<cmMeshModel> Relief(int size, float phase)
{
    auto grid = std::make_unique<cmMeshModel>(size, size, size, size);
    for (int r = 0; r < size; ++r)
        for (int c = 0; c < size; ++c)
            grid->SetHeight(c, r,
                            c + r < size / 8 ? utFloatGrid::NoValue
                                             : 5.0f + 3.0f * std::sin(c * 0.01f + phase) * std::cos(r * 0.013f));
    return grid;
}

void BM_GetInterpolated(benchmark::State& state)
{
    auto grid = Relief(2000, 0.0f);
    std::mt19937 random(1);
    std::uniform_real_distribution<double> at(0.0, 2000.0);
    std::vector<std::pair<double, double>> points(1 << 16);
    for (auto& p : points)
        p = {at(random), at(random)};
    for (auto _ : state) {
        float sum = 0.0f;
        for (const auto& p : points)
            sum += grid->GetInterpolated(p.first, p.second);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * points.size());
}
BENCHMARK(BM_GetInterpolated);

void BM_CombineReliefs(benchmark::State& state)
{
    auto grid = Relief(2000, 0.0f);
    auto other = Relief(2000, 1.0f);
    const auto mode = static_cast<cmCombineMode>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(grid->CombineReliefs(other.get(), mode));
    state.SetItemsProcessed(state.iterations() * grid->GetCellCount());
}
BENCHMARK(BM_CombineReliefs)->Arg(0)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckValid(benchmark::State& state)
{
    auto grid = Relief(2000, 0.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize(grid->CheckValid());
    state.SetItemsProcessed(state.iterations() * grid->GetCellCount());
}
BENCHMARK(BM_CheckValid)->Unit(benchmark::kMillisecond)->UseRealTime();

// Bytes processed are those of the write data, so the rate is MB of grid a second.
void BM_LzmaPack(benchmark::State& state)
{
    auto grid = Relief(4000, 0.0f);
    cmPackedHeights pack;
    for (auto _ : state)
        benchmark::DoNotOptimize(grid->WriteToArchive(pack));
    state.SetBytesProcessed(state.iterations() * grid->GetWriteData(nullptr));
    state.counters["ratio"] = double(pack.rawSize) / pack.storedSize;
}
BENCHMARK(BM_LzmaPack)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LzmaUnpack(benchmark::State& state)
{
    auto grid = Relief(4000, 0.0f);
    cmPackedHeights pack;
    grid->WriteToArchive(pack);
    std::string error;
    for (auto _ : state) {
        cmMeshModel back;
        benchmark::DoNotOptimize(back.InitialiseFromWriteData(pack, error));
    }
    state.SetBytesProcessed(state.iterations() * pack.rawSize);
}
BENCHMARK(BM_LzmaUnpack)->Unit(benchmark::kMillisecond);

} // namespace
