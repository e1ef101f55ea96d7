// The toolpath forms against their floors, in the same run: Calculate through the profile form on
// 1,000 closed contours (the busy scope, the creation, the settings and the default tool file)
// against the creation called directly with the same records and previews. The form should take
// at most 1.1 times the floor (the counter ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/BenchForms.h"
#include "forms/toolpath/ToolpathForms.h"
#include "forms/toolpath/uiProfileMachineForm.h"
#include "foundation/settings/AppDefaults.h"
#include "toolpaths/mcToolpathManager.h"
#include "tools/mcTool.h"
#include "tools/mcToolKinds.h"

namespace {

using benchforms::Seconds;

void BM_ProfileCalculateThroughTheForm(benchmark::State& state)
{
    benchforms::RunSandbox();
    RegisterToolpathForms();
    benchforms::SquaresJob job(1000, 10);
    mcToolpathManager& manager = job.Manager();
    uiProfileMachineForm form(nullptr, 0, true);
    form.m_tool = GetStandInToolPicker().PickTool({mcToolType::EndMill}, nullptr, false);
    form.m_settings.params.m_cutDepth = 3;
    form.m_settings.depths.BuildPasses(3, form.m_tool->GetStepdown(true));
    double direct = 0, throughForm = 0;
    for (auto _ : state) {
        mcProfileToolpathSettings settings = form.m_settings;
        settings.params.m_objectId = GUID::Null();
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(
            mcCreateProfileToolpath(settings, form.m_posData, form.m_tool.get(),
                                    {.interactive = true, .makePreview = GetCreate2dToolpathPreviews()}));
        direct += Seconds(start);
        manager.RemoveAll();
        form.m_settings.params.m_objectId = GUID::Null();
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(form.OnCalculate());
        throughForm += Seconds(start);
        manager.RemoveAll();
    }
    state.counters["direct_ms"] = 1000 * direct / state.iterations();
    state.counters["form_ms"] = 1000 * throughForm / state.iterations();
    state.counters["ratio"] = direct > 0 ? throughForm / direct : 0;
}
BENCHMARK(BM_ProfileCalculateThroughTheForm)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
