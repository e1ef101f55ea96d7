// The post-processor scanner over a folder of 500 .pp files (copies of the program's own RS-274
// post processor under 500 names), in files per second, against its peer: one pass of the line
// tokenizer over each of the same files, the least any reading of them must do. Goal: the scan
// within 2x of the peer.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/text/utLineTokenizer.h"
#include "output/mcConfigPostProcessor.h"
#include "output/mcPostProcessorScanner.h"
#include "platform/MessageBox.h"
#include "platform/System.h"

namespace {

constexpr int kFiles = 500;

// The folder of 500 post processors, each with a POST_NAME of its own.
const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        std::filesystem::path made = System::MakeTemporaryFolder("calvora-bench-scanner-");
        std::ifstream in(mcOwnPostProcessorPath("Calvora RS-274 (mm)"), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        const std::string text = s.str();
        const std::string key = "POST_NAME = \"";
        const size_t at = text.find(key);
        for (int i = 0; i < kFiles; ++i) {
            std::string copy = text;
            if (at != std::string::npos)
                copy.insert(at + key.size(), "Copy " + std::to_string(i) + " ");
            std::ofstream(made / ("post" + std::to_string(i) + ".pp"), std::ios::binary) << copy;
        }
        return made;
    }();
    return folder;
}

void BM_ScannerScan(benchmark::State& state)
{
    static RecordingMessageHandler boxes;
    InstallMessageHandler(&boxes);
    mcPostProcessorScanner scanner;
    scanner.SetFolder([] { return Folder(); });
    size_t listed = 0;
    for (auto _ : state) {
        scanner.Scan();
        std::vector<mcPostPInfo> list;
        scanner.CopyTo(list);
        listed = list.size();
    }
    InstallMessageHandler(nullptr);
    if (listed != size_t(kFiles))
        state.SkipWithError("not every file was listed");
    state.counters["files/s"] = benchmark::Counter(double(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScannerScan)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_TokenizerPassPeer(benchmark::State& state)
{
    std::vector<std::string> files;
    for (int i = 0; i < kFiles; ++i)
        files.push_back((Folder() / ("post" + std::to_string(i) + ".pp")).string());
    size_t tokens = 0;
    for (auto _ : state) {
        for (const std::string& file : files) {
            utLineTokenizer tok(file, "|+#");
            while (tok.NextLine(true, true) != utLineTokenizer::EndOfFile)
                tokens += size_t(tok.GetTokenCount());
        }
    }
    benchmark::DoNotOptimize(tokens);
    state.counters["files/s"] = benchmark::Counter(double(state.iterations()) * kFiles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TokenizerPassPeer)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
