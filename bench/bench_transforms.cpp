// The transform forms on a selection of 100,000 vectors: a rotation applied the way the rotate,
// move and size forms apply it (the undo record of the whole selection, the composite
// locked, every object moved, the view and status refreshed) against kcSelectionList::TransformAll
// of the same matrix alone. The form's rotation should cost at most 1.2 times the bare transform.
#include <benchmark/benchmark.h>

#include "bench/BenchSquares.h"
#include "cad/kcCadLayer.h"
#include "cad/kcSelectionList.h"
#include "document/KorvaneCadDoc.h"
#include "document/umUndoRedoManager.h"
#include "forms/drawing/RotateForm.h"
#include "forms/drawing/SelectionTransforms.h"
#include "toolpaths/mcToolpathManager.h"

namespace {

constexpr int kVectors = 100000;

struct Job {
    Job()
    {
        document.GetLayers().AddLayer(std::make_unique<kcCadLayer>("Layer 1"), -1);
        bench_squares::AddSquares(document, kVectors, true);
    }
    mcToolpathManager toolpaths;
    KorvaneCadDoc document{&toolpaths};
};

Job& SharedJob()
{
    static Job job;
    return job;
}

// A quarter turn about the middle of the squares, four to a full turn.
const geMatrix3& QuarterTurn()
{
    static const geMatrix3 turn = geMatrix3::rotation(90, {100, 100});
    return turn;
}

void BM_RotateSelectionAsTheFormDoes(benchmark::State& state)
{
    Job& job = SharedJob();
    for (auto _ : state) {
        benchmark::DoNotOptimize(TransformSelection(&job.document, QuarterTurn(), RotateForm::kUndoName));
        // The history would otherwise grow by a record of every object each round.
        state.PauseTiming();
        job.document.GetUndoManager().Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kVectors);
}
BENCHMARK(BM_RotateSelectionAsTheFormDoes)->Unit(benchmark::kMillisecond);

void BM_TransformAllAlone(benchmark::State& state)
{
    Job& job = SharedJob();
    kcSelectionList& selection = job.document.GetSelection();
    for (auto _ : state) {
        selection.TransformAll(QuarterTurn());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVectors);
}
BENCHMARK(BM_TransformAllAlone)->Unit(benchmark::kMillisecond);

} // namespace
