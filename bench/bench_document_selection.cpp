// Duplicate vectors among 50,000 small contours (every tenth repeated): the job document's select
// duplicates command over the whole drawing, and the geometry's duplicate search over the same
// contours, against the floor of sorting their bounds and centroids alone. Each should stay
// within 2x of that floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcContourShapes.h"
#include "document/KorvaneCadDoc.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

constexpr int kContours = 50000;

// A small contour of the grid: squares and circles of 1 unit, each tenth one repeating the last.
std::unique_ptr<kdContour> MakeSmallContour(int i)
{
    const int cell = i % 10 == 9 ? i - 1 : i;
    const gePoint2 at{double(cell % 250) * 2, double(cell / 250) * 2};
    if (cell % 2)
        return MakeCircleContour({at.x + 0.5, at.y + 0.5}, 1.0);
    auto square = std::make_unique<kdContour>();
    square->MoveTo2D(at);
    for (gePoint2 p : {gePoint2{at.x + 1, at.y}, gePoint2{at.x + 1, at.y + 1}, gePoint2{at.x, at.y + 1}, at})
        square->LineTo2D(p);
    square->JoinEnds();
    return square;
}

std::unique_ptr<kdContourGroup> MakeGroup()
{
    auto group = std::make_unique<kdContourGroup>(true);
    for (int i = 0; i < kContours; ++i)
        group->AddContour(MakeSmallContour(i));
    return group;
}

// The floor's work: every contour's bounds and centroid, sorted by the lower left corner.
void SortBoundsAndCentroids(const kdContourGroup& group)
{
    struct Record {
        geBox2 bounds;
        gePoint2 centroid;
    };
    std::vector<Record> records;
    records.reserve(kContours);
    for (const kdContour* contour : group.GetContourList())
        records.push_back({contour->GetBounds(), contour->ComputeCentroid()});
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) {
        return a.bounds.min.x < b.bounds.min.x || (a.bounds.min.x == b.bounds.min.x && a.bounds.min.y < b.bounds.min.y);
    });
    benchmark::DoNotOptimize(records.data());
}

// The floor over fresh contours, their bounds computed too.
void BM_SortBoundsAndCentroids(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<kdContourGroup> group = MakeGroup();
        state.ResumeTiming();
        SortBoundsAndCentroids(*group);
        state.PauseTiming();
        group.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kContours);
}
BENCHMARK(BM_SortBoundsAndCentroids)->Unit(benchmark::kMillisecond);

// The same floor over contours that stay, as a drawing's do, their bounds known after the first
// pass: the floor of the command, which finds its drawing so.
void BM_SortBoundsAndCentroidsOfADrawing(benchmark::State& state)
{
    const std::unique_ptr<kdContourGroup> group = MakeGroup();
    for (auto _ : state)
        SortBoundsAndCentroids(*group);
    state.SetItemsProcessed(state.iterations() * kContours);
}
BENCHMARK(BM_SortBoundsAndCentroidsOfADrawing)->Unit(benchmark::kMillisecond);

// The geometry's search on fresh contours, as the command hands it its copies.
void BM_RemoveDuplicateContours(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<kdContourGroup> group = MakeGroup();
        state.ResumeTiming();
        benchmark::DoNotOptimize(group->RemoveDuplicateContours(0.05, false));
        state.PauseTiming();
        group.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kContours);
}
BENCHMARK(BM_RemoveDuplicateContours)->Unit(benchmark::kMillisecond);

// The same search over a drawing's contours lent to it, as the command runs it.
void BM_RemoveDuplicateContoursOfADrawing(benchmark::State& state)
{
    const std::unique_ptr<kdContourGroup> drawing = MakeGroup();
    for (auto _ : state) {
        kdContourGroup lent(false);
        for (kdContour* contour : drawing->GetContourList())
            lent.AddContour(contour);
        benchmark::DoNotOptimize(lent.RemoveDuplicateContours(0.05, false));
    }
    state.SetItemsProcessed(state.iterations() * kContours);
}
BENCHMARK(BM_RemoveDuplicateContoursOfADrawing)->Unit(benchmark::kMillisecond);

// The whole command: select all, the selection's contours, the search and the new selection.
void BM_SelectDuplicateVectors(benchmark::State& state)
{
    mcToolpathManager toolpaths;
    KorvaneCadDoc document(&toolpaths);
    auto owned = std::make_unique<kcCadLayer>("Layer 1");
    kcCadLayer* layer = owned.get();
    document.GetLayers().AddLayer(std::move(owned), -1);
    for (int i = 0; i < kContours; ++i)
        layer->AddObject(std::make_unique<kcCadContour>(MakeSmallContour(i)), true);
    for (auto _ : state) {
        document.OnSelectDuplicates();
        benchmark::DoNotOptimize(document.GetSelection().GetCount());
    }
    state.counters["selected"] = double(document.GetSelection().GetCount());
    state.SetItemsProcessed(state.iterations() * kContours);
}
BENCHMARK(BM_SelectDuplicateVectors)->Unit(benchmark::kMillisecond);

} // namespace
