// Node editing on a large imported vector (50,000 spans): building its handles, selecting them in
// a box and merging 10,000 selected nodes, each beside its floor in the same run (copying the span
// ends into a plain array, testing the same points against the box, one copy of the contour).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcContourHandleList.h"
#include "foundation/ge/geBox.h"
#include "geometry/kdSpan.h"

namespace {

constexpr int kSpans = 50000;

// A wavy open polyline of the given number of straight spans.
std::unique_ptr<kdContour> Imported(int spans)
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->MoveTo2D({0, 0});
    for (int i = 1; i <= spans; ++i)
        contour->LineTo2D({i * 0.1, std::sin(i * 0.01) * 20.0});
    return contour;
}

void BM_BuildHandles(benchmark::State& state)
{
    kcCadContour object(Imported(kSpans));
    for (auto _ : state) {
        kcContourHandleList list(&object, object.GetContour());
        benchmark::DoNotOptimize(list.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * kSpans);
}
BENCHMARK(BM_BuildHandles)->Unit(benchmark::kMillisecond);

void BM_BuildHandlesFloorCopyEnds(benchmark::State& state)
{
    kcCadContour object(Imported(kSpans));
    for (auto _ : state) {
        std::vector<gePoint2> ends;
        ends.reserve(kSpans + 1);
        for (const kdSpan* span : object.GetContour()->GetSpanList())
            ends.push_back({span->GetStart().x, span->GetStart().y});
        benchmark::DoNotOptimize(ends.data());
    }
    state.SetItemsProcessed(state.iterations() * kSpans);
}
BENCHMARK(BM_BuildHandlesFloorCopyEnds)->Unit(benchmark::kMillisecond);

void BM_SelectInBox(benchmark::State& state)
{
    kcCadContour object(Imported(kSpans));
    kcContourHandleList list(&object, object.GetContour());
    const geBox2 box({1000, -20}, {3000, 20});
    for (auto _ : state)
        benchmark::DoNotOptimize(list.SelectInBox(box, false));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.GetCount()));
}
BENCHMARK(BM_SelectInBox)->Unit(benchmark::kMillisecond);

void BM_SelectInBoxFloorPlainLoop(benchmark::State& state)
{
    kcCadContour object(Imported(kSpans));
    kcContourHandleList list(&object, object.GetContour());
    std::vector<gePoint2> points;
    for (size_t i = 0; i < list.GetCount(); ++i)
        points.push_back(list.HandleAt(static_cast<int>(i))->position);
    std::vector<char> inside(points.size());
    const geBox2 box({1000, -20}, {3000, 20});
    for (auto _ : state) {
        for (size_t i = 0; i < points.size(); ++i)
            inside[i] = box.isInsideOrOn(points[i], 0.0);
        benchmark::DoNotOptimize(inside.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_SelectInBoxFloorPlainLoop)->Unit(benchmark::kMillisecond);

void BM_DeleteSelectedNodes(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        kcCadContour object(Imported(kSpans));
        kcContourHandleList list(&object, object.GetContour());
        int selected = 0;
        for (size_t i = 0; i < list.GetCount() && selected < 10000; ++i)
            if (auto* handle = list.ContourHandleAt(static_cast<int>(i)); handle->IsNode() && i % 10 == 2) {
                handle->selected = true;
                ++selected;
            }
        state.ResumeTiming();
        benchmark::DoNotOptimize(list.DeleteSelectedNodes());
    }
}
BENCHMARK(BM_DeleteSelectedNodes)->Unit(benchmark::kMillisecond);

void BM_DeleteSelectedNodesFloorCopy(benchmark::State& state)
{
    kcCadContour object(Imported(kSpans));
    for (auto _ : state)
        benchmark::DoNotOptimize(object.GetContour()->Clone());
}
BENCHMARK(BM_DeleteSelectedNodesFloorCopy)->Unit(benchmark::kMillisecond);

} // namespace
