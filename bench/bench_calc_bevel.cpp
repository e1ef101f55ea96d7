// Bevel carving of 20 bold letters ("O" outlines with their counters, 20 mm tall, 5 mm strokes),
// cut depth 10 mm with a 90 degree V-bit of stepdown 0.5 (19 clearing levels and the edge pass
// each), against its peer: the same level rings, made beforehand by the calculation's own ring
// function, each given its diagram and its area clearance directly as the calculation does. Both
// run the same way: warmed up, CPU time, the input made outside the timing. Counters: levels
// (clearing levels and the edge pass) and the CPU time per level. On a loaded machine compare
// them with --benchmark_repetitions=8 --benchmark_enable_random_interleaving=true, so that both
// see the same load, or by instruction counts: callgrind --toggle-collect='*CalculateBevelCarve*'
// --toggle-collect='*PeerLevels*'.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "calc/creation/AreaClearancePasses.h"
#include "calc/creation/BevelCarveToolpathCreation.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdProgress.h"
#include "offset/kdVoronoiDiagram.h"
#include "offset/tests/OffsetFixtures.h"
#include "toolpaths/mcContourGroupToolpath.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "toolpaths/mcToolpath.h"
#include "toolpaths/mcToolpathPosData.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr int kLetters = 20;
constexpr double kDepth = 10.0, kStepdown = 0.5;

using offsettest::Rect;

// One letter: its outline and its counter.
std::unique_ptr<kdContourGroup> Letter(int i)
{
    const double x = i * 20.0;
    auto letter = std::make_unique<kdContourGroup>(true);
    letter->AddContour(Rect(x, 0, x + 16, 20));
    letter->AddContour(Rect(x + 5, 5, x + 11, 15, false));
    return letter;
}

std::unique_ptr<kdContourGroup> Letters()
{
    auto all = std::make_unique<kdContourGroup>(true);
    for (int i = 0; i < kLetters; ++i)
        all->AbsorbGroup(Letter(i));
    all->NumberContours();
    return all;
}

mcToolData Data()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 25;
    data.m_stepover = 1;
    data.m_stepdown = kStepdown;
    return data;
}

void Quiet()
{
    SetMetric(true);
    kdProgress::SetSuppressed(true);
}

void BM_BevelCarve(benchmark::State& state)
{
    Quiet();
    mcVBitTool vbit(90.0, Data());
    mcBevelCarveParameterData record;
    record.m_toolpathName = "Bevel";
    record.m_cutDepth = kDepth;
    mcSequencingData sequencing;
    sequencing.SetSingleOption(4);
    mcToolpathPosData pos;
    pos.SetHome(0, 0, 20);
    const kcGeometryFilter filter;
    int levels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto letters = Letters();
        state.ResumeTiming();
        bool cancelled = false;
        std::unique_ptr<mcToolpath> bevel = CalculateBevelCarve(letters.get(), nullptr, record, sequencing, pos, filter,
                                                                &vbit, nullptr, false, false, cancelled);
        benchmark::DoNotOptimize(bevel.get());
        levels += kLetters * PlanBevelLevels(kDepth, kStepdown, vbit, true).count;
    }
    state.counters["levels"] = kLetters * PlanBevelLevels(kDepth, kStepdown, vbit, true).count;
    state.counters["per level"] = benchmark::Counter(levels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BevelCarve)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

// The peer's timed part, on its own so that an instruction count (callgrind --toggle-collect)
// takes it alone.
[[gnu::noinline]] void PeerLevels(std::vector<std::unique_ptr<kdContourGroup>>& rings, const mcBevelLevelPlan& plan,
                                  const mcVBitTool& vbit, const mcSequencingData& byLevel, const mcToolpathPosData& pos)
{
    const mcBevelCarveParameterData bevel;
    for (size_t i = 0; i < rings.size(); ++i) {
        // The level's own record, as the calculation makes it.
        mcPocketParameterData pocket;
        pocket.m_startDepth = plan.clearing[i % plan.clearing.size()].depth;
        pocket.m_cutDepth = 0.0;
        pocket.m_cutDirection = bevel.m_cutDirection;
        pocket.m_secondFlag = true;
        pocket.m_displayValue1 =
            vbit.GetClearStepover(true) > 0.0 ? vbit.GetClearStepover(true) : vbit.GetStepover(true);
        pocket.m_doRaster = false;
        pocket.m_profileType = pocket.m_pocketProfileType = 2;
        pocket.m_doRamping = false;
        pocket.m_preserveArcs = false;
        pocket.m_tolerance = 0.01;
        kdVoronoiDiagram diagram(rings[i].get(), true, true, false, true, 1, false, nullptr, pocket.m_tolerance);
        auto passes = CreateAreaClearancePasses(&diagram, &vbit, nullptr, pocket, mcRampingData(), byLevel, pos,
                                                nullptr, nullptr);
        if (passes)
            benchmark::DoNotOptimize(ContourGroupToolpathOf(*passes).get());
    }
}

// The peer: the rings of every letter and level made before timing; timed are their diagrams and
// area clearances alone.
void BM_BevelPeerDiagramsAndClearances(benchmark::State& state)
{
    Quiet();
    mcVBitTool vbit(90.0, Data());
    const mcBevelLevelPlan plan = PlanBevelLevels(kDepth, kStepdown, vbit, true);
    mcSequencingData byLevel;
    byLevel.SetSingleOption(4);
    mcToolpathPosData pos;
    int levels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<kdContourGroup>> rings;
        for (int i = 0; i < kLetters; ++i) {
            bool failed = false;
            for (auto& ring : MakeBevelLevelRings(*Letter(i), plan, nullptr, failed))
                rings.push_back(std::move(ring));
            if (failed)
                state.SkipWithError("the rings failed");
        }
        state.ResumeTiming();
        PeerLevels(rings, plan, vbit, byLevel, pos);
        levels += kLetters * plan.count;
    }
    state.counters["levels"] = kLetters * plan.count;
    state.counters["per level"] = benchmark::Counter(levels, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BevelPeerDiagramsAndClearances)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5);

} // namespace
