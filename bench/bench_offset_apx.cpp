// Curve approximation: a long traced outline with biarcs, and the joint band on a set of contours.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "offset/apx/ApxInterface.h"

namespace {

struct P {
    double x, y;
};

// A traced outline: unit pixel steps around a wobbly blob, as a bitmap tracer gives them.
std::vector<P> TracedOutline(int points)
{
    std::vector<P> out;
    const int quarter = points / 4;
    double x = 0, y = 0;
    std::mt19937 rng(3);
    std::bernoulli_distribution step(0.5);
    const int dx[4] = {1, 0, -1, 0}, dy[4] = {0, 1, 0, -1};
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < quarter; ++i) {
            // Along the side with a staircase sideways every other step.
            const int d = step(rng) ? side : (side + 1) % 4;
            const int k = i % 2 == 0 ? side : d;
            x += dx[k], y += dy[k];
            out.push_back({x, y});
        }
    return out;
}

class Sink : public apx::OutputHandler {};

void BM_BiarcsTracedOutline(benchmark::State& state)
{
    const std::vector<P> outline = TracedOutline((int)state.range(0));
    for (auto _ : state) {
        apxSetParameters(2, 0.05, -0.05, true, true, false);
        apxBeginCurve(false);
        for (const P& p : outline)
            apxAddPoint(p.x, p.y);
        Sink sink;
        const bool ok = apxApproximateTo(sink);
        apxFreeResult();
        if (!ok)
            state.SkipWithError("fit failed");
    }
    state.counters["points/s"] =
        benchmark::Counter((double)outline.size(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BiarcsTracedOutline)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_JointBandContours(benchmark::State& state)
{
    // Fifty circles of 200 points in a grid, close enough for their bands to meet.
    std::vector<std::vector<P>> set;
    for (int i = 0; i < 50; ++i) {
        std::vector<P> c;
        const double cx = (i % 10) * 2.2, cy = (i / 10) * 2.2;
        for (int k = 0; k < 200; ++k) {
            const double a = 2 * M_PI * k / 200;
            c.push_back({cx + std::cos(a), cy + std::sin(a)});
        }
        set.push_back(c);
    }
    for (auto _ : state) {
        apxSetParameters(2, 0.05, -0.05, true, true, true);
        for (const auto& c : set) {
            apxBeginCurve(true);
            for (const P& p : c)
                apxAddPoint(p.x, p.y);
        }
        Sink sink;
        const bool ok = apxApproximateTo(sink);
        apxFreeResult();
        if (!ok)
            state.SkipWithError("fit failed");
    }
    state.counters["points/s"] = benchmark::Counter(50.0 * 200, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_JointBandContours)->Unit(benchmark::kMillisecond);

} // namespace
