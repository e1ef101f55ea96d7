// The pocket form against its floor, in the same run: Calculate through the form on 100 closed
// 10 mm squares (the busy scope, the tool checks, the creation, the settings and the two-tool
// default file) against mcCreatePocketToolpath called directly with the same records. The form
// should take at most 1.1 times the floor (the counter ratio). The bevel carving's own goal is
// measured beside its calculation (bench_calc_bevel).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/BenchForms.h"
#include "calc/creation/PocketToolpathCreation.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiPocketMachineForm.h"
#include "foundation/settings/AppDefaults.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcTool.h"
#include "tools/mcToolData.h"
#include "tools/mcToolKinds.h"

namespace {

using benchforms::Seconds;

void BM_PocketCalculateThroughTheForm(benchmark::State& state)
{
    benchforms::RunSandbox();
    RegisterToolpathForms();
    benchforms::SquaresJob job(100, 10);
    mcToolpathManager& manager = job.Manager();
    uiPocketMachineForm form(nullptr, 0, true);
    mcToolData data; // a 3 mm end mill, stepover 1.2 mm, stepdown 1.5 mm
    data.m_inMM = true;
    data.m_diameter = 3;
    data.m_stepover = 1.2;
    data.m_stepdown = 1.5;
    data.m_feedRate = 20;
    data.m_plungeRate = 5;
    data.m_spindleSpeed = 12000;
    form.m_tool = std::make_unique<mcEndMillTool>(data);
    form.m_settings.params.m_cutDepth = 3;
    double direct = 0, throughForm = 0;
    auto viaForm = [&] {
        form.m_settings.params.m_objectId = GUID::Null();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(form.OnCalculate());
        throughForm += Seconds(start);
        manager.RemoveAll();
    };
    // The direct call gets the records the form handed over on its last Calculate.
    auto directly = [&] {
        mcPocketToolpathSettings settings = form.m_settings;
        settings.params.m_objectId = GUID::Null();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            mcCreatePocketToolpath(settings, form.m_posData, form.m_tool.get(), nullptr,
                                   {.interactive = true, .makePreview = GetCreate2dToolpathPreviews()}));
        direct += Seconds(start);
        manager.RemoveAll();
    };
    viaForm(); // prepares the records; not counted
    throughForm = 0;
    bool formFirst = true;
    for (auto _ : state) {
        // Each goes first every other time, so that neither gains from what the other left warm.
        if (formFirst) {
            viaForm();
            directly();
        } else {
            directly();
            viaForm();
        }
        formFirst = !formFirst;
    }
    state.counters["direct_ms"] = 1000 * direct / state.iterations();
    state.counters["form_ms"] = 1000 * throughForm / state.iterations();
    state.counters["ratio"] = direct > 0 ? throughForm / direct : 0;
}
BENCHMARK(BM_PocketCalculateThroughTheForm)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
