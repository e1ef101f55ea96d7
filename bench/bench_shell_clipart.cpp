// The clipart browser's thumbnails over a folder of 500 job files written by the program (the
// example job, with its previews): the worker from the listing until every thumbnail is handed
// over, with the time to the first, against the preview extractor alone over the same files in a
// loop. The worker should cost at most 1.5 times the extractor, show the first thumbnail within
// 100 ms and all within 5 s; the interface thread's calls (asking for a folder) never wait for the
// worker's reading.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>

#include "app/uiThumbnailImage.h"
#include "app/uiThumbnailThread.h"
#include "document/CKorvaneThumbnailExtractor.h"
#include "document/DocumentClasses.h"
#include "document/KorvaneCadDoc.h"
#include "document/KorvaneSampleJob.h"
#include "foundation/imaging/KorvaneImage.h"
#include "foundation/services/AppJobUnits.h"
#include "platform/MessageBox.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcMaterialBlock.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFiles = 500;

// The folder of job files, made once and removed at exit.
struct JobFolder {
    JobFolder()
    {
        root = fs::temp_directory_path() / ("calvora-bench-clipart-" + std::to_string(std::random_device()()));
        if (!fs::create_directory(root))
            std::abort();
        RegisterDocumentClasses();
        RecordingMessageHandler quiet;
        MessageHandler* savedHandler = InstallMessageHandler(&quiet);
        mcMaterialBlock block;
        const utJobHooks savedHooks = InstallJobHooks({{}, [&] { return &block; }, [&] { return &block; }});
        const fs::path first = root / "job 000.kjb3d";
        {
            mcToolpathManager manager;
            KorvaneCadDoc document(&manager);
            samplejob::PreviewView view(document);
            std::string error;
            if (!samplejob::Build(document, error) || !document.SaveJobFile(first.string(), "Calvora", true, true))
                std::abort();
        }
        InstallJobHooks(savedHooks);
        InstallMessageHandler(savedHandler);
        for (int i = 1; i < kFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "job %03d.kjb3d", i);
            fs::copy_file(first, root / name);
        }
    }
    ~JobFolder()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

const JobFolder& TheFolder()
{
    static const JobFolder folder;
    return folder;
}

void BM_ClipartThumbnailWorker(benchmark::State& state)
{
    const utShellPath folder(TheFolder().root);
    double firstMs = 0, askedUs = 0;
    int placeholders = 0;
    for (auto _ : state) {
        std::mutex lock;
        std::condition_variable done;
        int items = 0;
        Clock::time_point first{};
        uiThumbnailThread worker;
        worker.Start();
        const Clock::time_point start = Clock::now();
        worker.SetFolder(folder, 64, [&](uiThumbnailResult result) {
            std::lock_guard<std::mutex> guard(lock);
            if (!result.item)
                return;
            if (items++ == 0)
                first = Clock::now();
            placeholders += result.item->IsPlaceholder() ? 1 : 0;
            if (items == kFiles)
                done.notify_one();
        });
        // What the interface thread waits for while the worker reads: asking for the folder again.
        const Clock::time_point asking = Clock::now();
        worker.Relist();
        askedUs = std::max(askedUs, std::chrono::duration<double, std::micro>(Clock::now() - asking).count());
        std::unique_lock<std::mutex> guard(lock);
        done.wait(guard, [&] { return items >= kFiles; });
        firstMs = std::max(firstMs, std::chrono::duration<double, std::milli>(first - start).count());
    }
    state.counters["first_ms"] = firstMs;
    state.counters["ask_us"] = askedUs;
    state.counters["placeholders"] = placeholders;
}
BENCHMARK(BM_ClipartThumbnailWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The floor: each file's preview taken out and laid over its background, nothing else.
void BM_ThumbnailExtractorLoop(benchmark::State& state)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(TheFolder().root))
        files.push_back(entry.path().string());
    int read = 0;
    for (auto _ : state)
        for (const std::string& file : files) {
            CKorvaneThumbnailExtractor extractor;
            if (extractor.Extract(file, false) == CKorvaneThumbnailExtractor::StatusOk) {
                const std::unique_ptr<KorvaneImage> bitmap = extractor.GetBitmap();
                read += bitmap ? 1 : 0;
                benchmark::DoNotOptimize(bitmap.get());
            }
        }
    state.counters["read"] = static_cast<double>(read) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ThumbnailExtractorLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
