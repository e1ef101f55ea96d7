// The start page's tutorial scan over 100 folders of 20 files each (2,000 files, one video a
// folder, the rest other files), against utDirRead listing the same folders alone. The scan
// should cost at most half as much again as the listing and stay under 100 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/StartPageScan.h"
#include "foundation/files/utDirRead.h"
#include "foundation/files/utFFL.h"

namespace fs = std::filesystem;

namespace {

// The tutorial folder, made once and removed at exit.
struct Tutorial {
    Tutorial()
    {
        root = fs::temp_directory_path() / ("calvora-bench-tutorial-" + std::to_string(std::random_device()()));
        if (!fs::create_directory(root))
            std::abort();
        for (int f = 0; f < 100; ++f) {
            const fs::path folder = root / ((f % 4 == 0 ? "_Jobs " : "Lesson ") + std::to_string(f));
            fs::create_directories(folder);
            std::ofstream(folder / ("Lesson " + std::to_string(f) + ".wmv"));
            for (int i = 0; i < 19; ++i)
                std::ofstream(folder / ("notes" + std::to_string(i) + (i % 2 ? ".txt" : ".png")));
        }
    }
    ~Tutorial()
    {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

const Tutorial& TheTutorial()
{
    static const Tutorial tutorial;
    return tutorial;
}

void BM_StartPageScan(benchmark::State& state)
{
    const std::string root = TheTutorial().root.string();
    std::size_t items = 0;
    for (auto _ : state) {
        utFFL files;
        items += StartPageScan::Scan(root, "Watch: ", files).size();
        benchmark::DoNotOptimize(items);
    }
    state.counters["groups"] = static_cast<double>(items) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_StartPageScan)->Unit(benchmark::kMillisecond);

// The floor: the folders listed and their files read, nothing else.
void BM_DirReadListing(benchmark::State& state)
{
    const std::string root = TheTutorial().root.string();
    std::size_t count = 0;
    for (auto _ : state) {
        utDirRead reader;
        reader.SetFolder(root, true);
        reader.SortFolders();
        reader.ReadFiles("*");
        count += reader.GetFiles().size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["files"] = static_cast<double>(count) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DirReadListing)->Unit(benchmark::kMillisecond);

} // namespace
