// Envelope distortion of vectors: building the distorter around a selection (polygonising and
// the first mapping), and mapping again as each step of a node drag does.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcSelectionList.h"
#include "components/kcDistortableObject.h"
#include "components/kcEnvelopeDistorter.h"
#include "geometry/kdContour.h"

namespace {

constexpr double kTolerance = 0.01;

// side x side circles of radius 4 on a pitch of 10.
struct Circles {
    std::vector<std::unique_ptr<kcCadObject>> objects;
    kcSelectionList list;
    explicit Circles(int side)
    {
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                objects.push_back(
                    std::make_unique<kcCadContour>(CreateCircleContour(10.0 * i, 10.0 * j, 4.0, 0.001, 0.0)));
                list.Add(objects.back().get(), true, true);
            }
    }
    ~Circles() { list.Clear(); }
};

void BM_EnvelopeAroundCircles(benchmark::State& state)
{
    Circles circles(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        kcContourEnvelopeDistorter d(&circles.list, kTolerance, 0);
        benchmark::DoNotOptimize(d.GetDistortable());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
BENCHMARK(BM_EnvelopeAroundCircles)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_EnvelopeDragStep(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    Circles circles(side);
    kcContourEnvelopeDistorter d(&circles.list, kTolerance, 0);
    const double far = 10.0 * (side - 1) + 4.0;
    // The top right corner pulled out and back, alternately.
    std::unique_ptr<kdContour> pulled[2];
    for (int k = 0; k < 2; ++k) {
        pulled[k] = std::make_unique<kdContour>(kTolerance);
        pulled[k]->MoveTo2D({-4, -4});
        pulled[k]->LineTo2D({far, -4});
        pulled[k]->LineTo2D({far + 10.0 * k, far + 5.0 * k});
        pulled[k]->LineTo2D({-4, far});
        pulled[k]->LineTo2D({-4, -4});
    }
    int k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.SetEnvelopeFromContour(pulled[k].get(), {0, 1, 2, 3}));
        k ^= 1;
    }
    state.SetItemsProcessed(state.iterations() * side * side);
}
BENCHMARK(BM_EnvelopeDragStep)->Arg(10)->Arg(30)->Unit(benchmark::kMillisecond);

} // namespace
