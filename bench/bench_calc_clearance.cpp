// Area clearance of the 500 mm square with 100 round holes (the pocket of bench_offset_pockets),
// a 2 mm end mill at a stepover of 1 mm, on a diagram built untimed: the whole clearance (rings,
// stepover test, machining order, reduction, pass depths) against the same rings from the offset
// creator alone, so the difference is what ordering and reducing add. The raster strategy on the
// same region runs beside them. Counters: contours made.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/BenchPlate.h"
#include "calc/creation/AreaClearancePasses.h"
#include "foundation/services/AppJobUnits.h"
#include "geometry/kdContour.h"
#include "geometry/kdContourGroup.h"
#include "geometry/kdProgress.h"
#include "offset/kdOffsetCreator.h"
#include "offset/kdVoronoiDiagram.h"
#include "toolpaths/mcPocketParameterData.h"
#include "toolpaths/mcSequencingData.h"
#include "tools/mcToolKinds.h"

namespace {

constexpr double kTolerance = 0.05;

std::unique_ptr<mcTool> Cutter()
{
    mcToolData data;
    data.m_inMM = true;
    data.m_diameter = 2;
    data.m_stepover = 1;
    data.m_stepdown = 3;
    return std::make_unique<mcEndMillTool>(data);
}

struct Job {
    Job()
    {
        SetMetric(true);
        kdProgress::SetSuppressed(true);
        params.m_toolpathName = "Clear";
        params.m_cutDepth = 6;
        params.m_tolerance = kTolerance;
    }
    std::unique_ptr<kdContourGroup> region = bench_shapes::SquareWithRoundHoles();
    std::unique_ptr<mcTool> tool = Cutter();
    mcPocketParameterData params;
    mcRampingData ramping;
    mcSequencingData sequencing;
    mcToolpathPosData pos;
};

std::unique_ptr<kdVoronoiDiagram> DiagramOf(kdContourGroup& region)
{
    return std::make_unique<kdVoronoiDiagram>(&region, true, true, true, true, 1, false, nullptr);
}

void BM_ClearanceRingsAlone(benchmark::State& state)
{
    Job job;
    int contours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto diagram = DiagramOf(*job.region);
        const double stepover = AdjustStepover(*diagram, 1, kTolerance, false, true);
        kdOffsetCreator creator(true, kTolerance);
        state.ResumeTiming();
        auto rings = creator.CreateOffsets(1, stepover, 0, 0, 1, false, true, *diagram);
        contours = rings ? rings->GetCount() : 0;
        benchmark::DoNotOptimize(rings);
        state.PauseTiming();
        rings.reset();
        diagram.reset();
        state.ResumeTiming();
    }
    state.counters["contours"] = contours;
}
BENCHMARK(BM_ClearanceRingsAlone)->Unit(benchmark::kMillisecond)->Iterations(10);

void RunClearance(benchmark::State& state, bool raster)
{
    Job job;
    job.params.m_doRaster = raster;
    int contours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto diagram = DiagramOf(*job.region);
        state.ResumeTiming();
        auto passes = CreateAreaClearancePasses(diagram.get(), job.tool.get(), nullptr, job.params, job.ramping,
                                                job.sequencing, job.pos, nullptr, nullptr);
        contours = passes && passes->contours ? passes->contours->GetCount() : 0;
        benchmark::DoNotOptimize(passes);
        state.PauseTiming();
        passes.reset();
        diagram.reset();
        state.ResumeTiming();
    }
    state.counters["contours"] = contours;
}

void BM_ClearanceOffsetStrategy(benchmark::State& state) { RunClearance(state, false); }
BENCHMARK(BM_ClearanceOffsetStrategy)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_ClearanceRasterStrategy(benchmark::State& state) { RunClearance(state, true); }
BENCHMARK(BM_ClearanceRasterStrategy)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
