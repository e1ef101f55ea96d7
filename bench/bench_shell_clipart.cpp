// The clipart browser's thumbnails over a folder of 500 job files written by the program (the
// example job, with its previews): the worker from the listing until every thumbnail is handed
// over, with the time to the first, against the preview extractor alone over the same files in a
// loop. The worker should cost at most 1.5 times the extractor, show the first thumbnail within
// 100 ms and all within 5 s; the interface thread's calls (asking for a folder) never wait for the
// worker's reading.
//
// The folder tree opening a folder of 5,000 subfolders: from the user's expanding until every
// subfolder has its node, through the workers and the interface thread's taking of each result,
// against a plain listing of the same subfolders. The tree should cost at most twice the listing;
// the worker's own reading of the same folders alone is the floor under it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>

#include "app/uiExplorerTreeCtrl.h"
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

constexpr int kSubfolders = 5000;

// A folder holding 5,000 subfolders (each with one of its own every tenth, so that some show a
// child button), made once and removed at exit.
struct TreeFolder {
    TreeFolder()
    {
        root = fs::temp_directory_path() / ("calvora-bench-tree-" + std::to_string(std::random_device()()));
        big = root / "big";
        if (!fs::create_directory(root) || !fs::create_directory(big))
            std::abort();
        for (int i = 0; i < kSubfolders; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Folder %04d", i);
            fs::create_directory(big / name);
            if (i % 10 == 0)
                fs::create_directory(big / name / "inner");
        }
    }
    ~TreeFolder()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root, big;
};

const TreeFolder& TheTree()
{
    static const TreeFolder folder;
    return folder;
}

// The widget's part, doing nothing: the cost measured is the tree's own.
class SilentTreeView : public uiExplorerTreeView {
public:
    void NodeInserted(uiExplorerTreeNode&, size_t) override {}
    void NodeRemoving(uiExplorerTreeNode&) override {}
    void NodeChanged(uiExplorerTreeNode&) override {}
    void ChildrenSorted(uiExplorerTreeNode&) override {}
    void ExpandNode(uiExplorerTreeNode&) override {}
    void SelectNode(uiExplorerTreeNode&) override {}
    void CollapseNode(uiExplorerTreeNode&) override {}
    void WatchFolder(const std::string&, bool) override {}
};

// The interface thread's queue of posted calls, reduced to a count it waits on.
class PostCounter {
public:
    void Post()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            ++m_posted;
        }
        m_wake.notify_one();
    }
    // Waits up to a millisecond for a post not yet taken.
    void Wait()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_wake.wait_for(guard, std::chrono::milliseconds(1), [&] { return m_posted > m_taken; });
        m_taken = m_posted;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    long m_posted = 0, m_taken = 0;
};

// Takes the workers' results until done says so, looking after each one.
template <class Done> void Pump(uiExplorerTreeCtrl& tree, PostCounter& posts, Done done)
{
    while (!done()) {
        while (!done() && tree.ProcessResult())
            ;
        if (!done())
            posts.Wait();
    }
}

// Expanding the folder of 5,000 subfolders until every one is shown, each with the child button
// it is presumed to have, against the plain listing below. Settling the buttons (reading every
// subfolder for folders of its own, the part a plain listing does not do) follows at a lower
// priority; its time from the expand is reported apart (settled_ms), with the subfolders left
// without a button once it ended (childless, 4,500 of them).
void BM_FolderTreeExpand(benchmark::State& state)
{
    const utShellPath big(TheTree().big);
    SilentTreeView view;
    PostCounter posts;
    uiExplorerTreeCtrl tree(view, [&] { posts.Post(); });
    // The saved place brings the tree down to the folder, which ends selected and closed.
    tree.Populate(big);
    uiExplorerTreeNode* node = nullptr;
    Pump(tree, posts, [&] { return (node = tree.FindItem(big)) != nullptr && !tree.IsBusy(); });
    size_t shown = 0;
    size_t childless = 0;
    double settledMs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tree.OnExpanding(*node);
        Pump(tree, posts, [&] { return node->children.size() >= size_t(kSubfolders); });
        shown = node->children.size();
        state.PauseTiming();
        Pump(tree, posts, [&] { return !tree.IsBusy() && !tree.ProcessResult(); });
        settledMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        childless = size_t(std::count_if(node->children.begin(), node->children.end(),
                                         [](const auto& child) { return !child->hasChildren; }));
        tree.OnCollapsed(*node);
        state.ResumeTiming();
    }
    state.counters["shown"] = static_cast<double>(shown);
    state.counters["settled_ms"] = settledMs / static_cast<double>(state.iterations());
    state.counters["childless"] = static_cast<double>(childless);
}
BENCHMARK(BM_FolderTreeExpand)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The floor: the same subfolders listed by the standard library, nothing else.
void BM_FilesystemListing(benchmark::State& state)
{
    const fs::path big = TheTree().big;
    size_t listed = 0;
    for (auto _ : state) {
        std::vector<fs::path> folders;
        for (const fs::directory_entry& entry : fs::directory_iterator(big))
            if (entry.is_directory())
                folders.push_back(entry.path());
        listed = folders.size();
        benchmark::DoNotOptimize(folders.data());
    }
    state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_FilesystemListing)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// What one worker does for such a listing, on one thread and with nothing handed over: the
// browsable subfolders, each with its name and whether it holds folders of its own (which reads
// each subfolder: the part a plain listing does not do).
void BM_SubfolderInfoLoop(benchmark::State& state)
{
    const utShellPath big(TheTree().big);
    size_t withChildren = 0;
    for (auto _ : state) {
        withChildren = 0;
        for (const utShellPath& child : uiExplorerTreeWorkers::ListSubfolders(big)) {
            const std::string name = child.GetDisplayName();
            benchmark::DoNotOptimize(name.data());
            withChildren += child.HasSubfolders() ? 1 : 0;
        }
    }
    state.counters["with_children"] = static_cast<double>(withChildren);
}
BENCHMARK(BM_SubfolderInfoLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
