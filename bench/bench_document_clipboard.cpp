// Copy and paste of 10,000 vectors and 20 components through the clipboard block, against the
// archive writing and reading the same object list and the components' copy form alone. The
// document adds the clipboard, new GUIDs, the undo record, the layers and the selection around
// the archive, and a paste with components rebuilds the composite relief; its rate in MB/s
// should stay within 1.3x of the archive's. Argument 1: vectors and components; 0: the vectors
// alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "components/ComponentPreviews.h"
#include "document/DocumentClasses.h"
#include "document/tests/ClipboardJob.h"
#include "platform/Archive.h"

namespace {

constexpr int kVectors = 10000;
constexpr int kComponents = 20;

struct Job {
    Job()
    {
        RegisterDocumentClasses();
        for (int i = 0; i < kVectors; ++i)
            vectors.AddTail(job.AddSquare(1.5 * (i % 100), 1.0 + (i / 100)));
        for (kcCadObject* object : vectors)
            objects.AddTail(object);
        for (int i = 0; i < kComponents; ++i)
            if (kcCadObject* preview = job.AddComponent("C", 8.0 * (i % 10), 10.0 * (i / 10)))
                objects.AddTail(preview);
        job.document->GetUndoManager().Clear();
        // A preview packs its picture the first time it is stored and keeps the packed form for
        // the stores after: stored once here, as a job's first save or copy would, so that no
        // timed run takes that first packing (it made the first run of whichever came first
        // take about 0.7 s, and a repeated run of one iteration each report it).
        MemoryArchiveStream first;
        Archive ar(first, Archive::Store);
        ar.WriteObject(&objects);
    }
    // The vectors and components (range 1), or the vectors alone (range 0).
    kcCadObjectList& Listed(const benchmark::State& state) { return state.range(0) ? objects : vectors; }
    // The list and copy form as the archive writes them, without the clipboard.
    MemoryArchiveStream Written(const benchmark::State& state)
    {
        const std::vector<kcCadObject*> listed(Listed(state).begin(), Listed(state).end());
        MemoryArchiveStream written;
        Archive ar(written, Archive::Store);
        ar.WriteObject(&Listed(state));
        job.document->GetModelManager()->WriteComponentDataToArchive(ar, listed);
        return written;
    }
    // The written form read back, its components in the tree but nothing placed in the drawing.
    struct ReadBack {
        std::unique_ptr<kcCadObjectList> list;
        std::vector<cmObjectNode*> nodes;
    };
    ReadBack Read(MemoryArchiveStream& written)
    {
        written.Rewind();
        Archive ar(written, Archive::Load);
        ReadBack read{std::unique_ptr<kcCadObjectList>(ar.ReadObjectAs<kcCadObjectList>()), {}};
        std::vector<cmObjectNode*> masters;
        job.document->GetModelManager()->ReadComponentDataFromArchive(
            ar, std::vector<kcCadObject*>(read.list->begin(), read.list->end()), false, read.nodes, masters);
        return read;
    }
    // Takes what Read put in the tree out again and drops the objects.
    void Release(ReadBack& read)
    {
        KorvaneModelManager* manager = job.document->GetModelManager();
        for (kcCadObject* object : *read.list)
            if (kcComponentPreview* preview = kcIsComponentPreview(object) ? kcGetComponentPreview(object) : nullptr)
                preview->ClearComponentId();
        for (cmObjectNode* node : read.nodes)
            manager->RemoveNode(node->GetId()).reset();
        manager->PurgeUnusedMasters();
        read.list.reset();
    }
    // Undoes the paste, so that every run pastes into the same job.
    void TakeBack()
    {
        job.document->GetUndoManager().Undo(job.document.get());
        job.document->GetUndoManager().Clear();
    }

