// The drawing: hit-testing and drawing 100,000 objects on the layers of a job, through the
// recording view (which only counts what it is given).
#include <benchmark/benchmark.h>

#include <memory>

#include "cad/kcCadContour.h"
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
        auto layerOwned = std::make_unique<kcCadLayer>("Layer " + std::to_string(l + 1));
        auto* layer = layerOwned.get();
        manager->AddLayer(std::move(layerOwned), -1);
        for (int i = l; i < objects; i += layers)
            layer->AddObject(
                std::make_unique<kcCadMarker>(gePoint2{double(i % 400), double(i / 400)}, "", i % 2, 5, 0, false, 200),
                true);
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

// Contour objects: small closed squares of four lines with a tab each, 100 a row at a 2 mm pitch,
// on one layer, as a sheet of nested parts brings them.
std::unique_ptr<kcCadLayer> Contours(int objects)
{
    auto layer = std::make_unique<kcCadLayer>("Parts");
    for (int i = 0; i < objects; ++i) {
        const double x = 2.0 * (i % 100), y = 2.0 * (i / 100);
        auto contour = std::make_unique<kdContour>(0.001);
        contour->MoveTo2D({x, y});
        contour->LineTo2D({x + 1, y});
        contour->LineTo2D({x + 1, y + 1});
        contour->LineTo2D({x, y + 1});
        contour->LineTo2D({x, y});
        auto objectOwned = std::make_unique<kcCadContour>(std::move(contour));
        auto* object = objectOwned.get();
        object->AddTab({x + 0.5, y});
        layer->AddObject(std::move(objectOwned), false);
    }
    return layer;
}

void BM_DrawContours(benchmark::State& state)
{
    auto layer = Contours(static_cast<int>(state.range(0)));
    testsupport::RecordingGraphicsView view;
    view.keepCalls = false;
    view.unitsPerPixel = 0.05;
    ShowToolpathTabs = true;
    for (auto _ : state) {
        layer->DrawObjects(&view, false);
        benchmark::DoNotOptimize(view.pointCount);
    }
    ShowToolpathTabs = false;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DrawContours)->Arg(kObjects)->Unit(benchmark::kMillisecond);

// A pick between the parts, so that every object's nodes and spans are tested.
void BM_HitTestContours(benchmark::State& state)
{
    auto layer = Contours(static_cast<int>(state.range(0)));
    testsupport::RecordingGraphicsView view;
    view.keepCalls = false;
    for (auto _ : state) {
        kcHitTestQuery query(&view, {101.5, 101.5}, 0.1, kcHitTestQuery::TestNodes | kcHitTestQuery::TestSpans);
        benchmark::DoNotOptimize(layer->HitTestObjects(query));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HitTestContours)->Arg(kObjects)->Unit(benchmark::kMillisecond);

} // namespace
