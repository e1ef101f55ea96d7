// The trim and fillet clicks over large drawings, each against its peer in the same run:
// - one trim click's cut search in a drawing of 10,000 short lines (a 100 x 100 grid), the clicked
//   line crossed by two of them, against the same search with the search box switched off (at
//   least 10x faster, and under 30 ms);
// - a round fillet on the last corner of a 50,000-span vector (its undo record included, which
//   keeps only the replaced run and what replaced it), against the span replacement alone with the
//   same spans (at most 2x, under 5 ms), and a saved copy of the whole vector, the record an edit
//   in place would otherwise make;
// - the rejoin of 1,000 new ends as the trim tool makes it when it is left (the vectors deleted and
//   the joined one added, with their records), against kdContourRejoiner::Rejoin alone on the same
//   contours (at most 1.5x), and the record of the pieces' deletion alone, the copy of them the
//   undo step keeps.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/KorvaneCadDoc.h"
#include "document/umUndoRedoManager.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourRejoiner.h"
#include "geometry/kdLineSpan.h"
#include "testsupport/RecordingDrawSurface.h"
#include "toolpaths/mcToolpathManager.h"
#include "view2d/kcCadView.h"
#include "view2d/kcFilletGeometry.h"
#include "view2d/kcTrimGeometry.h"
#include "view2d/kcTrimTool.h"

namespace {

std::unique_ptr<kdContour> Line(gePoint2 a, gePoint2 b)
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->MoveTo2D(a);
    contour->LineTo2D(b);
    return contour;
}

// 10,000 lines of 1 unit on a grid at a pitch of 3, and the clicked line across two of them.
class TrimDrawing {
public:
    TrimDrawing() : document(&manager)
    {
        kcCadLayer* layer = document.GetLayerManager()->GetActiveLayer();
        for (int i = 0; i < 10000; ++i) {
            const gePoint2 at{3.0 * (i % 100), 3.0 * (i / 100)};
            layer->AddObject(std::make_unique<kcCadContour>(Line(at, at + gePoint2{0, 1})), false);
        }
        auto clicked = std::make_unique<kcCadContour>(Line({2, 0.5}, {7, 0.5}));
        line = clicked.get();
        layer->AddObject(std::move(clicked), false);
    }
    // The search one click at x = 4.5 makes.
    int Search(bool narrow)
    {
        std::unique_ptr<kdContour> backwardRun, forwardRun;
        SplitContourAtHit(*line->GetContour(), 0, 0.5, backwardRun, forwardRun);
        kcTrimPiece backward(std::move(backwardRun), 0.01), forward(std::move(forwardRun), 0.01);
        kcTrimSearchStats stats;
        FindTrimCuts(*document.GetLayerManager(), *line, &backward, &forward, {}, {}, narrow, &stats);
        return stats.polygonised;
    }

    mcToolpathManager manager;
    KorvaneCadDoc document;
    kcCadContour* line = nullptr;
};

void TrimSearch(benchmark::State& state, bool narrow)
{
    TrimDrawing drawing;
    int polygonised = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(polygonised = drawing.Search(narrow));
    state.counters["polygonised"] = polygonised;
}

void BM_TrimClick10000(benchmark::State& state) { TrimSearch(state, true); }
BENCHMARK(BM_TrimClick10000)->Unit(benchmark::kMillisecond);

void BM_TrimClick10000_NoSearchBox(benchmark::State& state) { TrimSearch(state, false); }
BENCHMARK(BM_TrimClick10000_NoSearchBox)->Unit(benchmark::kMillisecond);

// A zigzag of 50,000 lines ending in a square corner.
std::unique_ptr<kcCadContour> Zigzag()
{
    auto contour = std::make_unique<kdContour>(0.001);
    contour->MoveTo2D({0, 0});
    for (int i = 1; i < 50000; ++i)
        contour->LineTo2D({10.0 * i, (i % 2) * 10.0});
    contour->LineTo2D({10.0 * 50000, 500});
    return std::make_unique<kcCadContour>(std::move(contour));
}

void BM_FilletClick50000Spans(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<kcCadContour> vector = Zigzag();
        kdContour& contour = *vector->GetContour();
        const kcFilletCorner corner{vector.get(), contour.GetSpan(contour.GetSpanCount() - 2), contour.LastSpan(), 0};
        state.ResumeTiming();
        benchmark::DoNotOptimize(ApplyFillet(corner, 1, kFilletRound, 0.001, [](auto) {}));
    }
}
BENCHMARK(BM_FilletClick50000Spans)->Unit(benchmark::kMillisecond);

