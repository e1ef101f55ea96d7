// Merging a job of 10,000 vectors into an open job, against opening that same job: the merge reads
// the same streams into scratch objects and adds the layers, the units check, the paste and its
// undo step around them, and should stay within 1.5x of opening the job.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "document/DocumentClasses.h"
#include "document/tests/ClipboardJob.h"
#include "platform/MessageBox.h"
#include "platform/System.h"

namespace {

constexpr int kVectors = 10000;

class Silent : public MessageHandler {
public:
    int Show(WindowHandle, const std::string&, const std::string&, unsigned) override { return IDOK; }
};

// The job file of 10,000 squares, saved once.
const std::string& JobPath()
{
    static const std::string path = [] {
        RegisterDocumentClasses();
        static Silent silent;
        InstallMessageHandler(&silent);
        const std::filesystem::path folder = System::MakeTemporaryFolder("calvora-benchmerge-");
        const std::string file = (folder / "vectors.kjb3d").string();
        clipboardtest::ClipboardJob job;
        for (int i = 0; i < kVectors; ++i)
            job.AddSquare(1.5 * (i % 100), 1.0 + (i / 100));
        if (!job.document->SaveJobFile(file, "Calvora", true, true))
            return std::string();
        return file;
    }();
    return path;
}

void BM_OpenJobOfVectors(benchmark::State& state)
{
    const std::string& path = JobPath();
    for (auto _ : state) {
        state.PauseTiming();
        auto job = std::make_unique<clipboardtest::ClipboardJob>();
        state.ResumeTiming();
        if (path.empty() || !job->document->LoadJobFile(path))
            state.SkipWithError("the job does not open");
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kVectors);
}
BENCHMARK(BM_OpenJobOfVectors)->Unit(benchmark::kMillisecond);

void BM_MergeJobOfVectors(benchmark::State& state)
{
    const std::string& path = JobPath();
    for (auto _ : state) {
        state.PauseTiming();
        auto job = std::make_unique<clipboardtest::ClipboardJob>();
        state.ResumeTiming();
        if (path.empty() || !job->document->ImportJobVectors(path, nullptr, false))
            state.SkipWithError("the merge failed");
        state.PauseTiming();
        job.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kVectors);
}
BENCHMARK(BM_MergeJobOfVectors)->Unit(benchmark::kMillisecond);

} // namespace
