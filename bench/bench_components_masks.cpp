// The split-line mask: an open line of 10,000 spans wavering across a 4000 x 4000 grid of 1 mm
// cells, every cell's bit set by the nearest point of the line.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "components/KorvaneModelManager.h"
#include "components/cmMeshModel.h"
#include "foundation/imaging/utMonoBitmap.h"
#include "geometry/kdContour.h"

namespace {

void BM_RasteriseContourToMask(benchmark::State& state)
{
    const int size = 4000;
    const int spans = static_cast<int>(state.range(0));
    cmMeshModel relief(size, size, size, size);
    auto line = std::make_unique<kdContour>(-1, 0.001);
    auto at = [&](int i) {
        const double x = 10 + (size - 20) * double(i) / spans;
        return gePoint2(x, size / 2 + 1200 * std::sin(x * 0.004) + 150 * std::sin(x * 0.05));
    };
    for (int i = 0; i < spans; ++i)
        line->AddLine2D(at(i), at(i + 1), kdSpan::TypeLine);
    utMonoBitmap mask;
    InitMonoBitmap(mask, size, size);
    for (auto _ : state) {
        const bool made = KorvaneModelManager::RasteriseContourToMask(&mask, &relief, line.get(), nullptr);
        benchmark::DoNotOptimize(made);
        benchmark::DoNotOptimize(mask.bits.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(size) * size);
}
BENCHMARK(BM_RasteriseContourToMask)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
