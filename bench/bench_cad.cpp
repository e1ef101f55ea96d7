// The drawing: hit-testing and drawing 100,000 objects on the layers of a job, through the
// recording view (which only counts what it is given).
#include <benchmark/benchmark.h>

#include <memory>

#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadMarker.h"
#include "cad/kcHitTestQuery.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

constexpr int kObjects = 100000;

// Ten user layers of markers on a 1 mm grid, as a large imported drawing spreads over layers.
std::unique_ptr<kcCadLayerManager> Drawing(int objects)
{
    auto manager = std::make_unique<kcCadLayerManager>();
    constexpr int layers = 10;
    for (int l = 0; l < layers; ++l) {
        auto* layer = new kcCadLayer("Layer " + std::to_string(l + 1));
        manager->AddLayer(layer, -1);
        for (int i = l; i < objects; i += layers)
            layer->AddObject(new kcCadMarker({double(i % 400), double(i / 400)}, "", i % 2, 5, 0, false, 200), true);
    }
    return manager;
}

void BM_DrawLayers(benchmark::State& state)
{
    auto manager = Drawing(static_cast<int>(state.range(0)));
    testsupport::RecordingGraphicsView view;
    view.keepCalls = false;
    for (auto _ : state) {
        for (kcCadLayer* layer : manager->GetLayers())
            layer->DrawObjects(&view, false);
        benchmark::DoNotOptimize(view.polylineCount);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawLayers)->Arg(kObjects)->Unit(benchmark::kMillisecond);

// A pick that no object answers visits every object of every layer: the longest pick there is.
void BM_HitTestLayers(benchmark::State& state)
{
    auto manager = Drawing(static_cast<int>(state.range(0)));
    testsupport::RecordingGraphicsView view;
    view.keepCalls = false;
    for (auto _ : state) {
        kcHitTestQuery query(&view, {200.5, 100.5}, 0.1, kcHitTestQuery::TestNodes | kcHitTestQuery::TestSpans);
        benchmark::DoNotOptimize(manager->HitTestLayers(query));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HitTestLayers)->Arg(kObjects)->Unit(benchmark::kMillisecond);

} // namespace