    clipboardtest::ClipboardJob job;
    kcCadObjectList objects{false};
    kcCadObjectList vectors{false};
};

Job& TheJob()
{
    static Job job;
    return job;
}

void BM_ClipboardCopy(benchmark::State& state)
{
    Job& job = TheJob();
    for (auto _ : state)
        if (!job.job.document->CopyToClipboard(&job.Listed(state)))
            state.SkipWithError("copy failed");
    state.SetBytesProcessed(int64_t(job.job.ClipboardBlock().size() * state.iterations()));
}
BENCHMARK(BM_ClipboardCopy)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ClipboardPaste(benchmark::State& state)
{
    Job& job = TheJob();
    job.job.document->CopyToClipboard(&job.Listed(state));
    const size_t size = job.job.ClipboardBlock().size();
    for (auto _ : state) {
        if (!job.job.document->DoEditPaste(false, false))
            state.SkipWithError("paste failed");
        state.PauseTiming();
        job.TakeBack();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(size * state.iterations()));
}
BENCHMARK(BM_ClipboardPaste)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Undoing a paste: the undo record stores the pasted objects for redo, the components' previews
// among them.
void BM_ClipboardPasteUndo(benchmark::State& state)
{
    Job& job = TheJob();
    job.job.document->CopyToClipboard(&job.Listed(state));
    umUndoRedoManager& undo = job.job.document->GetUndoManager();
    for (auto _ : state) {
        state.PauseTiming();
        if (!job.job.document->DoEditPaste(false, false))
            state.SkipWithError("paste failed");
        state.ResumeTiming();
        undo.Undo(job.job.document.get());
        state.PauseTiming();
        undo.Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClipboardPasteUndo)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The floor: the same list and copy form through a memory stream, written and read back; the
// components read are taken out of the tree again outside the timing.
void BM_ArchiveWrite(benchmark::State& state)
{
    Job& job = TheJob();
    KorvaneModelManager* manager = job.job.document->GetModelManager();
    const std::vector<kcCadObject*> listed(job.Listed(state).begin(), job.Listed(state).end());
    size_t bytes = 0;
    for (auto _ : state) {
        MemoryArchiveStream stream;
        Archive ar(stream, Archive::Store);
        ar.WriteObject(&job.Listed(state));
        manager->WriteComponentDataToArchive(ar, listed);
        bytes += stream.Bytes().size();
        benchmark::DoNotOptimize(stream.Bytes().data());
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_ArchiveWrite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_ArchiveRead(benchmark::State& state)
{
    Job& job = TheJob();
    MemoryArchiveStream written = job.Written(state);
    for (auto _ : state) {
        Job::ReadBack read = job.Read(written);
        state.PauseTiming();
        job.Release(read);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(written.Bytes().size() * state.iterations()));
}
BENCHMARK(BM_ArchiveRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The paste and the archive read taken in turn in one loop, so that both meet the same state of
// the process and the machine; run one after the other, either can land in a slower spell or
// after the other's leftovers. Counters: each one's milliseconds and the paste's time over the
// read's.
void BM_ClipboardPasteAgainstRead(benchmark::State& state)
{
    Job& job = TheJob();
    MemoryArchiveStream written = job.Written(state);
    job.job.document->CopyToClipboard(&job.Listed(state));
    using Clock = std::chrono::steady_clock;
    Clock::duration reading{}, pasting{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        Job::ReadBack read = job.Read(written);
        const Clock::time_point readDone = Clock::now();
        state.PauseTiming();
        job.Release(read);
        state.ResumeTiming();
        const Clock::time_point pasteStart = Clock::now();
        if (!job.job.document->DoEditPaste(false, false))
            state.SkipWithError("paste failed");
        pasting += Clock::now() - pasteStart;
        reading += readDone - start;
        state.PauseTiming();
        job.TakeBack();
        state.ResumeTiming();
    }
    const auto milliseconds = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / double(state.iterations());
    };
    state.counters["read_ms"] = milliseconds(reading);
    state.counters["paste_ms"] = milliseconds(pasting);
    state.counters["paste_per_read"] = reading.count() > 0 ? double(pasting.count()) / double(reading.count()) : 0.0;
}
BENCHMARK(BM_ClipboardPasteAgainstRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
