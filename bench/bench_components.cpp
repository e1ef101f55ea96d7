// Height grids: sampling and combining 2000 x 2000 grids, and packing a 4000 x 4000 grid with LZMA.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

// A component's preview samples rows of points off the sample lattice, 5.66 cells apart: each row
// as one run.
void BM_GetInterpolatedAlongRow(benchmark::State& state)
{
    auto grid = Relief(2000, 0.0f);
    constexpr int Run = 64, Columns = 353;
    std::vector<gePoint2> points(Columns);
    std::vector<int> positions(Run);
    std::vector<float> values(Columns);
    for (int p = 0; p < Run; ++p)
        positions[p] = p;
    for (auto _ : state) {
        for (int r = 0; r < Columns; ++r) {
            for (int c = 0; c < Columns; ++c)
                points[size_t(c)] = gePoint2((c + 0.5) * 5.66, (r + 0.5) * 5.66);
            for (int first = 0; first + Run <= Columns; first += Run)
                grid->GetInterpolatedAlongRow(points.data() + first, positions.data(), Run, values.data() + first);
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * Columns * (Columns / Run) * Run);
}
BENCHMARK(BM_GetInterpolatedAlongRow);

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
