// The font list's Fill and first opening at font height 25 (every family measured in its face,
// the open list's width from the widest name and sample), offscreen, against its floor: the
// system's families with one QFontMetrics each. Both run in the same process and QApplication.
// The list should take under 200 ms per 100 families and at most twice the floor.
// Run alone per benchmark (--benchmark_filter) for each one's cold first run.
#include <benchmark/benchmark.h>

#include "app/FontListTiming.h"

namespace {

// Runs one timing per iteration and reports the families and the time per 100 of them. The first
// run of the process (the fonts' files read and their engines made) is reported apart as
// first_ms, so the steady figures compare like with like whichever benchmark runs first.
void Run(benchmark::State& state, double (*time)(int& families))
{
    int families = 0;
    state.counters["first_ms"] = time(families);
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        const double ms = time(families);
        state.SetIterationTime(ms / 1000);
        total += ms;
        ++runs;
    }
    state.counters["families"] = families;
    if (families > 0 && runs > 0)
        state.counters["ms_per_100_families"] = total / runs * 100.0 / families;
}

void BM_FontListFillAndFirstOpen(benchmark::State& state) { Run(state, &TimeFontListFillAndOpenMs); }
BENCHMARK(BM_FontListFillAndFirstOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_FontFamiliesWithMetricsFloor(benchmark::State& state) { Run(state, &TimeFontFamiliesFloorMs); }
BENCHMARK(BM_FontFamiliesWithMetricsFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
