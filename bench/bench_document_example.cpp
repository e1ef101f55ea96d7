// The example job (material, three vectors, a line of text and a component over a grid of
// 960,000 cells) saved as a job file and opened again, in ms. Each run installs its own material
// block and quiet message boxes and gives the previous ones back, beside the other job benchmarks.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "components/KorvaneModelManager.h"
#include "document/DocumentClasses.h"
#include "document/KorvaneCadDoc.h"
#include "document/KorvaneSampleJob.h"
#include "foundation/services/AppJobUnits.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace {

class Quiet : public MessageHandler {
public:
    int Show(WindowHandle, const std::string& text, const std::string&, unsigned) override
    {
        last = text;
        return IDOK;
    }
    std::string last;
};

// The hooks the example job needs for as long as one benchmark runs.
struct ExampleScope {
    ExampleScope()
        : registered((RegisterDocumentClasses(), true)), handler(InstallMessageHandler(&quiet)),
          hooks(InstallJobHooks({{}, [this] { return &block; }, [this] { return &block; }})),
          folder(System::MakeTemporaryFolder("calvora-bench-example-")), path((folder / "example.kjb3d").string())
    {
    }
    ~ExampleScope()
    {
        InstallJobHooks(hooks);
        InstallMessageHandler(handler);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    // Builds the job into the document and saves it once; false (the benchmark told why) when
    // either fails.
    bool BuildAndSave(KorvaneCadDoc& document, benchmark::State& state)
    {
        std::string error;
        if (!samplejob::Build(document, error)) {
            state.SkipWithError(("the example job cannot be built: " + error).c_str());
            return false;
        }
        return Save(document, state);
    }
    bool Save(KorvaneCadDoc& document, benchmark::State& state)
    {
        if (document.SaveJobFile(path, "Calvora", true, true))
            return true;
        state.SkipWithError(("the save failed: " + quiet.last).c_str());
        return false;
    }

    bool registered;
    Quiet quiet;
    mcMaterialBlock block;
    MessageHandler* handler;
    utJobHooks hooks;
    std::filesystem::path folder;
    std::string path;
};

void BM_ExampleJobSave(benchmark::State& state)
{
    ExampleScope scope;
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    samplejob::PreviewView view(document); // the previews are part of every save
    if (!scope.BuildAndSave(document, state))
        return;
    for (auto _ : state)
        if (!scope.Save(document, state))
            return;
    state.counters["bytes"] = double(std::filesystem::file_size(scope.path));
}
BENCHMARK(BM_ExampleJobSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExampleJobOpen(benchmark::State& state)
{
    ExampleScope scope;
    mcToolpathManager manager;
    {
        KorvaneCadDoc document(&manager);
        samplejob::PreviewView view(document);
        if (!scope.BuildAndSave(document, state))
            return;
    }
    std::unique_ptr<KorvaneCadDoc> document;
    for (auto _ : state) {
        state.PauseTiming(); // the last document's teardown is not the open's
        document.reset();
        document = std::make_unique<KorvaneCadDoc>(&manager);
        state.ResumeTiming();
        if (!document->OnOpenDocument(scope.path)) {
            state.SkipWithError(("the open failed: " + scope.quiet.last).c_str());
            return;
        }
    }
}
BENCHMARK(BM_ExampleJobOpen)->Unit(benchmark::kMillisecond)->UseRealTime();

// "Rebuild composite" on the example job, as the command runs it (both flags), beside the open of
// the same job above: run pinned to one core (taskset -c N) for what a one-core user waits.
void BM_ExampleJobRebuildComposite(benchmark::State& state)
{
    ExampleScope scope;
    mcToolpathManager manager;
    KorvaneCadDoc document(&manager);
    samplejob::PreviewView view(document);
    if (!scope.BuildAndSave(document, state))
        return;
    KorvaneModelManager* models = document.GetModelManager();
    if (!models) {
        state.SkipWithError("the example job has no model manager");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(models->UpdateCompositeModel(true, true));
}
BENCHMARK(BM_ExampleJobRebuildComposite)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
