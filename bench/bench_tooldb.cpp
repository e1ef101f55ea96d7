// The tool database editor's model against its floors, in the same run: the tree rows of a
// 5,000-entry database in 200 groups against reading that database from its file (at most 2
// times the floor, the counter ratio), and one drop inside it against the plain move of the
// same entries in the array (under 10 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "forms/toolpath/mcToolDatabaseTree.h"
#include "platform/MessageBox.h"
#include "platform/System.h"
#include "tools/ToolClasses.h"
#include "tools/mcToolKinds.h"

namespace {

class Quiet : public MessageHandler {
public:
    int Show(WindowHandle, const std::string&, const std::string&, unsigned) override { return IDOK; }
};

double Seconds(const std::chrono::steady_clock::time_point& since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// 200 groups of 23 tools (each between its two markers), 4,600 tools and 400 markers.
mcToolList BigDatabase()
{
    mcToolList list;
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 6.0;
    data.m_stepdown = 2.0;
    data.m_stepover = 2.4;
    for (int g = 0; g < 200; ++g) {
        auto begin = std::make_unique<mcToolGroupMarker>(ToolGroupBegin, data);
        begin->SetExpanded(g % 2 == 0);
        list.push_back(std::move(begin));
        for (int t = 0; t < 23; ++t) {
            data.m_diameter = 1.0 + t;
            list.push_back(std::make_unique<mcEndMillTool>(data));
        }
        list.push_back(std::make_unique<mcToolGroupMarker>(ToolGroupEnd, data));
    }
    return list;
}

void BM_ToolTreeRowsAgainstLoading(benchmark::State& state)
{
    RegisterToolClasses();
    Quiet quiet;
    MessageHandler* saved = InstallMessageHandler(&quiet);
    System::TemporaryFolderScope folder{"calvora-bench-tooldb-"};
    const std::filesystem::path file = folder.path / "big.tool_db";
    {
        mcToolDatabase db;
        db.GetTools() = BigDatabase();
        db.SaveFile(file);
    }
    double load = 0, rows = 0;
    size_t entries = 0;
    for (auto _ : state) {
        mcToolDatabase db;
        auto start = std::chrono::steady_clock::now();
        db.LoadFile(file);
        entries = db.GetTools().size();
        load += Seconds(start);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BuildToolTreeRows(db.GetTools(), {EndMill}));
        rows += Seconds(start);
    }
    state.counters["load_ms"] = 1000 * load / state.iterations();
    state.counters["rows_ms"] = 1000 * rows / state.iterations();
    state.counters["ratio"] = load > 0 ? rows / load : 0;
    state.counters["entries"] = double(entries); // 5,000 when the file read back whole
    InstallMessageHandler(saved);
}
BENCHMARK(BM_ToolTreeRowsAgainstLoading)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ToolDropAgainstArrayMove(benchmark::State& state)
{
    mcToolList list = BigDatabase();
    double drop = 0, move = 0;
    for (auto _ : state) {
        // The first group is dropped after the last (collapsed) one, which puts it at the end;
        // the plain array move brings it back to the front.
        const mcTool* first = list.front().get();
        const mcTool* last = list[list.size() - 25].get();
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DropEntry(list, first, last, true));
        drop += Seconds(start);
        start = std::chrono::steady_clock::now();
        std::rotate(list.begin(), list.end() - 25, list.end());
        move += Seconds(start);
    }
    state.counters["drop_ms"] = 1000 * drop / state.iterations();
    state.counters["move_ms"] = 1000 * move / state.iterations();
}
BENCHMARK(BM_ToolDropAgainstArrayMove)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
