// Speed of the group operations that scale with the number of contours: rejoining fragments.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdContourRejoiner.h"

namespace {

constexpr int kRings = 1000;
constexpr int kEdgesPerRing = 100; // 100,000 fragments in all

struct Fragment {
    gePoint2 a, b;
};

// The edges of a grid of rings, shuffled, a random half of them turned round when asked.
const std::vector<Fragment>& Fragments(bool flipped)
{
    static const auto make = [](bool flip) {
        std::vector<Fragment> fragments;
        fragments.reserve(kRings * kEdgesPerRing);
        for (int ring = 0; ring < kRings; ++ring) {
            const gePoint2 centre(10.0 * (ring % 40), 10.0 * (ring / 40));
            auto at = [&centre](int i) {
                const double angle = 2.0 * 3.141592653589793 * (i % kEdgesPerRing) / kEdgesPerRing;
                return gePoint2(centre.x + 4.0 * std::cos(angle), centre.y + 4.0 * std::sin(angle));
            };
            for (int i = 0; i < kEdgesPerRing; ++i)
                fragments.push_back({at(i), at(i + 1)});
        }
        std::mt19937 random(7);
        std::shuffle(fragments.begin(), fragments.end(), random);
        if (flip) {
            for (Fragment& f : fragments) {
                if (random() & 1)
                    std::swap(f.a, f.b);
            }
        }
        return fragments;
    };
    static const std::vector<Fragment> forwards = make(false), mixed = make(true);
    return flipped ? mixed : forwards;
}

void BM_RejoinFragments(benchmark::State& state)
{
    const bool flipped = state.range(0) != 0;
    const std::vector<Fragment>& fragments = Fragments(flipped);
    kdRejoinOptions options;
    options.tolerance = 0.001;
    options.allowSameEnds = flipped;
    int closed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<kdContour>> pieces;
        pieces.reserve(fragments.size());
        for (const Fragment& f : fragments) {
            auto piece = std::make_unique<kdContour>(0.001);
            piece->AddLine2D(f.a, f.b);
            pieces.push_back(std::move(piece));
        }
        state.ResumeTiming();
        kdContourRejoiner rejoiner;
        for (std::unique_ptr<kdContour>& piece : pieces)
            rejoiner.AddContour(std::move(piece));
        rejoiner.Rejoin(options);
        std::unique_ptr<kdContourGroup> result = rejoiner.DetachContours();
        closed = result->GetClosedContourCount();
        state.PauseTiming();
        result.reset();
        state.ResumeTiming();
    }
    state.counters["closed"] = closed; // every ring closes: 1000
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(fragments.size()));
}
BENCHMARK(BM_RejoinFragments)->Arg(0)->Arg(1)->ArgName("flipped")->Unit(benchmark::kMillisecond);

} // namespace
