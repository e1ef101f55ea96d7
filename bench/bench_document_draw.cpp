// The job document: drawing a job of 100,000 objects through DrawDocument into the counting view,
// against the layer manager's layers drawing the same objects alone (bench_cad's BM_DrawLayers).
// The document adds the grid, the guides, the select tool and the sheets around the layers; its
// time should stay within 1.2x of theirs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "cad/kcCadLayer.h"
#include "cad/kcCadMarker.h"
#include "document/KorvaneCadDoc.h"
#include "document/kcCadView.h"
#include "testsupport/RecordingGraphicsView.h"

namespace {

constexpr int kObjects = 100000;

using CountingView = testsupport::RecordingGraphicsViewOf<kcICadView>;

// Ten user layers of markers on a 1 mm grid, as bench_cad lays them out.
void FillDrawing(kcCadLayerManager& manager, int objects)
{
    constexpr int layers = 10;
    for (int l = 0; l < layers; ++l) {
        auto layerOwned = std::make_unique<kcCadLayer>("Layer " + std::to_string(l + 1));
        auto* layer = layerOwned.get();
        manager.AddLayer(std::move(layerOwned), -1);
        for (int i = l; i < objects; i += layers)
            layer->AddObject(
                std::make_unique<kcCadMarker>(gePoint2{double(i % 400), double(i / 400)}, "", i % 2, 5, 0, false, 200),
                true);
    }
}

void BM_LayersAlone(benchmark::State& state)
{
    kcCadLayerManager manager;
    FillDrawing(manager, static_cast<int>(state.range(0)));
    CountingView view;
    view.keepCalls = false;
    for (auto _ : state) {
        for (kcCadLayer* layer : manager.GetLayers())
            layer->DrawObjects(&view, false);
        benchmark::DoNotOptimize(view.polylineCount);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LayersAlone)->Arg(kObjects)->Unit(benchmark::kMillisecond);

void BM_DrawDocument(benchmark::State& state)
{
    mcToolpathManager toolpaths;
    KorvaneCadDoc document(&toolpaths);
    FillDrawing(document.GetLayers(), static_cast<int>(state.range(0)));
    CountingView view;
    view.keepCalls = false;
    document.AddView(&view);
    document.ActivateSelectTool();
    for (auto _ : state) {
        document.DrawDocument(&view);
        benchmark::DoNotOptimize(view.polylineCount);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawDocument)->Arg(kObjects)->Unit(benchmark::kMillisecond);

} // namespace
