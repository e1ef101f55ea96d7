// The geometry selector's live update against its floor, in the same run: a layer box ticked in
// the dialog over 50,000 vectors (the filter's match, the job's selection, the summary) against
// kcGeometryFilter::SelectMatching on the same layers alone. The dialog should take at most 1.5
// times the floor and under 50 ms (the counters).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcGeometryFilter.h"
#include "cad/keEntityGroup.h"
#include "document/KorvaneCadDoc.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiGeometrySelectorDialog.h"
#include "geometry/kdContour.h"
#include "testsupport/FakeDialogWindow.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_GeometrySelectorLiveUpdate50000(benchmark::State& state)
{
    RegisterToolpathForms();
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    kcCadLayer* layer = document.GetLayerManager()->GetActiveLayer();
    for (int i = 0; i < 50000; ++i) {
        // A grid of 250 columns and 200 rows at a pitch of 12: i = 501 gives column 1, row 2, so x
        // = 12, y = 24, and being odd it becomes a square. Shapes are at most 10 wide, so
        // neighbours stay 2 apart.
        const double x = 12.0 * (i % 250), y = 12.0 * (i / 250);
        auto contour = std::make_unique<kdContour>();
        if (i % 2) {
            contour->MoveTo2D({x, y});
            // The last corner repeats the starting point, so the ends already meet when JoinEnds
            // is called.
            for (gePoint2 p : {gePoint2{x + 10, y}, gePoint2{x + 10, y + 10}, gePoint2{x, y + 10}, gePoint2{x, y}})
                contour->LineTo2D(p);
            contour->JoinEnds();
        } else {
            contour = CreateCircleContour(x + 5, y + 5, 4, 0.001, 0);
        }
        layer->AddObject(std::make_unique<kcCadContour>(std::move(contour)), false);
    }
    kcGeometryFilter filter;
    // With closed and open vectors both accepted, the choice of layers is left to decide what
    // matches.
    filter.selectClosed = true;
    filter.selectOpen = true;
    filter.onlyOnLayers = true;
    testsupport::FakeDialogWindow window{uiGeometrySelectorDialog::Template()};
    // The dialog gets the address of the same filter that the floor calls directly, so both sides
    // work from one object. It stays open over all iterations, which keeps its set-up out of the
    // loop.
    uiGeometrySelectorDialog dialog(&filter, true, false, &document);
    dialog.Attach(&window);
    dialog.OnInitDialog();
    double floor = 0, live = 0;
    for (auto _ : state) {
        // Unticking before the clock starts makes the timed tick a real change in each iteration.
        dialog.OnLayerCheckChanged(0, false);
        auto start = std::chrono::steady_clock::now();
        dialog.OnLayerCheckChanged(0, true);
        live += Seconds(start);
        start = std::chrono::steady_clock::now();
        int open = 0, closed = 0;
        // The counts are required by the call but not used here. The group is freed at the end of
        // the iteration, after the floor's clock has been read.
        std::unique_ptr<keEntityGroup> matching = filter.SelectMatching(&document.GetLayers(), &open, &closed);
        benchmark::DoNotOptimize(matching);
        floor += Seconds(start);
    }
    state.counters["live_ms"] = 1000 * live / state.iterations();
    state.counters["floor_ms"] = 1000 * floor / state.iterations();
    // Both sums cover the same iterations, so their quotient needs no division by the count.
    state.counters["ratio"] = floor > 0 ? live / floor : 0;
}
BENCHMARK(BM_GeometrySelectorLiveUpdate50000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
