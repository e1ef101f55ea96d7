// The table square root against the library's over a height grid's worth of cells, and the
// digest of a height grid.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "foundation/imaging/FastSqrt.h"
#include "foundation/imaging/utFloatGrid.h"
#include "foundation/imaging/utMD5.h"

namespace {

std::vector<float> Samples()
{
    std::vector<float> values(1 << 16);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0.001f + float(i) * 0.37f;
    return values;
}

void BM_FastSqrt(benchmark::State& state)
{
    std::vector<float> values = Samples();
    for (auto _ : state) {
        float sum = 0;
        for (float v : values)
            sum += FastSqrt(v);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
BENCHMARK(BM_FastSqrt);

void BM_StdSqrt(benchmark::State& state)
{
    std::vector<float> values = Samples();
    for (auto _ : state) {
        float sum = 0;
        for (float v : values)
            sum += std::sqrt(v);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(values.size()));
}
BENCHMARK(BM_StdSqrt);

void BM_DigestOfGrid(benchmark::State& state)
{
    utFloatGrid grid(1000, 1000, 1.25f);
    utMD5 md5;
    for (auto _ : state)
        benchmark::DoNotOptimize(md5.DigestOfGrid(grid));
    state.SetBytesProcessed(int64_t(state.iterations()) * grid.GetCellCount() * 4);
}
BENCHMARK(BM_DigestOfGrid);

} // namespace
