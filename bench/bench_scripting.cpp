// Gadget scripts through the program's host. Get and Set of a Relief, a million calls from a
// script, against the same loop over a bare luabind binding of two such methods on a plain float
// array in the same state (the floor any binding pays); and CombineReliefs of two 2000 x 2000
// reliefs from a script against the same C++ call, where the binding should add nothing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <luabind/luabind.hpp>

#include "components/cmCombineMode.h"
#include "components/cmMeshModel.h"
#include "scripting/luaGadgetHost.h"

namespace {

struct BareGrid {
    BareGrid() : cells(1000 * 1000, 0.0f) {}
    float Get(int c, int r) const { return cells[static_cast<size_t>(c) + static_cast<size_t>(r) * 1000]; }
    void Set(int c, int r, float v) { cells[static_cast<size_t>(c) + static_cast<size_t>(r) * 1000] = v; }
    std::vector<float> cells;
};

// 500,000 Set and 500,000 Get calls over the first 500 rows of a 1000 x 1000 grid.
const char* const kLoop = R"(
    local g = grid
    for r = 0, 499 do
        for c = 0, 999 do g:Set(c, r, g:Get(c, r) + 1) end
    end
)";

void Run(luaGadgetHost& host, const char* script, benchmark::State& state)
{
    std::string error;
    if (!host.RunString(script, error))
        state.SkipWithError(error.c_str());
}

void BM_ScriptReliefGetSet(benchmark::State& state)
{
    luaGadgetHost host;
    Run(host, "grid = Relief(1000, 1000, 1000, 1000); grid:Reset(0, false)", state);
    for (auto _ : state)
        Run(host, kLoop, state);
    state.counters["calls_per_s"] =
        benchmark::Counter(1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptReliefGetSet)->Unit(benchmark::kMillisecond);

void BM_ScriptBareGetSet(benchmark::State& state)
{
    luaGadgetHost host;
    using namespace luabind;
    module(host.GetState())[(
        class_<BareGrid>("BareGrid").def(constructor<>()).def("Get", &BareGrid::Get).def("Set", &BareGrid::Set))];
    Run(host, "grid = BareGrid()", state);
    for (auto _ : state)
        Run(host, kLoop, state);
    state.counters["calls_per_s"] =
        benchmark::Counter(1e6 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScriptBareGetSet)->Unit(benchmark::kMillisecond);

void BM_ScriptCombineReliefs(benchmark::State& state)
{
    luaGadgetHost host;
    Run(host,
        "a = Relief(2000, 2000, 2000, 2000); a:Reset(1, false); b = Relief(2000, 2000, 2000, 2000); b:Reset(2, false)",
        state);
    for (auto _ : state)
        Run(host, "a:CombineReliefs(b, CombineMode.MergeHeighest)", state);
}
BENCHMARK(BM_ScriptCombineReliefs)->Unit(benchmark::kMillisecond);

void BM_CppCombineReliefs(benchmark::State& state)
{
    cmMeshModel a(2000, 2000, 2000, 2000), b(2000, 2000, 2000, 2000);
    a.Reset(1);
    b.Reset(2);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.CombineReliefs(&b, cmCombineMode::MergeHeighest));
}
BENCHMARK(BM_CppCombineReliefs)->Unit(benchmark::kMillisecond);

} // namespace
