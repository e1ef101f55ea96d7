// One snap of the cursor over a large drawing: 50,000 squares of 1 unit (250 columns at a pitch
// of 2), the cursor beside a corner in the middle of the grid, a pick tolerance of 0.2 units (a
// view of 1000 pixels zoomed onto 50 units), no grid, guides or material in reach. The floor is a
// bare loop that tests each object's extents against the cursor; the snap must stay under 2 ms
// and within 3x that loop.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchSquares.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "document/KorvaneCadDoc.h"
#include "toolpaths/mcToolpathManager.h"
#include "view2d/kcSnapGrid.h"
#include "view2d/kcSnapManager.h"

namespace {

constexpr double kTolerance = 0.2;
const gePoint2 kCursor{251.05, 200.1}; // by the corner (251, 200) of the square at (250, 200)

struct SnapJob {
    SnapJob()
    {
        document = std::make_unique<KorvaneCadDoc>(&manager);
        bench_squares::AddSquares(*document, 50000, false);
        kcSnapGrid::SetSnapping(false);
        kcSnapManager::Get().Reset();
    }
    mcToolpathManager manager;
    std::unique_ptr<KorvaneCadDoc> document;
};

void BM_Snap50000(benchmark::State& state)
{
    SnapJob job;
    int code = 0;
    for (auto _ : state) {
        gePoint2 out;
        code = kcSnapManager::Get().Snap(kCursor, out, kTolerance, nullptr, {}, nullptr);
        benchmark::DoNotOptimize(out);
    }
    state.counters["code"] = code; // 6: the corner
}
BENCHMARK(BM_Snap50000)->Unit(benchmark::kMicrosecond);

void BM_Snap50000_BareExtentsLoop(benchmark::State& state)
{
    SnapJob job;
    int near = 0;
    for (auto _ : state) {
        near = 0;
        for (kcCadLayer* layer : job.document->GetLayerManager()->GetLayers()) {
            kcCadObjectList& objects = layer->GetObjects();
            for (auto it = objects.Begin(); it != objects.End(); ++it)
                near += (*it)->GetExtents().isInsideOrOn(kCursor, kTolerance);
        }
        benchmark::DoNotOptimize(near);
    }
    state.counters["near"] = near;
}
BENCHMARK(BM_Snap50000_BareExtentsLoop)->Unit(benchmark::kMicrosecond);

} // namespace