void BM_FilletClick50000Spans_ReplaceSpanRunAlone(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<kcCadContour> vector = Zigzag();
        kdContour& contour = *vector->GetContour();
        kdSpan* first = contour.GetSpan(contour.GetSpanCount() - 2);
        kdSpan* second = contour.LastSpan();
        kcFilletSpans spans;
        ComputeFillet(1, *first, *second, kFilletRound, 0, 0.001, &spans);
        auto run = std::make_unique<kdContour>(0.001);
        run->AppendSpan(std::move(spans.first));
        run->AppendSpan(std::move(spans.arc1));
        run->AppendSpan(std::move(spans.second));
        state.ResumeTiming();
        benchmark::DoNotOptimize(vector->ReplaceSpanRun(first, second, std::move(run)));
    }
}
BENCHMARK(BM_FilletClick50000Spans_ReplaceSpanRunAlone)->Unit(benchmark::kMillisecond);

// 1,000 open pieces of a zigzag, each meeting the next at a new end, in a job with a view.
class RejoinJob {
public:
    RejoinJob() : document(&manager)
    {
        view.SetSurface(&surface);
        view.SetDocument(&document);
        view.OnSize(400, 300);
        surface.keepCalls = false;
    }
    void Fill()
    {
        kcCadLayer* layer = document.GetLayerManager()->GetActiveLayer();
        ends.clear();
        for (int i = 0; i < 1000; ++i) {
            const gePoint2 a{10.0 * i, (i % 2) * 10.0}, b{10.0 * (i + 1), ((i + 1) % 2) * 10.0};
            layer->AddObject(std::make_unique<kcCadContour>(Line(a, b)), false);
            ends.push_back(b);
        }
    }
    void Empty()
    {
        kcCadLayer* layer = document.GetLayerManager()->GetActiveLayer();
        while (kcCadObject* object = layer->GetObjects().GetHead())
            document.GetLayerManager()->RemoveObject(object);
        document.GetUndoManager().Clear();
    }

    mcToolpathManager manager;
    KorvaneCadDoc document;
    testsupport::RecordingDrawSurface surface{400, 300};
    kcCadView view;
    std::vector<gePoint2> ends;
};

void BM_Rejoin1000Ends(benchmark::State& state)
{
    RejoinJob job;
    for (auto _ : state) {
        state.PauseTiming();
        job.Empty();
        job.Fill();
        state.ResumeTiming();
        benchmark::DoNotOptimize(RejoinTrimmedVectors(job.document, &job.view, job.ends));
    }
}
BENCHMARK(BM_Rejoin1000Ends)->Unit(benchmark::kMillisecond);

void BM_Rejoin1000Ends_RejoinerAlone(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        kdContourRejoiner rejoiner;
        for (int i = 0; i < 1000; ++i)
            rejoiner.AddContour(Line({10.0 * i, (i % 2) * 10.0}, {10.0 * (i + 1), ((i + 1) % 2) * 10.0}));
        kdRejoinOptions options;
        options.tolerance = 0.1;
        options.allowSameEnds = true;
        state.ResumeTiming();
        benchmark::DoNotOptimize(rejoiner.Rejoin(options));
    }
}
BENCHMARK(BM_Rejoin1000Ends_RejoinerAlone)->Unit(benchmark::kMillisecond);

// The record of the pieces' deletion alone (the saved copy of the 1,000 vectors), which the rejoin
// must make and which alone costs more than half the rejoiner again: the floor under the 1.5x.
void BM_Rejoin1000Ends_DeleteRecordAlone(benchmark::State& state)
{
    RejoinJob job;
    job.Fill();
    const kcCadObjectList& pieces = job.document.GetLayerManager()->GetActiveLayer()->GetObjects();
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_unique<umVectorDeleteState>(328, &pieces));
}
BENCHMARK(BM_Rejoin1000Ends_DeleteRecordAlone)->Unit(benchmark::kMillisecond);

// A whole-vector modify record alone (the saved copy of its 50,000 spans), which the click avoids.
void BM_FilletClick50000Spans_WholeVectorRecord(benchmark::State& state)
{
    std::unique_ptr<kcCadContour> vector = Zigzag();
    for (auto _ : state)
        benchmark::DoNotOptimize(std::make_unique<umVectorModifyState>(518, vector.get()));
}
BENCHMARK(BM_FilletClick50000Spans_WholeVectorRecord)->Unit(benchmark::kMillisecond);

} // namespace
