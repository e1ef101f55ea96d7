// The undo history of a job: edits of 100 circles each pushed, undone and redone under a small
// byte budget, against the floor of writing and reading the same objects through a memory
// stream alone; and the push over histories of 10, 100 and 1,000 records, whose one pass over the
// history should grow linearly with its length.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "cad/kcCadContour.h"
#include "cad/kcCadLayer.h"
#include "cad/kcCadLayerManager.h"
#include "cad/kcCadObjectList.h"
#include "cad/kcContourShapes.h"
#include "cad/kcLayerUndoStates.h"
#include "cad/umVectorUndoRedoState.h"
#include "document/DocumentClasses.h"
#include "document/umUndoRedoManager.h"
#include "geometry/kdContour.h"
#include "platform/Archive.h"

namespace {

constexpr int kObjects = 100;
constexpr int kEdits = 1000;

// One layer of circles, the drawing the edits change; the records find it through the lookup.
struct Drawing {
    Drawing()
    {
        RegisterDocumentClasses();
        auto owned = std::make_unique<kcCadLayer>("Layer 1");
        layer = owned.get();
        manager.AddLayer(std::move(owned), -1);
        for (int i = 0; i < kObjects; ++i)
            layer->AddObject(std::make_unique<kcCadContour>(MakeCircleContour({double(i % 10), double(i / 10)}, 0.5)),
                             true);
        previous = InstallUndoLayerManagerLookup([this](KorvaneCadDoc*) { return &manager; });
    }
    ~Drawing() { InstallUndoLayerManagerLookup(std::move(previous)); }
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;

    kcCadObjectList Objects() const { return kcCadObjectList(layer->GetObjects()); }

    kcCadLayerManager manager;
    kcCadLayer* layer = nullptr;
    umLayerManagerLookup previous;
};

// A budget of about 20 edits, so that the history trims at every push once it is full.
int SmallBudget(const kcCadObjectList& objects)
{
    umVectorModifyState probe(1, &objects);
    return 20 * probe.SizeInBytes();
}

void Write(MemoryArchiveStream& stream, const kcCadObjectList& objects)
{
    Archive ar(stream, Archive::Store);
    ar << int32_t(1);
    ar.WriteObject(&objects);
}

// The floor of a push: the objects written through a memory stream alone, as a saved copy is.
void BM_ArchiveWriteFloor(benchmark::State& state)
{
    Drawing drawing;
    const kcCadObjectList objects = drawing.Objects();
    for (auto _ : state) {
        MemoryArchiveStream stream;
        Write(stream, objects);
        benchmark::DoNotOptimize(stream.Bytes().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArchiveWriteFloor)->Unit(benchmark::kMicrosecond);

// The floor of an undo or redo step: the objects written and read back.
void BM_ArchiveFloor(benchmark::State& state)
{
    Drawing drawing;
    const kcCadObjectList objects = drawing.Objects();
    for (auto _ : state) {
        MemoryArchiveStream stream;
        Write(stream, objects);
        stream.Rewind();
        Archive ar(stream, Archive::Load);
        int32_t version = 0;
        ar >> version;
        std::unique_ptr<SerialObject> back(ar.ReadObject());
        benchmark::DoNotOptimize(back.get());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArchiveFloor)->Unit(benchmark::kMicrosecond);

// A push: the edit's record saves the objects as they were, and the manager trims the history.
void BM_UndoPush(benchmark::State& state)
{
    Drawing drawing;
    const kcCadObjectList objects = drawing.Objects();
    umUndoRedoManager manager;
    manager.SetMemoryBudget(SmallBudget(objects));
    for (auto _ : state) {
        for (int i = 0; i < kEdits; ++i)
            manager.AddState(std::make_unique<umVectorModifyState>(1, &objects));
    }
    state.SetItemsProcessed(state.iterations() * kEdits);
}
BENCHMARK(BM_UndoPush)->Unit(benchmark::kMillisecond);

// Undo and redo of the history that 1,000 edits left: each step reads one copy, takes the objects
// out of the drawing into the other copy and puts the read ones back.
void UndoRedo(benchmark::State& state, bool redo)
{
    Drawing drawing;
    const kcCadObjectList objects = drawing.Objects();
    umUndoRedoManager manager;
    manager.SetMemoryBudget(SmallBudget(objects));
    for (int i = 0; i < kEdits; ++i)
        manager.AddState(std::make_unique<umVectorModifyState>(1, &objects));
    int64_t steps = 0;
    for (auto _ : state) {
        if (redo) {
            state.PauseTiming();
            while (manager.Undo(nullptr)) {}
            state.ResumeTiming();
            while (manager.Redo(nullptr))
                ++steps;
        } else {
            while (manager.Undo(nullptr))
                ++steps;
            state.PauseTiming();
            while (manager.Redo(nullptr)) {}
            state.ResumeTiming();
        }
    }
    if (manager.GetUndoCount() == 0)
        state.SkipWithError("the history was lost");
    state.SetItemsProcessed(steps);
}
void BM_Undo(benchmark::State& state) { UndoRedo(state, false); }
void BM_Redo(benchmark::State& state) { UndoRedo(state, true); }
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redo)->Unit(benchmark::kMillisecond);

// A push over a history of n records, held at n by a budget of n records: the pass that sums the
// history's sizes is the part that grows with n. Bare records show the pass alone; records of
// 100 objects show it beside the copy a push writes.
void BM_PushOverHistory(benchmark::State& state, bool withObjects)
{
    Drawing drawing;
    const kcCadObjectList objects = drawing.Objects();
    const int n = static_cast<int>(state.range(0));
    auto make = [&]() -> std::unique_ptr<umUndoRedoState> {
        if (withObjects)
            return std::make_unique<umVectorModifyState>(1, &objects);
        return std::make_unique<umUndoRedoState>(1);
    };
    umUndoRedoManager manager;
    const int size = make()->SizeInBytes();
    manager.SetMemoryBudget(n * size);
    for (int i = 0; i < n; ++i)
        manager.AddState(make());
    for (auto _ : state)
        manager.AddState(make());
    if (manager.GetUndoCount() != static_cast<size_t>(n))
        state.SkipWithError("the history did not hold its length");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_PushOverHistory, bare, false)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK_CAPTURE(BM_PushOverHistory, objects, true)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace
